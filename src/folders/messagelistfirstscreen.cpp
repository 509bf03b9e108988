// The first screen of a large group: while the store opens it in slices (seconds at a million
// messages), the rows that will head the list are found from the index alone (a threaded
// list's heads from the store's look at the thread links before any summary is made) and
// shown, so that the window shows the folder at once. The fill's rows replace them when it
// ends.
#include "folders/messagelist.h"

#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagecolumns.h"
#include "folders/messagelistmodel.h"

#include "store/group.h"
#include "store/groupopening.h"
#include "store/indexrecord.h"
#include "store/overview.h"
#include "toolkit/settings/config.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Rows beyond the screen's: a larger window, or a scroll, before the fill ends.
constexpr int leastFirstScreenRows = 128;

// A message's place in the order, as the keyed sort reads it, smaller first before a
// descending sort turns the order round.
struct Placed
{
    // Promoted flag, the key and its second, the group's own tie-break (the number).
    std::array<qint64, 4> key{};
    int number = 0;
    // A thread's head with replies under it.
    bool replies = false;
};

} // namespace

void MessageList::showFirstScreen(Group *group)
{
    using namespace MessageColumnKind;
    // Threads opened by default show replies, and a new subject starting a thread needs
    // every reply's subject: neither is known before the summaries are made.
    if (threaded && (expanded || Config::getBool(ConfigKey::SubjectNewThread)))
        return;
    if (group != shownGroup || !awaitingOpen || build || isVirtual()
        || grouping != MessageGrouping::None || model->topLevelCount() > 0
        || rows.childCount(MessageRows::fillRoot) > 0 || listColumnCount() == 0)
        return;
    int column = 0;
    bool ascending = true;
    if (!readGroupSort(&column, &ascending))
        return;
    // These keys order every message by the index alone (the date received with the
    // number, the number; the sent date or the size alone, then the number), so these rows
    // are the fill's first ones. The others need every summary.
    const int kind = columnForSortLetter(QString(QLatin1Char(sortKeys[0])));
    const bool total = kind == Received || kind == Number;
    if (!total && ((kind != Sent && kind != Size) || sortKeys[1] != 0))
        return;
    noteSort(column, ascending);
    // Which of a threaded list's heads have replies under them.
    QSet<int> withReplies;
    const QList<int> numbers = firstScreenNumbers(group, kind, &withReplies);
    if (numbers.isEmpty())
        return;
    std::vector<Row> made;
    made.reserve(size_t(numbers.size()));
    {
        const QScopedValueRollback<bool> making(makingFirstScreen, true);
        for (int number : numbers) {
            Overview *summary = group->firstScreenSummary(number);
            if (!summary) {
                // A message the index has and the Overview lacks: the open will find the
                // group damaged, and these rows would not be its first ones.
                deleteRows(std::move(made));
                return;
            }
            made.push_back(makeMessageRow(summary, ownSlotFor(summary)));
            if (withReplies.contains(number))
                rows.set(made.back(), MessageRows::Expandable, true);
        }
    }
    model->install(made);
    list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

QList<int> MessageList::firstScreenNumbers(Group *group, int kind, QSet<int> *withReplies) const
{
    const int rowHeight = qMax(1, list->fontMetrics().height());
    const size_t wanted = size_t(qMax(leastFirstScreenRows, 3 * list->viewport()->height() / rowHeight));
    using namespace MessageColumnKind;
    // The signs of the keyed sort: a lower-case key and a descending sort each turn it round.
    const qint64 sign = (QChar::isLower(uint(uchar(sortKeys[0]))) ? -1 : 1) * (sortedAscending ? 1 : -1);
    const qint64 flaggedValue = promoteFlagged ? (sortedAscending ? -1 : 1) : 0;
    // The list shows the smallest first, or with a descending sort the largest.
    const auto before = [ascending = sortedAscending](const Placed &a, const Placed &b) {
        return ascending ? a.key < b.key : b.key < a.key;
    };
    // The rows kept so far, the last of them on top.
    std::vector<Placed> kept;
    kept.reserve(wanted + 1);
    const auto consider = [&](int number, const IndexRecord &record, bool replies) {
        Placed placed;
        placed.number = number;
        placed.replies = replies;
        placed.key[0] = record.has(IndexFlag::Flagged) ? flaggedValue : 0;
        switch (kind) {
        case Received:
            placed.key[1] = qint64(record.receivedDate) * sign;
            placed.key[2] = qint64(number) * sign;
            break;
        case Sent: placed.key[1] = qint64(record.sentDate) * sign; break;
        case Size: placed.key[1] = qint64(record.fullLength) * sign; break;
        default: placed.key[1] = qint64(number) * sign; break;
        }
        placed.key[3] = qint64(quint32(number));
        if (kept.size() == wanted && !before(placed, kept.front()))
            return;
        kept.push_back(placed);
        std::push_heap(kept.begin(), kept.end(), before);
        if (kept.size() > wanted) {
            std::pop_heap(kept.begin(), kept.end(), before);
            kept.pop_back();
        }
    };
    // A threaded list's top rows are the heads of its threads, ordered by their own keys.
    const bool known = threaded ? forEachFirstScreenThread(group, displayMode, consider)
                                : group->forEachFirstScreenMessage(
                                      displayMode, [&](int number, const IndexRecord &record) {
                                          consider(number, record, false);
                                      });
    if (!known)
        return {};
    std::sort_heap(kept.begin(), kept.end(), before);
    QList<int> numbers;
    numbers.reserve(qsizetype(kept.size()));
    for (const Placed &placed : kept) {
        numbers.append(placed.number);
        if (placed.replies)
            withReplies->insert(placed.number);
    }
    return numbers;
}

void MessageList::replaceFirstScreen(const std::vector<Row> &topRows)
{
    const Row current = model->rowAt(list->currentIndex());
    const int currentNumber = current != noRow && rows.has(current, MessageRows::FirstScreen)
                                  ? summaryOf(current).number() : 0;
    QList<int> selected;
    for (Row row : list->selectedRowsInListOrder())
        if (rows.has(row, MessageRows::FirstScreen))
            selected.append(summaryOf(row).number());
    // Each row leaves firstScreenRows as it goes.
    model->clear();
    model->install(topRows);
    if (currentNumber == 0 && selected.isEmpty())
        return;
    if (const Row row = firstRowIdOf(shownGroup, currentNumber); row != noRow)
        list->setCurrentIndex(model->indexOf(row));
    for (int number : std::as_const(selected))
        if (const Row row = firstRowIdOf(shownGroup, number); row != noRow)
            list->selectionModel()->select(model->indexOf(row),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void MessageList::dropFirstScreenRow(Group *group, int number)
{
    if (group != shownGroup)
        return;
    if (const Row row = firstScreenRows.value(number, noRow); row != noRow)
        model->eraseRows({row});
}
