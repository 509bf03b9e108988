#include "folders/messagelist.h"

#include "folders/grouplistview.h"
#include "folders/groupvieweritem.h"
#include "folders/messagecolumns.h"
#include "folders/messagelistmodel.h"

#include "app/mainwindow.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/overview.h"
#include "toolkit/settings/config.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QSet>

#include <algorithm>

quint64 MessageList::rowKey(Group *g, int number) const
{
    const quint32 id = isVirtual() ? quint32(g ? g->id : 0) : 0;
    return (quint64(id) << 32) | quint32(number);
}

void MessageList::rowMade(GroupViewerItem *row)
{
    Overview *summary = row->summary();
    if (makingFirstScreen) {
        row->firstScreen = true;
        firstScreenRows.insert(summary->number, row);
        return;
    }
    rowsByMessage.insert(summary, row);
    const quint64 key = rowKey(summary->group, summary->number);
    const auto first = firstRowByNumber.constFind(key);
    if (first == firstRowByNumber.cend())
        firstRowByNumber.insert(key, row);
    else
        moreRowsByNumber[key].append(row);
}

void MessageList::rowGone(GroupViewerItem *row)
{
    Overview *summary = row->summary();
    if (!summary)
        return;
    if (row->firstScreen) {
        if (firstScreenRows.value(summary->number) == row)
            firstScreenRows.remove(summary->number);
        return;
    }
    auto byMessage = rowsByMessage.find(summary);
    if (byMessage != rowsByMessage.end() && *byMessage == row)
        rowsByMessage.erase(byMessage);
    const quint64 key = rowKey(summary->group, summary->number);
    auto more = moreRowsByNumber.find(key);
    auto first = firstRowByNumber.find(key);
    if (first != firstRowByNumber.end() && *first == row) {
        if (more == moreRowsByNumber.end())
            firstRowByNumber.erase(first);
        else
            *first = more->takeFirst();
    } else if (more != moreRowsByNumber.end()) {
        more->removeOne(row);
    }
    if (more != moreRowsByNumber.end() && more->isEmpty())
        moreRowsByNumber.erase(more);
}

void MessageList::topLevelRowMade(GroupViewerItem *row)
{
    topRowsBySubject[subjectNormalForm(row->summary()->subject)].append(row);
    row->inSubjectIndex = true;
}

void MessageList::topLevelRowGone(GroupViewerItem *row)
{
    row->inSubjectIndex = false;
    if (!row->summary())
        return;
    auto found = topRowsBySubject.find(subjectNormalForm(row->summary()->subject));
    if (found == topRowsBySubject.end())
        return;
    found->removeOne(row);
    if (found->isEmpty())
        topRowsBySubject.erase(found);
}

GroupViewerItem *MessageList::firstRowOf(Group *g, int number) const
{
    if (!isVirtual() && g != shownGroup)
        return nullptr;
    return firstRowByNumber.value(rowKey(g, number));
}

QList<GroupViewerItem *> MessageList::rowsOf(Group *g, int number) const
{
    GroupViewerItem *first = firstRowOf(g, number);
    if (!first)
        return {};
    QList<GroupViewerItem *> rows{first};
    const auto more = moreRowsByNumber.constFind(rowKey(g, number));
    if (more != moreRowsByNumber.cend())
        rows += *more;
    return rows;
}

GroupViewerItem *MessageList::findRow(Group *g, int number, GroupViewerItem *after) const
{
    GroupViewerItem *first = firstRowOf(g, number);
    if (!first || (!after && !moreRowsByNumber.contains(rowKey(g, number))))
        return first;
    const QList<GroupViewerItem *> rows = rowsOf(g, number);
    GroupViewerItem *best = nullptr;
    for (GroupViewerItem *row : rows) {
        if (after && !comesBefore(after, row))
            continue;
        if (!best || comesBefore(row, best))
            best = row;
    }
    return best;
}

void MessageList::selectRow(GroupViewerItem *row)
{
    if (!row)
        return;
    row->topLevelItem()->setOpenTree(true, true);
    list->clearSelection();
    list->setCurrentItem(row);
    row->setSelected(true);
    list->scrollToItem(row);
}

GroupViewerItem *MessageList::firstSelectedRow() const
{
    return list->selectedItem(false);
}

MessageRefList MessageList::selectedMessages(bool firstOnly) const
{
    MessageRefList messages;
    // The first selected row is most often a message: only a header or an empty row first
    // makes the whole selection be read.
    QList<GroupViewerItem *> rows = list->selectedItemsInListOrder(firstOnly);
    if (firstOnly && !rows.isEmpty()
        && (rows.first()->isHeader() || rows.first()->number() == 0 || !rows.first()->group()))
        rows = list->selectedItemsInListOrder(false);
    for (GroupViewerItem *row : std::as_const(rows)) {
        if (row->isHeader() || row->number() == 0 || !row->group())
            continue;
        messages.append(MessageRef{row->group(), row->number()});
        if (firstOnly)
            break;
    }
    return messages;
}

// The view finds a row by a search through its rows: a storm of changed rows is told to it at
// the next turn of the event loop, once for all when there are many (see noteChanged). A
// closed parent shows thread counts and fading from the rows below it.
void MessageList::repaintWithAncestors(GroupViewerItem *row)
{
    for (; row; row = row->parent())
        if (isFillRow(row) || !model->noteChanged(row))
            return;
}

void MessageList::removeRows(const QList<GroupViewerItem *> &rows)
{
    QList<GroupViewerItem *> shown;
    for (GroupViewerItem *row : rows) {
        if (!isFillRow(row)) {
            shown.append(row);
            continue;
        }
        ++fillChanges;
        GroupViewerItem *above = row->up;
        above->takeChild(row->place());
        if (above->childCount() == 0)
            above->setExpandable(false);
        GroupViewerItem::deleteRows({row});
    }
    model->eraseRows(shown);
}

// The row's replies move up to its parent (the top level when it has none): at their sorted
// place with a sort in force, else where the row stood.
void MessageList::removeRow(GroupViewerItem *row)
{
    GroupViewerItem *parent = row->parent();
    if (grouping != 0 && !threaded && parent && parent->childCount() == 1) {
        removeRows({parent});
        return;
    }
    const QList<GroupViewerItem *> children = row->rows;
    int position = row->place() + 1;
    for (GroupViewerItem *child : children) {
        if (isFillRow(row)) {
            ++fillChanges;
            GroupViewerItem *into = row->up;
            row->takeChild(child->place());
            into->insertChild(position++, child);
        } else {
            const int to = sortedColumn >= 0 ? sortedPlace(parent, child) : position++;
            model->moveRow(child, parent, to);
        }
        if (!parent)
            topLevelRowMade(child);
    }
    removeRows({row});
}

void MessageList::messageUpdated(Group *g, int number)
{
    const QList<MessageList *> lists = allLists();
    for (MessageList *each : lists) {
        // A storm of changes asks every list about every message: most have one row, found
        // without a list of rows being made.
        GroupViewerItem *first = number != 0 ? each->firstRowOf(g, number) : nullptr;
        if (first) {
            const bool read = indexIsRead(g, number);
            if (first->lastSeenRead() != read)
                each->unreadCount += read ? -1 : 1;
            first->setLastSeenRead(read);
            each->repaintWithAncestors(first);
            const auto more = each->moreRowsByNumber.constFind(each->rowKey(g, number));
            if (more != each->moreRowsByNumber.cend()) {
                for (GroupViewerItem *row : *more) {
                    row->setLastSeenRead(read);
                    each->repaintWithAncestors(row);
                }
            }
        }
        if (GroupViewerItem *row = each->firstScreenRows.value(number); row && g == each->shownGroup) {
            row->setLastSeenRead(indexIsRead(g, number));
            each->model->noteChanged(row);
        }
        if (first)
            each->followFlaggedState(g, number);
        if (each->shownGroup == g)
            each->updateStatus(g);
    }
}

// A fill puts flagged messages first ("PromoteFlagged"), so a flag set or cleared while the
// list shows moves the message there too: the list agrees with the one the next start fills.
void MessageList::followFlaggedState(Group *g, int number)
{
    GroupViewerItem *first = firstRowOf(g, number);
    if (!first || isFillRow(first) || !first->summary())
        return;
    const bool flagged = indexIsFlagged(g, number);
    if (shownGroup && !threaded && grouping != MessageGrouping::None) {
        // Grouped, a flagged message stands under "Flagged Messages" alone.
        if (Config::getBool(ConfigKey::PromoteFlagged)
            && flagged != (flaggedHeader && first->parent() == flaggedHeader))
            regroupMessage(first->summary(), g, number);
        return;
    }
    if (sortedColumn < 0 || !promoteFlagged)
        return;
    QList<GroupViewerItem *> rows{first};
    rows += moreRowsByNumber.value(rowKey(g, number));
    for (GroupViewerItem *row : std::as_const(rows)) {
        // Only a row placed by the flag it no longer has moves; its keys are read afresh.
        if (row->sortGeneration != sortGeneration || row->sortFlagged == flagged)
            continue;
        row->sortGeneration = 0;
        model->moveRow(row, row->parent(), sortedPlaceAmongSiblings(row));
    }
}

// The row's place among its siblings in the sort in force, counted with the row where it
// stands (as a move names its target).
int MessageList::sortedPlaceAmongSiblings(const GroupViewerItem *row) const
{
    const GroupViewerItem *into = row->up;
    const int source = row->place();
    int low = 0;
    int high = into->childCount() - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const GroupViewerItem *other = into->child(middle < source ? middle : middle + 1);
        if (sortsBefore(*row, *other))
            high = middle;
        else
            low = middle + 1;
    }
    return low < source ? low : low + 1;
}

// The message's rows go and come again under the headers it now belongs to; a selected or
// current row stays so.
void MessageList::regroupMessage(Overview *summary, Group *g, int number)
{
    bool selected = false;
    bool current = false;
    GroupViewerItem *currentRow = list->currentItem();
    for (GroupViewerItem *row : rowsOf(g, number)) {
        selected = selected || row->isSelected();
        current = current || row == currentRow;
    }
    GroupViewerItem *first = firstRowOf(g, number);
    if (!first->lastSeenRead())
        --unreadCount;
    --messageCount;
    while (GroupViewerItem *row = firstRowOf(g, number))
        removeRow(row);
    addMessage(summary, true);
    GroupViewerItem *again = firstRowOf(g, number);
    if (!again)
        return;
    if (current)
        list->setCurrentItem(again);
    if (selected)
        again->setSelected(true);
}

void MessageList::messageRemoved(Group *g, int number)
{
    const QList<MessageList *> lists = allLists();
    for (MessageList *each : lists) {
        each->dropFirstScreenRow(g, number);
        GroupViewerItem *first = each->firstRowOf(g, number);
        if (!first)
            continue;
        if (!first->lastSeenRead())
            --each->unreadCount;
        --each->messageCount;
        each->updateStatus(each->shownGroup);
        // Removing one row can delete a header and with it another row of the message.
        while (GroupViewerItem *row = each->firstRowOf(g, number)) {
            if (removalBatchDepth > 0 && !each->rowsNest() && !each->isFillRow(row))
                each->setAside(row);
            else
                each->removeRow(row);
        }
    }
}

int MessageList::removalBatchDepth = 0;

MessageList::RemovalBatch::RemovalBatch()
{
    ++removalBatchDepth;
}

MessageList::RemovalBatch::~RemovalBatch()
{
    if (--removalBatchDepth > 0)
        return;
    const QList<MessageList *> lists = allLists();
    for (MessageList *each : lists)
        if (!each->rowsSetAside.isEmpty())
            each->removeRows(std::exchange(each->rowsSetAside, {}));
}

void MessageList::setAside(GroupViewerItem *row)
{
    if (row->inSubjectIndex)
        topLevelRowGone(row);
    rowGone(row);
    if (!row->ownsMessage)
        row->message = nullptr;
    rowsSetAside.append(row);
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
    if (!g)
        return;
    if (isVirtual()) {
        // The rows of a group that goes would name it after it is gone.
        QList<GroupViewerItem *> gone;
        forEachRow([g, &gone](GroupViewerItem *row) {
            if (!row->isHeader() && row->group() == g)
                gone << row;
        });
        for (GroupViewerItem *row : std::as_const(gone)) {
            if (!row->lastSeenRead())
                --unreadCount;
            --messageCount;
        }
        removeRows(gone);
        return;
    }
    if (g != shownGroup)
        return;
    disconnectGroup(g);
    stopAwaitingOpen();
    clearRows();
    shownGroup = nullptr;
    // The group's opens go with it.
    holdsOpen = false;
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
