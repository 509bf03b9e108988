#pragma once

#include "toolkit/orvanelistview.h"

class MessageList;

// The list widget of a message list: its keys, focus handling and drag and drop.
class GroupListView : public OrvaneListView
{
    Q_OBJECT

public:
    explicit GroupListView(MessageList *owner);

    MessageList *owner() const { return viewer; }

    // Exposed for the list's own use and for tests that drive drops without a drag loop.
    bool acceptsDrop(QDropEvent *event, QTreeWidgetItem *item) { return canAcceptDrop(event, item); }
    void dropInto(QDropEvent *event) { handleDrop(event, nullptr); }
    QDrag *dragObject(int &mode) { return makeDragObject(mode); }
    // What the view runs when a drag of its rows ended as a move.
    void finishDrag() { dragFinished(); }

signals:
    void returnPressed(QTreeWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool canAcceptDrop(QDropEvent *event, QTreeWidgetItem *item) override;
    void handleDrop(QDropEvent *event, QTreeWidgetItem *item) override;
    QDrag *makeDragObject(int &dragMode) override;
    void dragFinished() override;

private:
    MessageList *viewer;
};

// Whether the focus moving to widget should leave the window's actions as they are: a menu
// opened from the window still acts on the list's selection.
bool focusGoesToMenu(const QWidget *widget);
