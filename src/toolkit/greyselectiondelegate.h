#pragma once

#include <QStyledItemDelegate>

class OrvaneListView;

// Qt paints with the inactive palette only when the whole window is inactive; the program's
// trees show their selection grey as soon as the view itself loses the focus, so that the
// user sees which pane the keys go to.
class GreySelectionDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit GreySelectionDelegate(OrvaneListView *view);

    static QColor unfocusedHighlight() { return QColor(175, 175, 175); }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    OrvaneListView *view;
};
