// The drag rules of the address-book tree: what a dragged selection becomes where it drops.
#include "contacts/contactlistview_p.h"

#include "contacts/contact.h"
#include "contacts/contactstore.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

bool ContactListView::canAcceptDrop(QDropEvent *event, QTreeWidgetItem *item)
{
    return canDrop(event, item);
}

void ContactListView::handleDrop(QDropEvent *event, QTreeWidgetItem *item)
{
    dropOn(event, item);
}

// A picker's tree takes no drops at all. Elsewhere the drag must carry the contact format and ask
// for a copy, link or move.
bool ContactListView::canDrop(QDropEvent *event, QTreeWidgetItem *target)
{
    if (picker || !target)
        return false;
    const Qt::DropAction action = event->dropAction();
    if (action != Qt::CopyAction && action != Qt::LinkAction && action != Qt::MoveAction)
        return false;
    return event->mimeData()->hasFormat(QLatin1String(contactDragFormat));
}

void ContactListView::dropOn(QDropEvent *event, QTreeWidgetItem *target)
{
    // The dragged contacts are the source tree's selection; a drag from another program
    // has no source here and brings nothing.
    dropFrom(qobject_cast<ContactListView *>(event->source()), event, target);
}

void ContactListView::dropFrom(ContactListView *source, QDropEvent *event, QTreeWidgetItem *target)
{
    if (!target || !source || !event->mimeData()->hasFormat(QLatin1String(contactDragFormat)))
        return;
    // The row dropped on decides the destination. A folder row means into that folder, and a row
    // without a contact means the top level, marked automatic only under the Automatic root. Any
    // other contact means beside it: its parent folder and its own Automatic flag are taken over.
    const auto *row = static_cast<ContactManagerListItem *>(target);
    Contact *folder = nullptr;
    bool automaticMark = false;
    Contact *onto = row->contact();
    if (!onto || onto->isFolder()) {
        folder = onto;
        automaticMark = !onto && row->rootKind() == ContactRootKind::Automatic;
    } else {
        folder = findContactById(onto->parentId());
        automaticMark = onto->hasFlag(ContactFlag::Automatic);
    }
    switch (event->dropAction()) {
    case Qt::CopyAction:
        source->copySelectionTo(false, folder, automaticMark);
        break;
    case Qt::LinkAction:
        source->copySelectionTo(true, folder, automaticMark);
        break;
    case Qt::MoveAction:
        source->moveSelectionTo(folder, automaticMark);
        break;
    default:
        break;
    }
}

// Walks from folder up through its parents and also answers true when folder is the contact
// itself. A null folder gives false. The seen set ends the walk if parent ids form a loop.
bool ContactListView::isInside(const Contact *folder, const Contact *contact)
{
    QSet<const Contact *> seen;
    for (const Contact *c = folder; c && !seen.contains(c); c = findContactById(c->parentId())) {
        if (c == contact)
            return true;
        seen.insert(c);
    }
    return false;
}

void ContactListView::copySelectionTo(bool share, Contact *folder, bool automaticMark)
{
    // The contacts are gathered before any is made, because constructing one reports it to the
    // open trees while the rows are being read. Folders are left out.
    QList<Contact *> copied;
    for (ContactManagerListItem *row : selectedRows()) {
        Contact *c = row->shownContact();
        if (c && !c->isFolder())
            copied << c;
    }
    for (Contact *c : std::as_const(copied)) {
        auto *made = share ? new Contact(c->id()) : new Contact(*c);
        // A new contact or link starts at the top level, so it needs this second step to reach its
        // destination.
        made->setParent(folder, automaticMark);
    }
}

void ContactListView::moveSelectionTo(Contact *folder, bool automaticMark)
{
    deselectNestedItems();
    QList<Contact *> moved;
    for (ContactManagerListItem *row : selectedRows()) {
        // A move acts on the row's own entry, where copying takes what shownContact returns; rows
        // without a contact are skipped.
        if (row->contact())
            moved << row->contact();
    }
    for (const Contact *c : std::as_const(moved)) {
        // Dropping a selection on a folder that is part of it cancels the whole move, not just
        // that folder's share, when the mark already matches.
        if (c == folder && c->hasFlag(ContactFlag::Automatic) == automaticMark)
            return;
    }
    const quint32 folderId = folder ? folder->id() : 0;
    for (Contact *c : std::as_const(moved)) {
        if (c->parentId() == folderId && c->hasFlag(ContactFlag::Automatic) == automaticMark)
            continue;
        // Folders are not moved to the top level of the automatic contacts.
        if (c->isFolder() && !folder && automaticMark)
            continue;
        // If folder 4 holds folder 7, dropping 4 on 7 would make each the other's ancestor and cut
        // both off from the top level. The walk 7, 4 finds the contact, so it stays put.
        if (isInside(folder, c))
            continue;
        c->setParent(folder, automaticMark);
    }
}

QDrag *ContactListView::makeDragObject(int &dragMode)
{
    const QList<ContactManagerListItem *> rows = selectedRows();
    QPixmap picture;
    for (ContactManagerListItem *row : rows) {
        const QVariant decoration = row->data(0, Qt::DecorationRole);
        if (decoration.canConvert<QPixmap>() && !decoration.value<QPixmap>().isNull()) {
            picture = decoration.value<QPixmap>();
            break;
        }
    }
    // Without a selected row that has a picture, no drag starts.
    if (rows.isEmpty() || picture.isNull())
        return nullptr;
    auto *data = new QMimeData;
    // The data is empty because the format name alone identifies the drag; dropFrom reads the
    // contacts from the source tree's selection, which must therefore still stand when the drop
    // arrives.
    data->setData(QLatin1String(contactDragFormat), QByteArray());
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(picture);
    dragMode = 0;
    return drag;
}

Qt::DropAction ContactListView::execDrag(QDrag *drag, Qt::DropActions actions)
{
    // Besides moving and copying, a contact may be dragged as a link ("Share Details").
    return drag->exec(actions | Qt::LinkAction, Qt::MoveAction);
}
