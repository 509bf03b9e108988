/*
 * Undoes stores that a fetch wrote into bin files but that never reached the group's Index.
 * takeBackUnsavedStores() sorts out the stores the Index lacks, groups them by bin, lets
 * takeBackEntry() cut away or mark each entry, and then removes the matching Overview lines in one
 * rewrite. SavedRecords answers what the Index holds, from memory or from the file. A step that
 * fails does not stop the rest; it leaves the group marked as needing repair.
 */
#include "store/unsavedstores.h"

#include "store/binfile.h"
#include "store/filesync.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/indexfile.h"
#include "store/overview.h"
#include "store/storeevents.h"
#include "toolkit/util/safewrite.h"

#include <QFile>
#include <QMap>
#include <QSet>

#include <algorithm>

namespace {

// A binary search, so the records must be in ascending order of number. For 10, 20, 30 a search
// for 15 stops at 20, whose number differs, and gives null.
const IndexRecord *findRecord(const QList<IndexRecord> &records, int number)
{
    const auto at = std::lower_bound(records.cbegin(), records.cend(), number,
                                     [](const IndexRecord &r, int n) { return r.number < n; });
    return at != records.cend() && at->number == number ? &*at : nullptr;
}

// Gone means the entry never reached the file or is already marked Removed, TakenBack that this
// call cut or marked it, NotOurs that the bytes belong to something else and stay untouched,
// Failed that reading, cutting or rewriting did not succeed.
enum class Entry { Gone, TakenBack, NotOurs, Failed };

// The entry a store began at offset: cut away when the file ends inside it, marked Removed
// when it is whole and still that message's; anything else there is left alone.
Entry takeBackEntry(Group *group, QFile &file, const UnsavedStore &store, qint32 accountId)
{
    const qint64 size = file.size();
    // The file ends at or before the place the entry would start, so none of it was written.
    if (store.offset >= size)
        return Entry::Gone;
    if (!file.seek(store.offset))
        return Entry::Failed;
    const QByteArray header = file.read(binEntryHeaderSize);
    IndexRecord record;
    // The bytes left are compared with as much of the magic as they cover: a tail of two bytes
    // must equal its first two. Only then is the tail taken for a torn header and cut.
    if (header.size() < binEntryHeaderSize) {
        // Half a header: the store was cut short in it, and nothing can follow.
        if (!QByteArrayView(binMagic).startsWith(header.left(binMagicSize)))
            return Entry::NotOurs;
        return file.resize(store.offset) ? Entry::TakenBack : Entry::Failed;
    }
    // The offset alone proves nothing, since the bin may hold another message there by now; number
    // and account must both agree before the entry is touched.
    if (!parseBinEntryHeader(header, &record) || record.number != store.number
        || record.accountId != accountId)
        return Entry::NotOurs;
    if (record.has(IndexFlag::Removed))
        return Entry::Gone;
    // The entry is torn when its header and body reach past the end: at offset 4000 with a stored
    // length of 2000, a file of 5000 bytes ends inside it. A negative length counts as 0.
    if (store.offset + binEntryHeaderSize + qint64(qMax(record.storedLength, 0)) > size)
        return file.resize(store.offset) ? Entry::TakenBack : Entry::Failed;
    record.offset = qint32(store.offset);
    // Sets Removed and clears Dirty while keeping the other flags as the header had them.
    record.flags = (record.flags | IndexFlag::Removed) & ~quint32(IndexFlag::Dirty);
    return rewriteBinHeader(*group, file, record) == HeaderRewrite::Written ? Entry::TakenBack
                                                                             : Entry::Failed;
}

// The Overview file without the lines of those numbers; false when it could not be written.
bool dropOverviewLines(Group *group, const QSet<int> &numbers)
{
    const QString path = group->filePath(QStringLiteral("Overview"));
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    file.close();
    QByteArray kept;
    kept.reserve(bytes.size());
    bool dropped = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // The newline belongs to its line, and a last line without one runs to the end of the
        // file, so kept lines are copied byte for byte.
        end = end < 0 ? bytes.size() : end + 1;
        const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
        if (numbers.contains(overviewLineNumber(line)))
            dropped = true;
        else
            kept.append(line);
        start = end;
    }
    // The file is rewritten only when a line was dropped; otherwise it is left as it is and the
    // result is true.
    return !dropped || writeFileSafely(path, kept);
}

} // namespace

SavedRecords::SavedRecords(Group *group)
    : group(group)
{
    // The choice between memory and file is made once, here. When the index is held, the lookups
    // below go to it directly and records stays empty.
    if (group && !indexHeld(group)) {
        fromFile = true;
        readIndexFile(group->filePath(QStringLiteral("Index")), &records);
    }
}

const IndexRecord *SavedRecords::live(int number) const
{
    const IndexRecord *record = fromFile ? findRecord(records, number) : indexRawRecord(group, number);
    return record && !record->has(IndexFlag::Removed) ? record : nullptr;
}

bool SavedRecords::holds(int number) const
{
    // Removed records count too, unlike in live(): the Index already knows such a message, so its
    // store is not one to take back.
    return fromFile ? findRecord(records, number) != nullptr : indexRawRecord(group, number) != nullptr;
}

QList<IndexRecord> SavedRecords::liveAbove(int number) const
{
    QList<IndexRecord> above;
    if (fromFile) {
        for (const IndexRecord &record : records) {
            if (record.number > number && !record.has(IndexFlag::Removed))
                above.append(record);
        }
        return above;
    }
    for (const int n : indexNumbers(group)) {
        const IndexRecord *record = n > number ? live(n) : nullptr;
        if (record)
            above.append(*record);
    }
    return above;
}

int takeBackUnsavedStores(Group *group, qint32 accountId, const QList<UnsavedStore> &stores)
{
    if (!group || stores.isEmpty())
        return 0;
    QMap<int, QList<UnsavedStore>> byBin;
    int highest = 0;
    {
        const SavedRecords saved(group);
        for (const UnsavedStore &store : stores) {
            // Taken over all stores, even those the Index holds or whose bin is out of range. With
            // highestNumber at 120 and stores up to 125, it is raised to 125 and the next message
            // cannot reuse 121 to 125.
            highest = qMax(highest, store.number);
            if (!saved.holds(store.number) && store.bin >= 0 && store.bin < binCount)
                byBin[store.bin].append(store);
        }
    }
    // Whatever else this run stores into the group must not take a number an entry carries.
    if (highest > group->highestNumber) {
        group->highestNumber = highest;
        groupStore().setDirty(true);
    }
    if (byBin.isEmpty())
        return 0;

    // The group's own handles would write behind the files' changed ends.
    group->openBinFile.reset();
    group->openBinNumber = -1;
    group->openBinWritable = false;
    group->closeOverviewFile();

    // The lines to drop: of entries taken back, and of stores whose entry never got out.
    QSet<int> unsaved;
    int takenBack = 0;
    bool failed = false;
    for (auto it = byBin.begin(); it != byBin.end(); ++it) {
        QFile file(group->binPath(it.key()));
        // ExistingOnly keeps a missing bin from being created empty. A bin that cannot be opened
        // is passed over, and its messages keep their Overview lines.
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
            continue;
        // From the end back: cutting a torn last entry leaves the offsets before it valid.
        QList<UnsavedStore> inBin = it.value();
        std::sort(inBin.begin(), inBin.end(),
                  [](const UnsavedStore &a, const UnsavedStore &b) { return a.offset > b.offset; });
        bool changed = false;
        for (const UnsavedStore &store : std::as_const(inBin)) {
            switch (takeBackEntry(group, file, store, accountId)) {
            case Entry::TakenBack:
                unsaved.insert(store.number);
                ++takenBack;
                changed = true;
                break;
            // There is nothing left to undo in the bin, but the Overview line may have been
            // written, so it is dropped as well.
            case Entry::Gone:
                unsaved.insert(store.number);
                break;
            case Entry::NotOurs:
                break;
            case Entry::Failed:
                failed = true;
                break;
            }
        }
        // Synced once per bin after its entries are done, and before the Overview file is
        // rewritten.
        if (changed && !syncToDisk(file))
            failed = true;
    }
    if (!unsaved.isEmpty() && !dropOverviewLines(group, unsaved))
        failed = true;
    if (failed)
        group->markNeedsRepair(true);
    if (takenBack > 0)
        storeLog(QStringLiteral("Group %1: %2 messages fetched by the last run and never saved "
                                "were taken back, to be fetched again")
                     .arg(group->name(true, false))
                     .arg(takenBack));
    // Counts only entries cut or marked by this call, so a second run that finds them Gone gives
    // 0.
    return takenBack;
}
