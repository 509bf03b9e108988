#include "folders/messagelist.h"

#include "folders/grouplistview.h"
#include "folders/groupvieweritem.h"
#include "folders/messagecolumns.h"

#include "app/mainwindow.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/overview.h"

#include <QHash>
#include <QScrollBar>

namespace {

using TopLevelIndex = QHash<const QTreeWidgetItem *, int>;

// Tree order of two rows: the row numbers from the top level down. The view finds a
// top-level row's number by a linear search; ordering many rows passes the numbers, made in
// one walk of the top level.
QList<int> rowPath(const QTreeWidgetItem *row, const TopLevelIndex *topLevel = nullptr)
{
    QList<int> path;
    for (; row; row = row->parent()) {
        const QTreeWidgetItem *parent = row->parent();
        if (parent)
            path.prepend(parent->indexOfChild(const_cast<QTreeWidgetItem *>(row)));
        else if (topLevel && topLevel->contains(row))
            path.prepend(topLevel->value(row));
        else
            path.prepend(static_cast<const GroupViewerItem *>(row)->topLevelIndex());
    }
    return path;
}

} // namespace

quint64 MessageList::rowKey(Group *g, int number) const
{
    const quint32 id = isVirtual() ? quint32(g ? g->id : 0) : 0;
    return (quint64(id) << 32) | quint32(number);
}

void MessageList::rowMade(GroupViewerItem *row)
{
    Overview *summary = row->summary();
    rowsByMessage.insert(summary, row);
    rowsByNumber[rowKey(summary->group, summary->number)].append(row);
}

void MessageList::rowGone(GroupViewerItem *row)
{
    Overview *summary = row->summary();
    if (!summary)
        return;
    auto byMessage = rowsByMessage.find(summary);
    if (byMessage != rowsByMessage.end() && *byMessage == row)
        rowsByMessage.erase(byMessage);
    auto byNumber = rowsByNumber.find(rowKey(summary->group, summary->number));
    if (byNumber != rowsByNumber.end()) {
        byNumber->removeOne(row);
        if (byNumber->isEmpty())
            rowsByNumber.erase(byNumber);
    }
}

void MessageList::topLevelRowMade(GroupViewerItem *row)
{
    topRowsBySubject[subjectNormalForm(row->summary()->subject)].append(row);
}

void MessageList::topLevelRowGone(GroupViewerItem *row)
{
    if (!row->summary())
        return;
    auto found = topRowsBySubject.find(subjectNormalForm(row->summary()->subject));
    if (found == topRowsBySubject.end())
        return;
    found->removeOne(row);
    if (found->isEmpty())
        topRowsBySubject.erase(found);
}

QList<GroupViewerItem *> MessageList::rowsOf(Group *g, int number) const
{
    if (!isVirtual() && g != shownGroup)
        return {};
    return rowsByNumber.value(rowKey(g, number));
}

GroupViewerItem *MessageList::findRow(Group *g, int number, QTreeWidgetItem *after) const
{
    const QList<GroupViewerItem *> rows = rowsOf(g, number);
    if (rows.isEmpty())
        return nullptr;
    if (rows.size() == 1 && !after)
        return rows.first();
    const QList<int> afterPath = after ? rowPath(after) : QList<int>();
    GroupViewerItem *best = nullptr;
    QList<int> bestPath;
    for (GroupViewerItem *row : rows) {
        QList<int> path = rowPath(row);
        if (after && !(afterPath < path))
            continue;
        if (!best || path < bestPath) {
            best = row;
            bestPath = std::move(path);
        }
    }
    return best;
}

void MessageList::selectRow(QTreeWidgetItem *row)
{
    if (!row)
        return;
    if (auto *top = dynamic_cast<OrvaneListViewItem *>(static_cast<OrvaneListViewItem *>(row)->topLevelItem()))
        top->setOpenTree(true, true);
    list->clearSelection();
    list->setCurrentItem(row);
    row->setSelected(true);
    list->scrollToItem(row);
}

GroupViewerItem *MessageList::firstSelectedRow() const
{
    return static_cast<GroupViewerItem *>(list->selectedItem(false));
}

MessageRefList MessageList::selectedMessages(bool firstOnly) const
{
    MessageRefList messages;
    QList<QPair<QList<int>, GroupViewerItem *>> rows;
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    TopLevelIndex topLevel;
    if (selected.size() > 1) {
        const int count = list->topLevelItemCount();
        topLevel.reserve(count);
        for (int i = 0; i < count; ++i)
            topLevel.insert(list->topLevelItem(i), i);
    }
    for (QTreeWidgetItem *item : selected) {
        auto *row = static_cast<GroupViewerItem *>(item);
        if (row->isHeader() || row->number() == 0 || !row->group())
            continue;
        rows.append({rowPath(row, &topLevel), row});
    }
    std::sort(rows.begin(), rows.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : std::as_const(rows)) {
        messages.append(MessageRef{entry.second->group(), entry.second->number()});
        if (firstOnly)
            break;
    }
    return messages;
}

void MessageList::repaintRow(QTreeWidgetItem *row)
{
    // The view finds a row's place by a linear search from the row it placed last, so
    // asking for the rectangle of every changed row made a storm of changes quadratic. One
    // update of the viewport repaints the rows shown, and Qt merges it with the others
    // until the next paint.
    Q_UNUSED(row);
    if (list->isVisible())
        list->viewport()->update();
}

void MessageList::repaintWithAncestors(QTreeWidgetItem *row)
{
    for (; row; row = row->parent())
        repaintRow(row);
}

void MessageList::removeRow(GroupViewerItem *row)
{
    QTreeWidgetItem *parent = row->parent();
    if (grouping != 0 && !threaded && parent && parent->childCount() == 1) {
        delete parent;
        return;
    }
    for (int i = 0; i < row->childCount(); ++i)
        static_cast<GroupViewerItem *>(row->child(i))->copyInto(parent);
    delete row;
}

void MessageList::messageUpdated(Group *g, int number)
{
    const QList<MessageList *> lists = allLists();
    for (MessageList *each : lists) {
        if (number != 0) {
            const QList<GroupViewerItem *> rows = each->rowsOf(g, number);
            if (!rows.isEmpty()) {
                const bool read = indexIsRead(g, number);
                GroupViewerItem *first = rows.first();
                if (first->lastSeenRead() != read)
                    each->unreadCount += read ? -1 : 1;
                for (GroupViewerItem *row : rows) {
                    row->setLastSeenRead(read);
                    each->repaintWithAncestors(row);
                }
            }
        }
        if (each->shownGroup == g)
            each->updateStatus(g);
    }
}

void MessageList::messageRemoved(Group *g, int number)
{
    const QList<MessageList *> lists = allLists();
    for (MessageList *each : lists) {
        const QList<GroupViewerItem *> rows = each->rowsOf(g, number);
        if (rows.isEmpty())
            continue;
        if (!rows.first()->lastSeenRead())
            --each->unreadCount;
        --each->messageCount;
        each->updateStatus(each->shownGroup);
        // Removing one row can delete a header and with it another row of the message.
        while (GroupViewerItem *row = each->rowsOf(g, number).value(0))
            each->removeRow(row);
    }
}

void MessageList::slotMessageAdded(Group *g, Overview *message)
{
    if (g == shownGroup && g)
        addMessage(message, true);
}

void MessageList::slotGroupCleared(Group *g)
{
    if (g == shownGroup && g)
        clearRows();
}

void MessageList::slotGroupDeleted(Group *g)
{
    if (g != shownGroup || !g)
        return;
    disconnectGroup(g);
    clearRows();
    shownGroup = nullptr;
    if (!isInTab() && window)
        window->deleteLater();
}

void MessageList::slotGroupColumnsChanged(Group *g)
{
    if (g != shownGroup || !g)
        return;
    clearRows();
    setSortingEnabled(false);
    sortedColumn = -1;
    setColumns(g->columns());
    fillFromStore([this, g] {
        g->fillViewer(this, displayMode);
        return true;
    });
}
