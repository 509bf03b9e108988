#pragma once

#include <QTreeWidget>

// The check lists of the options pages: one row per switch, a ticked row meaning "on".
class OptionsCheckList : public QTreeWidget
{
    Q_OBJECT

public:
    explicit OptionsCheckList(QWidget *parent);

    QTreeWidgetItem *addCheckItem(const QString &text, bool checked);
    static bool isChecked(const QTreeWidgetItem *item);
};
