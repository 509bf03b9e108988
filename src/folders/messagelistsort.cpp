// The sorts of a message list's rows: a fill's rows before the model holds them, and the rows
// of a header click. The order is the one a stable sort by the rows' own comparison gives
// (descending by the reverse of the comparison); here each row's keys are read once, and the
// order is found on them.
#include "folders/messagelist.h"

#include "folders/groupvieweritem_p.h"
#include "folders/messagecolumns.h"
#include "folders/messagelistsort.h"
#include "folders/rowsortvalue.h"

#include "store/groupindex.h"

#include <QCollator>

#include <algorithm>
#include <functional>

using Row = MessageRows::Row;

namespace {

int signOf(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// The sign of each sort key in the keyed comparison: a lower-case key and a descending sort
// each turn a key round. Returns the number of keys.
int keySigns(const char *keys, bool ascending, std::array<int, 3> &signs)
{
    int count = 0;
    for (; count < 3 && keys[count]; ++count) {
        const int sign = QChar::isLower(uint(uchar(keys[count]))) ? -1 : 1;
        signs[size_t(count)] = ascending ? sign : -sign;
    }
    return count;
}

// Work of a step counted against its budget; a negative budget has no end.
void spend(qsizetype &budget, size_t work)
{
    if (budget > 0)
        budget = std::max<qsizetype>(0, budget - qsizetype(work));
}

} // namespace

bool MessageList::sortsBefore(const GroupViewerItem &a, const GroupViewerItem &b) const
{
    return rowSortsBefore(a.rowId(), b.rowId());
}

// The walk goes without recursion: a thread may be thousands of replies deep.
std::unique_ptr<KeyWalk> MessageList::keyLevels(Row root) const
{
    auto walk = std::make_unique<KeyWalk>(root);
    keyLevelsStep(*walk, -1);
    return walk;
}

bool MessageList::keyLevelsStep(KeyWalk &walk, qsizetype budget) const
{
    const int column = sortedColumn < 0 ? 0 : sortedColumn;
    // A column the list does not have makes every row compare equal: no order changes.
    if (column >= listColumnCount()) {
        walk.parents.clear();
        walk.reading = false;
        return true;
    }
    std::array<int, 3> signs{};
    const int keyCount = keySigns(sortKeys, sortedAscending, signs);
    std::array<int, 3> kinds{};
    for (int k = 0; k < keyCount; ++k)
        kinds[size_t(k)] = columnForSortLetter(QString(QLatin1Char(sortKeys[k])));
    while (budget != 0) {
        if (!walk.reading) {
            if (walk.parents.empty())
                return true;
            walk.level = KeyedLevel();
            walk.level.parent = walk.parents.back();
            walk.parents.pop_back();
            walk.level.begin = walk.level.end = walk.keyed.size();
            walk.reading = true;
        }
        KeyedLevel &level = walk.level;
        const int count = rows.childCount(level.parent);
        for (int next = int(level.end - level.begin); next < count && budget != 0; ++next, spend(budget, 1)) {
            KeyedRow &entry = walk.keyed.emplace_back();
            ++level.end;
            entry.row = rows.childAt(level.parent, next);
            const Row row = entry.row;
            if (rows.childCount(row) > 0)
                walk.parents.push_back(row);
            const RowSummary summary = summaryOf(row);
            if (isHeaderRow(row) || !summary.isValid() || !summary.group()) {
                level.byComparison = true;
                continue;
            }
            entry.tie = GroupViewerItem::tieKeyOf(this, row);
            // The flagged row first: ascending it compares lower.
            const bool flagged = indexIsFlagged(summary.group(), summary.number());
            entry.numbers[0] = promoteFlagged ? (flagged ? 1 : 0) * (sortedAscending ? -1 : 1) : 0;
            for (int k = 0; k < keyCount; ++k) {
                const RowSortValue value = rowSortValue(this, row, kinds[size_t(k)]);
                if (value.hasText) {
                    walk.texts.push_back(rowCollator().sortKey(value.text));
                    entry.texts[size_t(k)] = &walk.texts.back();
                }
                entry.numbers[size_t(1 + 2 * k)] = value.number * signs[size_t(k)];
                entry.numbers[size_t(2 + 2 * k)] = value.second * signs[size_t(k)];
            }
        }
        if (int(level.end - level.begin) < count)
            return false;
        walk.reading = false;
        if (level.end - level.begin >= 2)
            walk.levels.push_back(level);
        else
            walk.keyed.resize(level.begin);
    }
    return walk.parents.empty() && !walk.reading;
}

SortedLevels MessageList::sortLevels(KeyWalk &keys) const
{
    SortWalk walk(keys.levels, keys.keyed);
    sortLevelsStep(walk, -1);
    return std::move(walk.sorted);
}

namespace {

// The keyed order of two rows: the flagged-first number, then each key (its text, then its
// two numbers, turned round by its sign), then the rows' own last resorts.
struct KeyedRowLess
{
    int keyCount = 0;
    std::array<int, 3> signs{};

    bool operator()(const KeyedRow &a, const KeyedRow &b) const
    {
        if (a.numbers[0] != b.numbers[0])
            return a.numbers[0] < b.numbers[0];
        for (int k = 0; k < keyCount; ++k) {
            const QCollatorSortKey *ta = a.texts[size_t(k)];
            const QCollatorSortKey *tb = b.texts[size_t(k)];
            if (ta && tb) {
                const int d = signOf(ta->compare(*tb)) * signs[size_t(k)];
                if (d != 0)
                    return d < 0;
            }
            const qint64 na = a.numbers[size_t(1 + 2 * k)], nb = b.numbers[size_t(1 + 2 * k)];
            if (na != nb)
                return na < nb;
            const qint64 sa = a.numbers[size_t(2 + 2 * k)], sb = b.numbers[size_t(2 + 2 * k)];
            if (sa != sb)
                return sa < sb;
        }
        // Rows equal on every key keep the rows' own last resorts: the message, the row.
        if (a.tie != b.tie)
            return a.tie < b.tie;
        return a.row < b.row;
    }
};

// The level's rows, from begin of the sorted rows, make its range; the walk goes on to the
// next level.
void finishLevel(SortWalk &walk, size_t begin)
{
    const KeyedLevel &done = walk.levels[walk.level];
    walk.sorted.ranges.push_back({done.parent, begin, walk.sorted.rows.size() - begin});
    ++walk.level;
    walk.stage = SortWalk::Stage::Runs;
    walk.position = 0;
    walk.order.clear();
    walk.other.clear();
}

size_t collectAll(SortWalk &walk, KeyedRow *first, KeyedRow *last)
{
    const size_t begin = walk.sorted.rows.size();
    for (KeyedRow *at = first; at != last; ++at)
        walk.sorted.rows.push_back(at->row);
    return begin;
}

// The level's row numbers, sorted a run at a time.
template <typename NumberLess>
void sortRuns(SortWalk &walk, size_t size, size_t run, const NumberLess &numberLess, qsizetype &budget)
{
    if (walk.position == 0) {
        walk.order.resize(size);
        for (size_t i = 0; i < size; ++i)
            walk.order[i] = quint32(i);
    }
    const size_t end = std::min(size, walk.position + run);
    std::sort(walk.order.begin() + ptrdiff_t(walk.position), walk.order.begin() + ptrdiff_t(end),
              numberLess);
    spend(budget, end - walk.position);
    walk.position = end;
    if (walk.position >= size) {
        walk.stage = SortWalk::Stage::Merges;
        walk.width = run;
        walk.position = 0;
        walk.left = walk.right = 0;
        walk.other.resize(size);
    }
}

// The sorted runs merged pairwise, pass by pass, resumable at any element.
template <typename NumberLess>
void mergeRuns(SortWalk &walk, size_t size, const NumberLess &numberLess, qsizetype &budget)
{
    if (walk.width >= size) {
        walk.stage = SortWalk::Stage::Collect;
        walk.position = 0;
        walk.collectBegin = walk.sorted.rows.size();
        // Room for every level's rows at once: a reserve of this level's alone moved the
        // rows sorted so far once a level, and a threaded million has a level per thread.
        if (walk.sorted.rows.capacity() < walk.keyed.size())
            walk.sorted.rows.reserve(walk.keyed.size());
        return;
    }
    // The pair of runs at position: [position, middle) and [middle, end).
    const size_t middle = std::min(size, walk.position + walk.width);
    const size_t end = std::min(size, walk.position + 2 * walk.width);
    size_t i = walk.position + walk.left, j = middle + walk.right;
    size_t k = i + j - middle;
    qsizetype steps = budget;
    while (k < end && steps != 0) {
        if (j >= end || (i < middle && !numberLess(walk.order[j], walk.order[i])))
            walk.other[k++] = walk.order[i++];
        else
            walk.other[k++] = walk.order[j++];
        --steps;
    }
    spend(budget, size_t(k - (walk.position + walk.left + walk.right)));
    if (k < end) {
        walk.left = i - walk.position;
        walk.right = j - middle;
        return;
    }
    walk.left = walk.right = 0;
    walk.position = end;
    if (walk.position >= size) {
        std::swap(walk.order, walk.other);
        walk.width *= 2;
        walk.position = 0;
    }
}

// The merged order read out into the sorted rows. The order is total, so a descending sort
// is the ascending one read backwards.
void collectSorted(SortWalk &walk, const KeyedRow *first, size_t size, bool ascending, qsizetype &budget)
{
    const size_t end = std::min(size, walk.position + size_t(budget));
    for (size_t p = walk.position; p < end; ++p)
        walk.sorted.rows.push_back(first[walk.order[ascending ? p : size - 1 - p]].row);
    spend(budget, end - walk.position);
    walk.position = end;
    if (walk.position >= size)
        finishLevel(walk, walk.collectBegin);
}

} // namespace

// Taken whole, a level's rows are sorted in place. Taken a piece at a time, a level is sorted
// as row numbers: runs sorted whole, then merged pass by pass between two arrays, then read
// out into the new order, each pass resumable at any element. The order is total, so both
// ways give the one order.
bool MessageList::sortLevelsStep(SortWalk &walk, qsizetype budget) const
{
    KeyedRowLess less;
    less.keyCount = keySigns(sortKeys, sortedAscending, less.signs);

    while (walk.level < walk.levels.size()) {
        if (budget == 0)
            return false;
        KeyedLevel &level = walk.levels[walk.level];
        KeyedRow *first = walk.keyed.data() + level.begin;
        KeyedRow *last = walk.keyed.data() + level.end;
        const size_t size = level.end - level.begin;
        if (level.byComparison) {
            // Stable: a header and a message row compare equal and keep their order.
            std::stable_sort(first, last, [this](const KeyedRow &a, const KeyedRow &b) {
                return rowSortsBefore(a.row, b.row);
            });
            spend(budget, size);
            finishLevel(walk, collectAll(walk, first, last));
            continue;
        }
        if (budget < 0) {
            std::sort(first, last, less);
            // The order is total, so a descending sort is the ascending one turned round.
            if (!sortedAscending)
                std::reverse(first, last);
            finishLevel(walk, collectAll(walk, first, last));
            continue;
        }
        const auto numberLess = [first, &less](quint32 a, quint32 b) {
            return less(first[a], first[b]);
        };
        switch (walk.stage) {
        case SortWalk::Stage::Runs:
            sortRuns(walk, size, std::max<size_t>(1, walk.runLength), numberLess, budget);
            break;
        case SortWalk::Stage::Merges:
            mergeRuns(walk, size, numberLess, budget);
            break;
        case SortWalk::Stage::Collect:
            collectSorted(walk, first, size, sortedAscending, budget);
            break;
        }
    }
    return true;
}
