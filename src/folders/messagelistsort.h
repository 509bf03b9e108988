#pragma once

#include "folders/messagelistmodel.h"
#include "folders/messagerows.h"

#include <QCollatorSortKey>
#include <QList>
#include <QtGlobal>

#include <array>
#include <deque>
#include <vector>

// A row with its sort keys read once into one contiguous array: a sort reaches every row
// many times, and keys read through the row each time cost a look-up apiece.
struct KeyedRow
{
    // Promote-flagged value first, then per key its number and second; each already signed
    // so that smaller sorts first.
    std::array<qint64, 7> numbers{};
    std::array<const QCollatorSortKey *, 3> texts{};
    // Rows equal on every key: by group, then number (GroupViewerItem::tieKeyOf).
    quint64 tie = 0;
    MessageRows::Row row = MessageRows::noRow;
};

// The children of one row, in their order before a sort: rows [begin, end) of the walk's
// array of keyed rows.
struct KeyedLevel
{
    MessageRows::Row parent = MessageRows::noRow;
    size_t begin = 0;
    size_t end = 0;
    // Header rows and rows without a message compare through the rows' own comparison.
    bool byComparison = false;
};

// Where the reading of a fill's keys stands: the parents still to read, the level being read.
// Every level's rows lie in one array, so that a sort of a million rows in many small levels
// leaves no trail of small blocks behind.
struct KeyWalk
{
    explicit KeyWalk(MessageRows::Row root) : parents{root} {}
    std::vector<MessageRows::Row> parents;
    KeyedLevel level;
    bool reading = false;
    std::vector<KeyedLevel> levels;
    std::vector<KeyedRow> keyed;
    // The texts the keys point into.
    std::deque<QCollatorSortKey> texts;
};

// The levels of a sort in their new orders, each a range of one array of rows.
struct SortedLevels
{
    struct Range
    {
        MessageRows::Row parent = MessageRows::noRow;
        size_t begin = 0;
        size_t count = 0;
    };
    std::vector<MessageRows::Row> rows;
    std::vector<Range> ranges;

    std::vector<MessageListModel::Level> levels() const
    {
        std::vector<MessageListModel::Level> out;
        out.reserve(ranges.size());
        for (const Range &range : ranges)
            out.push_back({range.parent, rows.data() + range.begin, qsizetype(range.count)});
        return out;
    }
};

// Where the sort of keyed levels stands: the level, and for a level taken in pieces its rows'
// numbers in runs sorted, being merged or being read out.
struct SortWalk
{
    enum class Stage { Runs, Merges, Collect };
    SortWalk(std::vector<KeyedLevel> &levels, std::vector<KeyedRow> &keyed, size_t runLength = 16384)
        : levels(levels), keyed(keyed), runLength(runLength) {}
    std::vector<KeyedLevel> &levels;
    std::vector<KeyedRow> &keyed;
    const size_t runLength;
    size_t level = 0;
    Stage stage = Stage::Runs;
    // The start of the run being sorted, of the pair of runs being merged, or of what is left
    // to read out.
    size_t position = 0;
    // The length of the runs being merged, and how far the merge of the pair has got in each.
    size_t width = 0;
    size_t left = 0;
    size_t right = 0;
    // Where the level being read out starts in the sorted rows.
    size_t collectBegin = 0;
    std::vector<quint32> order;
    std::vector<quint32> other;
    SortedLevels sorted;
};

// A fill's sort under way between turns of the event loop.
struct FillSortSteps
{
    FillSortSteps(MessageRows::Row root, size_t runLength)
        : keys(root), sort(levels, keys.keyed, runLength) {}
    KeyWalk keys;
    bool keysRead = false;
    std::vector<KeyedLevel> levels;
    SortWalk sort;
    // The sorted orders are the rows' own: what is left is handing them to the model.
    bool ordered = false;
    // The list's count of fill changes and its sort generation when the keys were first
    // read: a header click meanwhile changes the order the keys stand for.
    quint64 changes = 0;
    quint32 generation = 0;
    int restarts = 0;
};
