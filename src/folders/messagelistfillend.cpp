// The end of a message list's fill: the rows sorted by the group's sort order and put into
// the model. After a group opened in slices the sort is taken in slices too, so that a
// folder of a million messages never holds the window for the whole of it.
#include "folders/messagelist.h"

#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagelistmodel.h"
#include "folders/messagelistsort.h"

#include "app/mainwindow.h"
#include "store/heaprelease.h"
#include "toolkit/hqaction.h"
#include "toolkit/platform/hugepages.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// A slice's share of the event loop.
constexpr qint64 sliceMilliseconds = 20;
// Rows of work between looks at the clock.
constexpr qsizetype rowsPerStep = 2048;
constexpr size_t defaultRunLength = 16384;
// A fill whose rows keep changing under its sort is sorted whole after this many restarts.
constexpr int restartsBeforeWhole = 3;

int testingSliceRows = 0;

} // namespace

void MessageList::setFillSortSliceForTesting(int rows)
{
    testingSliceRows = qMax(0, rows);
    setBuildBudgetForTesting(rows);
}

void MessageList::endOfFill()
{
    // A fill from the store into an empty list is sorted before its rows reach the model;
    // a first screen shown meanwhile is not the list's.
    bool onlyFirstScreen = true;
    for (int i = 0; i < model->topLevelCount() && onlyFirstScreen; ++i)
        onlyFirstScreen = rows.has(rows.childAt(MessageRows::modelRoot, i), MessageRows::FirstScreen);
    const bool sortBeforeShowing = filling && onlyFirstScreen;
    if (!sortBeforeShowing || !shownGroup)
        installFill();
    if (!shownGroup) {
        if (std::exchange(awaitingOpen, false))
            filling = false;
        return;
    }
    int column = 0;
    bool ascending = true;
    // A fill made from the table has noted its order when it began; a header clicked since
    // has chosen another.
    const bool noted = sortChosenByBuild;
    sortChosenByBuild = false;
    const bool sorted = noted ? sortedColumn >= 0 : readGroupSort(&column, &ascending);
    if (noted) {
        column = sortedColumn;
        ascending = sortedAscending;
    }
    if (sorted) {
        if (sortBeforeShowing) {
            noteSort(column, ascending);
            if (awaitingOpen) {
                sortFillInSlices();
                return;
            }
            const std::unique_ptr<KeyWalk> keys = keyLevels(MessageRows::fillRoot);
            applySortedOrders(sortLevels(*keys));
        } else {
            sortOnColumn(column, ascending);
        }
    }
    finishFill(sortBeforeShowing);
}

bool MessageList::readGroupSort(int *column, bool *ascending)
{
    QString letters = shownGroup->columns();
    letters.remove(QRegularExpression(QStringLiteral("[0-9]")));
    const QString sortString = shownGroup->sortOrder();
    if (sortString.isEmpty())
        return false;
    const QChar first = sortString.at(0);
    const qsizetype position = letters.indexOf(first.toUpper());
    *column = position < 0 ? 0 : int(position);
    *ascending = first.isUpper();
    // Positions past a shorter string keep the keys they held.
    for (int i = 0; i < 3 && i < sortString.size(); ++i)
        sortKeys[i] = char(sortString.at(i).toLatin1());
    return true;
}

void MessageList::finishFill(bool sortedBeforeShowing)
{
    if (sortedBeforeShowing) {
        installFill();
        if (sortedColumn >= 0)
            list->header()->setSortIndicator(sortedColumn, sortedAscending ? Qt::AscendingOrder
                                                                           : Qt::DescendingOrder);
    }
    if (std::exchange(awaitingOpen, false)) {
        filling = false;
        repairedGroup = nullptr;
        // The end of a large open: its temporaries and the sort's go back to the system.
        releaseFreedHeap();
    }
    if (window) {
        window->updateGroupingActions(grouping, threaded);
        if (hQAction *toggle = window->action(QStringLiteral("ToggleAllMessages"))) {
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(displayMode == ListDisplayMode::EveryMessage);
        }
    }
    updateStatus(shownGroup);
}

void MessageList::startFillSort(int restarts)
{
    const size_t runLength = testingSliceRows > 0 ? size_t(testingSliceRows) : defaultRunLength;
    fillSort = std::make_unique<FillSortSteps>(MessageRows::fillRoot, runLength);
    // The keys of a million rows are a hundred megabytes: grown by doubling, one step of
    // the reading copied half of them into fresh memory and held the window for it.
    reserveWithHugePages(fillSort->keys.keyed, size_t(messageCount));
    fillSort->changes = fillChanges;
    fillSort->generation = sortGeneration;
    fillSort->restarts = restarts;
}

void MessageList::applySortedOrders(const SortedLevels &sorted)
{
    for (const SortedLevels::Range &range : sorted.ranges)
        rows.setChildren(range.parent, sorted.rows.data() + range.begin, qsizetype(range.count));
}

void MessageList::sortFillInSlices()
{
    startFillSort(0);
    if (!fillSortTimer) {
        fillSortTimer = new QTimer(this);
        fillSortTimer->setSingleShot(true);
        fillSortTimer->setInterval(0);
        fillSortTimer->setObjectName(QStringLiteral("list fill sort"));
        connect(fillSortTimer, &QTimer::timeout, this, &MessageList::sortFillSlice);
    }
    fillSortTimer->start();
}

void MessageList::cancelFillSort()
{
    fillSort.reset();
    if (fillSortTimer)
        fillSortTimer->stop();
    cancelBuild();
}

void MessageList::sortFillSlice()
{
    if (!fillSort)
        return;
    if (fillSort->changes != fillChanges || fillSort->generation != sortGeneration) {
        // Rows joined or left the fill since its keys were read, or a header click chose
        // another order: the keys may point into rows that are gone, new rows have none, and
        // the keys read stand for the old order.
        startFillSort(fillSort->restarts + 1);
    }
    FillSortSteps &steps = *fillSort;
    const bool whole = steps.restarts > restartsBeforeWhole;
    const qsizetype budget = whole ? -1 : (testingSliceRows > 0 ? testingSliceRows : rowsPerStep);
    QElapsedTimer clock;
    clock.start();
    bool sorted = false;
    do {
        if (!steps.keysRead) {
            steps.keysRead = keyLevelsStep(steps.keys, budget);
            if (steps.keysRead)
                steps.levels = std::move(steps.keys.levels);
        } else {
            sorted = sortLevelsStep(steps.sort, budget);
        }
    } while (!sorted && testingSliceRows == 0 && clock.elapsed() < sliceMilliseconds);
    if (!sorted) {
        fillSortTimer->start();
        return;
    }
    // The rows take their new order in one turn and reach the model in the next: at a
    // million rows the two together held the window longest of the whole fill.
    if (!steps.ordered) {
        applySortedOrders(steps.sort.sorted);
        steps.ordered = true;
        fillSortTimer->start();
        return;
    }
    fillSort.reset();
    finishFill(true);
}
