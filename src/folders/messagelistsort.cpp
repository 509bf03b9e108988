// The sort of a fill's rows before the view holds them. The view's own sort asks the rows
// to compare themselves, and each comparison reaches two rows and their key lists spread over
// the heap: at a million rows the misses cost seconds. Here each row's keys are read once
// into one contiguous array, and the order is the one the view's sort would give.
#include "folders/messagelist.h"

#include "folders/groupvieweritem.h"

#include <QTreeWidgetItem>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {

struct KeyedRow
{
    // Promote-flagged value first, then per key its number and second; each already signed
    // so that smaller sorts first.
    std::array<qint64, 7> numbers{};
    std::array<const QCollatorSortKey *, 3> texts{};
    QTreeWidgetItem *row = nullptr;
};

int signOf(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

void MessageList::sortRowList(QList<QTreeWidgetItem *> &rows) const
{
    if (rows.size() < 2)
        return;
    const bool ascending = sortedAscending;
    // The view sorts ascending by the rows' own comparison and descending by its reverse,
    // both stable.
    const auto viaRows = [&rows, ascending] {
        if (ascending)
            std::stable_sort(rows.begin(), rows.end(),
                             [](QTreeWidgetItem *a, QTreeWidgetItem *b) { return *a < *b; });
        else
            std::stable_sort(rows.begin(), rows.end(),
                             [](QTreeWidgetItem *a, QTreeWidgetItem *b) { return *b < *a; });
    };
    const int column = sortedColumn < 0 ? 0 : sortedColumn;
    if (column >= listColumnCount())
        return; // every row compares equal: the order stays
    for (QTreeWidgetItem *item : std::as_const(rows)) {
        const auto *row = static_cast<const GroupViewerItem *>(item);
        if (row->isHeader() || !row->message || !row->message->group) {
            viaRows();
            return;
        }
    }

    // The signs of the rows' comparison: a lower-case key and a descending sort each turn
    // a key round.
    int keyCount = 0;
    std::array<int, 3> signs{};
    for (; keyCount < 3 && sortKeys[keyCount]; ++keyCount) {
        int sign = QChar::isLower(uint(uchar(sortKeys[keyCount]))) ? -1 : 1;
        if (!ascending)
            sign = -sign;
        signs[size_t(keyCount)] = sign;
    }
    std::vector<KeyedRow> keyed(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        KeyedRow &entry = keyed[size_t(i)];
        entry.row = rows.at(i);
        const auto *row = static_cast<const GroupViewerItem *>(entry.row);
        row->sortValue(0);
        // The flagged row first: ascending it compares lower.
        entry.numbers[0] = promoteFlagged ? (row->sortFlagged ? 1 : 0) * (ascending ? -1 : 1) : 0;
        for (int k = 0; k < keyCount; ++k) {
            const auto &value = row->sortValue(k);
            entry.texts[size_t(k)] = value.text ? &*value.text : nullptr;
            entry.numbers[size_t(1 + 2 * k)] = value.number * signs[size_t(k)];
            entry.numbers[size_t(2 + 2 * k)] = value.second * signs[size_t(k)];
        }
    }
    const auto less = [keyCount, &signs](const KeyedRow &a, const KeyedRow &b) {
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
        // Rows equal on every key keep the rows' own last resort, their addresses.
        return std::less<const void *>()(a.row, b.row);
    };
    // The order is total, so a descending sort is the ascending one turned round; sorted
    // that way, the list a header click turns round arrives in order.
    std::sort(keyed.begin(), keyed.end(), less);
    if (!ascending)
        std::reverse(keyed.begin(), keyed.end());
    for (qsizetype i = 0; i < rows.size(); ++i)
        rows[i] = keyed[size_t(i)].row;
}

// Both walks below go without recursion: a thread may be thousands of replies deep. Qt's
// taking and adding of children also walks every row below them, so a thread is taken apart
// deepest first (each row's children are childless when taken), each level sorted, and put
// back from the top (each row is childless when added): a pass over each row, not over
// each row's thread below it.
void MessageList::sortDetachedTree(QTreeWidgetItem *top)
{
    std::vector<QTreeWidgetItem *> rows{top};
    for (size_t k = 0; k < rows.size(); ++k) {
        QTreeWidgetItem *row = rows[k];
        for (int i = 0; i < row->childCount(); ++i)
            rows.push_back(row->child(i));
    }
    std::vector<std::pair<QTreeWidgetItem *, QList<QTreeWidgetItem *>>> levels;
    for (size_t k = rows.size(); k-- > 0;) {
        if (rows[k]->childCount() > 0)
            levels.emplace_back(rows[k], rows[k]->takeChildren());
    }
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        sortRowList(level->second);
        level->first->addChildren(level->second);
    }
}

void MessageList::rankRows(const QList<QTreeWidgetItem *> &topSiblings)
{
    std::vector<QList<QTreeWidgetItem *>> pending{topSiblings};
    while (!pending.empty()) {
        QList<QTreeWidgetItem *> sorted = std::move(pending.back());
        pending.pop_back();
        const QList<QTreeWidgetItem *> siblings = sorted;
        sortRowList(sorted);
        for (qsizetype i = 0; i < sorted.size(); ++i)
            static_cast<GroupViewerItem *>(sorted.at(i))->sortRank = int(i);
        for (QTreeWidgetItem *row : siblings) {
            const int count = row->childCount();
            if (count == 0)
                continue;
            QList<QTreeWidgetItem *> children;
            children.reserve(count);
            for (int i = 0; i < count; ++i)
                children.append(row->child(i));
            pending.push_back(std::move(children));
        }
    }
}
