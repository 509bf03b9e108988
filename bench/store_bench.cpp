// Run by hand (see bench/README): the cost of storing must stay flat as a group grows, a
// group of 100,000 messages must open in well under a second, and Message-ID look-ups must
// stay cheap. For scale it times notmuch and mu indexing the same messages as a Maildir.
//
//   store_bench [messages] [blockSize] [flushMessages]
//   store_bench corpus DIRECTORY [rounds] [another store_bench]
//
// Defaults 110000, 10000 and the same count for the runs with FlushMail (three fsyncs per
// message: a slow disk may want fewer there; 0 leaves them out). Those runs use blocks of a
// fifth of their count when that is smaller.
//
// The program runs each measurement in a child process of its own (a fresh process for each
// open), each in a throwaway home that it removes afterwards.
#include "accounts/accountsregistration.h"
#include "compose/identityhooks.h"
#include "filters/filtersregistration.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/startupcheck_p.h"
#include "store/storeevents.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"
#include "store/storing.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString groupName = QStringLiteral("Bench");

QByteArray benchMessage(int i, bool compressible)
{
    QRandomGenerator random{quint32(i) * 2654435761u};
    QByteArray body;
    const int size = 2000 + int(random.bounded(2000));
    if (compressible) {
        static const char *const words[] = {"mail ", "store ", "index ", "message ", "group ",
                                            "thread ", "reply ", "header ", "body ", "news "};
        while (body.size() < size) {
            body += words[random.bounded(10)];
            if (random.bounded(12) == 0)
                body += '\n';
        }
    } else {
        body.resize(size);
        for (char &c : body) {
            c = char(random.bounded(256));
            if (c == '\r')
                c = 'x';
        }
    }
    const QByteArray n = QByteArray::number(i);
    return "From: Sender " + QByteArray::number(i % 101) + " <s" + QByteArray::number(i % 101)
           + "@example.org>\nTo: bench@example.net\nSubject: Bench message " + n
           + "\nDate: Mon, 13 Dec 2010 10:00:00 +0000\nMessage-ID: <bench" + n
           + "@example.org>\n" + (i % 3 ? "References: <bench" + QByteArray::number(i - 1) + "@example.org>\n" : QByteArray())
           + "\n" + body + "\n";
}

qint64 sizeOf(const QString &path)
{
    return QFileInfo(path).size();
}

qint64 groupBytes(Group *group)
{
    qint64 total = 0;
    const QFileInfoList files = QDir(group->directory()).entryInfoList(QDir::Files);
    for (const QFileInfo &file : files)
        total += file.size();
    QString idLog = QStringLiteral("MsgIDs");
    return total + (configPath(idLog, false) ? sizeOf(idLog) : 0);
}

quint64 inodeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

int indexLoads = 0;

// Processor time of this process: on a shared, busy machine the wall clock mostly measures
// the wait for a processor.
double cpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool startStore()
{
    setMessageHandler([](QWidget *, int, const QString &text) {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    });
    QObject::connect(&storeEvents(), &StoreEvents::logLine, [](const QString &line) {
        if (line.startsWith(QLatin1String("Loading index")))
            ++indexLoads;
    });
    Config::resetToDefaults();
    // What a message asks of the subsystems above it, answered as the program answers.
    messageGroups().install(storeForMessages());
    accountKinds().install(accountKindsForMessages());
    listMembership().install(mailingListsForMessages());
    ownIdentities().install(ownIdentitiesForMessages());
    return loadGroups();
}

// Child: stores the messages in blocks and prints one line per block.
int storeChild(int total, int block, bool flushMail, bool compressible)
{
    if (!startStore())
        return 2;
    Config::setBool(ConfigKey::FlushMail, flushMail);
    Group *group = findOrCreateGroup(groupName, GroupType::Folder, nullptr, true);
    const QString index = group->filePath(QStringLiteral("Index"));
    QElapsedTimer all;
    all.start();
    double firstBlock = 0;
    double lastBlock = 0;
    for (int start = 1; start <= total; start += block) {
        const int loadsBefore = indexLoads;
        const qint64 bytesBefore = groupBytes(group);
        const qint64 indexBefore = sizeOf(index);
        int rewrites = 0;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuMs();
        for (int i = start; i < start + block && i <= total; ++i) {
            FetchedMessage fetched;
            fetched.target = group;
            fetched.raw = benchMessage(i, compressible);
            if (!storeFetchedMessage(fetched))
                return 3;
            if (flushMail) {
                const quint64 inode = inodeOf(index);
                if (!group->flush(true))
                    return 4;
                rewrites += inode != inodeOf(index) ? 1 : 0;
            }
        }
        const double ms = timer.nsecsElapsed() / 1e6;
        const double cpu = cpuMs() - cpuBefore;
        const int count = qMin(block, total - start + 1);
        if (start == 1)
            firstBlock = ms;
        lastBlock = ms;
        std::printf("  block %6d-%6d: %8.1f ms, %7.1f us/msg (%.1f us processor), %6.0f bytes/msg,"
                    " Index +%.1f bytes/store, %d Index rewrites, %d Index loads\n",
                    start, start + count - 1, ms, ms * 1000 / count, cpu * 1000 / count,
                    double(groupBytes(group) - bytesBefore) / count,
                    flushMail ? double(sizeOf(index) - indexBefore) / count : 0.0, rewrites,
                    indexLoads - loadsBefore);
    }
    if (!saveGroups(true))
        return 5;
    std::printf("  store total %.1f s; slope last/first block %.3f\n", all.nsecsElapsed() / 1e9,
                lastBlock / firstBlock);
    std::printf("STORETIME %.3f\n", all.nsecsElapsed() / 1e9);
    return 0;
}

struct Usage
{
    double userMs = 0;
    double systemMs = 0;
    long pageFaults = 0;
};

// User and system time apart: on a virtual machine each first touch of fresh heap memory is
// a page fault that costs far more than on bare metal, so memory touched shows as system time.
Usage usageNow()
{
    rusage now{};
    ::getrusage(RUSAGE_SELF, &now);
    Usage usage;
    usage.userMs = now.ru_utime.tv_sec * 1e3 + now.ru_utime.tv_usec / 1e3;
    usage.systemMs = now.ru_stime.tv_sec * 1e3 + now.ru_stime.tv_usec / 1e3;
    usage.pageFaults = now.ru_minflt + now.ru_majflt;
    return usage;
}

// Child: a fresh process opens the group (summaries and threading). The first open after
// storing records every thread parent in the index; with save the index is written after
// the measurement, so that the next open finds them.
int openChild(bool save)
{
    QElapsedTimer timer;
    timer.start();
    if (!startStore())
        return 2;
    const double loadMs = timer.nsecsElapsed() / 1e6;
    Group *group = findGroup(groupName, GroupType::Folder);
    if (!group)
        return 3;
    timer.restart();
    const double cpuBefore = cpuMs();
    const Usage before = usageNow();
    if (!group->open(nullptr, ListDisplayMode::GroupDefault))
        return 4;
    // A large group opens in slices from the event loop; the open ends when they have run.
    group->settleOpening();
    const double openMs = timer.nsecsElapsed() / 1e6;
    const Usage after = usageNow();
    std::printf("  %s of %d messages: %.1f ms, %.1f ms processor time (%.1f user, %.1f system,"
                " %ld page faults); groups load before it (the Message-ID table's is put off) %.1f ms\n",
                save ? "first open" : "open", int(group->threadOrder.size()), openMs,
                cpuMs() - cpuBefore, after.userMs - before.userMs,
                after.systemMs - before.systemMs, after.pageFaults - before.pageFaults, loadMs);
    if (save && !saveGroups(true))
        return 5;
    return 0;
}

// Child: look-ups of stored and unknown Message-IDs.
int lookupChild(int total)
{
    if (!startStore())
        return 2;
    // The table's load is put off until its first use; it is not part of a look-up's cost.
    QElapsedTimer load;
    load.start();
    if (!messageIdTable().ensureLoaded())
        return 3;
    std::printf("  Message-ID table load (put off until after the start): %.1f ms\n",
                load.nsecsElapsed() / 1e6);
    QRandomGenerator random(5);
    for (const bool hits : {true, false}) {
        StoredCopyList copies;
        int found = 0;
        QElapsedTimer timer;
        timer.start();
        const int lookups = 100000;
        for (int n = 0; n < lookups; ++n) {
            const int i = 1 + int(random.bounded(total));
            const QString id = hits ? QStringLiteral("<bench%1@example.org>").arg(i)
                                    : QStringLiteral("<bench%1x@example.org>").arg(i);
            copies.clear();
            found += messageIdTable().lookupMessageId(id, copies) && !copies.isEmpty() ? 1 : 0;
        }
        std::printf("  %d look-ups (%s): %.2f us each, %d found\n", lookups,
                    hits ? "hits" : "misses", timer.nsecsElapsed() / 1e3 / lookups, found);
    }
    return 0;
}

double processorUs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// Child: the table alone at one size, filled directly (no log, no groups), then look-ups of
// stored identifiers and of unknown ones that sort among them. Prints the median and range
// of five passes in processor time per look-up.
int idScaleChild(int size)
{
    MessageIdTable table{QString()};
    for (int i = 1; i <= size; ++i)
        table.addMessageId(QStringLiteral("<bench%1@example.org>").arg(i), 1 + i % 50, i, false);
    QRandomGenerator random(5);
    const int lookups = 200000;
    QStringList hits;
    QStringList misses;
    for (int n = 0; n < lookups; ++n) {
        const int i = 1 + int(random.bounded(size));
        hits.append(QStringLiteral("<bench%1@example.org>").arg(i));
        misses.append(QStringLiteral("<bench%1x@example.org>").arg(i));
    }
    for (const bool hit : {true, false}) {
        const QStringList &ids = hit ? hits : misses;
        QList<double> passes;
        int found = 0;
        for (int pass = 0; pass < 5; ++pass) {
            StoredCopyList copies;
            found = 0;
            const double start = processorUs();
            for (const QString &id : ids) {
                copies.clear();
                found += table.lookupMessageId(id, copies) && !copies.isEmpty() ? 1 : 0;
            }
            passes.append((processorUs() - start) / lookups);
        }
        std::sort(passes.begin(), passes.end());
        std::printf("IDSCALE %d %s %.3f %.3f %.3f found %d\n", size, hit ? "hit" : "miss",
                    passes.at(2), passes.first(), passes.last(), found);
    }
    return 0;
}

// Child: the same messages as a Maildir, for the reference indexers.
int maildirChild(const QString &maildir, int total)
{
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
    for (int i = 1; i <= total; ++i) {
        QFile file(maildir + QStringLiteral("/cur/%1.bench:2,S").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(benchMessage(i, true)) < 0)
            return 2;
    }
    return 0;
}

struct Run
{
    int exitCode = -1;
    QByteArray output;
    double seconds = 0;
};

Run runChild(const QString &home, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    const QString program = arguments.first();
    child.start(program, arguments.mid(1));
    child.waitForFinished(-1);
    Run run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = child.readAllStandardOutput();
    return run;
}

void show(const Run &run)
{
    std::fputs(run.output.constData(), stdout);
    if (run.exitCode != 0)
        std::printf("  (failed with %d)\n", run.exitCode);
    std::fflush(stdout);
}

double storeTime(const Run &run)
{
    const qsizetype at = run.output.indexOf("STORETIME ");
    return at < 0 ? 0 : run.output.mid(at + 10).split('\n').first().toDouble();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

QString range(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return QStringLiteral("%1-%2").arg(v.first(), 0, 'f', 1).arg(v.last(), 0, 'f', 1);
}

// Child: a store whose Message-ID table holds total identifiers (table file and log, all
// copies in one group), for the start-up measurement.
int startupFillChild(int total)
{
    if (!startStore())
        return 2;
    Group *group = findOrCreateGroup(groupName, GroupType::Folder, nullptr, true);
    if (!group)
        return 3;
    for (int i = 1; i <= total; ++i) {
        if (!messageIdTable().addMessageId(QStringLiteral("<bench%1@example.org>").arg(i),
                                           group->id, i, true))
            return 4;
    }
    return saveGroups(true) ? 0 : 5;
}

// Child: the store's start-up step in a fresh process, then the Message-ID table load it
// puts off. Processor time since the process began (the application object included).
int startupChild()
{
    const double beforeStep = processorUs();
    if (!startStore())
        return 2;
    const double afterStep = processorUs();
    if (!messageIdTable().ensureLoaded())
        return 3;
    const double afterLoad = processorUs();
    std::printf("STARTUP %.3f %.3f %.3f\n", afterStep / 1e3, (afterStep - beforeStep) / 1e3,
                (afterLoad - afterStep) / 1e3);
    return 0;
}

// Child: the store's start-up step, then the event loop as the program runs it, with a
// 1 ms timer: wall time from the step's end until the put-off Message-ID table load is done,
// and the longest gap between two ticks of the timer (the longest the loop was blocked).
int startupStallChild()
{
    if (!startStore())
        return 2;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longest = 0;
    qint64 loadedAt = -1;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 at = clock.nsecsElapsed();
        longest = qMax(longest, at - lastTick);
        lastTick = at;
        if (!messageIdTable().isLoadPending()) {
            loadedAt = at;
            QCoreApplication::quit();
        }
    });
    ticks.start();
    QTimer::singleShot(120000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    if (loadedAt < 0)
        return 3;
    std::printf("STALL %.3f %.3f\n", loadedAt / 1e6, longest / 1e6);
    return 0;
}

int startup(int total)
{
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir emptyHome;
    QTemporaryDir fullHome;
    const Run fill = runChild(fullHome.path(), {self, QStringLiteral("startupfill"),
                                                QString::number(total)});
    if (fill.exitCode != 0) {
        std::printf("filling the store failed with %d\n", fill.exitCode);
        return 1;
    }
    // Empty and full alternate, so a change in the machine's load touches both alike.
    QList<double> process[2];
    QList<double> step[2];
    QList<double> load[2];
    for (int run = 0; run < 5; ++run) {
        for (int full = 0; full < 2; ++full) {
            const Run r = runChild(full ? fullHome.path() : emptyHome.path(),
                                   {self, QStringLiteral("startupchild")});
            const qsizetype at = r.output.indexOf("STARTUP ");
            if (r.exitCode != 0 || at < 0) {
                std::printf("start-up child failed with %d\n", r.exitCode);
                return 1;
            }
            const QList<QByteArray> f = r.output.mid(at).split('\n').first().split(' ');
            process[full].append(f.value(1).toDouble());
            step[full].append(f.value(2).toDouble());
            load[full].append(f.value(3).toDouble());
        }
    }
    std::printf("Start-up, processor time, median [range] of 5 alternating runs:\n");
    for (int full = 0; full < 2; ++full) {
        std::printf("  %s: process to the end of the store step %.1f ms [%s], the step %.1f ms"
                    " [%s]; the put-off Message-ID table load %.1f ms [%s]\n",
                    full ? qPrintable(QStringLiteral("%1 identifiers").arg(total)) : "empty store",
                    median(process[full]), qPrintable(range(process[full])), median(step[full]),
                    qPrintable(range(step[full])), median(load[full]),
                    qPrintable(range(load[full])));
    }
    std::printf("  full / empty, process to the end of the store step: %.2f\n",
                median(process[1]) / median(process[0]));

    // The load as the program runs it: put off, its file read on a worker thread.
    QList<double> loaded;
    QList<double> stall;
    for (int run = 0; run < 5; ++run) {
        const Run r = runChild(fullHome.path(), {self, QStringLiteral("startupstallchild")});
        const qsizetype at = r.output.indexOf("STALL ");
        if (r.exitCode != 0 || at < 0) {
            std::printf("stall child failed with %d\n", r.exitCode);
            return 1;
        }
        const QList<QByteArray> f = r.output.mid(at).split('\n').first().split(' ');
        loaded.append(f.value(1).toDouble());
        stall.append(f.value(2).toDouble());
    }
    std::printf("  %d identifiers, event loop running (wall time, 5 runs): table loaded %.1f ms"
                " [%s] after the store step; longest event-loop stall %.1f ms [%s]\n",
                total, median(loaded), qPrintable(range(loaded)), median(stall),
                qPrintable(range(stall)));
    return 0;
}

// Child: a store of total messages in groups folders (the messages of one folder in bins
// by the day they came, as a store that grew over months holds them), quit as the program
// quits, for the start-up check's measurement.
int startupStoreFillChild(int total, int groups)
{
    if (!startStore())
        return 2;
    const int perGroup = total / groups;
    int stored = 0;
    for (int g = 0; g < groups; ++g) {
        Group *group = findOrCreateGroup(groupName + QString::number(g), GroupType::Folder,
                                         nullptr, true);
        for (int i = 0; i < perGroup; ++i) {
            ++stored;
            if (group->storeMessageData(benchMessage(stored, stored % 4 != 0), false, nullptr, 0,
                                        0, stored % 3 == 0, false, false, 0, 0, false)
                <= 0)
                return 3;
            if (stored % 100000 == 0) {
                std::printf("  stored %d\n", stored);
                if (!saveGroups(true))
                    return 4;
            }
        }
    }
    return saveGroups(true) && messageIdTable().saveIdIndex(true) ? 0 : 5;
}

// Child: the store's start step as today (the groups file and the groups) or with the
// start-up check; processor time from the process start and of the step, and its wall time.
int startupStoreChild(bool checked)
{
    QElapsedTimer wall;
    wall.start();
    const double beforeStep = processorUs();
    setMessageHandler([](QWidget *, int, const QString &text) {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    });
    Config::resetToDefaults();
    // What a message asks of the subsystems above it, answered as the program answers.
    messageGroups().install(storeForMessages());
    accountKinds().install(accountKindsForMessages());
    listMembership().install(mailingListsForMessages());
    ownIdentities().install(ownIdentitiesForMessages());
    if (!(checked ? loadGroupsAtStart() : loadGroups()))
        return 2;
    const double afterStep = processorUs();
    std::printf("STEP %.3f %.3f %.3f\n", afterStep / 1e3, (afterStep - beforeStep) / 1e3,
                wall.nsecsElapsed() / 1e6);
    return 0;
}

// The start step with the start-up check beside the step without it, on a store of total
// messages in groups folders, the two alternating; then the check of a store whose one
// folder was written after the groups file (as a kill leaves it), where that folder's Index
// is read and held against its bins.
int startupStore(int total, int groups)
{
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir home;
    QElapsedTimer fillTime;
    fillTime.start();
    const Run fill = runChild(home.path(), {self, QStringLiteral("startupstorefill"),
                                            QString::number(total), QString::number(groups)});
    show(fill);
    if (fill.exitCode != 0)
        return 1;
    std::printf("filled %d messages in %d folders in %.0f s\n", total, groups,
                fillTime.nsecsElapsed() / 1e9);
    // Runs the step rounds times; prints the figures when label is not empty.
    const auto measure = [&](const QString &label, bool checked, int rounds, QList<double> *out,
                             QList<double> *steps) {
        QList<double> process, step, wall;
        for (int run = 0; run < rounds; ++run) {
            const Run r = runChild(home.path(), {self, QStringLiteral("startupstorechild"),
                                                 checked ? QStringLiteral("check") : QString()});
            const qsizetype at = r.output.indexOf("STEP ");
            if (r.exitCode != 0 || at < 0)
                return false;
            const QList<QByteArray> f = r.output.mid(at).split('\n').first().split(' ');
            process << f.value(1).toDouble();
            step << f.value(2).toDouble();
            wall << f.value(3).toDouble();
        }
        *out = process;
        *steps = step;
        if (label.isEmpty())
            return true;
        std::printf("  %s: process to the end of the store step %.1f ms [%s] processor time; "
                    "the step %.1f ms [%s] processor, %.1f ms [%s] wall\n",
                    qPrintable(label), median(process), qPrintable(range(process)), median(step),
                    qPrintable(range(step)), median(wall), qPrintable(range(wall)));
        return true;
    };
    std::printf("Start-up with %d stored messages in %d folders, median [range] of 7 runs "
                "each, alternating:\n", total, groups);
    QList<double> plain, checked, plainStep, checkedStep;
    for (int round = 0; round < 7; ++round) {
        QList<double> a, b, aStep, bStep;
        if (!measure(QString(), false, 1, &a, &aStep) || !measure(QString(), true, 1, &b, &bStep))
            return 1;
        plain << a;
        checked << b;
        plainStep << aStep;
        checkedStep << bStep;
    }
    std::printf("  process to the end of the store step, processor time: without the check %.1f ms "
                "[%s], with it %.1f ms [%s]; with / without %.3f\n",
                median(plain), qPrintable(range(plain)), median(checked),
                qPrintable(range(checked)), median(checked) / median(plain));
    std::printf("  the step alone: without the check %.1f ms [%s], with it %.1f ms [%s]\n",
                median(plainStep), qPrintable(range(plainStep)), median(checkedStep),
                qPrintable(range(checkedStep)));

    // One folder written after the groups file: its Index is read and checked each start.
    const QString index = home.path() + QStringLiteral("/data/halcotrine/orvane/Groups");
    QDirIterator it(index, {QStringLiteral("Index")}, QDir::Files, QDirIterator::Subdirectories);
    QString changed;
    while (it.hasNext() && changed.isEmpty()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String("Groups/Index")))
            changed = path;
    }
    QFile touched(changed);
    if (!touched.open(QIODevice::ReadWrite)
        || !touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                QFileDevice::FileModificationTime))
        return 1;
    touched.close();
    QList<double> one, oneStep;
    if (!measure(QStringLiteral("one folder of %1 written after the groups file").arg(total / groups),
                 true, 5, &one, &oneStep))
        return 1;
    return 0;
}

int idScale(const QStringList &sizes)
{
    const QString self = QCoreApplication::applicationFilePath();
    QMap<QString, double> base;
    std::printf("Message-ID look-ups, processor time per look-up (median [range] of 5 passes):\n");
    for (const QString &size : sizes) {
        QTemporaryDir home;
        const Run run = runChild(home.path(), {self, QStringLiteral("idscalechild"), size});
        for (const QByteArray &line : run.output.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() < 6 || f.first() != "IDSCALE")
                continue;
            const double median = f.at(3).toDouble();
            const QString kind = QString::fromLatin1(f.at(2));
            if (!base.contains(kind))
                base.insert(kind, median);
            std::printf("  %9s stored, %-4s: %.3f us [%.3f-%.3f], %.2fx the smallest size\n",
                        f.at(1).constData(), f.at(2).constData(), median, f.at(4).toDouble(),
                        f.at(5).toDouble(), median / base.value(kind));
        }
        if (run.exitCode != 0)
            std::printf("  (failed with %d)\n", run.exitCode);
    }
    return 0;
}

// Processor time (user and system) of the children reaped so far.
double childrenProcessorMs()
{
    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    return children.ru_utime.tv_sec * 1e3 + children.ru_utime.tv_usec / 1e3
           + children.ru_stime.tv_sec * 1e3 + children.ru_stime.tv_usec / 1e3;
}

// Storing against mu and notmuch indexing the same messages, the three alternating round
// by round so that a change in the machine's load touches all of them alike. Wall clock and
// the child's processor time; each ratio is the peer's time over the store's (the store's
// message rate over the peer's).
int peers(int total, int rounds)
{
    const QString self = QCoreApplication::applicationFilePath();
    const bool haveMu = !QStandardPaths::findExecutable(QStringLiteral("mu")).isEmpty();
    const bool haveNotmuch = !QStandardPaths::findExecutable(QStringLiteral("notmuch")).isEmpty();
    QTemporaryDir maildirHome;
    const QString maildir = maildirHome.path() + QStringLiteral("/Maildir");
    if (runChild(maildirHome.path(), {self, QStringLiteral("maildir"), maildir,
                                      QString::number(total)})
            .exitCode
        != 0)
        return 1;
    enum { Store, Mu, Notmuch };
    QList<double> wall[3];
    QList<double> cpu[3];
    const auto timed = [&](int which, const QString &home, const QStringList &arguments) {
        const double before = childrenProcessorMs();
        const Run run = runChild(home, arguments);
        wall[which].append(run.seconds);
        cpu[which].append((childrenProcessorMs() - before) / 1e3);
        return run.exitCode;
    };
    std::printf("Storing %d messages against mu index and notmuch new on the same messages,"
                " %d alternating rounds:\n", total, rounds);
    for (int round = 0; round < rounds; ++round) {
        {
            QTemporaryDir home;
            if (timed(Store, home.path(), {self, QStringLiteral("store"), QString::number(total),
                                           QString::number(total), QStringLiteral("0"),
                                           QStringLiteral("1")})
                != 0)
                return 2;
        }
        std::printf("  round %d: store %.2f s (%.2f s processor)", round + 1, wall[Store].last(),
                    cpu[Store].last());
        if (haveMu) {
            QTemporaryDir home;
            const QString muHome = home.path() + QStringLiteral("/mu");
            runChild(home.path(), {QStringLiteral("mu"), QStringLiteral("init"),
                                   QStringLiteral("--muhome=") + muHome,
                                   QStringLiteral("--maildir=") + maildir});
            const int code = timed(Mu, home.path(), {QStringLiteral("mu"), QStringLiteral("index"),
                                                     QStringLiteral("--muhome=") + muHome,
                                                     QStringLiteral("--quiet")});
            std::printf(", mu index %.2f s (%.2f s processor, exit %d)", wall[Mu].last(),
                        cpu[Mu].last(), code);
        }
        if (haveNotmuch) {
            // The database in the throwaway home, so that each round indexes from nothing.
            QTemporaryDir home;
            const QString config = home.path() + QStringLiteral("/notmuch-config");
            QFile file(config);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[database]\npath=" + QFile::encodeName(home.path())
                           + "/db\nmail_root=" + QFile::encodeName(maildir)
                           + "\n[user]\nname=Bench\nprimary_email=bench@example.org\n"
                             "[new]\ntags=unread;inbox\n");
                file.close();
            }
            QDir().mkpath(home.path() + QStringLiteral("/db"));
            const int code = timed(Notmuch, home.path(),
                                   {QStringLiteral("notmuch"), QStringLiteral("--config=") + config,
                                    QStringLiteral("new"), QStringLiteral("--quiet")});
            std::printf(", notmuch new %.2f s (%.2f s processor, exit %d)", wall[Notmuch].last(),
                        cpu[Notmuch].last(), code);
        }
        std::printf("\n");
    }
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    for (const int peer : {int(Mu), int(Notmuch)}) {
        if (wall[peer].size() != rounds)
            continue;
        for (const bool processor : {false, true}) {
            const QList<double> *times = processor ? cpu : wall;
            QList<double> ratios;
            for (int round = 0; round < rounds; ++round)
                ratios.append(times[peer].at(round) / times[Store].at(round));
            std::sort(ratios.begin(), ratios.end());
            std::printf("  store's rate / %s's, %s: median %.2fx [%.2f-%.2f]\n",
                        peer == Mu ? "mu index" : "notmuch new",
                        processor ? "processor time" : "wall clock", median(ratios),
                        ratios.first(), ratios.last());
        }
    }
    std::printf("  store per message: %.1f us wall, %.1f us processor (medians)\n",
                median(wall[Store]) * 1e6 / total, median(cpu[Store]) * 1e6 / total);
    return 0;
}

// The messages of a corpus directory: every regular file below it but mbox files, in name
// order (make_mime_corpus.py's .eml files, or a Maildir's cur directory).
QStringList corpusFiles(const QString &directory)
{
    QStringList paths;
    QDirIterator it(directory, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".mbox")))
            paths << path;
    }
    paths.sort();
    return paths;
}

// Child: stores every message of a corpus (read into memory first) as a fetch hands them
// over, FlushMail off, then saves as at quit. Prints the processor and wall time of the
// stores, of the save, and the bytes the store holds afterwards.
int corpusStoreChild(const QString &directory)
{
    QList<QByteArray> messages;
    qint64 raw = 0;
    for (const QString &path : corpusFiles(directory)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        messages << file.readAll();
        raw += messages.last().size();
    }
    if (messages.isEmpty() || !startStore())
        return 3;
    Group *group = findOrCreateGroup(groupName, GroupType::Folder, nullptr, true);
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = cpuMs();
    for (const QByteArray &message : std::as_const(messages)) {
        FetchedMessage fetched;
        fetched.target = group;
        fetched.raw = message;
        if (!storeFetchedMessage(fetched))
            return 4;
    }
    const double storeCpu = cpuMs() - cpuBefore;
    const double storeWall = wall.nsecsElapsed() / 1e6;
    const double saveBefore = cpuMs();
    if (!saveGroups(true))
        return 5;
    const double saveCpu = cpuMs() - saveBefore;
    qint64 bins = 0;
    for (const QFileInfo &file : QDir(group->directory()).entryInfoList({QStringLiteral("Bin*")}, QDir::Files))
        bins += file.size();
    std::printf("CORPUS %lld %lld %.3f %.3f %.3f %lld %lld\n", static_cast<long long>(messages.size()),
                static_cast<long long>(raw), storeCpu, storeWall, saveCpu,
                static_cast<long long>(bins), static_cast<long long>(groupBytes(group)));
    return 0;
}

// A Maildir holding the corpus for mu and notmuch: the directory itself when it is one,
// else hard links (copies across file systems) of its messages in a new one under home.
QString corpusMaildir(const QString &directory, const QString &home)
{
    if (QFileInfo(directory + QStringLiteral("/cur")).isDir())
        return directory;
    const QString maildir = home + QStringLiteral("/Maildir");
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
    int n = 0;
    for (const QString &path : corpusFiles(directory)) {
        const QString target = maildir + QStringLiteral("/cur/%1.bench:2,S").arg(++n);
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0
            && !QFile::copy(path, target))
            return {};
    }
    return maildir;
}

// A store's figures from a corpus child: processor and wall time per message (the stores
// alone), the save, the bytes of the bins and of the whole group.
struct CorpusRun
{
    int messages = 0;
    qint64 raw = 0;
    double cpuMs = 0;
    double wallMs = 0;
    double saveMs = 0;
    qint64 bins = 0;
    qint64 bytes = 0;
};

bool parseCorpusRun(const QByteArray &output, CorpusRun *run)
{
    const qsizetype at = output.indexOf("CORPUS ");
    if (at < 0)
        return false;
    const QList<QByteArray> f = output.mid(at).split('\n').first().split(' ');
    if (f.size() < 8)
        return false;
    run->messages = f.at(1).toInt();
    run->raw = f.at(2).toLongLong();
    run->cpuMs = f.at(3).toDouble();
    run->wallMs = f.at(4).toDouble();
    run->saveMs = f.at(5).toDouble();
    run->bins = f.at(6).toLongLong();
    run->bytes = f.at(7).toLongLong();
    return true;
}

// Storing a corpus by this program and, when given, another build of it (the store as it
// was), beside mu index and notmuch new on the same messages, round by round; the two stores
// take turns to go first. Medians and ranges over the rounds.
int corpus(const QString &directory, int rounds, const QString &other)
{
    const QString self = QCoreApplication::applicationFilePath();
    const bool haveMu = !QStandardPaths::findExecutable(QStringLiteral("mu")).isEmpty();
    const bool haveNotmuch = !QStandardPaths::findExecutable(QStringLiteral("notmuch")).isEmpty();
    QTemporaryDir maildirHome;
    const QString maildir = corpusMaildir(directory, maildirHome.path());
    if (maildir.isEmpty())
        return 1;
    enum { After, Before };
    QList<CorpusRun> stores[2];
    QList<double> peerWall[2];
    QList<double> peerCpu[2];
    QList<double> storeWall[2];
    // The whole child, as for the peers: reading the corpus and starting up included.
    QList<double> storeCpu[2];
    const auto store = [&](int which) {
        QTemporaryDir home;
        const double before = childrenProcessorMs();
        const Run run = runChild(home.path(), {which == After ? self : other,
                                               QStringLiteral("corpusstore"), directory});
        storeCpu[which].append((childrenProcessorMs() - before) / 1e3);
        CorpusRun figures;
        if (run.exitCode != 0 || !parseCorpusRun(run.output, &figures)) {
            std::printf("  %s store failed with %d\n", which == After ? "this" : "the other",
                        run.exitCode);
            return false;
        }
        stores[which].append(figures);
        storeWall[which].append(run.seconds);
        std::printf("  %-6s store: %.1f us/msg processor (%.1f wall), save %.0f ms, bins %lld"
                    " bytes, group %lld bytes\n",
                    which == After ? "this" : "other", figures.cpuMs * 1e3 / figures.messages,
                    figures.wallMs * 1e3 / figures.messages, figures.saveMs,
                    static_cast<long long>(figures.bins), static_cast<long long>(figures.bytes));
        return true;
    };
    const auto peer = [&](int which) {
        QTemporaryDir home;
        QStringList arguments;
        if (which == 0) {
            const QString muHome = home.path() + QStringLiteral("/mu");
            runChild(home.path(), {QStringLiteral("mu"), QStringLiteral("init"),
                                   QStringLiteral("--muhome=") + muHome,
                                   QStringLiteral("--maildir=") + maildir});
            arguments = {QStringLiteral("mu"), QStringLiteral("index"),
                         QStringLiteral("--muhome=") + muHome, QStringLiteral("--quiet")};
        } else {
            const QString config = home.path() + QStringLiteral("/notmuch-config");
            QFile file(config);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[database]\npath=" + QFile::encodeName(home.path())
                           + "/db\nmail_root=" + QFile::encodeName(maildir)
                           + "\n[user]\nname=Bench\nprimary_email=bench@example.org\n"
                             "[new]\ntags=unread;inbox\n");
                file.close();
            }
            QDir().mkpath(home.path() + QStringLiteral("/db"));
            arguments = {QStringLiteral("notmuch"), QStringLiteral("--config=") + config,
                         QStringLiteral("new"), QStringLiteral("--quiet")};
        }
        const double before = childrenProcessorMs();
        const Run run = runChild(home.path(), arguments);
        peerWall[which].append(run.seconds);
        peerCpu[which].append((childrenProcessorMs() - before) / 1e3);
        std::printf("  %-6s: %.2f s wall, %.2f s processor (exit %d)\n",
                    which == 0 ? "mu" : "notmuch", run.seconds, peerCpu[which].last(),
                    run.exitCode);
    };
    std::printf("Storing the corpus %s, %d rounds:\n", qPrintable(directory), rounds);
    for (int round = 0; round < rounds; ++round) {
        std::printf(" round %d\n", round + 1);
        const bool otherFirst = !other.isEmpty() && round % 2 == 1;
        if (otherFirst && !store(Before))
            return 2;
        if (!store(After))
            return 2;
        if (!other.isEmpty() && !otherFirst && !store(Before))
            return 2;
        if (haveMu)
            peer(0);
        if (haveNotmuch)
            peer(1);
    }
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const auto spread = [&](const QList<double> &v, int digits = 1) {
        QList<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        return QStringLiteral("%1 [%2-%3]")
            .arg(median(v), 0, 'f', digits)
            .arg(sorted.first(), 0, 'f', digits)
            .arg(sorted.last(), 0, 'f', digits);
    };
    const CorpusRun &first = stores[After].first();
    std::printf("%d messages, %.1f MB, %.0f bytes on average\n", first.messages, first.raw / 1e6,
                double(first.raw) / first.messages);
    QList<double> perMessage[2];
    for (const int which : {int(After), int(Before)}) {
        for (const CorpusRun &r : std::as_const(stores[which]))
            perMessage[which].append(r.cpuMs * 1e3 / r.messages);
    }
    std::printf("  this store:  %s us/msg processor, bins %lld bytes (%.4f of the messages)\n",
                qPrintable(spread(perMessage[After])), static_cast<long long>(first.bins),
                double(first.bins) / first.raw);
    if (!other.isEmpty()) {
        const CorpusRun &theirs = stores[Before].first();
        QList<double> ratios;
        for (int round = 0; round < rounds; ++round)
            ratios.append(perMessage[Before].at(round) / perMessage[After].at(round));
        std::printf("  other store: %s us/msg processor, bins %lld bytes\n",
                    qPrintable(spread(perMessage[Before])), static_cast<long long>(theirs.bins));
        std::printf("  other / this, store cost per message (processor, same round): %s;"
                    " bins %.4fx, whole group %.4fx\n",
                    qPrintable(spread(ratios, 2)), double(first.bins) / theirs.bins,
                    double(first.bytes) / theirs.bytes);
    }
    for (const int which : {0, 1}) {
        if (peerWall[which].size() != rounds)
            continue;
        for (const int side : {int(After), int(Before)}) {
            if (storeWall[side].size() != rounds)
                continue;
            QList<double> wallRatios;
            QList<double> cpuRatios;
            for (int round = 0; round < rounds; ++round) {
                wallRatios.append(peerWall[which].at(round) / storeWall[side].at(round));
                cpuRatios.append(peerCpu[which].at(round) / storeCpu[side].at(round));
            }
            std::printf("  %s store's rate / %s's: %sx wall, %sx processor (each program's"
                        " whole run)\n",
                        side == After ? "this" : "other", which == 0 ? "mu index" : "notmuch new",
                        qPrintable(spread(wallRatios, 2)), qPrintable(spread(cpuRatios, 2)));
        }
    }
    return 0;
}

int orchestrate(int total, int block, int flushTotal)
{
    const QString self = QCoreApplication::applicationFilePath();
    double referenceStore = 0;
    for (const bool flushMail : {false, true}) {
        for (const bool compressible : {true, false}) {
            QTemporaryDir home;
            const int count = flushMail ? flushTotal : total;
            if (count <= 0)
                continue;
            std::printf("Storing %d messages, FlushMail %s, %s bodies:\n", count,
                        flushMail ? "on" : "off", compressible ? "compressible" : "incompressible");
            std::fflush(stdout);
            const Run stored = runChild(home.path(), {self, QStringLiteral("store"),
                                                      QString::number(count),
                                                      QString::number(flushMail ? qMax(1, qMin(block, count / 5)) : block),
                                                      flushMail ? "1" : "0", compressible ? "1" : "0"});
            show(stored);
            if (!flushMail && compressible)
                referenceStore = storeTime(stored);
            if (flushMail)
                continue;
            show(runChild(home.path(), {self, QStringLiteral("open"), QStringLiteral("save")}));
            show(runChild(home.path(), {self, QStringLiteral("open")}));
            show(runChild(home.path(), {self, QStringLiteral("lookup"), QString::number(total)}));
        }
    }

    QTemporaryDir home;
    const QString maildir = home.path() + QStringLiteral("/Maildir");
    show(runChild(home.path(), {self, QStringLiteral("maildir"), maildir, QString::number(total)}));
    if (!QStandardPaths::findExecutable(QStringLiteral("notmuch")).isEmpty()) {
        const QString config = home.path() + QStringLiteral("/notmuch-config");
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("[database]\npath=" + QFile::encodeName(maildir)
                       + "\n[user]\nname=Bench\nprimary_email=bench@example.org\n"
                         "[new]\ntags=unread;inbox\n");
            file.close();
        }
        const Run notmuch = runChild(home.path(), {QStringLiteral("notmuch"),
                                                   QStringLiteral("--config=") + config,
                                                   QStringLiteral("new"), QStringLiteral("--quiet")});
        std::printf("notmuch new: %.1f s (exit %d); store time / index time %.2f\n",
                    notmuch.seconds, notmuch.exitCode, referenceStore / notmuch.seconds);
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("mu")).isEmpty()) {
        const QString muHome = home.path() + QStringLiteral("/mu");
        runChild(home.path(), {QStringLiteral("mu"), QStringLiteral("init"),
                               QStringLiteral("--muhome=") + muHome,
                               QStringLiteral("--maildir=") + maildir});
        const Run mu = runChild(home.path(), {QStringLiteral("mu"), QStringLiteral("index"),
                                              QStringLiteral("--muhome=") + muHome,
                                              QStringLiteral("--quiet")});
        std::printf("mu index: %.1f s (exit %d); store time / index time %.2f\n", mu.seconds,
                    mu.exitCode, referenceStore / mu.seconds);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Lines reach the orchestrating parent as they are printed, even from a child that fails.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("store"))
        return storeChild(args.value(2).toInt(), args.value(3).toInt(), args.value(4) == "1",
                          args.value(5) == "1");
    if (mode == QLatin1String("open"))
        return openChild(args.value(2) == QLatin1String("save"));
    if (mode == QLatin1String("lookup"))
        return lookupChild(args.value(2).toInt());
    if (mode == QLatin1String("startup"))
        return startup(args.value(2, QStringLiteral("1000000")).toInt());
    if (mode == QLatin1String("startupstore"))
        return startupStore(args.value(2, QStringLiteral("1000000")).toInt(),
                            args.value(3, QStringLiteral("10")).toInt());
    if (mode == QLatin1String("startupstorefill"))
        return startupStoreFillChild(args.value(2).toInt(), args.value(3).toInt());
    if (mode == QLatin1String("startupstorechild"))
        return startupStoreChild(args.value(2) == QLatin1String("check"));
    if (mode == QLatin1String("startupfill"))
        return startupFillChild(args.value(2).toInt());
    if (mode == QLatin1String("startupchild"))
        return startupChild();
    if (mode == QLatin1String("startupstallchild"))
        return startupStallChild();
    if (mode == QLatin1String("idscale"))
        return idScale(args.value(2, QStringLiteral("10000,100000,1000000")).split(QLatin1Char(',')));
    if (mode == QLatin1String("idscalechild"))
        return idScaleChild(args.value(2).toInt());
    if (mode == QLatin1String("peers"))
        return peers(args.value(2, QStringLiteral("20000")).toInt(),
                     args.value(3, QStringLiteral("3")).toInt());
    if (mode == QLatin1String("corpus"))
        return corpus(args.value(2), args.value(3, QStringLiteral("3")).toInt(), args.value(4));
    if (mode == QLatin1String("corpusstore"))
        return corpusStoreChild(args.value(2));
    if (mode == QLatin1String("maildir"))
        return maildirChild(args.value(2), args.value(3).toInt());
    const int total = mode.isEmpty() ? 110000 : mode.toInt();
    const int block = args.size() > 2 ? args.value(2).toInt() : 10000;
    const int flushTotal = args.size() > 3 ? args.value(3).toInt() : total;
    return orchestrate(total, block, flushTotal);
}
