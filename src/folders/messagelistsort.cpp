// The sorts of a message list's rows: a fill's rows before the model holds them, and the rows
// of a header click. The order is the one a stable sort by the rows' own comparison gives
// (descending by the reverse of the comparison); here each row's keys are read once, and the
// order is found on them.
#include "folders/messagelist.h"

#include "folders/groupvieweritem.h"
#include "folders/messagelistsort.h"

#include <algorithm>
#include <functional>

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

} // namespace

bool MessageList::sortsBefore(const GroupViewerItem &a, const GroupViewerItem &b) const
{
    const int column = sortedColumn < 0 ? 0 : sortedColumn;
    return sortedAscending ? a.compare(b, column, true) < 0 : b.compare(a, column, false) < 0;
}

// The walk goes without recursion: a thread may be thousands of replies deep.
std::vector<KeyedLevel> MessageList::keyLevels(GroupViewerItem *root) const
{
    std::vector<KeyedLevel> levels;
    const int column = sortedColumn < 0 ? 0 : sortedColumn;
    // A column the list does not have makes every row compare equal: no order changes.
    if (column >= listColumnCount())
        return levels;
    std::array<int, 3> signs{};
    const int keyCount = keySigns(sortKeys, sortedAscending, signs);
    std::vector<GroupViewerItem *> parents{root};
    while (!parents.empty()) {
        GroupViewerItem *parent = parents.back();
        parents.pop_back();
        const int count = parent->childCount();
        for (int i = 0; i < count; ++i)
            if (parent->child(i)->childCount() > 0)
                parents.push_back(parent->child(i));
        if (count < 2)
            continue;
        KeyedLevel level;
        level.parent = parent;
        level.rows.resize(size_t(count));
        for (int i = 0; i < count; ++i) {
            KeyedRow &entry = level.rows[size_t(i)];
            entry.row = parent->child(i);
            const GroupViewerItem *row = entry.row;
            if (row->isHeader() || !row->summary() || !row->group()) {
                level.byComparison = true;
                continue;
            }
            row->sortValue(0);
            // The flagged row first: ascending it compares lower.
            entry.numbers[0] = promoteFlagged ? (row->sortFlagged ? 1 : 0) * (sortedAscending ? -1 : 1) : 0;
            for (int k = 0; k < keyCount; ++k) {
                const auto &value = row->sortValue(k);
                entry.texts[size_t(k)] = value.text ? &*value.text : nullptr;
                entry.numbers[size_t(1 + 2 * k)] = value.number * signs[size_t(k)];
                entry.numbers[size_t(2 + 2 * k)] = value.second * signs[size_t(k)];
            }
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

std::vector<std::pair<GroupViewerItem *, QList<GroupViewerItem *>>>
MessageList::sortLevels(std::vector<KeyedLevel> &levels) const
{
    std::array<int, 3> signs{};
    const int keyCount = keySigns(sortKeys, sortedAscending, signs);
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
    std::vector<std::pair<GroupViewerItem *, QList<GroupViewerItem *>>> orders;
    orders.reserve(levels.size());
    for (KeyedLevel &level : levels) {
        if (level.byComparison) {
            // Stable: a header and a message row compare equal and keep their order.
            std::stable_sort(level.rows.begin(), level.rows.end(),
                             [this](const KeyedRow &a, const KeyedRow &b) { return sortsBefore(*a.row, *b.row); });
        } else {
            // The order is total, so a descending sort is the ascending one turned round.
            std::sort(level.rows.begin(), level.rows.end(), less);
            if (!sortedAscending)
                std::reverse(level.rows.begin(), level.rows.end());
        }
        QList<GroupViewerItem *> order;
        order.reserve(qsizetype(level.rows.size()));
        for (const KeyedRow &entry : level.rows)
            order.append(entry.row);
        orders.emplace_back(level.parent, std::move(order));
    }
    return orders;
}
