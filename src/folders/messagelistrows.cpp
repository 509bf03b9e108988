/*
 * Keeps a message list's rows in step with its messages: makes, finds, moves and frees them, and
 * counts the unread. A row is a number in the MessageRows table; its summary field names a header
 * slot, a summary slot of the list's own or an entry of the shown group's table, as the row's bits
 * tell. Rows stand under modelRoot, where the view sees them, or under fillRoot while they belong
 * to a fill, hence the branches on isFillRow. rowMade and rowGone keep the look-ups by message,
 * and rowGone has to run while the row's summary is still readable.
 */
#include "folders/messagelist.h"

#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagecolumns.h"
#include "folders/messagelistbuild.h"
#include "folders/messagelistmodel.h"

#include "app/mainwindow.h"
#include "message/headerfields.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/overview.h"
#include "toolkit/settings/config.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QSet>

#include <algorithm>

using Row = MessageRows::Row;

namespace {

// A row's summary field when it shows nothing (a header's is its header's slot).
constexpr quint32 noSummary = 0xffffffffu;

} // namespace

quint64 MessageList::rowKey(Group *g, int number) const
{
    // The group's id fills the upper half in a virtual list alone, where numbers of several groups
    // meet: id 3 and number 7 give 3 * 2^32 + 7, while a list of one group uses plain 7. The cast
    // to quint32 keeps a negative number from spilling into the id's half.
    const quint32 id = isVirtual() ? quint32(g ? g->id : 0) : 0;
    return (quint64(id) << 32) | quint32(number);
}

// --- Rows and their handles ------------------------------------------------------------------

GroupViewerItem *MessageList::item(Row row) const
{
    if (row == noRow)
        return nullptr;
    if (GroupViewerItem *found = handles.value(row))
        return found;
    // A handle is made the first time one is asked for and kept, so the same row gives the same
    // pointer until forgetRow deletes it. The HasHandle bit spares forgetRow a look-up for rows
    // that have none.
    auto *made = new GroupViewerItem(const_cast<MessageList *>(this), row);
    handles.insert(row, made);
    const_cast<MessageRows &>(rows).set(row, MessageRows::HasHandle, true);
    return made;
}

MessageRows::Row MessageList::rowOf(const GroupViewerItem *handle)
{
    return handle ? handle->rowId() : noRow;
}

RowSummary MessageList::summaryOf(Row row) const
{
    if (row == noRow || row <= MessageRows::fillRoot || rows.has(row, MessageRows::HeaderBit))
        return RowSummary();
    const quint32 summary = rows.summaryOf(row);
    if (summary == noSummary)
        return RowSummary();
    if (rows.has(row, MessageRows::Standalone))
        return RowSummary(ownSummaries[summary].summary);
    return RowSummary(shownGroup ? shownGroup->summaries.get() : nullptr, summary);
}

const QString &MessageList::headerCaptionOf(Row row) const
{
    static const QString none;
    if (!isHeaderRow(row))
        return none;
    return headerInfos[rows.summaryOf(row)].caption;
}

int MessageList::headerKeyOf(Row row) const
{
    return isHeaderRow(row) ? headerInfos[rows.summaryOf(row)].key : 0;
}

QPixmap MessageList::headerIconOf(Row row) const
{
    return isHeaderRow(row) ? headerInfos[rows.summaryOf(row)].icon : QPixmap();
}

MessageRows::Row MessageList::parentRow(Row row) const
{
    // Both roots read as no parent, so climbing loops end at the top level whether the row is
    // shown or still in a fill.
    const Row up = rows.up(row);
    return up == MessageRows::modelRoot || up == MessageRows::fillRoot ? noRow : up;
}

MessageRows::Row MessageList::topLevelOf(Row row) const
{
    if (row == noRow || row == MessageRows::modelRoot)
        return row;
    while (parentRow(row) != noRow)
        row = parentRow(row);
    return row;
}

int MessageList::topLevelIndexOf(Row row) const
{
    const Row up = rows.up(row);
    if (up == MessageRows::modelRoot)
        return rows.placeOf(row);
    // Fill rows count on after the model's: with 100 top-level rows in the model, the fill's row
    // at place 5 has index 105. A row below the top level gives -1.
    if (up == MessageRows::fillRoot)
        return model->topLevelCount() + rows.placeOf(row);
    return -1;
}

bool MessageList::isRowExpanded(Row row) const
{
    // The view knows nothing of a fill row, so its wished state is held in the OpenWanted bit.
    if (isFillRow(row))
        return rows.has(row, MessageRows::OpenWanted);
    return list->isExpanded(model->indexOf(row));
}

void MessageList::setRowExpanded(Row row, bool expand)
{
    if (isFillRow(row)) {
        rows.set(row, MessageRows::OpenWanted, expand);
        return;
    }
    list->setExpanded(model->indexOf(row), expand);
}

bool MessageList::isRowSelected(Row row) const
{
    if (isFillRow(row))
        return false;
    return list->selectionModel()->isSelected(model->indexOf(row));
}

namespace {

// Opens with the mark, or closes a row that carries it.
void openMarked(MessageList *list, MessageRows &rows, Row row, bool open)
{
    if (open) {
        // A row already open gets no mark, so the later close passes it by and it stays open.
        if (!list->isRowExpanded(row)) {
            list->setRowExpanded(row, true);
            rows.set(row, MessageRows::AutoOpened, true);
        }
    } else if (rows.has(row, MessageRows::AutoOpened)) {
        list->setRowExpanded(row, false);
        rows.set(row, MessageRows::AutoOpened, false);
    }
}

} // namespace

void MessageList::setOpenTree(Row row, bool open, bool recursive)
{
    // A stack takes the place of recursion, so a deeply nested thread cannot exhaust the call
    // stack. Children go on in reverse to be handled in list order.
    std::vector<Row> pending{row};
    while (!pending.empty()) {
        const Row at = pending.back();
        pending.pop_back();
        openMarked(this, rows, at, open);
        if (recursive)
            for (int i = rows.childCount(at); i-- > 0;)
                pending.push_back(rows.childAt(at, i));
    }
}

void MessageList::setOpenToRoot(Row row, bool open, bool skipSelf)
{
    if (!skipSelf)
        openMarked(this, rows, row, open);
    for (Row above = parentRow(row); above != noRow; above = parentRow(above))
        openMarked(this, rows, above, open);
}

// --- Making and freeing rows ------------------------------------------------------------------

MessageRows::Row MessageList::makeEntryRow(SummaryTable::Index entry, bool read)
{
    const Row row = rows.make(entry, read ? quint32(MessageRows::ReadBit) : 0u);
    rowMade(row);
    return row;
}

quint32 MessageList::ownSlotFor(Overview *message)
{
    // The slot starts with a count of 0 rows; makeMessageRow adds one for each row it makes on it,
    // and releaseOwnSlot takes one off.
    const OwnSummary own{message, 0, message->standalone};
    if (!freeOwnSlots.empty()) {
        const quint32 slot = freeOwnSlots.back();
        freeOwnSlots.pop_back();
        ownSummaries[slot] = own;
        return slot;
    }
    ownSummaries.push_back(own);
    return quint32(ownSummaries.size() - 1);
}

void MessageList::releaseOwnSlot(quint32 slot)
{
    OwnSummary &own = ownSummaries[slot];
    // A message can stand in several rows that share the slot: with two rows the first release
    // takes the count to 1 and returns, the second frees the slot and, if the list owns it, the
    // summary.
    if (--own.rows > 0)
        return;
    if (own.owned)
        delete own.summary;
    own = OwnSummary();
    freeOwnSlots.push_back(slot);
}

// ownSlot: the list's slot for a summary of its own, noSummary for an entry of the shown
// group's table.
MessageRows::Row MessageList::makeMessageRow(Overview *message, quint32 ownSlot)
{
    const bool read = indexIsRead(message->group, message->number);
    if (ownSlot == noSummary)
        return makeEntryRow(message->tableEntry, read);
    ++ownSummaries[ownSlot].rows;
    const Row row = rows.make(ownSlot, MessageRows::Standalone | (read ? quint32(MessageRows::ReadBit) : 0u));
    rowMade(row);
    return row;
}

MessageRows::Row MessageList::newHeaderRow(const QString &caption, int key, const QPixmap &icon,
                                           bool live)
{
    quint32 slot;
    if (!freeHeaderSlots.empty()) {
        slot = freeHeaderSlots.back();
        freeHeaderSlots.pop_back();
        headerInfos[slot] = HeaderInfo{caption, key, icon};
    } else {
        slot = quint32(headerInfos.size());
        headerInfos.push_back(HeaderInfo{caption, key, icon});
    }
    const Row row = rows.make(slot, MessageRows::HeaderBit);
    headersByCaption.insert(caption, row);
    headersByKey.insert(key, row);
    placeRow(noRow, row, live);
    return row;
}

// Takes a row out of every look-up and frees what it holds; its record stays for the caller.
void MessageList::forgetRow(Row row)
{
    if (!clearing) {
        if (rows.has(row, MessageRows::HeaderBit)) {
            const HeaderInfo &info = headerInfos[rows.summaryOf(row)];
            // The entry goes only if it still names this row: another header may have the same
            // caption or key by now.
            if (headersByCaption.value(info.caption) == row)
                headersByCaption.remove(info.caption);
            if (headersByKey.value(info.key) == row)
                headersByKey.remove(info.key);
        } else {
            if (rows.has(row, MessageRows::InSubjectIndex))
                topLevelRowGone(row);
            rowGone(row);
        }
        model->forgetRow(row);
    }
    if (flaggedHeader == row)
        flaggedHeader = noRow;
    // Comes after rowGone, which still reads the message's group, number and own summary through
    // the slot.
    const quint32 summary = rows.summaryOf(row);
    if (rows.has(row, MessageRows::HeaderBit)) {
        headerInfos[summary] = HeaderInfo();
        freeHeaderSlots.push_back(summary);
    } else if (rows.has(row, MessageRows::Standalone) && summary != noSummary) {
        releaseOwnSlot(summary);
    }
    if (rows.has(row, MessageRows::HasHandle))
        delete handles.take(row);
}

// Each row is childless when it goes: the rows are listed breadth first and freed from the
// end of the list, the deepest first.
void MessageList::deleteRows(std::vector<Row> top)
{
    std::vector<Row> &all = top;
    // The list grows while it is walked, so it is gone through by index: push_back can move its
    // storage and would spoil an iterator.
    for (size_t k = 0; k < all.size(); ++k)
        for (int i = 0; i < rows.childCount(all[k]); ++i)
            all.push_back(rows.childAt(all[k], i));
    for (size_t k = all.size(); k-- > 0;) {
        forgetRow(all[k]);
        rows.release(all[k]);
    }
}

// --- Look-ups ---------------------------------------------------------------------------------

void MessageList::rowMade(Row row)
{
    const RowSummary summary = summaryOf(row);
    // Rows of the first screen are noted in firstScreenRows alone, so firstRowIdOf does not find
    // them; messageUpdated asks for them separately.
    if (makingFirstScreen) {
        rows.set(row, MessageRows::FirstScreen, true);
        firstScreenRows.insert(summary.number(), row);
        return;
    }
    const quint64 key = rowKey(summary.group(), summary.number());
    if (!rows.has(row, MessageRows::Standalone)) {
        const quint32 entry = rows.summaryOf(row);
        // Grows by half at least, so entries arriving one by one do not copy the table each time:
        // at 1000 places, entry 1000 makes it 1500, while entry 4000 makes it 4001. New places
        // hold noRow.
        if (entry >= rowOfEntry.size())
            rowOfEntry.resize(std::max<size_t>(entry + 1, rowOfEntry.size() + rowOfEntry.size() / 2), noRow);
        // The first row of an entry has the direct place; further rows of the same message go to
        // moreRowsByNumber in the order they are made.
        if (rowOfEntry[entry] == noRow) {
            rowOfEntry[entry] = row;
            return;
        }
        moreRowsByNumber[key].append(row);
        return;
    }
    rowByOwnSummary.insert(ownSummaries[rows.summaryOf(row)].summary, row);
    const auto first = firstOwnRowByNumber.constFind(key);
    if (first == firstOwnRowByNumber.cend())
        firstOwnRowByNumber.insert(key, row);
    else
        moreRowsByNumber[key].append(row);
}

void MessageList::rowGone(Row row)
{
    const quint32 summaryRef = rows.summaryOf(row);
    if (summaryRef == noSummary)
        return;
    const RowSummary summary = summaryOf(row);
    if (rows.has(row, MessageRows::FirstScreen)) {
        if (firstScreenRows.value(summary.number()) == row)
            firstScreenRows.remove(summary.number());
        return;
    }
    const quint64 key = rowKey(summary.group(), summary.number());
    auto more = moreRowsByNumber.find(key);
    // When a message's first row goes, the next one from moreRowsByNumber moves up into its place,
    // so firstRowIdOf finds the message as long as it has a row; messageRemoved and regroupMessage
    // loop on that. An emptied list is erased, which lets findRowId take its short way.
    const auto takeFromMore = [&]() {
        if (more == moreRowsByNumber.end())
            return noRow;
        const Row next = more->takeFirst();
        if (more->isEmpty())
            moreRowsByNumber.erase(more);
        return next;
    };
    if (!rows.has(row, MessageRows::Standalone)) {
        if (summaryRef < rowOfEntry.size() && rowOfEntry[summaryRef] == row) {
            rowOfEntry[summaryRef] = takeFromMore();
            return;
        }
    } else {
        Overview *own = ownSummaries[summaryRef].summary;
        auto byOwn = rowByOwnSummary.find(own);
        if (byOwn != rowByOwnSummary.end() && *byOwn == row)
            rowByOwnSummary.erase(byOwn);
        auto first = firstOwnRowByNumber.find(key);
        if (first != firstOwnRowByNumber.end() && *first == row) {
            const Row next = takeFromMore();
            if (next == noRow)
                firstOwnRowByNumber.erase(first);
            else
                *first = next;
            return;
        }
    }
    if (more != moreRowsByNumber.end()) {
        more->removeOne(row);
        if (more->isEmpty())
            moreRowsByNumber.erase(more);
    }
}

quint64 MessageList::subjectKeyOf(Row row) const
{
    // Different subjects can share a hash, so a row found under the key is a candidate and not yet
    // a match.
    return qHash(subjectNormalForm(summaryOf(row).subject()));
}

// The subject index is made when a row arriving live first looks a thread up: a fill never
// does, and a million top-level rows would cost it memory that nothing reads.
void MessageList::buildSubjectIndex() const
{
    if (subjectIndexBuilt)
        return;
    subjectIndexBuilt = true;
    topRowsBySubject.clear();
    MessageRows &table = const_cast<MessageRows &>(rows);
    for (Row root : {MessageRows::modelRoot, MessageRows::fillRoot}) {
        for (int i = 0; i < rows.childCount(root); ++i) {
            const Row row = rows.childAt(root, i);
            if (rows.has(row, MessageRows::HeaderBit) || rows.has(row, MessageRows::FirstScreen)
                || !summaryOf(row).isValid())
                continue;
            topRowsBySubject.insert(subjectKeyOf(row), row);
            table.set(row, MessageRows::InSubjectIndex, true);
        }
    }
}

void MessageList::topLevelRowMade(Row row)
{
    if (!subjectIndexBuilt)
        return;
    topRowsBySubject.insert(subjectKeyOf(row), row);
    rows.set(row, MessageRows::InSubjectIndex, true);
}

void MessageList::topLevelRowGone(Row row)
{
    // The key is worked out anew from the subject, so this has to run while the row's summary is
    // readable; setAside and forgetRow call it before they let the summary go.
    rows.set(row, MessageRows::InSubjectIndex, false);
    if (!subjectIndexBuilt || !summaryOf(row).isValid())
        return;
    topRowsBySubject.remove(subjectKeyOf(row), row);
}

MessageRows::Row MessageList::firstRowIdOf(Group *g, int number) const
{
    // A list of one group has no rows for another; without this check a foreign number could hit a
    // row of the shown group, since rowKey leaves the group out here.
    if (!isVirtual() && g != shownGroup)
        return noRow;
    if (!isVirtual() && shownGroup && shownGroup->summaries) {
        const SummaryTable::Index entry = shownGroup->summaries->find(number);
        // The shown group's table leads straight to the row. Messages that the table lacks, or
        // whose entry has no row, are looked up among the rows on own summaries.
        if (entry != SummaryTable::none && entry < rowOfEntry.size() && rowOfEntry[entry] != noRow)
            return rowOfEntry[entry];
    }
    return firstOwnRowByNumber.value(rowKey(g, number), noRow);
}

QList<MessageRows::Row> MessageList::rowIdsOf(Group *g, int number) const
{
    const Row first = firstRowIdOf(g, number);
    if (first == noRow)
        return {};
    QList<Row> found{first};
    const auto more = moreRowsByNumber.constFind(rowKey(g, number));
    if (more != moreRowsByNumber.cend())
        found += *more;
    return found;
}

MessageRows::Row MessageList::findRowId(Group *g, int number, Row after) const
{
    const Row first = firstRowIdOf(g, number);
    if (first == noRow || (after == noRow && !moreRowsByNumber.contains(rowKey(g, number))))
        return first;
    Row best = noRow;
    for (Row row : rowIdsOf(g, number)) {
        // The topmost row past the given one wins: of rows at top-level places 2, 5 and 9, no
        // start gives 2 and a start at 5 gives 9.
        if (after != noRow && !rowComesBefore(after, row))
            continue;
        if (best == noRow || rowComesBefore(row, best))
            best = row;
    }
    return best;
}

GroupViewerItem *MessageList::firstRowOf(Group *g, int number) const
{
    return item(firstRowIdOf(g, number));
}

QList<GroupViewerItem *> MessageList::rowsOf(Group *g, int number) const
{
    QList<GroupViewerItem *> found;
    for (Row row : rowIdsOf(g, number))
        found.append(item(row));
    return found;
}

GroupViewerItem *MessageList::findRow(Group *g, int number, GroupViewerItem *after) const
{
    return item(findRowId(g, number, rowOf(after)));
}

MessageRows::Row MessageList::rowIdFor(const Overview *message) const
{
    if (!message)
        return noRow;
    SummaryTable *table = shownGroup && !isVirtual() ? shownGroup->summaries.get() : nullptr;
    // Goes by the summary object and not by number: an entry index means something only in the
    // table it came from, hence the check that the tables are the same.
    if (table && message->summaryTable == table) {
        if (message->tableEntry < rowOfEntry.size() && rowOfEntry[message->tableEntry] != noRow)
            return rowOfEntry[message->tableEntry];
    }
    return rowByOwnSummary.value(message, noRow);
}

GroupViewerItem *MessageList::rowFor(const Overview *message) const
{
    return item(rowIdFor(message));
}

void MessageList::selectRowId(Row row)
{
    if (row == noRow)
        return;
    // The whole thread opens first, so the row is visible when it is made current and scrolled to.
    // The old selection is cleared so that it does not stay beside the new row.
    setOpenTree(topLevelOf(row), true, true);
    list->clearSelection();
    const QModelIndex index = model->indexOf(row);
    list->setCurrentIndex(index);
    list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (index.isValid())
        list->scrollTo(index);
}

void MessageList::selectRow(GroupViewerItem *row)
{
    selectRowId(rowOf(row));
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
    QList<Row> selected = list->selectedRowsInListOrder(firstOnly);
    const auto isMessage = [this](Row row) {
        const RowSummary summary = summaryOf(row);
        return !isHeaderRow(row) && summary.isValid() && summary.number() != 0 && summary.group();
    };
    if (firstOnly && !selected.isEmpty() && !isMessage(selected.first()))
        selected = list->selectedRowsInListOrder(false);
    for (Row row : std::as_const(selected)) {
        if (!isMessage(row))
            continue;
        const RowSummary summary = summaryOf(row);
        messages.append(MessageRef{summary.group(), summary.number()});
        if (firstOnly)
            break;
    }
    return messages;
}

// The view finds a row by a search through its rows: a storm of changed rows is told to it at
// the next turn of the event loop, once for all when there are many (see noteChanged). A
// closed parent shows thread counts and fading from the rows below it.
void MessageList::repaintWithAncestors(Row row)
{
    // The climb ends at a row already noted: when a thousand replies of one parent change before
    // the next flush, the parent is noted once and the rows above it are not walked again.
    for (; row != noRow; row = parentRow(row))
        if (isFillRow(row) || !model->noteChanged(row))
            return;
}

void MessageList::removeRows(const QList<Row> &gone)
{
    QList<Row> shown;
    std::vector<Row> fillRows;
    for (Row row : gone) {
        if (!isFillRow(row)) {
            shown.append(row);
            continue;
        }
        // A fill row is unhooked here by hand, as the model does not know it; fillChanges counts
        // the change to the fill's rows.
        ++fillChanges;
        const Row above = rows.up(row);
        rows.takeChild(above, rows.placeOf(row));
        if (rows.childCount(above) == 0)
            rows.set(above, MessageRows::Expandable, false);
        fillRows.push_back(row);
    }
    deleteRows(std::move(fillRows));
    model->eraseRows(shown);
}

// The row's replies move up to its parent (the top level when it has none): at their sorted
// place with a sort in force, else where the row stood.
void MessageList::removeRowId(Row row)
{
    const Row parent = parentRow(row);
    // The last message under a header takes the header along: removing the parent deletes both.
    if (grouping != 0 && !threaded && parent != noRow && rows.childCount(parent) == 1) {
        removeRows({parent});
        return;
    }
    // A copy, since taking a child out changes the list that childAt reads.
    std::vector<Row> children;
    for (int i = 0; i < rows.childCount(row); ++i)
        children.push_back(rows.childAt(row, i));
    // Without a sort the replies line up right behind the row: from place 4, two replies go to 5
    // and 6 and stand at 4 and 5 once the row is gone.
    int position = rows.placeOf(row) + 1;
    for (Row child : children) {
        if (isFillRow(row)) {
            ++fillChanges;
            const Row into = rows.up(row);
            rows.takeChild(row, rows.placeOf(child));
            rows.insertChild(into, position++, child);
        } else {
            const int to = sortedColumn >= 0 ? sortedPlace(parent, child) : position++;
            model->moveRow(child, parent, to);
        }
        if (parent == noRow)
            topLevelRowMade(child);
    }
    removeRows({row});
}

void MessageList::removeRow(GroupViewerItem *row)
{
    removeRowId(rowOf(row));
}

void MessageList::messageUpdated(Group *g, int number)
{
    const QList<MessageList *> lists = allLists();
    for (MessageList *each : lists) {
        // A storm of changes asks every list about every message: most have one row, found
        // without a list of rows being made.
        const Row first = number != 0 ? each->firstRowIdOf(g, number) : noRow;
        if (first != noRow) {
            const bool read = indexIsRead(g, number);
            // The ReadBit is the state last counted, so a message counts once however many rows it
            // has, and a repeated call with the same state leaves unreadCount alone.
            if (each->rows.has(first, MessageRows::ReadBit) != read)
                each->unreadCount += read ? -1 : 1;
            each->rows.set(first, MessageRows::ReadBit, read);
            each->repaintWithAncestors(first);
            const auto more = each->moreRowsByNumber.constFind(each->rowKey(g, number));
            if (more != each->moreRowsByNumber.cend()) {
                for (Row row : *more) {
                    each->rows.set(row, MessageRows::ReadBit, read);
                    each->repaintWithAncestors(row);
                }
            }
        }
        if (const Row row = each->firstScreenRows.value(number, noRow); row != noRow && g == each->shownGroup) {
            each->rows.set(row, MessageRows::ReadBit, indexIsRead(g, number));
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
    const Row first = firstRowIdOf(g, number);
    if (first == noRow || isFillRow(first) || !summaryOf(first).isValid())
        return;
    const bool flagged = indexIsFlagged(g, number);
    if (shownGroup && !threaded && grouping != MessageGrouping::None) {
        // Grouped, a flagged message stands under "Flagged Messages" alone.
        if (Config::getBool(ConfigKey::PromoteFlagged)
            && flagged != (flaggedHeader != noRow && rows.up(first) == flaggedHeader))
            regroupMessage(summaryOf(first).overview(), g, number);
        return;
    }
    if (sortedColumn < 0 || !promoteFlagged)
        return;
    QList<Row> shown{first};
    shown += moreRowsByNumber.value(rowKey(g, number));
    for (Row row : std::as_const(shown)) {
        // Rows never move on a change of their other keys; only one that its flag now puts
        // out of order among its neighbours moves.
        const Row parent = rows.up(row);
        const int place = rows.placeOf(row);
        if (parent == noRow || place < 0)
            continue;
        // At either end of the siblings the missing neighbour counts as in order. So do neighbours
        // of which neither sorts first, so ties stay put.
        const bool afterPrevious = place == 0 || !rowSortsBefore(row, rows.childAt(parent, place - 1));
        const bool beforeNext = place + 1 >= rows.childCount(parent)
            || !rowSortsBefore(rows.childAt(parent, place + 1), row);
        if (afterPrevious && beforeNext)
            continue;
        model->moveRow(row, parent, sortedPlaceAmongSiblings(row));
    }
}

// The row's place among its siblings in the sort in force, counted with the row where it
// stands (as a move names its target).
int MessageList::sortedPlaceAmongSiblings(Row row) const
{
    const Row into = rows.up(row);
    const int source = rows.placeOf(row);
    int low = 0;
    int high = rows.childCount(into) - 1;
    // The search runs over the siblings without the row, so places from source on are shifted by
    // one. With A, C, B, D and B at place 2, it compares B with C, then with A, and ends at 1. In
    // D, A, B, with D at place 0 belonging last, it ends at 2, and the step over the row itself
    // makes that 3.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const Row other = rows.childAt(into, middle < source ? middle : middle + 1);
        if (rowSortsBefore(row, other))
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
    // Selection and current row are read first, since removeRow deletes the handles they are read
    // from.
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
        // A fill under way is told of the removal even when the list has no row for the message
        // yet.
        if (each->build && g == each->shownGroup)
            each->build->queueRemoval(number);
        const Row first = each->firstRowIdOf(g, number);
        if (first == noRow)
            continue;
        if (!each->rows.has(first, MessageRows::ReadBit))
            --each->unreadCount;
        --each->messageCount;
        each->updateStatus(each->shownGroup);
        // Removing one row can delete a header and with it another row of the message.
        for (Row row = first; row != noRow; row = each->firstRowIdOf(g, number)) {
            // In a batch the rows are set aside and leave in one go. Rows that nest, and fill
            // rows, go at once, as removeRowId moves replies up and a fill row is not the model's.
            // setAside also takes the row out of the look-ups, or this loop would find it again
            // without end.
            if (removalBatchDepth > 0 && !each->rowsNest() && !each->isFillRow(row))
                each->setAside(row);
            else
                each->removeRowId(row);
        }
    }
}

// One depth for all lists: batches nest, and the outermost one to end takes the rows out of each
// list.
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

void MessageList::setAside(Row row)
{
    if (rows.has(row, MessageRows::InSubjectIndex))
        topLevelRowGone(row);
    rowGone(row);
    const quint32 summary = rows.summaryOf(row);
    const bool own = rows.has(row, MessageRows::Standalone) && summary != noSummary;
    // Until the batch ends the row stands in the view, perhaps longer than its summary lives. A
    // summary the list owns stays with its row and is let go by forgetRow. Otherwise a slot is
    // given back now and the row set to noSummary, so forgetRow does not release it twice.
    if (!own || !ownSummaries[summary].owned) {
        if (own)
            releaseOwnSlot(summary);
        rows.set(row, MessageRows::Standalone, false);
        rows.setSummary(row, noSummary);
    }
    rowsSetAside.append(row);
}

void MessageList::slotMessageAdded(Group *g, Overview *message)
{
    // Two null pointers would compare equal in a list without a shown group, hence the test of g
    // itself.
    if (g != shownGroup || !g)
        return;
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
        QList<Row> gone;
        // The rows are collected first, since taking them out during the walk would change the
        // tree under it.
        forEachRowId([this, g, &gone](Row row) {
            if (!isHeaderRow(row) && summaryOf(row).group() == g)
                gone << row;
        });
        for (Row row : std::as_const(gone)) {
            if (!rows.has(row, MessageRows::ReadBit))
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
    // The rows are cleared while shownGroup is still set, because summaryOf reads the shared
    // entries through it.
    clearRows();
    shownGroup = nullptr;
    // The group's opens go with it.
    holdsOpen = false;
    // deleteLater leaves the window alive until control returns to the event loop, so this slot
    // can finish inside it.
    if (!isInTab() && window)
        window->deleteLater();
}

void MessageList::slotGroupColumnsChanged(Group *g)
{
    if (g != shownGroup || !g)
        return;
    // Rows made for the old columns go first. Sorting is switched off and sortedColumn set to -1
    // before the refill, since a column's number need not mean the same in the new set.
    clearRows();
    setSortingEnabled(false);
    sortedColumn = -1;
    setColumns(g->columns());
    fillFromStore([this, g] {
        g->fillViewer(this, displayMode);
        return true;
    });
}
