// The fill of a message list from its group's summary table: the rows' parents over the
// table's entries, a threaded list's first screen, then the rows, parents before children. A
// large group's fill runs a slice at a time from the event loop.
#include "folders/messagelistbuild.h"

#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagecolumns.h"
#include "folders/messagelist.h"
#include "folders/messagelistmodel.h"

#include "message/headerfields.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/summarybuilding.h"
#include "toolkit/platform/hugepages.h"
#include "toolkit/settings/config.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstring>

using Row = MessageRows::Row;
using Index = SummaryTable::Index;

namespace {

constexpr Index noEntry = SummaryTable::none;
// shownAbove before it is worked out.
constexpr Index notYetKnown = SummaryTable::none - 1;
// A slice's share of the event loop, and entries of work between looks at the clock.
constexpr qint64 buildSliceMilliseconds = 20;
constexpr qsizetype entriesPerStep = 2048;
// Rows beyond the screen's: a larger window, or a scroll, before the fill ends.
constexpr int leastThreadedFirstScreenRows = 128;

int testingBuildBudget = 0;

// What the fill's sort reads of an entry for a key of numbers only, signed as the keyed sort
// of the rows signs it; false for a key the first screen cannot order by (texts, scores of
// threads, junk percentages).
bool numericKey(int kind)
{
    using namespace MessageColumnKind;
    switch (kind) {
    case Unread:
    case Received:
    case Sent:
    case Number:
    case Importance:
    case Downloaded:
    case Flagged:
    case Attachments:
    case Size:
    case Locked:
    case Replied:
    case ThreadCounts:
        return true;
    default:
        return false;
    }
}

struct EntryKey
{
    std::array<qint64, 7> numbers{};
    quint64 tie = 0;
    Index entry = noEntry;
};

// The build's timer bears the step its next slice runs, for a bench or a debugger that
// finds a long turn of the event loop.
QString stageName(FillBuild::Stage stage)
{
    switch (stage) {
    case FillBuild::Stage::Listed: return QStringLiteral("list build: listed");
    case FillBuild::Stage::ShownAbove: return QStringLiteral("list build: shown above");
    case FillBuild::Stage::Parents: return QStringLiteral("list build: parents");
    case FillBuild::Stage::FirstRows: return QStringLiteral("list build: first rows");
    case FillBuild::Stage::Children: return QStringLiteral("list build: children");
    case FillBuild::Stage::FirstScreen: return QStringLiteral("list build: first screen");
    case FillBuild::Stage::Rows: return QStringLiteral("list build: rows");
    case FillBuild::Stage::Done: return QStringLiteral("list build: done");
    }
    return QString();
}

bool entryKeyLess(const EntryKey &a, const EntryKey &b)
{
    if (a.numbers != b.numbers)
        return a.numbers < b.numbers;
    return a.tie < b.tie;
}

} // namespace

void MessageList::fillFromSummaries(ListDisplayMode mode)
{
    cancelBuild();
    Group *g = shownGroup;
    if (!g || !g->summaries) {
        endOfFill();
        return;
    }
    build = std::make_unique<FillBuild>();
    FillBuild &b = *build;
    b.table = g->summaries.get();
    b.count = b.table->size();
    b.mode = mode;
    b.hideDeleted = g->hasFlag(GroupFlag::HideDeleted);
    b.threaded = threaded;
    b.subjectNewThread = Config::getBool(ConfigKey::SubjectNewThread);
    // The order the fill ends in, noted now: a header clicked while the rows are made
    // chooses another.
    int column = 0;
    bool ascending = true;
    const bool sorted = readGroupSort(&column, &ascending);
    if (sorted)
        noteSort(column, ascending);
    sortChosenByBuild = true;
    b.inOrder = !sorted || (!threaded && grouping != MessageGrouping::None);
    b.sliced = awaitingOpen;
    assignWithHugePages(b.shown, size_t(b.count), quint8(0));
    if (!b.sliced) {
        while (!buildStep(-1)) {
        }
        takeQueuedChanges();
        endOfFill();
        return;
    }
    if (!buildTimer) {
        buildTimer = new QTimer(this);
        buildTimer->setSingleShot(true);
        buildTimer->setInterval(0);
        connect(buildTimer, &QTimer::timeout, this, &MessageList::buildSlice);
    }
    buildTimer->setObjectName(stageName(b.stage));
    buildTimer->start();
}

void MessageList::buildSlice()
{
    if (!build)
        return;
    const qsizetype budget = testingBuildBudget > 0 ? testingBuildBudget : entriesPerStep;
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    do {
        const FillBuild::Stage before = build->stage;
        done = buildStep(budget);
        // The first screen is seen before the rest is made, and has a turn of its own: the
        // steps before it take whole passes over the table.
        if ((before == FillBuild::Stage::FirstScreen || build->stage == FillBuild::Stage::FirstScreen)
            && !done)
            break;
    } while (!done && testingBuildBudget == 0 && clock.elapsed() < buildSliceMilliseconds);
    if (!done) {
        buildTimer->setObjectName(stageName(build->stage));
        buildTimer->start();
        return;
    }
    takeQueuedChanges();
    endOfFill();
}

void MessageList::cancelBuild()
{
    if (buildTimer)
        buildTimer->stop();
    if (!build)
        return;
    for (Overview *arrival : std::as_const(build->arrivals))
        if (arrival->standalone)
            delete arrival;
    build.reset();
}

// Changes that came while the rows were being made join the fill as they would any, the build
// over for them.
void MessageList::takeQueuedChanges()
{
    const std::unique_ptr<FillBuild> done = std::move(build);
    Group *g = shownGroup;
    for (int number : std::as_const(done->removals)) {
        const Row first = firstRowIdOf(g, number);
        if (first == noRow)
            continue;
        if (!rows.has(first, MessageRows::ReadBit))
            --unreadCount;
        --messageCount;
        for (Row row = first; row != noRow; row = firstRowIdOf(g, number))
            removeRowId(row);
    }
    for (Overview *arrival : std::as_const(done->arrivals))
        addMessage(arrival, true);
}

void MessageList::setBuildBudgetForTesting(int entries)
{
    testingBuildBudget = qMax(0, entries);
}

namespace {

// The end of this step's share of a stage's total entries (a budget below 0: all).
qsizetype stepEnd(const FillBuild &b, qsizetype total, qsizetype budget)
{
    return budget < 0 ? total : qMin(total, b.position + budget);
}

void nextStage(FillBuild &b, FillBuild::Stage stage)
{
    b.stage = stage;
    b.position = 0;
}

void findListed(FillBuild &b, Group *g, qsizetype budget)
{
    SummaryTable &table = *b.table;
    const qsizetype end = stepEnd(b, b.count, budget);
    for (qsizetype i = b.position; i < end; ++i) {
        const IndexRecord *record = indexRecord(g, table.number(Index(i)), true);
        b.shown[size_t(i)] = record && listShows(*record, b.mode, b.hideDeleted) ? 1 : 0;
    }
    b.position = end;
    if (b.position < b.count)
        return;
    if (b.inOrder)
        nextStage(b, FillBuild::Stage::Rows);
    else if (b.threaded)
        nextStage(b, FillBuild::Stage::ShownAbove);
    else
        nextStage(b, FillBuild::Stage::Children);
}

void findShownAbove(FillBuild &b, qsizetype budget)
{
    SummaryTable &table = *b.table;
    if (b.position == 0)
        assignWithHugePages(b.shownAbove, size_t(b.count), notYetKnown);
    const qsizetype end = stepEnd(b, b.count, budget);
    std::vector<Index> path;
    for (qsizetype i = b.position; i < end; ++i) {
        Index at = Index(i);
        while (at != noEntry && qsizetype(at) < b.count && b.shownAbove[at] == notYetKnown
               && !b.shown[at]) {
            path.push_back(at);
            at = table.parent(at);
        }
        Index found = noEntry;
        if (at != noEntry && qsizetype(at) < b.count)
            found = b.shown[at] ? at : b.shownAbove[at];
        if (at != noEntry && qsizetype(at) < b.count && b.shown[at])
            b.shownAbove[at] = at;
        for (Index walked : path)
            b.shownAbove[walked] = found;
        path.clear();
    }
    b.position = end;
    if (b.position < b.count)
        return;
    nextStage(b, FillBuild::Stage::Parents);
}

void findParents(FillBuild &b, qsizetype budget)
{
    SummaryTable &table = *b.table;
    if (b.position == 0) {
        assignWithHugePages(b.rowParent, size_t(b.count), noEntry);
        assignWithHugePages(b.classOfEntry, size_t(b.count), quint32(0));
    }
    const qsizetype end = stepEnd(b, b.count, budget);
    QByteArray keyBuffer;
    QByteArray classKey;
    for (qsizetype i = b.position; i < end; ++i) {
        const Index entry = Index(i);
        if (!b.shown[entry])
            continue;
        const Index parent = table.parent(entry);
        bool candidate = true;
        if (parent != noEntry
            && !(b.subjectNewThread
                 && compareSubjects(table.subject(entry), table.subject(parent)) != 0)) {
            const Index above = qsizetype(parent) < b.count ? b.shownAbove[parent] : noEntry;
            if (above != noEntry) {
                b.rowParent[entry] = above;
                candidate = false;
            }
        }
        if (!candidate)
            continue;
        // It goes under the first row of its subject, or heads the subject's rows.
        bool reply = false;
        const QByteArrayView text = subjectRunKey(table.subjectBytes(entry), &reply, keyBuffer);
        classKey.resize(text.size() + 1);
        std::memcpy(classKey.data(), text.data(), size_t(text.size()));
        classKey[text.size()] = reply ? '\1' : '\0';
        b.classOfEntry[entry] = b.classes.classOf(classKey);
        b.candidates.push_back(entry);
    }
    b.position = end;
    if (b.position < b.count)
        return;
    b.shownAbove = {};
    b.firstOfClass.assign(size_t(b.classes.size()), noEntry);
    nextStage(b, FillBuild::Stage::FirstRows);
}

// Which of a subject's rows comes first in the store's display order: the rest go under it
// there.
void findFirstRows(FillBuild &b, qsizetype budget)
{
    SummaryTable &table = *b.table;
    const qsizetype total = qsizetype(b.candidates.size());
    const qsizetype end = stepEnd(b, total, budget);
    for (qsizetype i = b.position; i < end; ++i) {
        const Index entry = b.candidates[size_t(i)];
        Index &first = b.firstOfClass[b.classOfEntry[entry]];
        if (first == noEntry || threadOrderBefore(table, entry, first))
            first = entry;
    }
    b.position = end;
    if (b.position < total)
        return;
    for (const Index entry : b.candidates) {
        const Index first = b.firstOfClass[b.classOfEntry[entry]];
        if (first != entry)
            b.rowParent[entry] = first;
    }
    b.candidates = {};
    b.classOfEntry = {};
    b.firstOfClass = {};
    nextStage(b, FillBuild::Stage::Children);
}

// Each row's children in ascending entry, the top-level rows apart: the children counted,
// then placed, each pass a budget of entries at a time (a million entries took a turn of
// their own).
void listChildren(FillBuild &b, qsizetype budget)
{
    const bool parents = !b.rowParent.empty();
    if (!b.placingChildren) {
        if (b.position == 0)
            assignWithHugePages(b.childStart, size_t(b.count) + 1, quint32(0));
        const qsizetype end = stepEnd(b, b.count, budget);
        for (qsizetype i = b.position; i < end; ++i) {
            if (!b.shown[size_t(i)])
                continue;
            const Index parent = parents ? b.rowParent[size_t(i)] : noEntry;
            if (parent == noEntry)
                b.tops.push_back(Index(i));
            else
                ++b.childStart[parent + 1];
        }
        b.position = end;
        if (b.position < b.count)
            return;
        for (qsizetype i = 0; i < b.count; ++i)
            b.childStart[size_t(i) + 1] += b.childStart[size_t(i)];
        assignWithHugePages(b.childList, size_t(b.childStart[size_t(b.count)]), noEntry);
        b.placingChildren = true;
        b.position = 0;
        if (!parents) {
            nextStage(b, FillBuild::Stage::FirstScreen);
            return;
        }
        reserveWithHugePages(b.childNext, size_t(b.count));
        b.childNext.assign(b.childStart.cbegin(), b.childStart.cend() - 1);
    }
    const qsizetype end = stepEnd(b, b.count, budget);
    for (qsizetype i = b.position; i < end; ++i) {
        const Index parent = b.rowParent[size_t(i)];
        if (b.shown[size_t(i)] && parent != noEntry)
            b.childList[b.childNext[parent]++] = Index(i);
    }
    b.position = end;
    if (b.position < b.count)
        return;
    b.childNext = {};
    nextStage(b, FillBuild::Stage::FirstScreen);
}

} // namespace

bool MessageList::buildStep(qsizetype budget)
{
    FillBuild &b = *build;
    switch (b.stage) {
    case FillBuild::Stage::Listed:
        findListed(b, shownGroup, budget);
        return false;
    case FillBuild::Stage::ShownAbove:
        findShownAbove(b, budget);
        return false;
    case FillBuild::Stage::Parents:
        findParents(b, budget);
        return false;
    case FillBuild::Stage::FirstRows:
        findFirstRows(b, budget);
        return false;
    case FillBuild::Stage::Children:
        listChildren(b, budget);
        return false;
    case FillBuild::Stage::FirstScreen:
        if (b.sliced && b.threaded)
            showThreadedFirstScreen();
        nextStage(b, FillBuild::Stage::Rows);
        return false;
    case FillBuild::Stage::Rows:
        return b.inOrder ? makeRowsInOrder(budget) : makeRows(budget);
    case FillBuild::Stage::Done:
        return true;
    }
    return true;
}

MessageRows::Row MessageList::parentRowOfEntry(Index entry) const
{
    const FillBuild &b = *build;
    // A parent whose row went meanwhile hands its children on to its own parent.
    for (Index parent = b.rowParent.empty() ? noEntry : b.rowParent[entry]; parent != noEntry;
         parent = b.rowParent[parent]) {
        if (parent < rowOfEntry.size() && rowOfEntry[parent] != noRow)
            return rowOfEntry[parent];
    }
    return noRow;
}

bool MessageList::makeRows(qsizetype budget)
{
    FillBuild &b = *build;
    Group *g = shownGroup;
    SummaryTable &table = *b.table;
    if (rowOfEntry.size() < size_t(table.size())) {
        if (rowOfEntry.capacity() < size_t(table.size()))
            reserveWithHugePages(rowOfEntry, size_t(table.size()));
        rowOfEntry.resize(size_t(table.size()), noRow);
    }
    if (b.nextTop == 0 && b.pending.empty()) {
        // Room for every row first: grown by doubling, the records and the top-level list
        // of a million rows each moved into fresh memory within one step, a long turn.
        rows.reserveRows(qsizetype(b.tops.size() + b.childList.size()));
        if (filling)
            rows.reserveChildren(MessageRows::fillRoot,
                                 rows.childCount(MessageRows::fillRoot) + int(b.tops.size()));
    }
    qsizetype made = 0;
    while (budget < 0 || made < budget) {
        if (b.pending.empty()) {
            if (b.nextTop >= qsizetype(b.tops.size()))
                break;
            b.pending.push_back(b.tops[size_t(b.nextTop++)]);
        }
        const Index entry = b.pending.back();
        b.pending.pop_back();
        for (quint32 c = b.childStart[entry + 1]; c-- > b.childStart[entry];)
            b.pending.push_back(b.childList[c]);
        const bool read = indexIsRead(g, table.number(entry));
        const Row row = makeEntryRow(entry, read);
        const Row parent = parentRowOfEntry(entry);
        if (parent != noRow) {
            rows.set(parent, MessageRows::Expandable, true);
            if (expanded)
                setOpenToRoot(parent, true, false);
        }
        placeRow(parent, row, false);
        ++messageCount;
        if (!read)
            ++unreadCount;
        ++made;
    }
    if (!b.pending.empty() || b.nextTop < qsizetype(b.tops.size()))
        return false;
    b.stage = FillBuild::Stage::Done;
    return true;
}

// The store's own order, each entry placed by the list's rules as the store would hand it.
bool MessageList::makeRowsInOrder(qsizetype budget)
{
    FillBuild &b = *build;
    SummaryTable &table = *b.table;
    const std::vector<Index> &order = table.threadOrder();
    const qsizetype end = budget < 0 ? b.count : qMin(b.count, b.position + budget);
    for (; b.position < end; ++b.position) {
        const Index entry = order[size_t(b.position)];
        if (qsizetype(entry) >= b.count || !b.shown[entry])
            continue;
        addEntry(entry);
    }
    if (b.position < b.count)
        return false;
    b.stage = FillBuild::Stage::Done;
    return true;
}

void MessageList::addEntry(Index entry)
{
    SummaryTable *table = build->table;
    const RowSummary summary(table, entry);
    const bool read = indexIsRead(summary.group(), summary.number());
    const QList<Row> parents = parentRowsFor(summary, false);
    if (parents.isEmpty()) {
        placeRow(noRow, makeEntryRow(entry, read), false);
    } else {
        for (Row parent : parents) {
            rows.set(parent, MessageRows::Expandable, true);
            if (expanded && !isHeaderRow(parent))
                setOpenToRoot(parent, true, false);
            placeRow(parent, makeEntryRow(entry, read), false);
        }
    }
    ++messageCount;
    if (!read)
        ++unreadCount;
}

// While the rows are made, the rows that head the list: its top-level rows first in the
// fill's order, with their threads when threads open by default. Shown only when the order
// needs nothing but numbers; the fill's own rows take their place at its end.
void MessageList::showThreadedFirstScreen()
{
    FillBuild &b = *build;
    if (isVirtual() || model->topLevelCount() > 0 || listColumnCount() == 0 || b.tops.empty())
        return;
    if (sortedColumn < 0 || sortedColumn >= listColumnCount())
        return;
    std::array<int, 3> kinds{};
    std::array<int, 3> signs{};
    int keyCount = 0;
    for (; keyCount < 3 && sortKeys[keyCount]; ++keyCount) {
        const int kind = columnForSortLetter(QString(QLatin1Char(sortKeys[keyCount])));
        if (!numericKey(kind))
            return;
        kinds[size_t(keyCount)] = kind;
        const int sign = QChar::isLower(uint(uchar(sortKeys[keyCount]))) ? -1 : 1;
        signs[size_t(keyCount)] = sortedAscending ? sign : -sign;
    }
    Group *g = shownGroup;
    SummaryTable &table = *b.table;
    const auto keyOf = [&](Index entry) {
        using namespace MessageColumnKind;
        EntryKey key;
        key.entry = entry;
        const int n = table.number(entry);
        key.tie = (quint64(quint32(g->id)) << 32) | quint32(n);
        key.numbers[0] = promoteFlagged ? (indexIsFlagged(g, n) ? 1 : 0) * (sortedAscending ? -1 : 1) : 0;
        for (int k = 0; k < keyCount; ++k) {
            qint64 number = 0;
            qint64 second = 0;
            switch (kinds[size_t(k)]) {
            case Unread: number = indexIsRead(g, n) ? 1 : 0; break;
            case Received:
                number = table.receivedDate(entry);
                second = n;
                break;
            case Sent: number = table.sentDate(entry); break;
            case Number: number = n; break;
            case Importance:
                number = indexIsHighImportance(g, n) ? 2 : (indexIsLowImportance(g, n) ? 0 : 1);
                break;
            case Downloaded: number = indexIsHeaderOnly(g, n) ? 0 : 1; break;
            case Flagged: number = indexIsFlagged(g, n) ? 1 : 0; break;
            case Attachments: number = indexHasAttachments(g, n) ? 1 : 0; break;
            case Size: number = table.fullLength(entry); break;
            case Locked: number = indexIsLocked(g, n) ? 1 : 0; break;
            case Replied: number = indexIsReplied(g, n) ? 1 : 0; break;
            default: break;
            }
            key.numbers[size_t(1 + 2 * k)] = number * signs[size_t(k)];
            key.numbers[size_t(2 + 2 * k)] = second * signs[size_t(k)];
        }
        return key;
    };
    // The keyed sort orders ascending and turns a descending order round at the end.
    const auto before = [ascending = sortedAscending](const EntryKey &a, const EntryKey &c) {
        return ascending ? entryKeyLess(a, c) : entryKeyLess(c, a);
    };
    const int rowHeight = qMax(1, list->fontMetrics().height());
    const size_t wanted = size_t(qMax(leastThreadedFirstScreenRows, 3 * list->viewport()->height() / rowHeight));
    std::vector<EntryKey> kept;
    kept.reserve(wanted + 1);
    for (const Index entry : b.tops) {
        EntryKey key = keyOf(entry);
        if (kept.size() == wanted && !before(key, kept.front()))
            continue;
        kept.push_back(key);
        std::push_heap(kept.begin(), kept.end(), before);
        if (kept.size() > wanted) {
            std::pop_heap(kept.begin(), kept.end(), before);
            kept.pop_back();
        }
    }
    std::sort_heap(kept.begin(), kept.end(), before);

    std::vector<Row> top;
    std::vector<Row> open;
    top.reserve(kept.size());
    {
        const QScopedValueRollback<bool> making(makingFirstScreen, true);
        // A thread's rows in the fill's order too, when threads open by default.
        std::vector<std::pair<Index, Row>> pending;
        for (const EntryKey &key : kept) {
            const Row row = makeEntryRow(key.entry, indexIsRead(g, table.number(key.entry)));
            top.push_back(row);
            if (b.childStart[key.entry + 1] > b.childStart[key.entry])
                rows.set(row, MessageRows::Expandable, true);
            if (expanded)
                pending.emplace_back(key.entry, row);
        }
        while (!pending.empty()) {
            const auto [entry, row] = pending.back();
            pending.pop_back();
            std::vector<EntryKey> children;
            for (quint32 c = b.childStart[entry]; c < b.childStart[entry + 1]; ++c)
                children.push_back(keyOf(b.childList[c]));
            if (children.empty())
                continue;
            open.push_back(row);
            std::sort(children.begin(), children.end(), before);
            for (const EntryKey &child : children) {
                const Row made = makeEntryRow(child.entry, indexIsRead(g, table.number(child.entry)));
                rows.insertChild(row, rows.childCount(row), made);
                if (b.childStart[child.entry + 1] > b.childStart[child.entry])
                    rows.set(made, MessageRows::Expandable, true);
                pending.emplace_back(child.entry, made);
            }
        }
    }
    model->install(top);
    for (Row row : open)
        list->setExpanded(model->indexOf(row), true);
    list->header()->setSortIndicator(sortedColumn, sortedAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}
