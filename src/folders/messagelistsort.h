#pragma once

#include <QList>
#include <QtGlobal>

#include <array>
#include <vector>

class GroupViewerItem;
class QCollatorSortKey;

// A row with its sort keys read once into one contiguous array: a sort reaches every row
// many times, and keys spread over the heap with their rows cost a cache miss each.
struct KeyedRow
{
    // Promote-flagged value first, then per key its number and second; each already signed
    // so that smaller sorts first.
    std::array<qint64, 7> numbers{};
    std::array<const QCollatorSortKey *, 3> texts{};
    // Rows equal on every key: by group, then number (GroupViewerItem::tieKey).
    quint64 tie = 0;
    GroupViewerItem *row = nullptr;
};

// The children of one row, in their order before a sort.
struct KeyedLevel
{
    GroupViewerItem *parent = nullptr;
    std::vector<KeyedRow> rows;
    // Header rows and rows without a message compare through the rows' own comparison.
    bool byComparison = false;
};

// Where the reading of a fill's keys stands: the parents still to read, the level being read.
struct KeyWalk
{
    explicit KeyWalk(GroupViewerItem *root) : parents{root} {}
    std::vector<GroupViewerItem *> parents;
    KeyedLevel level;
    std::vector<KeyedLevel> levels;
};

// Where the sort of keyed levels stands: the level, and for a level taken in pieces its rows'
// numbers in runs sorted, being merged or being read out.
struct SortWalk
{
    enum class Stage { Runs, Merges, Collect };
    explicit SortWalk(std::vector<KeyedLevel> &levels, size_t runLength = 16384)
        : levels(levels), runLength(runLength) {}
    std::vector<KeyedLevel> &levels;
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
    std::vector<quint32> order;
    std::vector<quint32> other;
    QList<GroupViewerItem *> out;
    std::vector<std::pair<GroupViewerItem *, QList<GroupViewerItem *>>> orders;
};

// A fill's sort under way between turns of the event loop.
struct FillSortSteps
{
    FillSortSteps(GroupViewerItem *root, size_t runLength) : keys(root), sort(levels, runLength) {}
    KeyWalk keys;
    bool keysRead = false;
    std::vector<KeyedLevel> levels;
    SortWalk sort;
    // The list's count of fill changes and its sort generation when the keys were first
    // read: a header click meanwhile changes the order the keys stand for.
    quint64 changes = 0;
    quint32 generation = 0;
    int restarts = 0;
};
