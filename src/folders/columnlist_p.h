#pragma once

#include <QString>
#include <QTreeWidgetItem>
#include <QWidget>

class QPushButton;
class QTreeWidget;
class ColumnList;

// One offered column of the chooser, checked when the list shows it.
class ColumnListItem : public QTreeWidgetItem
{
public:
    ColumnListItem(ColumnList *owner, QTreeWidget *view, int column);

    QVariant data(int column, int role) const override;
    // Checked rows first in their column-string order, then the others by name.
    bool operator<(const QTreeWidgetItem &other) const override;
    virtual QString columnName() const { return name; }

    bool isChecked() const { return checkState(0) == Qt::Checked; }

    ColumnList *list;
    QString name;
    int order = 0;
    int width = 0;
    int column = 0;
};

// Picks the columns of a group's message list, their order and up to three sort keys.
class ColumnList : public QWidget
{
    Q_OBJECT

public:
    ColumnList(const QString &columnString, const QString &sortString, QWidget *parent = nullptr);

    QString columnString() const;
    // A stored column string as the chooser would give it back untouched: offered columns
    // only, each with its width.
    static QString normalisedColumnString(const QString &columnString);
    QString sortString() const { return sorting; }
    void setColumns(const QString &columnString);
    ColumnListItem *selectedItem() const;

    QTreeWidget *view() const { return listView; }
    // The row of a column kind, null when it is not offered.
    ColumnListItem *rowOf(int column) const;
    // The rows in their current order.
    QList<ColumnListItem *> rows() const;
    QPushButton *moveUpButton() const { return upButton; }
    QPushButton *moveDownButton() const { return downButton; }
    QPushButton *ascendingButton() const { return ascButton; }
    QPushButton *descendingButton() const { return descButton; }
    QPushButton *noSortButton() const { return omitButton; }

public slots:
    void slotSelectionChanged();
    // A row's check box changed.
    void slotClicked(QTreeWidgetItem *item);
    void slotMoveUp();
    void slotMoveDown();
    void slotAscending();
    void slotDescending();
    void slotNoSort();

private:
    void sortRows();
    void putFirstSortKey(bool ascending);
    void removeSortLetter(const ColumnListItem *row);

    QTreeWidget *listView = nullptr;
    QPushButton *upButton = nullptr;
    QPushButton *downButton = nullptr;
    QPushButton *ascButton = nullptr;
    QPushButton *descButton = nullptr;
    QPushButton *omitButton = nullptr;
    QString sorting;
    int orderCounter = 0;
    // Set while the chooser itself changes check boxes or the row order.
    bool updating = false;
};
