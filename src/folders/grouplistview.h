#pragma once

#include "folders/messagerows.h"
#include "toolkit/orvaneviewbehaviour.h"

#include <QList>
#include <QTreeView>

#include <functional>

class GroupViewerItem;
class MessageList;
class MessageListModel;

// The list widget of a message list: the program's view behaviour (drag and drop, clicks that
// keep a selection for dragging, the grey selection) over the list's rows, its keys and focus
// handling. It answers in rows, as the list reasons in them.
class GroupListView : public OrvaneViewBehaviour<QTreeView>
{
    Q_OBJECT

public:
    GroupListView(MessageList *owner, MessageListModel *rows);

    MessageList *owner() const { return viewer; }
    MessageListModel *rowModel() const { return rows; }

    // --- Rows, as a tree widget names them ---
    int topLevelItemCount() const;
    GroupViewerItem *topLevelItem(int index) const;
    // The invisible row above the top level.
    GroupViewerItem *invisibleRootItem() const;
    GroupViewerItem *currentItem() const;
    // Makes the row current and, as a click would, the only selected row.
    void setCurrentItem(GroupViewerItem *row);
    QModelIndex indexFromItem(const GroupViewerItem *row, int column = 0) const;
    GroupViewerItem *itemFromIndex(const QModelIndex &index) const;
    GroupViewerItem *itemAt(const QPoint &pos) const;
    void scrollToItem(const GroupViewerItem *row);
    QRect visualItemRect(const GroupViewerItem *row) const;

    // --- The selection, read from its ranges ---
    int selectedCount() const;
    // The first selected row in list order; with requireSingle only when it is the only one.
    GroupViewerItem *selectedItem(bool requireSingle) const;
    // Whether a selected row passes the test; stops at the first.
    bool anySelectedItem(const std::function<bool(const GroupViewerItem *)> &accepts) const;
    // The selected rows in list order (closed threads included), each once.
    QList<GroupViewerItem *> selectedItemsInListOrder(bool firstOnly = false) const;
    QList<GroupViewerItem *> selectedItems() const { return selectedItemsInListOrder(); }
    // The same as the rows' numbers, without handles.
    QList<MessageRows::Row> selectedRowsInListOrder(bool firstOnly = false) const;
    bool anySelectedRow(const std::function<bool(MessageRows::Row)> &accepts) const;
    // One range for each parent whose rows are shown (a flat list: one range in all), not the
    // tree view's walk of every row.
    void selectAll() override;

    // Exposed for the list's own use and for tests that drive drops without a drag loop.
    bool acceptsDrop(QDropEvent *event, GroupViewerItem *row);
    void dropInto(QDropEvent *event) { dropAt(event, QModelIndex()); }
    QDrag *dragObject(int &mode) { return makeDragObject(mode); }
    // What the view runs when a drag of its rows ended as a move.
    void finishDrag() { dragFinished(); }

signals:
    void returnPressed(GroupViewerItem *row);
    void rowClicked(GroupViewerItem *row);
    void rowDoubleClicked(GroupViewerItem *row);
    void contextMenuRequested(GroupViewerItem *row, const QPoint &globalPos, int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool acceptsDropAt(QDropEvent *event, const QModelIndex &row) override;
    void dropAt(QDropEvent *event, const QModelIndex &row) override;
    QDrag *makeDragObject(int &dragMode) override;
    void dragFinished() override;
    void rowContextMenu(const QModelIndex &row, const QPoint &globalPos, int column) override;

private:
    MessageList *viewer;
    MessageListModel *rows;
};

// Whether the focus moving to widget should leave the window's actions as they are: a menu
// opened from the window still acts on the list's selection.
bool focusGoesToMenu(const QWidget *widget);
