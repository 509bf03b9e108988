// Run by hand (see bench/README): the daily tidy must cost the same per message in a group of
// 10,000 and of 100,000 messages, read each bin file at most once and leave alone every bin
// whose indexed bytes equal its size; the Message-ID expiry must cost the same per log line
// at 100,000 and 1,000,000 lines; the purge of a cleared group's copies likewise.
//
//   tidy_bench [tidy sizes=10000,100000] [expiry sizes=100000,1000000]
//
// Each measurement runs in a child process of its own, in a throwaway home that the parent
// removes afterwards. Bytes are this process's read and write system calls (rchar, wchar
// of /proc/self/io); read_bytes and write_bytes are what reached the disk (mostly 0 for
// reads while the files sit in the page cache).
#include "accounts/accountsregistration.h"
#include "compose/identityhooks.h"
#include "filters/filtersregistration.h"
#include "message/messageports.h"
#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupmessageids_p.h"
#include "store/idexpiry_p.h"
#include "store/indexfile.h"
#include "store/indextidy.h"
#include "store/messageidtable.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/showmessage.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// 2026-12-31 12:00:00 UTC: messages stored 0 to 30 days ago fill Bin31 down to Bin1.
constexpr qint64 benchNow = 1798718400;
constexpr qint64 day = 86400;
// Messages stored 22 or more days ago are past the cutoff of a 21-day tidy.
constexpr int tidyDays = 21;

qint64 clockNow = benchNow;

struct IoCounters
{
    qint64 rchar = 0;
    qint64 wchar = 0;
    qint64 readBytes = 0;
    qint64 writeBytes = 0;
    // Dirty pages dropped unwritten, their file deleted or truncated first.
    qint64 cancelledBytes = 0;
};

IoCounters ioNow()
{
    IoCounters io;
    QFile file(QStringLiteral("/proc/self/io"));
    if (!file.open(QIODevice::ReadOnly))
        return io;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(':');
        if (parts.size() != 2)
            continue;
        const qint64 value = parts.at(1).trimmed().toLongLong();
        if (parts.at(0) == "rchar")
            io.rchar = value;
        else if (parts.at(0) == "wchar")
            io.wchar = value;
        else if (parts.at(0) == "read_bytes")
            io.readBytes = value;
        else if (parts.at(0) == "write_bytes")
            io.writeBytes = value;
        else if (parts.at(0) == "cancelled_write_bytes")
            io.cancelledBytes = value;
    }
    return io;
}

double cpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall time, processor time and bytes of one phase.
class Phase
{
public:
    Phase() : io(ioNow()), cpu(cpuMs()) { timer.start(); }
    void report(const char *name, qint64 units, const char *unit) const
    {
        const double ms = timer.nsecsElapsed() / 1e6;
        const double processor = cpuMs() - cpu;
        const IoCounters after = ioNow();
        std::printf("  %-12s %9.1f ms (%8.1f ms processor), %7.2f us/%s (%.2f us processor);"
                    " read %.1f MB, written %.1f MB (disk: read %.1f MB, written %.1f MB,"
                    " cancelled %.1f MB)\n",
                    name, ms, processor, ms * 1000 / qMax<qint64>(units, 1), unit,
                    processor * 1000 / qMax<qint64>(units, 1), (after.rchar - io.rchar) / 1e6,
                    (after.wchar - io.wchar) / 1e6, (after.readBytes - io.readBytes) / 1e6,
                    (after.writeBytes - io.writeBytes) / 1e6,
                    (after.cancelledBytes - io.cancelledBytes) / 1e6);
    }
    qint64 bytesRead() const { return ioNow().rchar - io.rchar; }

private:
    QElapsedTimer timer;
    IoCounters io;
    double cpu;
};

// Opens, read-only closes and renames of the files in one directory, by name.
class FileWatch
{
public:
    explicit FileWatch(const QString &directory)
    {
        fd = inotify_init1(IN_NONBLOCK);
        if (fd >= 0)
            inotify_add_watch(fd, QFile::encodeName(directory).constData(),
                              IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_MOVED_TO
                                  | IN_DELETE);
    }
    ~FileWatch()
    {
        if (fd >= 0)
            ::close(fd);
    }
    void drain()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                if (event->mask & IN_Q_OVERFLOW)
                    overflowed = true;
                if (event->mask & IN_OPEN)
                    ++opens[name];
                if (event->mask & IN_CLOSE_NOWRITE)
                    ++readOnlyCloses[name];
                if (event->mask & IN_MOVED_TO)
                    renamedOver.insert(name);
                if (event->mask & IN_DELETE)
                    deleted.insert(name);
                at += sizeof(inotify_event) + event->len;
            }
        }
    }
    QMap<QString, int> opens;
    QMap<QString, int> readOnlyCloses;
    QSet<QString> renamedOver;
    QSet<QString> deleted;
    bool overflowed = false;

private:
    int fd = -1;
};

bool startStore()
{
    setMessageHandler([](QWidget *, int, const QString &text) {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    });
    setClockForTesting([] { return clockNow; });
    Config::resetToDefaults();
    // Plain bodies: the bench measures the tidy, not zlib.
    Config::setInt(ConfigKey::CompressionThreshold, 0, false);
    // What a message asks of the subsystems above it, answered as the program answers.
    messageGroups().install(storeForMessages());
    accountKinds().install(accountKindsForMessages());
    listMembership().install(mailingListsForMessages());
    ownIdentities().install(ownIdentitiesForMessages());
    return loadGroups();
}

QByteArray benchMessage(int i)
{
    QRandomGenerator random{quint32(i) * 2654435761u};
    QByteArray body;
    const int size = 600 + int(random.bounded(800));
    static const char *const words[] = {"mail ", "store ", "index ", "message ", "group ",
                                        "thread ", "reply ", "header ", "body ", "news "};
    while (body.size() < size) {
        body += words[random.bounded(10)];
        if (random.bounded(12) == 0)
            body += '\n';
    }
    const QByteArray n = QByteArray::number(i);
    return "From: Sender <s" + QByteArray::number(i % 101)
           + "@example.org>\nTo: bench@example.net\nSubject: Tidy bench " + n
           + "\nDate: Mon, 13 Dec 2010 10:00:00 +0000\nMessage-ID: <tidy" + n
           + "@example.org>\n\n" + body + "\n";
}

// Message i of total, stored in age order: the first 30% over the 9 days past the cutoff,
// the rest over the 22 days after it, so every one of Bin1..Bin31 gets messages.
int daysAgoOf(int i, int total)
{
    const int old = total * 3 / 10;
    if (i < old)
        return 30 - int(qint64(i) * 9 / old);
    return 21 - int(qint64(i - old) * 22 / (total - old));
}

// Child: a group of total messages, then its tidy and compaction.
int tidyChild(int total)
{
    if (!startStore())
        return 2;
    Group *group = findOrCreateGroup(QStringLiteral("Bench"), GroupType::Folder, nullptr, true);
    group->tidyDays = tidyDays;
    QElapsedTimer setup;
    setup.start();
    int flaggedOld = 0;
    for (int i = 0; i < total; ++i) {
        const int ago = daysAgoOf(i, total);
        clockNow = benchNow - ago * day + (i % 3600);
        // One old message in ten is flagged and stays, so the old bins are compacted rather
        // than only deleted.
        const bool flagged = ago > tidyDays && i % 10 == 5;
        flaggedOld += flagged ? 1 : 0;
        if (group->storeMessageData(benchMessage(i), false, nullptr, 0, 0, true, false, flagged,
                                    0, 0, false)
            <= 0)
            return 3;
    }
    clockNow = benchNow;
    if (!saveGroups(true))
        return 4;
    // Start from a cold slot, as the daily run does.
    clockNow += 60;
    if (!group->flush(false))
        return 4;
    std::printf("  %d messages stored in %.1f s (setup, not measured); %d old ones flagged\n",
                total, setup.nsecsElapsed() / 1e9, flaggedOld);

    qint64 binBytesBefore = 0;
    for (int bin = 0; bin < binCount; ++bin)
        binBytesBefore += QFileInfo(group->binPath(bin)).size();

    FileWatch watch(group->directory());
    const qint64 cutoff = (clockNow / day - tidyDays) * day;
    const int before = group->messageCount;
    // The bin headers the tidy has to mark removed, and the 4 KiB pages they lie in: a
    // page a header lands in reaches the disk whole, however few bytes of it changed.
    qint64 patchedHeaders = 0;
    QSet<qint64> patchedPages;
    {
        QList<qint64> binLive(binCount, 0);
        QList<const IndexRecord *> leaving;
        for (int number = group->lowestNumber; number <= group->highestNumber; ++number) {
            const IndexRecord *record = indexRawRecord(group, number);
            if (!record || record->has(IndexFlag::Removed) || record->bin < 0
                || record->bin >= binCount)
                continue;
            const bool goes = !record->has(IndexFlag::Locked) && !record->has(IndexFlag::Flagged)
                              && qint64(record->storedTime) <= cutoff;
            if (goes)
                leaving.append(record);
            else
                ++binLive[record->bin];
        }
        for (const IndexRecord *record : std::as_const(leaving)) {
            if (binLive.at(record->bin) == 0)
                continue; // a bin left empty is deleted, not patched
            ++patchedHeaders;
            for (qint64 at = record->offset / 4096; at <= (record->offset + binEntryHeaderSize - 1) / 4096; ++at)
                patchedPages.insert(qint64(record->bin) << 40 | at);
        }
    }
    const qint64 indexBefore = QFileInfo(group->filePath(QStringLiteral("Index"))).size();
    const qint64 overviewBefore = QFileInfo(group->filePath(QStringLiteral("Overview"))).size();
    // The longest the event loop waited during the tidy: the gaps between the ticks of a
    // timer that fires at every turn, the first from the start, the last to the end.
    QElapsedTimer turns;
    qint64 lastTurn = 0;
    qint64 longestTurn = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestTurn = std::max(longestTurn, turns.nsecsElapsed() - lastTurn);
        lastTurn = turns.nsecsElapsed();
    });
    ticker.start();
    turns.start();
    Phase tidy;
    if (!tidyIndex(group, cutoff, false, nullptr))
        return 5;
    tidy.report("tidyIndex", before - group->messageCount, "removed message");
    ticker.stop();
    longestTurn = std::max(longestTurn, turns.nsecsElapsed() - lastTurn);
    std::printf("  longest turn of the event loop during tidyIndex: %.1f ms\n", longestTurn / 1e6);
    std::printf("  tidyIndex had %lld bin headers to mark (%.1f MB) in %lld pages of 4 KiB"
                " (%.1f MB); Index %.1f -> %.1f MB, Overview %.1f -> %.1f MB rewritten\n",
                patchedHeaders, patchedHeaders * binEntryHeaderSize / 1e6,
                qint64(patchedPages.size()), patchedPages.size() * 4096 / 1e6, indexBefore / 1e6,
                QFileInfo(group->filePath(QStringLiteral("Index"))).size() / 1e6,
                overviewBefore / 1e6,
                QFileInfo(group->filePath(QStringLiteral("Overview"))).size() / 1e6);
    watch.drain();
    const QMap<QString, int> tidyOpens = watch.opens;
    watch.opens.clear();
    watch.readOnlyCloses.clear();

    // Which bins the compaction has reason to rewrite, and what they hold.
    QList<int> needRewrite;
    QList<int> needDelete;
    qint64 rewriteBytes = 0;
    for (int bin = 0; bin < binCount; ++bin) {
        const qint64 size = QFileInfo(group->binPath(bin)).size();
        if (size == 0)
            continue;
        const qint64 indexed = indexBinBytes(group, bin, false);
        if (indexed == 0) {
            needDelete << bin;
        } else if (indexed < size) {
            needRewrite << bin;
            rewriteBytes += size;
        }
    }
    const qint64 indexBytes = QFileInfo(group->filePath(QStringLiteral("Index"))).size();

    Phase compaction;
    if (!group->compact())
        return 6;
    compaction.report("compaction", before, "message");
    const qint64 compactionRead = compaction.bytesRead();
    watch.drain();

    QStringList rewritten;
    QStringList wrongly;
    int mostOpens = 0;
    QString mostOpened;
    for (int bin = 0; bin < binCount; ++bin) {
        const QString name = QStringLiteral("Bin%1").arg(bin);
        if (watch.renamedOver.contains(name)) {
            rewritten << QString::number(bin);
            if (!needRewrite.contains(bin))
                wrongly << QString::number(bin);
        }
        const int opens = watch.opens.value(name) + tidyOpens.value(name);
        if (opens > mostOpens) {
            mostOpens = opens;
            mostOpened = name;
        }
    }
    qint64 binBytesAfter = 0;
    for (int bin = 0; bin < binCount; ++bin)
        binBytesAfter += QFileInfo(group->binPath(bin)).size();
    std::printf("  bins: %lld MB before, %lld MB after; %d to rewrite (%.1f MB), %d to delete;"
                " rewritten %s; rewritten without need: %s\n",
                binBytesBefore / 1000000, binBytesAfter / 1000000, int(needRewrite.size()),
                rewriteBytes / 1e6, int(needDelete.size()),
                qPrintable(rewritten.join(QLatin1Char(','))),
                wrongly.isEmpty() ? "none" : qPrintable(wrongly.join(QLatin1Char(','))));
    std::printf("  compaction read %.1f MB = %.2f x the bins it rewrote (Index %.1f MB);"
                " most opens of one bin over tidy and compaction: %d (%s)%s\n",
                compactionRead / 1e6, double(compactionRead) / qMax<qint64>(rewriteBytes, 1),
                indexBytes / 1e6, mostOpens, qPrintable(mostOpened),
                watch.overflowed ? " (event queue overflowed)" : "");
    std::printf("  %d messages left (%d expected)\n", group->messageCount,
                before - (total * 3 / 10 - flaggedOld));
    return 0;
}

constexpr int groupCount = 50;

// Child: lines copies over 50 groups, each group's Index written by hand (a tenth of the
// copies gone from it, a tenth marked Deleted), the log interleaving the groups in the
// order messages would arrive. Then the expiry, or the purge of one cleared group.
int idChild(int lines, const QString &what)
{
    if (!startStore())
        return 2;
    QList<Group *> groups;
    for (int g = 0; g < groupCount; ++g)
        groups << findOrCreateGroup(QStringLiteral("Ids %1").arg(g), GroupType::Folder, nullptr,
                                    true);
    QList<QList<IndexRecord>> records(groupCount);
    QList<int> next(groupCount, 0);
    QByteArray log;
    log.reserve(qsizetype(lines) * 40);
    QRandomGenerator random(17);
    for (int line = 0; line < lines; ++line) {
        const int g = int(random.bounded(groupCount));
        const int number = ++next[g];
        log += "idbench" + QByteArray::number(line) + "@example.org ("
               + QByteArray::number(groups.at(g)->id) + ',' + QByteArray::number(number) + ")\n";
        const int kind = int(random.bounded(10));
        if (kind == 0)
            continue; // gone from the index
        IndexRecord record;
        record.number = number;
        record.flags = IndexFlag::Stored | (kind == 1 ? IndexFlag::Deleted : 0u);
        record.bin = 1;
        records[g].append(record);
    }
    for (int g = 0; g < groupCount; ++g) {
        if (!writeIndexFile(groups.at(g)->filePath(QStringLiteral("Index")), records[g], false))
            return 3;
        groups[g]->highestNumber = next[g];
    }
    QFile file(messageIdTable().logPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size())
        return 3;
    file.close();
    // The table as a start-up would have it: every logged copy in it. (Rebuilt with the
    // groups' own answers it would load another group's index for nearly every line.)
    indexDropAllSlotsForTesting();
    messageIdTable().setGroups(groupsNotYetLoaded());
    if (!messageIdTable().rebuildIdIndex())
        return 4;
    messageIdTable().setGroups(groupListMessageIds());

    if (what == QLatin1String("expire")) {
        Phase expiry;
        if (!expireStoredIds(messageIdTable(), true))
            return 5;
        expiry.report("expireIds", lines, "line");
        QFile kept(messageIdTable().logPath());
        const qint64 keptLines = kept.open(QIODevice::ReadOnly) ? kept.readAll().count('\n') : 0;
        std::printf("  log %.1f MB, %lld lines kept of %d\n", log.size() / 1e6, keptLines,
                    lines);
        return 0;
    }
    if (what == QLatin1String("expire-unbatched")) {
        Phase expiry;
        if (!messageIdTable().expireIds(true))
            return 5;
        expiry.report("expireIds*", lines, "line");
        return 0;
    }
    Phase purge;
    if (!groups.first()->clear(false))
        return 5;
    purge.report("purge", lines, "line");
    return 0;
}

struct Run
{
    int exitCode = -1;
    QByteArray output;
};

Run runChild(const QStringList &arguments)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    Run run;
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    if (run.exitCode != 0)
        std::printf("  (failed with %d)\n", run.exitCode);
    std::fflush(stdout);
    return run;
}

QList<int> sizes(const QString &text, QList<int> fallback)
{
    if (text.isEmpty())
        return fallback;
    QList<int> result;
    for (const QString &part : text.split(QLatin1Char(',')))
        result << part.toInt();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("tidy"))
        return tidyChild(args.value(2).toInt());
    if (mode == QLatin1String("ids"))
        return idChild(args.value(2).toInt(), args.value(3));

    const QList<int> tidySizes = sizes(args.value(1), {10000, 100000});
    const QList<int> lineCounts = sizes(args.value(2), {100000, 1000000});
    for (const int total : tidySizes) {
        std::printf("Tidy of a %d-message group, 30%% past the cutoff, 31 bins:\n", total);
        std::fflush(stdout);
        runChild({QStringLiteral("tidy"), QString::number(total)});
    }
    for (const int lines : lineCounts) {
        std::printf("Message-ID expiry over %d log lines in %d groups:\n", lines, groupCount);
        std::fflush(stdout);
        runChild({QStringLiteral("ids"), QString::number(lines), QStringLiteral("expire")});
    }
    if (args.size() > 3) {
        const int lines = args.value(3).toInt();
        std::printf("The same without reading each group once, over %d lines:\n", lines);
        std::fflush(stdout);
        runChild({QStringLiteral("ids"), QString::number(lines),
                  QStringLiteral("expire-unbatched")});
    }
    for (const int lines : lineCounts) {
        std::printf("Purge of a cleared group's copies, %d log lines in %d groups:\n", lines,
                    groupCount);
        std::fflush(stdout);
        runChild({QStringLiteral("ids"), QString::number(lines), QStringLiteral("purge")});
    }
    return 0;
}
