/*
 * Keeps a tree of rows as plain numbers in flat vectors: a number finds the row's record, the
 * record finds its child list, and the list names a stretch of one shared array. Freed records and
 * lists go on stacks and are handed out again. A row's place is worked out from two stamps;
 * changes inside a list merely mark it stale, and placeOf repairs it when asked. Space left behind
 * by moved lists is counted until compactIfSparse packs the array. Callers keep indexes in range
 * and take a row out of its parent before releasing it.
 */
#include "folders/messagerows.h"

#include <algorithm>
#include <cstring>

MessageRows::MessageRows()
{
    clear();
}

void MessageRows::clear()
{
    // Records 0, 1 and 2 stand for noRow, modelRoot and fillRoot, so the first row made is 3 and
    // rowCount takes 3 off.
    nodes.assign(3, Node());
    freeRows.clear();
    lists.clear();
    freeLists.clear();
    arena.clear();
    arena.shrink_to_fit();
    unused = 0;
}

// The most recently released number is used first, so a number kept after release may come to name
// another row.
MessageRows::Row MessageRows::make(quint32 summary, quint32 bits)
{
    Row row;
    if (!freeRows.empty()) {
        row = freeRows.back();
        freeRows.pop_back();
        nodes[row] = Node();
    } else {
        row = Row(nodes.size());
        nodes.emplace_back();
    }
    nodes[row].summary = summary;
    nodes[row].bits = bits;
    return row;
}

// The parent's list is not searched, so the row must be out of it already. Releasing a row twice
// would put its number on the stack twice and give it to two new rows.
void MessageRows::release(Row row)
{
    dropKids(row);
    nodes[row] = Node();
    freeRows.push_back(row);
}

int MessageRows::childCount(Row row) const
{
    const Kids *kids = kidsOf(row);
    return kids ? int(kids->count) : 0;
}

MessageRows::Row MessageRows::childAt(Row row, int index) const
{
    const Kids *kids = kidsOf(row);
    if (!kids || index < 0 || quint32(index) >= kids->count)
        return noRow;
    return arena[kids->start + quint32(index)];
}

// The reference points into lists, which may move when another list is added, so it holds just
// until the next call that makes one.
MessageRows::Kids &MessageRows::ensureKids(Row row)
{
    if (Kids *kids = kidsOf(row))
        return *kids;
    quint32 slot;
    if (!freeLists.empty()) {
        slot = freeLists.back();
        freeLists.pop_back();
        lists[slot] = Kids();
    } else {
        slot = quint32(lists.size());
        lists.emplace_back();
    }
    nodes[row].kids = slot + 1;
    return lists[slot];
}

void MessageRows::dropKids(Row row)
{
    if (!nodes[row].kids)
        return;
    const quint32 slot = nodes[row].kids - 1;
    unused += lists[slot].capacity;
    lists[slot] = Kids();
    freeLists.push_back(slot);
    nodes[row].kids = 0;
}

// A list that must grow moves to the end of the arena (in place when it is there already),
// leaving its old space unused until the arena is compacted.
void MessageRows::grow(Kids &kids, quint32 capacity)
{
    if (capacity <= kids.capacity)
        return;
    if (kids.capacity > 0 && kids.start + kids.capacity == arena.size()) {
        arena.resize(kids.start + capacity, noRow);
        kids.capacity = capacity;
        return;
    }
    const quint32 start = quint32(arena.size());
    arena.resize(size_t(start) + capacity, noRow);
    if (kids.count > 0)
        std::memcpy(arena.data() + start, arena.data() + kids.start, kids.count * sizeof(Row));
    unused += kids.capacity;
    kids.start = start;
    kids.capacity = capacity;
}

void MessageRows::reserveChildren(Row parent, int count)
{
    Kids &kids = ensureKids(parent);
    grow(kids, quint32(count));
}

void MessageRows::reserveRows(qsizetype count)
{
    nodes.reserve(nodes.size() + size_t(count));
}

void MessageRows::renumber(const Kids &kids) const
{
    if (kids.renumberFrom == noneStale)
        return;
    for (quint32 i = quint32(kids.renumberFrom); i < kids.count; ++i)
        nodes[arena[kids.start + i]].stamp = kids.stampBase + qint32(i);
    kids.renumberFrom = noneStale;
    kids.staleMoves = 0;
}

void MessageRows::noteMoveInside(Kids &kids, int index)
{
    kids.renumberFrom = std::min(kids.renumberFrom, qint32(index));
    if (kids.staleMoves < noneStale)
        ++kids.staleMoves;
}

int MessageRows::placeOf(Row row) const
{
    const Row above = nodes[row].up;
    if (above == noRow)
        return -1;
    const Kids *kids = kidsOf(above);
    if (!kids)
        return -1;
    // Stamp 5 with stampBase 0 is place 5; after one insertion at the front stampBase is -1 and
    // the same stamp gives 6.
    const qint32 index = nodes[row].stamp - kids->stampBase;
    if (index >= 0 && index < kids->renumberFrom && quint32(index) < kids->count
        && arena[kids->start + quint32(index)] == row)
        return index;
    // A few changes inside the list since it was numbered: the row is near its old place.
    // Rows removed one by one from all over a long list would otherwise renumber it each time.
    if (kids->staleMoves <= nearbyMoves) {
        // Each inside change shifts a row by one at most, so with index 10 and 2 changes the row
        // lies between 8 and 12.
        const qint32 from = std::max(0, index - kids->staleMoves);
        const qint32 to = std::min(qint32(kids->count) - 1, index + kids->staleMoves);
        for (qint32 i = from; i <= to; ++i)
            if (arena[kids->start + quint32(i)] == row)
                return i;
    }
    renumber(*kids);
    return nodes[row].stamp - kids->stampBase;
}

// Rows come and go at the ends of a list far more often than inside it (a folder sorted by
// date, a delete of everything selected): there the other rows keep their places, or all move
// by one through stampBase.
void MessageRows::insertChild(Row parent, int index, Row child)
{
    Kids &kids = ensureKids(parent);
    if (kids.count == kids.capacity)
        grow(kids, std::max<quint32>(4, kids.capacity * 2));
    nodes[child].up = parent;
    const int count = int(kids.count);
    // Lowering stampBase gives the new child place 0 and moves the others up by one without
    // touching their records. The stale part then starts one further on too.
    if (index == 0 && count > 0) {
        nodes[child].stamp = --kids.stampBase;
        if (kids.renumberFrom != noneStale)
            ++kids.renumberFrom;
    } else {
        nodes[child].stamp = kids.stampBase + index;
        if (index < count)
            noteMoveInside(kids, index);
    }
    // Taken after grow, which may have moved the arena.
    Row *at = arena.data() + kids.start;
    std::memmove(at + index + 1, at + index, size_t(count - index) * sizeof(Row));
    at[index] = child;
    ++kids.count;
}

MessageRows::Row MessageRows::takeChild(Row parent, int index)
{
    Kids &kids = *kidsOf(parent);
    Row *at = arena.data() + kids.start;
    const Row child = at[index];
    std::memmove(at + index, at + index + 1, size_t(int(kids.count) - index - 1) * sizeof(Row));
    --kids.count;
    nodes[child].up = noRow;
    if (index == 0) {
        ++kids.stampBase;
        if (kids.renumberFrom != noneStale && kids.renumberFrom > 0)
            --kids.renumberFrom;
    } else if (quint32(index) < kids.count) {
        noteMoveInside(kids, index);
    }
    // The two roots keep their empty lists, and the space in them, for the next rows.
    if (kids.count == 0 && parent != modelRoot && parent != fillRoot)
        dropKids(parent);
    return child;
}

void MessageRows::setChildren(Row parent, const Row *rows, qsizetype count)
{
    if (count == 0) {
        if (Kids *kids = kidsOf(parent)) {
            kids->count = 0;
            kids->stampBase = 0;
            kids->renumberFrom = noneStale;
            kids->staleMoves = 0;
        }
        return;
    }
    Kids &kids = ensureKids(parent);
    if (kids.capacity < quint32(count)) {
        unused += kids.capacity;
        kids.start = quint32(arena.size());
        kids.capacity = quint32(count);
        arena.resize(arena.size() + size_t(count), noRow);
    }
    std::memmove(arena.data() + kids.start, rows, size_t(count) * sizeof(Row));
    kids.count = quint32(count);
    for (qsizetype i = 0; i < count; ++i)
        nodes[rows[i]].up = parent;
    // No stamps are written here. A staleMoves above nearbyMoves makes the first placeOf skip the
    // nearby search and number the whole list once.
    kids.stampBase = 0;
    kids.renumberFrom = 0;
    kids.staleMoves = noneStale;
}

void MessageRows::moveChildren(Row from, Row to)
{
    Kids *source = kidsOf(from);
    if (!source || source->count == 0)
        return;
    // Copied out first: setChildren may move both the arena and lists, which would leave source
    // and its range dangling. For the same reason source is emptied before that call.
    std::vector<Row> rows(arena.begin() + source->start, arena.begin() + source->start + source->count);
    source->count = 0;
    source->stampBase = 0;
    source->renumberFrom = noneStale;
    source->staleMoves = 0;
    setChildren(to, rows.data(), qsizetype(rows.size()));
}

void MessageRows::compactIfSparse()
{
    // Packing waits until at least half of an arena of 4096 or more places is unused: with 4096
    // places, 2047 unused are left alone and 2048 are packed away.
    if (unused * 2 < qsizetype(arena.size()) || arena.size() < 4096)
        return;
    std::vector<Row> packed;
    size_t total = 0;
    for (const Kids &kids : lists)
        total += kids.count;
    packed.reserve(total);
    for (Kids &kids : lists) {
        const quint32 start = quint32(packed.size());
        packed.insert(packed.end(), arena.begin() + kids.start, arena.begin() + kids.start + kids.count);
        kids.start = start;
        // No spare room is kept, so the next insertion into a packed list of 10 takes it to a
        // capacity of 20.
        kids.capacity = kids.count;
    }
    arena = std::move(packed);
    unused = 0;
}

qint64 MessageRows::heldBytes() const
{
    return qint64(nodes.capacity() * sizeof(Node) + freeRows.capacity() * sizeof(Row)
                  + lists.capacity() * sizeof(Kids) + freeLists.capacity() * sizeof(quint32)
                  + arena.capacity() * sizeof(Row));
}
