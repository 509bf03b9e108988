/*
 * Answers questions about selected rows by working on the selection's ranges instead of on single
 * indexes. A row counts as selected when a range covering it starts at column 0; other ranges are
 * skipped throughout. Ranges may overlap and come in no promised order, so the functions that
 * count or list rows remove duplicates, and the search for the first row compares tree positions.
 */
#include "toolkit/selectionranges.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QList>
#include <QSet>

#include <algorithm>

namespace {

// Row numbers from the root down to the index: the first child of the third top-level row gives
// [2, 0]. Compared as lists, these follow the tree from top to bottom, with a parent [2] before
// its child [2, 0]. An invalid index gives an empty list.
QList<int> treePath(QModelIndex index)
{
    QList<int> path;
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

} // namespace

// Overlapping ranges of one parent count once.
int selectedRowCount(const QItemSelectionModel *selection)
{
    QHash<QModelIndex, QList<QPair<int, int>>> spans;
    for (const QItemSelectionRange &range : selection->selection())
        if (range.left() == 0)
            spans[range.parent()].append({range.top(), range.bottom()});
    qsizetype count = 0;
    for (QList<QPair<int, int>> &rows : spans) {
        // Sorting by top row lets one pass merge overlaps, with end as the last row counted so
        // far. Ranges 2 to 5 and 4 to 8 add 4 rows and then 3 (6 to 8), making 7; a range inside
        // an earlier one adds none.
        std::sort(rows.begin(), rows.end());
        int end = -1;
        for (const auto &[top, bottom] : std::as_const(rows)) {
            const int from = std::max(top, end + 1);
            if (bottom >= from)
                count += bottom - from + 1;
            end = std::max(end, bottom);
        }
    }
    return int(count);
}

// Stops at the first accepted row. Overlaps are not filtered out, so accepts may be called more
// than once for the same row and should not count its calls.
bool anySelectedRow(const QItemSelectionModel *selection,
                    const std::function<bool(const QModelIndex &)> &accepts)
{
    const QItemSelection ranges = selection->selection();
    for (const QItemSelectionRange &range : ranges) {
        if (range.left() != 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (accepts(range.model()->index(row, 0, range.parent())))
                return true;
    }
    return false;
}

// selectedRows() asks every range about every row, which grows with the square of the
// number of selected rows.
QModelIndexList selectedRowIndexes(const QItemSelectionModel *selection)
{
    QModelIndexList rows;
    QSet<QPair<QModelIndex, int>> seen;
    const QItemSelection ranges = selection->selection();
    for (const QItemSelectionRange &range : ranges) {
        if (range.left() != 0)
            continue;
        const QModelIndex parent = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row) {
            // A single range cannot repeat a row, so the set is used only when there are several.
            if (ranges.size() > 1) {
                const QPair<QModelIndex, int> key(parent, row);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
            }
            // Rows come out range by range, which need not be their order in the tree.
            rows.append(range.model()->index(row, 0, parent));
        }
    }
    return rows;
}

// The first row of a range comes before the range's other rows, so only the first rows of the
// ranges are compared.
QModelIndex firstSelectedRow(const QItemSelectionModel *selection)
{
    QModelIndex first;
    QList<int> firstPath;
    for (const QItemSelectionRange &range : selection->selection()) {
        if (range.left() != 0)
            continue;
        const QModelIndex top = range.model()->index(range.top(), 0, range.parent());
        QList<int> path = treePath(top);
        // The validity test lets the first candidate in; without it no path would be less than the
        // empty starting one. With no qualifying range the result stays invalid.
        if (!first.isValid() || path < firstPath) {
            first = top;
            firstPath = std::move(path);
        }
    }
    return first;
}
