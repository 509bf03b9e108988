#include "store/binmaintenance.h"

#include "store/binfile.h"
#include "store/binscan_p.h"
#include "store/filesync.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupsfile.h"

#include "message/message.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

void warnBinMaintenance(const char *text)
{
    showMessage(MessageWarning, "%s",
                QCoreApplication::translate("BinFile", text).toUtf8().constData());
}

std::function<void(CompactionStep, int)> &compactionHook()
{
    static std::function<void(CompactionStep, int)> hook;
    return hook;
}

void reached(CompactionStep step, int bin)
{
    if (compactionHook())
        compactionHook()(step, bin);
}

void closeOpenBin(Group *group, int bin)
{
    if (group->openBinFile && group->openBinNumber == bin) {
        group->openBinFile.reset();
        group->openBinNumber = -1;
        group->openBinWritable = false;
    }
}

// NeedsRepair written to the groups file at once, without the windows' update notice: a
// compaction sets and clears it around every bin it rewrites.
void setRepairMark(Group *group, bool on)
{
    if (on)
        group->flags |= GroupFlag::NeedsRepair;
    else
        group->flags &= ~quint32(GroupFlag::NeedsRepair);
    groupStore().setDirty(true);
    writeGroupsFile();
}

struct CopiedEntry
{
    IndexRecord header;
    qint64 oldOffset = 0;
};

// Whether the index knows this entry as its message's current copy. Only then may the
// copied header give the record its new offset: a stale header (an older copy of the
// message, or one whose record still points into the bin as it was before a crash) must
// never overwrite the record that is right.
enum class EntryStanding { Current, Elsewhere, Unknown };

EntryStanding standingOf(Group *group, int bin, const CopiedEntry &entry)
{
    const IndexRecord *record = indexRawRecord(group, entry.header.number);
    if (!record)
        return EntryStanding::Unknown;
    if (record->bin == bin && record->offset == entry.oldOffset)
        return EntryStanding::Current;
    return EntryStanding::Elsewhere;
}

bool copyEntries(Group *group, QFile &in, QFile &out, QList<CopiedEntry> &copied)
{
    BinScanner scanner(in);
    qint64 from = 0;
    while (const std::optional<BinEntryFound> entry = scanner.find(from)) {
        const IndexRecord &header = entry->record;
        if (!entry->headerComplete || header.has(IndexFlag::Unreadable)
            || scanner.headerOverlapsEntry(*entry)) {
            from = entry->position + 1;
            continue;
        }
        const bool whole = scanner.bodyIsWhole(*entry);
        if (header.has(IndexFlag::Removed)) {
            from = whole ? BinScanner::bodyEnd(*entry) : entry->position + 1;
            continue;
        }
        if (!whole) {
            // A torn entry: copying it would swallow what follows, dropping it would lose
            // bytes nobody has looked at. The repair marks it, and the next compaction
            // can go ahead.
            warnBinMaintenance("Unable to read message bin file");
            group->markNeedsRepair(true);
            return false;
        }
        // The body comes out of the scan's own reading, so the bin is read once.
        const QByteArray body = scanner.body(*entry);
        if (body.size() != header.storedLength) {
            warnBinMaintenance("Unable to read message bin file");
            return false;
        }
        CopiedEntry done{header, entry->position};
        done.header.offset = qint32(out.pos());
        const QByteArray head = QByteArray(binMagic, binMagicSize) + done.header.toBytes();
        if (out.write(head) != head.size() || out.write(body) != body.size()) {
            warnBinMaintenance("Unable to write new bin file");
            return false;
        }
        copied.append(done);
        from = BinScanner::bodyEnd(*entry);
    }
    return true;
}

} // namespace

void setCompactionStepHookForTesting(std::function<void(CompactionStep step, int bin)> hook)
{
    compactionHook() = std::move(hook);
}

bool compactBin(Group *group, int bin)
{
    closeOpenBin(group, bin);
    const QString path = group->binPath(bin);
    if (!QFileInfo::exists(path) || QFileInfo(path).size() == 0)
        return true;

    // The headers must carry the records' current flags before they are copied.
    if (!flushIndex(group, true))
        return false;
    const qint64 indexed = indexBinBytes(group, bin, false);
    if (indexed < 0) {
        warnBinMaintenance("Unable to determine bin size");
        return false;
    }
    if (indexed == 0) {
        if (!QFile::remove(path)) {
            warnBinMaintenance("Unable to delete empty bin file");
            return false;
        }
        return true;
    }
    if (QFileInfo(path).size() <= indexed)
        return true;

    const QString temporary = path + QLatin1Char('~');
    QFile in(path);
    QFile out(temporary);
    if (!in.open(QIODevice::ReadOnly)
        || !openPrivateFile(out, QIODevice::WriteOnly | QIODevice::Truncate)) {
        warnBinMaintenance("Unable to open message bin file");
        return false;
    }
    QList<CopiedEntry> copied;
    if (!copyEntries(group, in, out, copied)) {
        out.close();
        QFile::remove(temporary);
        return false;
    }
    in.close();
    // The new bin must be on the disk before it takes the old one's name.
    const bool synced = syncToDisk(out);
    out.close();
    if (!synced) {
        QFile::remove(temporary);
        warnBinMaintenance("Unable to write new bin file");
        return false;
    }
    reached(CompactionStep::NewBinWritten, bin);
    // From the rename until the Index is written, the records of this bin name offsets
    // into a file that is gone. Some of those would read past the new end of the bin, where
    // no header check can notice; the mark on the disk makes the next start repair.
    setRepairMark(group, true);
    if (!replaceFile(temporary, path)) {
        QFile::remove(temporary);
        setRepairMark(group, false);
        warnBinMaintenance("Unable to update bin file");
        return false;
    }
    reached(CompactionStep::NewBinInPlace, bin);

    bool replaced = true;
    bool stale = false;
    for (const CopiedEntry &entry : std::as_const(copied)) {
        switch (standingOf(group, bin, entry)) {
        case EntryStanding::Current:
            replaced = indexReplaceRecord(group, entry.header) && replaced;
            break;
        case EntryStanding::Elsewhere:
            stale = true;
            break;
        case EntryStanding::Unknown:
            // Reports the missing record and marks the group for repair.
            replaced = indexReplaceRecord(group, entry.header) && replaced;
            break;
        }
    }
    // Until the Index names the new offsets, every record of this bin points into a file
    // that no longer exists; write it now rather than at some later flush.
    if (!flushIndex(group, true))
        return false;
    if (!stale && replaced)
        setRepairMark(group, false);
    return replaced;
}

bool rescanBin(Group *group, int bin, bool undelete, int *lost, RescanControl *control)
{
    closeOpenBin(group, bin);
    QFile file(group->binPath(bin));
    if (!file.exists() || file.size() == 0)
        return true;
    if (!file.open(QIODevice::ReadWrite)) {
        warnBinMaintenance("Unable to open message bin file");
        return false;
    }

    BinScanner scanner(file);
    qint64 from = 0;
    while (const std::optional<BinEntryFound> entry = scanner.find(from)) {
        const qint64 at = entry->position;
        if (control && control->bodyAround) {
            const qint64 bodyEnd = control->bodyAround(bin, at);
            if (bodyEnd > at) {
                from = bodyEnd;
                continue;
            }
        }
        if (!entry->headerComplete || entry->record.has(IndexFlag::Unreadable)
            || scanner.headerOverlapsEntry(*entry)) {
            ++*lost;
            if (control)
                control->unreadable.append({bin, at});
            from = at + 1;
            continue;
        }
        IndexRecord record = entry->record;
        const bool whole = scanner.bodyIsWhole(*entry);
        if (record.has(IndexFlag::Removed)) {
            if (!undelete) {
                from = whole ? BinScanner::bodyEnd(*entry) : at + 1;
                continue;
            }
            // Dirty, so that the repair's flush takes Removed out of the header too; else
            // the next compaction would drop the message it has just brought back.
            record.flags = (record.flags & ~quint32(IndexFlag::Removed)) | IndexFlag::Dirty;
            if (control)
                control->undeleted.append({bin, at});
        }

        QByteArray raw;
        if (whole && file.seek(at + binEntryHeaderSize))
            raw = readBinBody(file, record, true);
        if (raw.isEmpty()) {
            IndexRecord marked = entry->record;
            marked.offset = qint32(at);
            marked.flags |= IndexFlag::Unreadable;
            if (rewriteBinHeader(*group, file, marked) == HeaderRewrite::Failed)
                return false;
            scanner.forget();
            ++*lost;
            if (control)
                control->unreadable.append({bin, at});
            from = at + 1;
            continue;
        }

        const Message message(raw);
        record.bin = bin;
        record.offset = qint32(at);
        if (record.has(IndexFlag::Locked) && record.has(IndexFlag::Deleted))
            record.flags = (record.flags & ~quint32(IndexFlag::Deleted)) | IndexFlag::Dirty;
        if (!group->appendOverviewLine(record, message.overviewLine(record.number)))
            return false;
        from = BinScanner::bodyEnd(*entry);
    }
    return true;
}
