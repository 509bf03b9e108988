// Run by hand (see bench/README): fills, sorts and live changes of a message list of
// 100,000 messages, beside the same rows as plain QTreeWidgetItems with string columns.
//
//   bench_message_list [messages=100000] [storm | open]
//
// The generator is seeded: threads to depth 20, reference-less runs, 30% unread, 10%
// flagged, 5,000 senders, three recipients per message.
#include "folders/folderregistration.h"
#include "folders/grouplistview.h"
#include "folders/messagelist.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/indexfile.h"
#include "store/overviewfile.h"
#include "store/storeports.h"
#ifdef SORVELLE_BENCH_BREAKDOWN
#include "store/summarytable.h"

#include <malloc.h>
#endif
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Every date in the run hangs on this fixed "now", in seconds: generate() counts received dates
// back from it and main() hands it to setClockForTesting(). Grouping by date therefore gives the
// same groups whichever day the benchmark runs.
constexpr qint64 benchNow = 1797336000;

// Two views of the same messages, kept in step: records.at(i) and lines.at(i) both describe
// message i + 1. makeGroup() writes them out as a folder's Index and Overview files, so an entry
// added to one needs its partner in the other.
struct Generated
{
    QList<IndexRecord> records;
    QStringList lines;
};

// Builds count messages in one pass from a fixed seed, so equal counts give equal data in each run
// and process. The draws come from one sequence: adding, removing or reordering a random.bounded()
// call changes the messages after it, and timings taken before and after such an edit no longer
// compare.
Generated generate(int count)
{
    QRandomGenerator random(22);
    Generated out;
    int threadStart = 1;
    int depth = 0;
    for (int n = 1; n <= count; ++n) {
        IndexRecord r;
        r.number = n;
        r.flags = IndexFlag::Stored;
        if (random.bounded(100) >= 30)
            r.flags |= IndexFlag::Read;
        if (random.bounded(100) < 10)
            r.flags |= IndexFlag::Flagged;
        r.bin = 1;
        // Dates fall anywhere in the 90 days before benchNow and don't follow the message numbers,
        // so sorting by date has real work to do.
        r.receivedDate = quint32(benchNow - random.bounded(90 * 86400));
        r.sentDate = r.receivedDate - 30;
        r.storedTime = r.receivedDate;
        r.fullLength = 500 + random.bounded(20000);
        out.records << r;

        QString subject;
        QString references;
        // Kinds 0 to 4 make a reply, 5 to 7 a message of a run and 8 or 9 a new thread. depth
        // counts the replies since the last thread start; at 20, kinds 0 to 4 fall through to the
        // run branch until a new thread resets it. For 100,000 messages the run subjects come from
        // 5,001 possible ones; the + 1 there keeps the bound positive for counts under 20.
        const int kind = random.bounded(10);
        if (kind < 5 && n > 1 && depth < 20) {
            // A reply deeper in the current thread.
            subject = QStringLiteral("Re: Thread %1").arg(threadStart);
            // Only the message just before is named, and its ID exists because IDs are made from n
            // in the same way below. Message 8 as a reply refers to <7@bench>.
            references = QStringLiteral("<%1@bench>").arg(n - 1);
            ++depth;
        } else if (kind < 8) {
            // A reference-less run of a few subjects.
            subject = QStringLiteral("Run %1").arg(random.bounded(count / 20 + 1));
        } else {
            threadStart = n;
            depth = 0;
            subject = QStringLiteral("Thread %1").arg(n);
        }
        const QString from = QStringLiteral("Sender %1 <s%1@example.org>").arg(random.bounded(5000));
        const QString to = QStringLiteral("A <a%1@example.net>, B <b%2@example.net>, list@example.com")
                               .arg(random.bounded(50))
                               .arg(random.bounded(50));
        // Nine tab-separated fields, with empty strings holding the places that have no value. The
        // positions matter: measureFloor() splits the same line and takes subject, sender and
        // number from fields 1, 2 and 0.
        out.lines << QStringList{QString::number(n), subject, from, QStringLiteral("<%1@bench>").arg(n),
                                 references, QString(), to, QString(), QString()}
                         .join(QLatin1Char('\t'));
    }
    return out;
}

// Replaces the file's contents. The result is true only if the file opened and the write accepted
// all of the bytes.
bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Makes a folder in bulk by writing its two files directly, which spares storing messages one at a
// time. The Group comes first because it supplies the paths the files go to. The caller gets a raw
// pointer and nothing here deletes it; main() calls deleteAllGroups() after the timings.
Group *makeGroup(const Generated &data, const QString &columns, const QString &sort,
                 const QString &grouping, bool threads)
{
    // Gives each group of the process its own name, starting with "Bench 1". The "open" mode makes
    // just one group, and openInFreshProcess() builds its Group under that same name, so the two
    // must agree.
    static int serial = 0;
    auto *group = new Group(QStringLiteral("Bench %1").arg(++serial), GroupType::Folder);
    putFile(group->filePath(QStringLiteral("Index")), indexFileBytes(data.records));
    putFile(group->filePath(QStringLiteral("Overview")), overviewFileBytes(data.lines));
    group->columnString = columns;
    group->sortString = sort;
    group->grouping = grouping;
    group->setFlag(GroupFlag::Threads, threads);
    group->flags &= ~quint32(GroupFlag::ShowReadAndUnread);
    return group;
}

// The processor time of the calling thread: on a shared machine the wall clock mostly
// measures waiting for a processor.
double threadSeconds()
{
    // Zeroed first, so a failed clock call reads as 0 rather than as garbage. Only the difference
    // of two readings taken on the same thread means anything.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The longest dispatches of the event loop while timing is on, each with what it went to:
// the receiver's class and name (a slicing timer is named after the step it runs), and its
// parent's class. Says which work holds a turn of the loop.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    struct Turn
    {
        double seconds = 0;
        double processor = 0;
        QByteArray what;
    };
    bool timing = false;
    // Sorted slowest first and cut to keep entries, so back() is the one a new dispatch has to
    // beat.
    std::vector<Turn> longest;

    // Times outermost dispatches only. An event sent while another is being handled belongs to the
    // outer one's time, so it passes through untimed and the same work isn't listed twice.
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (!timing || depth > 0) {
            // Counted even while timing is off: if timing is switched on inside a dispatch, the
            // events nested in it are still known as nested.
            ++depth;
            const bool result = QApplication::notify(receiver, event);
            --depth;
            return result;
        }
        // The description is taken before the dispatch because the event may delete its receiver.
        // Afterwards the receiver is touched only through the QPointer, which turns null in that
        // case.
        const QByteArray before = describe(receiver, event);
        const QPointer<QObject> alive(receiver);
        const QString nameBefore = receiver->objectName();
        QElapsedTimer clock;
        clock.start();
        const double processorBefore = threadSeconds();
        ++depth;
        const bool result = QApplication::notify(receiver, event);
        --depth;
        const double took = double(clock.nsecsElapsed()) / 1e9;
        const double processor = threadSeconds() - processorBefore;
        // The size test comes first, so back() is never asked of an empty vector.
        if (longest.size() < keep || took > longest.back().seconds) {
            QByteArray what = before;
            // A receiver that renamed itself during the dispatch is shown with both names, which
            // tells the step that ran from the one set up next.
            if (alive && alive->objectName() != nameBefore)
                what += " -> " + alive->objectName().toUtf8();
            longest.push_back({took, processor, what});
            // With six entries held, the new one makes seven; after sorting, the shortest stands
            // last and is dropped.
            std::sort(longest.begin(), longest.end(),
                      [](const Turn &a, const Turn &b) { return a.seconds > b.seconds; });
            if (longest.size() > keep)
                longest.pop_back();
        }
        return result;
    }

private:
    static constexpr size_t keep = 6;
    int depth = 0;

    // Builds a label from the receiver's class, its name if it has one, its parent's class and the
    // event's type number. A timer event on the parentless ticker below reads: QTimer "bench
    // ticker" event 1.
    static QByteArray describe(QObject *receiver, QEvent *event)
    {
        QByteArray what = receiver->metaObject()->className();
        if (!receiver->objectName().isEmpty())
            what += " \"" + receiver->objectName().toUtf8() + '"';
        if (receiver->parent())
            what += QByteArray(" in ") + receiver->parent()->metaObject()->className();
        return what + " event " + QByteArray::number(int(event->type()));
    }
};

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// A floor of 0 means there is no baseline, and the ratio is left out, which also avoids dividing
// by zero. A time of 0.6 s against a floor of 0.2 s prints ratio 3.00. Each line is flushed, so
// results show as they come even through a pipe.
void report(const char *what, double time, double floor = 0)
{
    if (floor > 0)
        std::printf("%-44s %8.3f s   floor %8.3f s   ratio %5.2f\n", what, time, floor, time / floor);
    else
        std::printf("%-44s %8.3f s\n", what, time);
    std::fflush(stdout);
}

// The plain tree's times in seconds, which the message list's times are divided by.
struct Floor
{
    double insert = 0, sort = 0, changes = 0;
};

// Does the three basic jobs on a bare QTreeWidget: inserting, sorting once and changing a cell in
// each row. Showing the view first makes it a visible one, like the list it is compared with.
Floor measureFloor(const Generated &data)
{
    Floor floor;
    QTreeWidget view;
    view.setColumnCount(3);
    // With sorting on, each inserted row would be put in its sorted place, and each later
    // setData() could sort again; insert, sort and changes could then not be told apart.
    view.setSortingEnabled(false);
    view.setUniformRowHeights(true);
    view.resize(1000, 800);
    view.show();
    QList<QTreeWidgetItem *> rows;
    QElapsedTimer timer;
    timer.start();
    for (const QString &line : data.lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // The parent argument both appends the row and gives it to the view, so the pointers in
        // rows hold only while the view lives.
        auto *row = new QTreeWidgetItem(&view, QStringList{fields.at(1), fields.at(2), fields.at(0)});
        rows << row;
    }
    floor.insert = seconds(timer);
    timer.restart();
    view.sortItems(0, Qt::AscendingOrder);
    floor.sort = seconds(timer);
    timer.restart();
    for (QTreeWidgetItem *row : std::as_const(rows))
        row->setData(2, Qt::DisplayRole, QStringLiteral("x"));
    floor.changes = seconds(timer);
    return floor;
}

// Times setGroup() alone: the folder is written and the empty list shown before the clock starts,
// and the list is destroyed after it is read. A caller that passes keep takes over the list and
// must pass keptGroup too, since both are then written. The Group outlives the call in either
// case.
double fill(const Generated &data, const QString &columns, const QString &sort,
            const QString &grouping, bool threads, std::unique_ptr<MessageList> *keep = nullptr,
            Group **keptGroup = nullptr)
{
    Group *group = makeGroup(data, columns, sort, grouping, threads);
    auto list = std::make_unique<MessageList>(nullptr);
    list->resize(1000, 800);
    list->show();
    QElapsedTimer timer;
    timer.start();
    list->setGroup(group, ListDisplayMode::EveryMessage, true);
    const double time = seconds(timer);
    if (keep) {
        *keep = std::move(list);
        *keptGroup = group;
    }
    return time;
}

// The cost of one flag change per message at this size, in microseconds.
double flagStorm(const Generated &data, double *total)
{
    // The list is kept alive and showing the group throughout, so the loop times the changes with
    // a filled list present.
    std::unique_ptr<MessageList> list;
    Group *group = nullptr;
    fill(data, QStringLiteral("SFRO"), QStringLiteral("r"), QString(), true, &list, &group);
    QElapsedTimer timer;
    timer.start();
    // Each call sets the opposite of the generated flag, so it is a real change and not a repeat
    // of the stored state. This holds because fill() makes a fresh folder from the same data.
    for (const IndexRecord &r : data.records)
        group->setFlagged(r.number, !r.has(IndexFlag::Flagged));
    *total = seconds(timer);
    // Half a second for 100,000 messages gives 0.5 * 1e6 / 100,000 = 5 microseconds a change.
    return *total * 1e6 / data.records.size();
}

// Watches one folder's selection in this process: the first paint that shows rows, the
// longest turn of the event loop and the end of the fill.
class OpenWatch : public QObject
{
public:
    QElapsedTimer clock;
    MessageList *list = nullptr;
    // Negative means "not yet reached", here and in the other times that start at -1. The ticker
    // in openInFreshProcess() relies on it both to take each time once and to know when to quit.
    double firstScreen = -1;
    double longestTurn = 0;
    double total = -1;
    // The window's thread's processor time from the selection.
    double processorStart = 0;
    double firstScreenProcessor = -1;
    double totalProcessor = -1;
    // In nanoseconds on clock, so it has to go back to 0 whenever clock is started.
    qint64 lastTurn = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the paint before the viewport does, so this is the moment the first
        // paint with rows begins, without the painting itself. Paints of the still empty list are
        // passed over. The event goes on to the viewport afterwards.
        if (event->type() == QEvent::Paint && firstScreen < 0 && list->listView()->topLevelItemCount() > 0) {
            firstScreen = seconds(clock);
            firstScreenProcessor = threadSeconds() - processorStart;
        }
        return QObject::eventFilter(watched, event);
    }

    // Called once per tick; the gap since the previous tick is the length of a turn. Ticks at 10
    // ms and 250 ms count as a turn of 0.240 s.
    void turn()
    {
        const qint64 now = clock.nsecsElapsed();
        longestTurn = std::max(longestTurn, double(now - lastTurn) / 1e9);
        lastTurn = now;
    }
};

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 statusBytes(const char *name)
{
    // The answer is -1 if the file can't be opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    // A line holds the key, blanks, a number and "kB". With the key cut off and the blanks
    // trimmed, the first word is the number: 2048 becomes 2,097,152 bytes. The colon in the key
    // keeps it from matching a longer name.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// In a fresh process, the store's open included: selection to first screen, longest turn,
// whole fill, and the resident memory the open and the list added.
int openInFreshProcess(TimedApplication &app, int count, int id, bool threads)
{
    // The stored folder is described by hand: generate() numbers messages from 1 to count, so the
    // highest number equals the count. id and count must be those the folder was stored with.
    auto *group = new Group(QStringLiteral("Bench 1"), GroupType::Folder,
                            {.id = id, .messageCount = count, .highestNumber = count, .lowestNumber = 1});
    if (!QFile::exists(group->filePath(QStringLiteral("Index")))) {
        std::printf("no stored folder\n");
        return 1;
    }
    group->columnString = QStringLiteral("SFR");
    group->sortString = QStringLiteral("r");
    group->setFlag(GroupFlag::Threads, threads);
    group->flags &= ~quint32(GroupFlag::ShowReadAndUnread);
    MessageList list(nullptr);
    list.resize(1000, 800);
    list.show();
    // Deals with the events of showing the empty window now, so they don't count towards the
    // opening.
    QCoreApplication::processEvents();
    OpenWatch watch;
    watch.list = &list;
    // A scroll area's paint events go to its viewport, not to the view itself.
    list.listView()->viewport()->installEventFilter(&watch);
    QTimer ticker;
    ticker.setObjectName(QStringLiteral("bench ticker"));
    // An interval of 0 fires whenever the loop comes round with nothing else waiting, so the gaps
    // between ticks show how long the loop was held.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, &watch, [&] {
        // The count test keeps a list that has no rows yet from passing as filled. Fill and first
        // paint may come in either order, so the loop ends only when both are known.
        watch.turn();
        // A large folder opens in slices: its fill ends when the list waits for no more rows.
        if (watch.total < 0 && list.listedCount() > 0 && !list.isWaitingForRows()) {
            watch.total = seconds(watch.clock);
            watch.totalProcessor = threadSeconds() - watch.processorStart;
        }
        if (watch.total >= 0 && watch.firstScreen >= 0)
            QCoreApplication::quit();
    });
    qint64 residentBefore = 0;
#ifdef SORVELLE_BENCH_BREAKDOWN
    struct mallinfo2 heapBefore = {};
#endif
    // The selection runs from the loop rather than before exec(), so TimedApplication times it
    // like any other dispatch. Memory is read before the clock starts, which leaves reading /proc
    // out of the timing. The captured locals stay valid because exec() returns within this
    // function.
    QTimer::singleShot(0, &list, [&] {
        residentBefore = statusBytes("VmRSS");
#ifdef SORVELLE_BENCH_BREAKDOWN
        heapBefore = mallinfo2();
#endif
        watch.clock.start();
        watch.processorStart = threadSeconds();
        watch.lastTurn = 0;
        list.setGroup(group, ListDisplayMode::EveryMessage, true);
        // Started after setGroup() with lastTurn at 0, so the first tick's gap takes in the whole
        // of that call.
        ticker.start();
    });
    app.timing = true;
    QCoreApplication::exec();
    app.timing = false;
    std::printf("%s, %d messages: first screen %.3f s, longest turn %.3f s, whole fill %.3f s (%d rows)\n",
                threads ? "threaded" : "flat", count, watch.firstScreen, watch.longestTurn, watch.total,
                list.listedCount());
    std::printf("  window thread's processor time: first screen %.3f s, whole fill %.3f s\n",
                watch.firstScreenProcessor, watch.totalProcessor);
    for (const TimedApplication::Turn &turn : app.longest)
        std::printf("  dispatch %.3f s (processor %.3f s): %s\n", turn.seconds, turn.processor,
                    turn.what.constData());
    // Resident memory now less that just before the selection. For 100,000 messages, 40,000,000
    // bytes added print as 400 B per message and 40.0 MB. The peak printed with it covers the
    // whole life of the process.
    const qint64 residentAdded = statusBytes("VmRSS") - residentBefore;
    std::printf("  resident added %.0f B per message (%.1f MB), peak of the process %.1f MB\n",
                double(residentAdded) / count, residentAdded / 1e6, statusBytes("VmHWM") / 1e6);
#ifdef SORVELLE_BENCH_BREAKDOWN
    if (group->summaries) {
        const SummaryTable::HeldBytes held = group->summaries->heldBytes();
        const auto per = [count](qint64 bytes) { return double(bytes) / count; };
        std::printf("  per message: summary columns %.1f, thread links and order %.1f, Message-ID hash %.1f, "
                    "text arena %.1f, text pool %.1f (table %.1f); rows %.1f; the rest %.1f\n",
                    per(held.columns), per(held.threads), per(held.idHash), per(held.texts), per(held.textPool),
                    per(held.total()), per(list.heldRowBytes()),
                    per(residentAdded - held.total() - list.heldRowBytes()));
        // The rest: the index records, the heap in use by everything else (the view, the
        // list's hashes), and what the allocator holds free (resident or given back: the
        // list gives the heap of a large open back at its end, so a trim here finds little).
        const struct mallinfo2 heap = mallinfo2();
        // Large allocations are mapped outside the heap and counted in hblkhd, so both fields are
        // needed for the memory in use. The sums become signed before the subtraction; the fields
        // are unsigned, and a drop would wrap round.
        const qint64 inUse = qint64(heap.uordblks + heap.hblkhd) - qint64(heapBefore.uordblks + heapBefore.hblkhd);
        const qint64 heldFree = qint64(heap.fordblks) - qint64(heapBefore.fordblks);
        // Counts capacity, not size, because spare room in the list takes memory too.
        const qint64 records = indexHeld(group) ? indexFor(group)->records.capacity() * qint64(sizeof(IndexRecord)) : 0;
        std::printf("  the rest per message: index records %.1f, other heap in use %.1f, free in the allocator %.1f\n",
                    per(records), per(inUse - held.total() - list.heldRowBytes() - records), per(heldFree));
        // Comes after the other figures are taken, since it changes what they measure: free heap
        // goes back to the system, and the next reading shows what is left without it.
        malloc_trim(0);
        std::printf("  resident added after malloc_trim %.0f B per message\n",
                    per(statusBytes("VmRSS") - residentBefore));
    }
#endif
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TimedApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 100000;
    const bool child = argc > 2 && qstrcmp(argv[2], "child") == 0;
    // Removed with its contents when main() returns, so it has to outlive the children started
    // below.
    QTemporaryDir home;
    // The fresh process of "open" works in its parent's home. BENCH_HOME keeps that home
    // (an existing directory), so that the child can be run again alone under a profiler:
    //   bench_message_list <messages> child threaded|flat <id printed by "open">
    const QString keptHome = qEnvironmentVariable("BENCH_HOME");
    // Set before createConfigDirectories() runs, so the benchmark works in the scratch home and
    // not in the user's. A child skips this and inherits the variables from its parent; a home of
    // its own would not hold the stored folder.
    if (!child) {
        const QString path = keptHome.isEmpty() ? home.path() : keptHome;
        qputenv("HOME", path.toLocal8Bit());
        qputenv("XDG_DATA_HOME", (path + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (path + QStringLiteral("/config")).toLocal8Bit());
    }
    createConfigDirectories();
    Config::resetToDefaults();
    setClockForTesting([] { return benchNow; });
    registerFolders();
    listRows().install(messageListsForStore());

    // "open" stores one folder and opens it in a fresh process ("child" is that process).
    if (child)
        return openInFreshProcess(app, count, QString::fromLatin1(argv[4]).toInt(), qstrcmp(argv[3], "threaded") == 0);
    if (argc > 2 && qstrcmp(argv[2], "open") == 0) {
        int id = 0;
        {
            // The block frees the generated messages before any child starts. Only the id is
            // carried out of it, and the folder's files stay on disk for the children to open.
            const Generated data = generate(count);
            id = makeGroup(data, QStringLiteral("SFR"), QStringLiteral("r"), QString(), true)->id;
        }
        if (!keptHome.isEmpty())
            std::printf("the folder: id %d in %s\n", id, qPrintable(keptHome));
        // Both children open the same stored folder and set threading for themselves, one after
        // the other, so they don't compete for the processor.
        for (const char *mode : {"flat", "threaded"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::number(count), QStringLiteral("child"), QString::fromLatin1(mode),
                         QString::number(id)});
            // -1 waits without limit; the default of 30 seconds could cut a large run short.
            child.waitForFinished(-1);
        }
        return 0;
    }
    std::printf("messages: %d\n", count);
    const Generated data = generate(count);
    // "storm" runs only the flag changes, for a profiler.
    if (argc > 2 && qstrcmp(argv[2], "storm") == 0) {
        double total = 0;
        const double perChange = flagStorm(data, &total);
        std::printf("storm %.3f s, %.2f us per change\n", total, perChange);
        deleteAllGroups();
        return 0;
    }
    // Measured first because the reports below are set against it. Fills that also sort are
    // compared with insert plus sort, and the one in store order with insert alone.
    const Floor floor = measureFloor(data);
    report("floor: insert plain rows", floor.insert);
    report("floor: one sortItems", floor.sort);
    report("floor: setData on every row", floor.changes);

    report("fill flat, store order", fill(data, "SFR", QString(), QString(), false), floor.insert);
    report("fill flat, sorted \"r\"", fill(data, "SFR", "r", QString(), false), floor.insert + floor.sort);
    report("fill threaded, sorted \"r\"", fill(data, "SFR", "r", QString(), true), floor.insert + floor.sort);
    report("fill grouped by date", fill(data, "SFR", "r", "D", false), floor.insert + floor.sort);
    report("fill grouped by sender", fill(data, "SFR", "r", "F", false), floor.insert + floor.sort);
    report("fill grouped by recipient", fill(data, "SFR", "r", "T", false), floor.insert + floor.sort);

    {
        std::unique_ptr<MessageList> list;
        Group *group = nullptr;
        // Four columns, in the order of the names below: the loop's column number picks both the
        // header to click and its label.
        fill(data, "SFRZ", "r", QString(), false, &list, &group);
        const char *names[] = {"re-sort Subject", "re-sort From", "re-sort Received", "re-sort Size"};
        for (int column = 0; column < 4; ++column) {
            for (bool ascending : {true, false}) {
                // Clearing the keys outside the timing gives every round the same start, so one
                // click sorts ascending and a second turns it round. Two clicks are two sorts,
                // which is why the descending floor is doubled.
                list->setSortKeys(QString());
                QElapsedTimer timer;
                timer.start();
                list->headerClicked(column);
                if (!ascending)
                    list->headerClicked(column);
                const QByteArray label = QByteArray(names[column]) + (ascending ? " ascending" : " descending (two clicks)");
                report(label.constData(), seconds(timer), floor.sort * (ascending ? 1 : 2));
            }
        }
        QElapsedTimer timer;
        timer.start();
        group->markAllRead(false);
        report("markAllRead", seconds(timer), floor.changes);

        timer.restart();
        // The numbers are fetched before the first deletion, so the positions don't shift. With
        // 100,000 messages the step is 100, and positions 0, 100, 200 and so on are deleted.
        const QList<int> numbers = indexNumbers(group);
        for (int i = 0; i < 1000 && i < numbers.size(); ++i)
            group->deleteMessage(numbers.at(i * (numbers.size() / 1000)), false, true, true);
        report("delete 1,000 spread rows", seconds(timer));
    }

    double total = 0;
    const double perChange = flagStorm(data, &total);
    report("storm of single flag changes", total, floor.changes);
    // Repeats the storm at a tenth of the size to see whether one change costs more in a larger
    // folder. A ratio near 1 means the cost doesn't grow with the number of messages.
    if (count >= 20000) {
        const Generated small = generate(count / 10);
        double smallTotal = 0;
        const double smallPer = flagStorm(small, &smallTotal);
        std::printf("flag change per message: %.2f us at %d, %.2f us at %d (ratio %.2f)\n", smallPer,
                    count / 10, perChange, count, perChange / smallPer);
    }
    deleteAllGroups();
    return 0;
}
