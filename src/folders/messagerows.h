#pragma once

#include <QtGlobal>

#include <vector>

// The rows of a message list as numbers: each row a small record (what it shows, its parent,
// its place among its siblings, where its children are, state bits), the children of all
// rows side by side in one array. A list of a million messages holds no object per row: the
// view reaches rows through the model by number, and the rows the program reasons about
// one at a time (the current one, a command's, a test's) through GroupViewerItem handles made
// for them on demand.
class MessageRows
{
public:
    using Row = quint32;
    static constexpr Row noRow = 0;
    // Above the model's top level, and above the top level of a fill not yet in the model.
    static constexpr Row modelRoot = 1;
    static constexpr Row fillRoot = 2;

    // A row's state bits.
    enum Bit : quint32 {
        // The message's read state as the row last saw it.
        ReadBit = 0x1,
        // A grouping header.
        HeaderBit = 0x2,
        // Shows the expand mark whether or not it has children.
        Expandable = 0x4,
        // Opened by the navigation, which alone closes it again.
        AutoOpened = 0x8,
        // Asked to be open while not yet in the model.
        OpenWanted = 0x10,
        // Listed among the top-level rows of its subject.
        InSubjectIndex = 0x20,
        // Shown while a large group opens, until the fill's rows take its place.
        FirstScreen = 0x40,
        // Made by the fill under way, not yet in the model.
        InFill = 0x100,
        // A GroupViewerItem handle stands for it.
        HasHandle = 0x200,
        // Its summary is one of the list's own, not an entry of the group's table.
        Standalone = 0x400,
    };

    MessageRows();

    // A new row, placed nowhere yet; summary is what the list makes of it (a table entry, a
    // summary of the list's own, a header).
    Row make(quint32 summary, quint32 bits);
    // The row's record freed; its children must have gone before it.
    void release(Row row);
    // Every row freed but the two roots.
    void clear();
    qsizetype rowCount() const { return qsizetype(nodes.size() - freeRows.size()) - 3; }

    quint32 summaryOf(Row row) const { return nodes[row].summary; }
    void setSummary(Row row, quint32 summary) { nodes[row].summary = summary; }
    quint32 bits(Row row) const { return nodes[row].bits; }
    bool has(Row row, Bit bit) const { return (nodes[row].bits & bit) != 0; }
    void set(Row row, Bit bit, bool on)
    {
        nodes[row].bits = on ? (nodes[row].bits | bit) : (nodes[row].bits & ~quint32(bit));
    }

    // The row above: a root for a top-level row, noRow for one placed nowhere.
    Row up(Row row) const { return nodes[row].up; }
    int childCount(Row row) const;
    Row childAt(Row row, int index) const;
    // The row's place among its siblings, -1 when it is placed nowhere.
    int placeOf(Row row) const;

    void insertChild(Row parent, int index, Row child);
    // The row no longer under any row (its parent's list was replaced without it).
    void detach(Row row) { nodes[row].up = noRow; }
    Row takeChild(Row parent, int index);
    // The children replaced by these, in this order (a sort's, an install's); their places
    // are worked out again when asked.
    void setChildren(Row parent, const Row *rows, qsizetype count);
    // The children moved, in order, under another row without children.
    void moveChildren(Row from, Row to);
    void reserveChildren(Row parent, int count);
    // Room for so many more rows' records.
    void reserveRows(qsizetype count);
    // The children of every row, contiguous again, when moves have left much space unused.
    void compactIfSparse();
    // Memory held by the records and child lists, for the benches.
    qint64 heldBytes() const;

private:
    static constexpr qint32 noneStale = 0x7fffffff;
    static constexpr int nearbyMoves = 64;

    struct Node
    {
        quint32 summary = 0;
        Row up = noRow;
        // The place is stamp minus the parent's stampBase (see Kids).
        mutable qint32 stamp = 0;
        // 1 + the index of the row's child list, 0 for none.
        quint32 kids = 0;
        quint32 bits = 0;
    };
    // A row's children: arena[start, start + count). The places of children from
    // renumberFrom on may be stale, each by at most staleMoves places (the children put or
    // taken inside the list since it was numbered); taking or putting a child at the front
    // moves stampBase instead.
    struct Kids
    {
        quint32 start = 0;
        quint32 count = 0;
        quint32 capacity = 0;
        qint32 stampBase = 0;
        mutable qint32 renumberFrom = noneStale;
        mutable qint32 staleMoves = 0;
    };

    Kids *kidsOf(Row row) { return nodes[row].kids ? &lists[nodes[row].kids - 1] : nullptr; }
    const Kids *kidsOf(Row row) const
    {
        return nodes[row].kids ? &lists[nodes[row].kids - 1] : nullptr;
    }
    Kids &ensureKids(Row row);
    void dropKids(Row row);
    void grow(Kids &kids, quint32 capacity);
    void renumber(const Kids &kids) const;
    void noteMoveInside(Kids &kids, int index);

    std::vector<Node> nodes;
    std::vector<Row> freeRows;
    std::vector<Kids> lists;
    std::vector<quint32> freeLists;
    std::vector<Row> arena;
    qsizetype unused = 0;
};
