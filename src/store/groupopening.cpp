#include "store/groupopening.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/groupopeningheads_p.h"
#include "store/indexfile.h"
#include "store/storeevents.h"
#include "store/storeports.h"
#include "store/summarybuilding.h"
#include "store/summaryparsing.h"
#include "store/summarythreading.h"
#include "toolkit/platform/hugepages.h"

#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <thread>

namespace {

// Lines between two progress reports while a group opens.
constexpr int openingProgressStep = 50;

// From this size of Overview file (about 15,000 messages) an open takes longer than a turn
// of the event loop may; below it every step runs at once, as the lists expect.
constexpr qint64 defaultSlicedFromBytes = 2 * 1024 * 1024;
// A slice's work between looks at the clock, and the time a slice may take.
constexpr qsizetype openingChunk = 2048;
constexpr qint64 sliceMilliseconds = 25;

qint64 slicedFromBytes = defaultSlicedFromBytes;
int testLinesPerSlice = 0;

} // namespace

struct GroupOpening::Summaries
{
    std::unique_ptr<SummaryTable> table;
    std::unique_ptr<ParentLoops> loops;
    std::unique_ptr<SubjectRuns> runs;
    SummaryRules rules;
};

GroupOpening::GroupOpening(Group *owner)
    : group(owner), summaries(std::make_unique<Summaries>())
{
    summaries->table = std::make_unique<SummaryTable>(group);
    summaries->rules = summaryRulesFor(group);
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, &GroupOpening::slice);
}

GroupOpening::~GroupOpening() = default;

void GroupOpening::setSlicingForTesting(qint64 fromBytes, int linesPerSlice)
{
    slicedFromBytes = fromBytes < 0 ? defaultSlicedFromBytes : fromBytes;
    testLinesPerSlice = linesPerSlice < 0 ? 0 : linesPerSlice;
}

bool GroupOpening::slicedFor(qint64 overviewBytes)
{
    return overviewBytes >= slicedFromBytes;
}

void GroupOpening::addViewer(GroupViewer *viewer, ListDisplayMode mode)
{
    viewers.append({viewer, mode, -1, false});
}

bool GroupOpening::dropViewer(GroupViewer *viewer)
{
    for (qsizetype i = 0; i < viewers.size(); ++i) {
        if (viewers.at(i).viewer == viewer) {
            viewers.removeAt(i);
            return true;
        }
    }
    return false;
}

bool GroupOpening::hasInstalled() const
{
    return installed;
}

bool GroupOpening::pastScan() const
{
    return stage > Stage::Scan;
}

void GroupOpening::reportProgress(int done, int total)
{
    for (const Waiting &waiting : std::as_const(viewers))
        emit storeEvents().viewerProgress(waiting.viewer, done, total);
}

void GroupOpening::next()
{
    if (stage == Stage::Done || stage == Stage::Failed)
        return;
    stage = Stage(int(stage) + 1);
    position = 0;
    // The timer bears the step its next slice runs: a bench or a debugger that finds a long
    // turn of the event loop can tell which step took it.
    if (sliced)
        timer.setObjectName(QString::fromLatin1(stageName(stage)));
}

const char *GroupOpening::stageName(Stage stage)
{
    switch (stage) {
    case Stage::ReadIndex: return "opening: index";
    case Stage::LoadOverview: return "opening: overview read";
    case Stage::Scan: return "opening: scan";
    case Stage::Summaries: return "opening: summaries";
    case Stage::Parents: return "opening: parents";
    case Stage::Loops: return "opening: loops";
    case Stage::RootKeys: return "opening: root keys";
    case Stage::SubjectRuns: return "opening: subject runs";
    case Stage::Install: return "opening: install";
    case Stage::Fill: return "opening: fill";
    case Stage::Done: return "opening: done";
    case Stage::Failed: return "opening: failed";
    }
    return "";
}

void GroupOpening::abandon()
{
    timer.stop();
    threadHeads.reset();
    earlyFile.reset();
    stage = Stage::Failed;
    viewers.clear();
    onFinished = nullptr;
}

void GroupOpening::fail()
{
    stage = Stage::Failed;
    timer.stop();
}

bool GroupOpening::readIndex(qsizetype limit)
{
    if (!indexReader) {
        const bool held = indexHeld(group);
        // A threaded list's heads are sought beside the read, from the Index file while no
        // slot holds the records yet.
        startThreadHeads(held ? QString() : group->filePath(QStringLiteral("Index")));
        if (held) {
            if (indexFor(group))
                return true;
            fail();
            return false;
        }
        indexWritesAtRead = group->indexWrites;
        indexReader = std::make_unique<IndexFileReader>(group->filePath(QStringLiteral("Index")));
        if (!indexReader->start()) {
            fail();
            return false;
        }
    }
    // Records are cheap beside lines: a slice takes more of them.
    if (!indexReader->step(limit < 0 ? -1 : limit * 8)) {
        fail();
        return false;
    }
    if (!indexReader->atEnd())
        return false;
    const qint64 size = indexReader->fileSize();
    GroupIndex *slot = indexForReadAhead(group, indexReader->takeRecords(), size, indexWritesAtRead);
    indexReader.reset();
    if (!slot) {
        fail();
        return false;
    }
    return true;
}

namespace {

// The number of the last line of file bytes, 0 when there is none.
int lastLineNumberOf(QByteArrayView bytes)
{
    qsizetype end = bytes.size();
    while (end > 0 && bytes.at(end - 1) == '\n')
        --end;
    const qsizetype start = bytes.first(end).lastIndexOf('\n') + 1;
    return qMax(0, overviewLineNumber(bytes.sliced(start, end - start)));
}

} // namespace

bool GroupOpening::mapOverview()
{
    group->closeOverviewFile();
    const QFileInfo info(group->filePath(QStringLiteral("Overview")));
    // The bytes the heads' search mapped are the open's when the file is as it was then.
    if (earlyFile && info.size() == earlyFileSize && info.lastModified() == earlyFileModified)
        file = std::move(earlyFile);
    else
        file = mappedOverview();
    if (!file) {
        fail();
        return false;
    }
    overviewBytes = file->bytes().size();
    numbersUpTo = group->highestNumber;
    return true;
}

std::unique_ptr<OverviewFileBytes> GroupOpening::mappedOverview()
{
    auto bytes = std::make_unique<OverviewFileBytes>();
    // The file's bytes stay whole for the open: lines and fields are views into them, and
    // only the texts a summary keeps are decoded.
    if (!bytes->load(group->filePath(QStringLiteral("Overview"))))
        return nullptr;
    return bytes;
}

bool GroupOpening::loadOverview()
{
    if (!file && !mapOverview())
        return false;
    const bool hideDeleted = group->hasFlag(GroupFlag::HideDeleted);
    // A record a shown line, mostly: tens of megabytes at a million, reserved untouched.
    if (GroupIndex *slot = indexFor(group)) {
        shownRecords.reserve(slot->records.size());
        preferHugePages(shownRecords.data(), shownRecords.capacity() * qsizetype(sizeof(SummaryRecord)));
    }
    scanner = std::make_unique<OverviewScanner>(file->bytes(), [this, hideDeleted](int number) {
        const IndexRecord *record = indexRawRecord(group, number);
        if (!record || record->has(IndexFlag::Removed))
            return OverviewLineRecord::Missing;
        if (hideDeleted && indexIsDeleted(group, number, false))
            return OverviewLineRecord::Hidden;
        // What the summary takes of the record, read now: the summaries are made later,
        // some of them on other threads. A link whose target is gone gives none.
        const IndexRecord *shown = indexRecord(group, number, true);
        shownRecords.append(shown ? summaryRecordOf(number, *shown) : SummaryRecord());
        return OverviewLineRecord::Shown;
    });
    return true;
}

void GroupOpening::startThreadHeads(const QString &indexPath)
{
    if (!sliced || runningToEnd || !group->hasFlag(GroupFlag::Threads)
        || summaries->rules.hideDuplicates)
        return;
    // A list of unread messages hands a hidden message's replies up: its heads are not the
    // group's.
    bool wanted = false;
    for (const Waiting &waiting : std::as_const(viewers))
        wanted = wanted || waiting.mode != ListDisplayMode::UnreadOrFlagged;
    if (!wanted)
        return;
    // The search maps the Overview before the Index is read: the highest number the group
    // knows may not be its files' yet, and the bytes' last line bounds what they hold.
    group->closeOverviewFile();
    const QFileInfo info(group->filePath(QStringLiteral("Overview")));
    earlyFileSize = info.size();
    earlyFileModified = info.lastModified();
    earlyFile = mappedOverview();
    if (earlyFile)
        threadHeads = std::make_unique<ThreadHeadsFinder>(group, earlyFile->bytes(),
                                                          lastLineNumberOf(earlyFile->bytes()),
                                                          summaries->rules, indexPath);
}

bool GroupOpening::offerFirstScreen()
{
    // Before the records are read, the lists would ask for every one at once.
    if (!sliced || runningToEnd || !file || stage <= Stage::ReadIndex || installed)
        return false;
    // A threaded list's first screen waits for its heads.
    if (threadHeads && !threadHeads->done())
        return false;
    // A list may give the group up while it takes its first screen, and a list that joins
    // the open later is told at the next slice.
    bool offered = false;
    for (qsizetype i = 0; i < viewers.size() && stage != Stage::Failed;) {
        if (std::exchange(viewers[i].offered, true)) {
            ++i;
            continue;
        }
        emit storeEvents().viewerFirstScreen(viewers.at(i).viewer, group);
        offered = true;
        // The list of lists may have changed under the call: from the start again.
        i = 0;
    }
    return offered;
}

bool GroupOpening::canGiveFirstScreen() const
{
    return file && stage > Stage::ReadIndex && !installed && !summaries->rules.hideDuplicates
           && stage != Stage::Failed;
}

bool GroupOpening::forEachFirstScreenMessage(
    ListDisplayMode mode, const std::function<void(int number, const IndexRecord &record)> &each) const
{
    if (!canGiveFirstScreen())
        return false;
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return false;
    const bool hideDeleted = group->hasFlag(GroupFlag::HideDeleted);
    for (const IndexRecord &record : std::as_const(slot->records)) {
        // Messages stored since the Overview was read join the list when its fill does.
        if (record.number > numbersUpTo)
            break;
        // A link's record lies in another group's index, whose load could evict this one:
        // the caller drops what it was handed.
        if (record.has(IndexFlag::Link))
            return false;
        if (!record.has(IndexFlag::Removed) && listShows(record, mode, hideDeleted))
            each(record.number, record);
    }
    return true;
}

bool GroupOpening::forEachFirstScreenThread(
    ListDisplayMode mode, const std::function<void(int number, const IndexRecord &record, bool hasReplies)> &each) const
{
    if (!canGiveFirstScreen() || mode == ListDisplayMode::UnreadOrFlagged || !threadHeads
        || !threadHeads->found())
        return false;
    for (const ThreadHeadsFinder::Head &head : threadHeads->heads()) {
        // A message removed since the heads were found is not among them; its replies come
        // with the fill.
        const IndexRecord *record = indexRawRecord(group, head.number);
        if (record && !record->has(IndexFlag::Removed))
            each(head.number, *record, head.hasReplies);
    }
    return true;
}

bool forEachFirstScreenThread(const Group *group, ListDisplayMode mode,
                              const std::function<void(int number, const IndexRecord &record, bool hasReplies)> &each)
{
    return group->opening && group->opening->forEachFirstScreenThread(mode, each);
}

Overview *GroupOpening::firstScreenSummary(int number) const
{
    if (!canGiveFirstScreen())
        return nullptr;
    const IndexRecord *record = indexRecord(group, number, true);
    const QByteArrayView line = overviewLineOf(file->bytes(), number);
    if (!record || line.isEmpty())
        return nullptr;
    // The same steps as the summaries' parser and the cache's rules.
    const SummaryRules &rules = summaries->rules;
    Overview *summary = summaryOfLine(group, line, summaryRecordOf(number, *record),
                                      rules.stripRe && !rules.stripListPrefix);
    if (rules.stripListPrefix)
        applySubjectRules(summary->subject, group, rules);
    summary->standalone = true;
    return summary;
}

bool GroupOpening::scan(qsizetype limit)
{
    if (!scanner->step(limit))
        return false;
    scanned = scanner->takeScan();
    scanner.reset();
    // Records added while the lines were scanned in slices have numbers above every line:
    // only those up to the scanned file's last line are compared.
    if (scanned.damaged
        || !indexMatches(group, scanned.firstNumber, scanned.lastNumber, scanned.count,
                         sliced ? numbersUpTo : -1)) {
        group->setFlag(GroupFlag::NeedsRepair, true);
        fail();
        return false;
    }
    reportProgress(0, scanned.lineCount);
    return true;
}

// Each a step of its own: at a million messages either takes tens of milliseconds (the
// table's first touch of its Message-ID slots, the helpers' start).
bool GroupOpening::prepareSummaries()
{
    if (!tableReserved) {
        // Every column and the Message-ID table sized once, from the lines shown.
        summaries->table->reserve(scanned.shownLines.size());
        tableReserved = true;
        return false;
    }
    // The list prefix comes off before the reply prefixes, and only through its hook on
    // this thread; without it the helpers take the reply prefixes off.
    const SummaryRules &rules = summaries->rules;
    const qsizetype count = scanned.shownLines.size();
    parser = std::make_unique<SummaryParser>(group, std::exchange(scanned.shownLines, {}),
                                             std::exchange(shownRecords, {}),
                                             rules.stripRe && !rules.stripListPrefix,
                                             sliced ? SummaryParser::helpersFor(count) : 0);
    return true;
}

bool GroupOpening::makeSummaries(qsizetype limit)
{
    if (!parser && !prepareSummaries())
        return false;
    const SummaryRules &rules = summaries->rules;
    SummaryTable &table = *summaries->table;
    const int total = scanned.lineCount;
    // A caller that runs everything now waits for the helpers' chunks.
    const qsizetype wanted = runningToEnd ? -1 : limit;
    SummaryTextBuffer subjects;
    const bool done = parser->take(wanted, [&](const ParsedSummary *parsed) {
        if (parsed) {
            SummaryTextBytes texts = parsed->texts;
            if (rules.stripListPrefix) {
                // The list's hook reads texts, on this thread only.
                QString subject = QString::fromUtf8(texts.subject);
                applySubjectRules(subject, group, rules);
                texts.subject = subjects.keep(subject.toUtf8());
            }
            cacheSummary(table, group, parsed->record, texts, rules);
        }
        if (++made % openingProgressStep == 0)
            reportProgress(int(made), total);
    });
    if (!done)
        return false;
    reportProgress(0, 0);
    parser.reset();
    return true;
}

bool GroupOpening::headsAwaited() const
{
    return threadHeads && !threadHeads->done() && !runningToEnd;
}

bool GroupOpening::releaseBytes()
{
    // A search of the heads still under way shows its first screen before the bytes go: the
    // summaries came first only in a small group, where the wait is short.
    if (headsAwaited())
        return false;
    threadHeads.reset();
    earlyFile.reset();
    file.reset();
    return true;
}

bool GroupOpening::findParents(qsizetype limit)
{
    SummaryTable &table = *summaries->table;
    const qsizetype count = table.size();
    const qsizetype until = limit < 0 ? count : qMin(count, position + limit);
    threadEntries(table, threadParentsOf(group), position, until);
    position = until;
    return position == count;
}

bool GroupOpening::breakLoops(qsizetype limit)
{
    SummaryTable &table = *summaries->table;
    if (!summaries->loops)
        summaries->loops = std::make_unique<ParentLoops>(table.size());
    const qsizetype count = table.size();
    const qsizetype until = limit < 0 ? count : qMin(count, position + limit);
    summaries->loops->breakIn(table, position, until);
    position = until;
    if (position < count)
        return false;
    summaries->loops.reset();
    return true;
}

void GroupOpening::install()
{
    SummaryTable *table = summaries->table.get();
    table->setOpenedCount(table->size());
    group->summaries = std::move(summaries->table);
    group->cacheBuilt = true;
    installed = true;
    if (!sliced)
        ++group->openCount;
    if (sliced)
        takeAppendedLines();
    fillCount = table->size();
    for (Waiting &waiting : viewers)
        waiting.handed = 0;
}

// Messages stored while the open ran in slices are past the bytes it scanned. They join the
// thread order before the fill counts what to hand: every list of the group is still waiting
// for its fill, and one told of a reply before it holds the reply's parent would place it
// at the top level.
void GroupOpening::takeAppendedLines()
{
    const QString path = group->filePath(QStringLiteral("Overview"));
    group->closeOverviewFile();
    QFile overview(path);
    if (overview.size() <= overviewBytes || !overview.open(QIODevice::ReadOnly)
        || !overview.seek(overviewBytes))
        return;
    const QStringList lines = splitOverviewText(overview.readAll());
    const ThreadParents parents = threadParentsOf(group);
    SummaryTable &table = *group->summaries;
    for (const QString &line : lines) {
        const int number = overviewLineNumber(line);
        if (table.holds(number))
            continue;
        group->addOverview(line, false);
        const SummaryTable::Index entry = table.find(number);
        if (entry != SummaryTable::none)
            threadEntry(table, entry, parents);
    }
}

bool GroupOpening::fill(qsizetype limit)
{
    ListRows &rows = *listRows();
    const bool hideDeleted = group->hasFlag(GroupFlag::HideDeleted);
    qsizetype budget = limit;
    while (!viewers.isEmpty()) {
        if (!sliced || rows.fillsFromSummaries(viewers.first().viewer)) {
            const Waiting done = viewers.takeFirst();
            group->fillViewer(done.viewer, done.mode);
            continue;
        }
        // The thread order may grow while the lists fill (messages stored meanwhile are
        // handed to them live): only what it held when it was installed is handed here.
        SummaryTable &table = *group->summaries;
        const std::vector<SummaryTable::Index> &order = table.threadOrder();
        GroupViewer *viewer = viewers.first().viewer;
        const ListDisplayMode mode = viewers.first().mode;
        qsizetype handed = viewers.first().handed;
        while (handed < fillCount && budget != 0) {
            const SummaryTable::Index entry = order.at(size_t(handed++));
            --budget;
            const IndexRecord *record = indexRecord(group, table.number(entry), true);
            if (!record || !listShows(*record, mode, hideDeleted))
                continue;
            rows.addMessage(viewer, table.handle(entry));
            // The list may have given up the group while it took the summary.
            if (stage == Stage::Failed)
                return false;
            if (viewers.isEmpty() || viewers.first().viewer != viewer)
                break;
        }
        if (viewers.isEmpty() || viewers.first().viewer != viewer)
            continue;
        viewers.first().handed = handed;
        if (handed < fillCount)
            return false;
        viewers.removeFirst();
        rows.addMessage(viewer, nullptr);
    }
    return true;
}

bool GroupOpening::advance(qsizetype limit)
{
    switch (stage) {
    case Stage::ReadIndex:
        return readIndex(limit);
    case Stage::LoadOverview:
        if (!loadOverview())
            return false;
        offerFirstScreen();
        return true;
    case Stage::Scan:
        return scan(limit);
    case Stage::Summaries:
        return makeSummaries(limit);
    case Stage::Parents:
        return ((!file && !earlyFile) || releaseBytes()) && findParents(limit);
    case Stage::Loops:
        return breakLoops(limit);
    case Stage::RootKeys:
        if (!summaries->runs)
            summaries->runs = std::make_unique<SubjectRuns>(*summaries->table);
        return summaries->runs->keyRoots(limit);
    case Stage::SubjectRuns:
        summaries->runs->link();
        summaries->runs.reset();
        return true;
    case Stage::Install:
        install();
        return true;
    case Stage::Fill:
        return fill(limit);
    case Stage::Done:
    case Stage::Failed:
        return false;
    }
    return false;
}

bool GroupOpening::runToEnd()
{
    // Called again from inside a run (a list that takes a summary asks for the whole
    // group): the run under way goes on.
    if (runningToEnd)
        return stage != Stage::Failed;
    const QScopedValueRollback<bool> running(runningToEnd, true);
    timer.stop();
    while (stage != Stage::Done && stage != Stage::Failed) {
        if (advance(-1))
            next();
    }
    if (sliced)
        complete();
    return stage == Stage::Done;
}

void GroupOpening::finishScan()
{
    if (stage > Stage::Scan || runningToEnd)
        return;
    const QScopedValueRollback<bool> running(runningToEnd, true);
    while (stage <= Stage::Scan) {
        if (advance(-1))
            next();
    }
    if (stage == Stage::Failed)
        complete();
}

void GroupOpening::runInSlices()
{
    sliced = true;
    timer.setObjectName(QString::fromLatin1(stageName(stage)));
    timer.start();
}

void GroupOpening::slice()
{
    sliceClock.start();
    // The heads' search runs on a helper beside the open's other steps, which do not wait for
    // it (the records of a slot held already are read here, a slice at a time).
    const bool headsAwaitedHere = threadHeads && !threadHeads->done();
    if (headsAwaitedHere)
        threadHeads->step(sliceClock, sliceMilliseconds);
    // A list that took its first screen paints it before the open goes on.
    if (offerFirstScreen()) {
        timer.setInterval(0);
        return;
    }
    const qsizetype limit = testLinesPerSlice > 0 ? testLinesPerSlice : openingChunk;
    bool waiting = false;
    bool headsFound = false;
    do {
        if (advance(limit))
            next();
        waiting = (parser && parser->waitsForHelper()) || (stage == Stage::Parents && headsAwaited());
        // Heads found meanwhile are offered at the start of the next slice.
        headsFound = headsAwaitedHere && threadHeads && threadHeads->done();
    } while (testLinesPerSlice == 0 && !waiting && !headsFound && stage != Stage::Done
             && stage != Stage::Failed && sliceClock.elapsed() < sliceMilliseconds);
    // Waiting for a helper's chunk or the heads: a millisecond's rest leaves the helper the
    // processor.
    timer.setInterval(waiting && !headsFound ? 1 : 0);
    if (stage == Stage::Done || stage == Stage::Failed)
        complete();
}

void GroupOpening::complete()
{
    timer.stop();
    QList<GroupViewer *> left;
    for (const Waiting &waiting : std::as_const(viewers))
        left.append(waiting.viewer);
    viewers.clear();
    if (onFinished)
        onFinished(stage == Stage::Done, left);
}
