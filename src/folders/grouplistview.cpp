#include "folders/grouplistview.h"

#include "folders/folderhooks.h"
#include "folders/groupvieweritem.h"
#include "folders/messagedrops.h"
#include "folders/messagelist.h"

#include "app/mainwindow.h"
#include "message/messagedrag.h"
#include "store/group.h"
#include "toolkit/images.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

bool focusGoesToMenu(const QWidget *widget)
{
    return qobject_cast<const QMenu *>(widget) || qobject_cast<const QMenuBar *>(widget);
}

GroupListView::GroupListView(MessageList *owner) : OrvaneListView(owner), viewer(owner)
{
    setDropsEnabled(true);
}

void GroupListView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        readOnWithSpace(viewer);
        event->accept();
        return;
    case Qt::Key_Delete:
        if (viewer->isNewMailList() && hasFocus() && selectedCount() > 0
            && folderHooks().deleteMessages)
            folderHooks().deleteMessages(viewer, !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (QTreeWidgetItem *item = currentItem())
            emit returnPressed(item);
        event->accept();
        return;
    default:
        OrvaneListView::keyPressEvent(event);
    }
}

void GroupListView::focusInEvent(QFocusEvent *event)
{
    if (MainWindow *window = viewer->ownerWindow())
        window->updateActions();
    OrvaneListView::focusInEvent(event);
}

void GroupListView::focusOutEvent(QFocusEvent *event)
{
    if (MainWindow *window = viewer->ownerWindow()) {
        if (!focusGoesToMenu(QApplication::focusWidget()))
            window->updateActions();
    }
    OrvaneListView::focusOutEvent(event);
}

bool GroupListView::canAcceptDrop(QDropEvent *event, QTreeWidgetItem *item)
{
    if (item || event->source() == this)
        return false;
    Group *group = viewer->group();
    if (!group || group->type == GroupType::Outbox)
        return false;
    const Qt::DropAction action = event->dropAction();
    if (action != Qt::CopyAction && action != Qt::MoveAction)
        return false;
    const QMimeData *data = event->mimeData();
    return data->hasFormat(QStringLiteral("x-orvane/message-list"))
        || data->hasFormat(QStringLiteral("text/uri-list"))
        || data->hasFormat(QStringLiteral("message/rfc822"));
}

void GroupListView::handleDrop(QDropEvent *event, QTreeWidgetItem *)
{
    Group *target = viewer->group();
    if (!target)
        return;
    const QMimeData *data = event->mimeData();
    if (data->hasFormat(QStringLiteral("x-orvane/message-list")))
        dropMessageList(event, target, this);
    else if (data->hasFormat(QStringLiteral("text/uri-list")))
        dropMessageFiles(event, target);
    else if (data->hasFormat(QStringLiteral("message/rfc822")))
        dropRawMessage(event, target);
}

QDrag *GroupListView::makeDragObject(int &dragMode)
{
    dragMode = 4;
    const MessageRefList messages = viewer->selectedMessages(false);
    if (messages.isEmpty())
        return nullptr;
    auto *data = new MessageDrag(messages, this);
    data->setPixmap(*getPixmap(QStringLiteral("messager"), QSize(18, 18)));
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(data->pixmap());
    return drag;
}

void GroupListView::dragFinished()
{
    // The targets inside the program move the messages themselves, and other programs
    // cannot: deleting here would hit what is selected after the move, or originals whose
    // copy is still pending or failed.
}
