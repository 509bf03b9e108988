#pragma once

#include "toolkit/orvanelistviewitem.h"

#include <QWidget>

class OrvaneListView;
class QPushButton;

// A row of a criteria or action list; the ordinal given when it was made decides its place.
class FilterEntryListItem : public OrvaneListViewItem
{
public:
    FilterEntryListItem(OrvaneListView *view, int ordinal);

    int ordinal() const { return place; }
    void setOrdinal(int value) { place = value; }
    // Whether the row stands first in its list now.
    bool isFirst() const;
    bool operator<(const QTreeWidgetItem &other) const override;

private:
    int place;
};

// What the criteria and action lists share: one column of rows kept in the order of their
// ordinals, and the buttons "Move &Up", "Move &Down", "&Add", "&Remove" and "&Edit". The
// entries are edited in separate editors that send them back; removing asks first (the
// filters window's SilencedConfirmation::DeleteFilter).
class FilterEntryList : public QWidget
{
    Q_OBJECT

public:
    OrvaneListView *listView() const { return view; }
    QPushButton *moveUpButton() const { return buttons[0]; }
    QPushButton *moveDownButton() const { return buttons[1]; }
    QPushButton *addButton() const { return buttons[2]; }
    QPushButton *removeButton() const { return buttons[3]; }
    QPushButton *editButton() const { return buttons[4]; }

    int selectedCount() const;
    QTreeWidgetItem *firstRow() const;
    QTreeWidgetItem *lastRow() const;

signals:
    // A row is about to go: an editor open on it closes.
    void rowRemoved(QTreeWidgetItem *row);

public slots:
    void slotSelectionChanged();
    void slotMoveUp();
    void slotMoveDown();
    void slotRemoveEntries();

protected:
    FilterEntryList(const QString &heading, int columnWidth, QWidget *parent);

    // Deletes every row and starts the ordinals again.
    void clearRows();
    // Sorts by ordinal once and sets the buttons.
    void endOfFill();
    int nextOrdinal() { return ++counter; }
    QList<QTreeWidgetItem *> rowsInOrder() const;

    virtual QString removalQuestion(const QString &rowText) const = 0;
    virtual void openEditor(QTreeWidgetItem *row, bool first) = 0;

    void addEntry() { openEditor(nullptr, firstRow() == nullptr); }
    void editEntries();

private:
    void sortRows();

    OrvaneListView *view;
    QPushButton *buttons[5];
    int counter = 0;
};
