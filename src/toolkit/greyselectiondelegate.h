#pragma once

#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;

// Qt paints with the inactive palette only when the whole window is inactive; the program's
// trees show their selection grey as soon as the view itself loses the focus, so that the
// user sees which pane the keys go to.
class GreySelectionDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // greys tells which rows take part: rows of other kinds keep the ordinary colours.
    GreySelectionDelegate(QAbstractItemView *view, std::function<bool(const QModelIndex &)> greys);

    static QColor unfocusedHighlight() { return QColor(175, 175, 175); }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    // Whether the view or its focus proxy has the keyboard focus.
    bool viewHasFocus() const;

private:
    QAbstractItemView *view;
    std::function<bool(const QModelIndex &)> greys;
};

// Whether the widget or its focus proxy has the keyboard focus.
bool hasKeyboardFocusIn(const QWidget *widget);
