#include "store/interruptedstore_p.h"

#include "store/binfile.h"
#include "store/binscan_p.h"
#include "store/filesync.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/overview.h"
#include "store/overviewfile.h"
#include "store/storeevents.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <array>
#include <optional>

namespace {

// A bin entry behind the last one the Index accounts for in its file.
struct TailEntry
{
    int bin = 0;
    qint64 position = 0;
    IndexRecord record;
    bool headerComplete = false;
    // The file ends inside it: the header or the body was still being written.
    bool torn = false;
    // Nothing follows it in its file.
    bool last = false;
};

// The last lines of the Overview file, from the line of number `from` (or the first line
// above it) to the end, each with where it starts. holdsFrom: a line of number `from` is
// among them.
struct OverviewTail
{
    struct Line
    {
        qint64 start = 0;
        int number = 0;
        QByteArray bytes;
    };
    QList<Line> lines;
    bool holdsFrom = false;
};

OverviewTail overviewTail(const QString &path, int from)
{
    OverviewTail tail;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tail;
    const qint64 size = file.size();
    constexpr qint64 block = 64 * 1024;
    QByteArray bytes;
    qint64 start = size;
    // Back from the end a block at a time until a whole line at or below `from` is in view.
    for (;;) {
        const qint64 at = qMax<qint64>(0, start - block);
        if (!file.seek(at))
            return tail;
        bytes.prepend(file.read(start - at));
        start = at;
        const qsizetype firstLf = bytes.indexOf('\n');
        const qsizetype lineStart = start == 0 ? 0 : firstLf + 1;
        if (start == 0 || (firstLf >= 0 && lineStart < bytes.size()
                           && overviewLineNumber(QByteArrayView(bytes).sliced(lineStart)) <= from))
            break;
    }
    qsizetype pos = start == 0 ? 0 : bytes.indexOf('\n') + 1;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0)
            end = bytes.size();
        const QByteArray line = bytes.mid(pos, end - pos);
        if (!line.isEmpty()) {
            const int number = overviewLineNumber(QByteArrayView(line));
            if (number == from)
                tail.holdsFrom = true;
            if (number >= from)
                tail.lines.append({start + pos, number, line});
        }
        pos = end + 1;
    }
    return tail;
}

// Which of the copies (groupId, number) the Message-ID log names; read in blocks.
QSet<int> loggedCopies(const QString &path, qint32 groupId, const QList<int> &numbers)
{
    QSet<int> found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    QList<QByteArray> patterns;
    qsizetype longest = 0;
    for (const int number : numbers) {
        patterns.append(" (" + QByteArray::number(groupId) + ',' + QByteArray::number(number) + ')');
        longest = qMax(longest, patterns.last().size());
    }
    constexpr qint64 block = 1024 * 1024;
    QByteArray carry;
    while (!file.atEnd() && found.size() < numbers.size()) {
        const QByteArray bytes = carry + file.read(block);
        for (qsizetype i = 0; i < patterns.size(); ++i) {
            if (bytes.contains(patterns.at(i)))
                found.insert(numbers.at(i));
        }
        carry = bytes.right(longest - 1);
    }
    return found;
}

QList<TailEntry> binTails(Group *group, const std::array<qint64, binCount> &ends)
{
    QList<TailEntry> tails;
    for (int bin = 0; bin < binCount; ++bin) {
        const QString path = group->binPath(bin);
        const QFileInfo info(path);
        if (!info.exists() || info.size() <= ends[bin])
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        BinScanner scanner(file);
        qint64 from = ends[bin];
        while (const std::optional<BinEntryFound> found = scanner.find(from)) {
            TailEntry entry;
            entry.bin = bin;
            entry.position = found->position;
            entry.record = found->record;
            entry.headerComplete = found->headerComplete;
            const qint64 end = BinScanner::bodyEnd(*found);
            entry.torn = !found->headerComplete || end > info.size();
            entry.last = entry.torn || end == info.size();
            tails.append(entry);
            if (entry.torn)
                break;
            from = end;
        }
    }
    return tails;
}

void closeGroupFiles(Group *group)
{
    group->openBinFile.reset();
    group->openBinNumber = -1;
    group->openBinWritable = false;
    group->closeOverviewFile();
}

// The entry stays in its file, marked Removed: nothing reads it or brings it back, the
// next compaction drops it, and a repair that undeletes still finds it.
bool markRemoved(Group *group, const TailEntry &entry)
{
    QFile file(group->binPath(entry.bin));
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return false;
    IndexRecord record = entry.record;
    record.offset = qint32(entry.position);
    record.flags = (record.flags | IndexFlag::Removed) & ~quint32(IndexFlag::Dirty);
    return rewriteBinHeader(*group, file, record) == HeaderRewrite::Written && syncToDisk(file);
}

// An entry whose header says what it is: its number was given out.
bool numbered(const TailEntry &entry)
{
    return entry.headerComplete && entry.record.number > 0;
}

} // namespace

void settleInterruptedStore(Group *group, const QList<IndexRecord> &records)
{
    std::array<qint64, binCount> ends{};
    int indexLast = 0;
    for (const IndexRecord &record : records) {
        indexLast = qMax(indexLast, record.number);
        if (record.bin >= 0 && record.bin < binCount)
            ends[record.bin] = qMax(ends[record.bin], qint64(record.offset) + binEntryHeaderSize
                                                          + qMax(record.storedLength, 0));
    }
    const QList<TailEntry> tails = binTails(group, ends);
    if (tails.isEmpty())
        return;

    const QString name = group->name(true, false);
    // A store takes the next number; an entry claiming one far beyond anything the group
    // gave out is damage (or bytes inside a lost message's body), and must not push the
    // numbers to where they run out.
    const qint64 plausible = qint64(qMax(group->highestNumber, indexLast)) + 100000;
    for (const TailEntry &entry : tails) {
        if (numbered(entry) && entry.record.number > group->highestNumber
            && entry.record.number <= plausible) {
            group->highestNumber = entry.record.number;
            groupStore().setDirty(true);
        }
    }

    // Only the newest store can have been cut short, and only where the Index, the
    // Overview and the Message-ID log still agree on what came before it; anything else
    // is damage, which the repair sorts out without losing what it finds.
    const TailEntry *newest = nullptr;
    for (const TailEntry &entry : tails) {
        if (numbered(entry) && entry.last && entry.record.number > indexLast
            && !entry.record.has(IndexFlag::Removed)
            && (!newest || entry.record.number > newest->record.number))
            newest = &entry;
    }
    if (!newest || indexLast <= 0)
        return;
    const QString overviewPath = group->filePath(QStringLiteral("Overview"));
    closeGroupFiles(group);
    const OverviewTail overview = overviewTail(overviewPath, indexLast);
    if (!overview.holdsFrom)
        return;
    const int overviewLast = overview.lines.isEmpty() ? 0 : overview.lines.last().number;

    const int number = newest->record.number;
    if (newest->torn) {
        // Half an entry cannot be read by anyone; left in place it would count as a lost
        // message at the next repair. No Overview line: the store never got that far.
        if (number > overviewLast && QFile::resize(group->binPath(newest->bin), newest->position))
            storeLog(QStringLiteral("Group %1: a store cut short by the last run was taken back")
                         .arg(name));
        return;
    }
    if (number > overviewLast) {
        if (markRemoved(group, *newest))
            storeLog(QStringLiteral("Group %1: message %2, stored only in its bin by the last "
                                    "run, was taken back")
                         .arg(name)
                         .arg(number));
        return;
    }
    if (number != overviewLast || overviewLast <= indexLast)
        return;

    QString messageId;
    parseOverviewLine(QString::fromUtf8(overview.lines.last().bytes), nullptr, nullptr, nullptr,
                      &messageId, nullptr, nullptr, nullptr, false);
    QString lastIndexedId;
    parseOverviewLine(QString::fromUtf8(overview.lines.first().bytes), nullptr, nullptr, nullptr,
                      &lastIndexedId, nullptr, nullptr, nullptr, false);
    if (messageIdKey(messageId).isEmpty() || messageIdKey(lastIndexedId).isEmpty())
        return;
    const QSet<int> logged = loggedCopies(messageIdTable().logPath(), group->id, {indexLast, number});
    // The log must know the last indexed message, or it cannot tell anything.
    if (!logged.contains(indexLast) || logged.contains(number))
        return;
    if (!markRemoved(group, *newest))
        return;
    if (!QFile::resize(overviewPath, overview.lines.last().start))
        return;
    storeLog(QStringLiteral("Group %1: message %2, stored by the last run without its "
                            "Message-ID, was taken back")
                 .arg(name)
                 .arg(number));
}
