#include "store/groupindex.h"


#include "store/binfile.h"
#include "store/filesync.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/groupopening.h"
#include "store/indexfigures_p.h"
#include "store/indexfile.h"
#include "store/indexfileview.h"
#include "store/interruptedstore_p.h"
#include "store/messageidtable.h"
#include "store/overview.h"
#include "store/overviewfile.h"
#include "store/overviewlines.h"
#include "store/storeevents.h"
#include "store/storeports.h"

#include "toolkit/util/clock.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstring>

#include <sys/mman.h>

namespace {

// A slot not used for longer than this is written and released by the periodic save.
constexpr qint64 idleSeconds = 5;

struct IndexCache
{
    std::array<GroupIndex, indexSlotCount> entries;
    GroupIndex *lastSlot = nullptr;
    Group *lastGroup = nullptr;
};

IndexCache &cache()
{
    static IndexCache instance;
    return instance;
}

void releaseSlot(GroupIndex &slot)
{
    IndexCache &c = cache();
    if (c.lastSlot == &slot) {
        c.lastSlot = nullptr;
        c.lastGroup = nullptr;
    }
    slot = GroupIndex();
}

GroupIndex *slotHolding(const Group *group)
{
    for (GroupIndex &slot : cache().entries) {
        if (slot.group == group)
            return &slot;
    }
    return nullptr;
}

QString indexPath(const Group *group)
{
    return group->filePath(QStringLiteral("Index"));
}

QString overviewPath(const Group *group)
{
    return group->filePath(QStringLiteral("Overview"));
}

// Position of the record with this number, -1 when there is none.
qsizetype findPosition(const GroupIndex &slot, int number)
{
    const QList<IndexRecord> &records = slot.records;
    if (records.isEmpty())
        return -1;
    // Numbers rise by at least one a record, so the record of number n sits no further in
    // than n minus the first number; in a group without gaps exactly there. A halving
    // search over a large index costs a cache miss a step, many times per message while a
    // group opens.
    const qint64 bound = qint64(number) - records.constFirst().number;
    if (bound < 0)
        return -1;
    if (bound < records.size() && records.at(bound).number == number
        && (bound == 0 || records.at(bound - 1).number < number))
        return bound;
    const auto end = bound < records.size() ? records.cbegin() + bound + 1 : records.cend();
    const auto it = std::lower_bound(records.cbegin(), end, number,
                                     [](const IndexRecord &r, int n) { return r.number < n; });
    if (it == end || it->number != number)
        return -1;
    return it - records.cbegin();
}

void forgetOverviewLines(GroupIndex &slot)
{
    slot.overviewBytes.reset();
    slot.overviewPlaces = QList<OverviewLinePlace>();
    slot.overviewLinesRead = false;
}

} // namespace

// The file mapped where it can be: a large group's Overview read into fresh heap faulted in
// a page at a time, which cost more than the search that reads it. Nothing here cuts the
// file below what an image holds: an append that fails cuts back only its own bytes, a
// store taken back or a message withdrawn drops the record it appended first (and with it
// the image), and rewrites replace the file by renaming.
struct OverviewFileImage
{
    const char *mapped = nullptr;
    qsizetype mappedSize = 0;
    QByteArray buffer;

    OverviewFileImage() = default;
    OverviewFileImage(const OverviewFileImage &) = delete;
    OverviewFileImage &operator=(const OverviewFileImage &) = delete;
    ~OverviewFileImage()
    {
        if (mapped)
            ::munmap(const_cast<char *>(mapped), size_t(mappedSize));
    }
    QByteArrayView bytes() const
    {
        return mapped ? QByteArrayView(mapped, mappedSize) : QByteArrayView(buffer);
    }
};

namespace {

// populate maps every page at once, for a reader about to walk the whole file.
std::shared_ptr<const OverviewFileImage> readOverviewImage(const QString &path, bool populate = false)
{
    auto image = std::make_shared<OverviewFileImage>();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return image;
    const qint64 size = file.size();
    if (size > 0) {
        void *mapped = ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED | (populate ? MAP_POPULATE : 0),
                              file.handle(), 0);
        if (mapped != MAP_FAILED) {
            image->mapped = static_cast<const char *>(mapped);
            image->mappedSize = qsizetype(size);
            return image;
        }
    }
    image->buffer = file.readAll();
    return image;
}

// The file's lines as splitOverviewText splits them, found by the number they start with;
// of a number on several lines the last one counts.
template <typename Places>
void collectOverviewPlaces(QByteArrayView bytes, Places &places, qsizetype expectedLines)
{
    // About one line a record: counting the LFs first would walk the bytes twice.
    places.reserve(expectedLines);
    bool ascending = true;
    qsizetype start = 0;
    while (start < bytes.size()) {
        // memchr itself: the view's indexOf takes the general path of a search for a
        // needle, which over the lines of a large group cost more than the line numbers.
        const void *lf = std::memchr(bytes.data() + start, '\n', size_t(bytes.size() - start));
        const qsizetype end = lf ? static_cast<const char *>(lf) - bytes.data() : bytes.size();
        if (end > start) {
            const int number = overviewLineNumber(bytes.sliced(start, end - start));
            ascending = ascending && (places.empty() || places.back().number < number);
            places.push_back({number, start, end - start});
        }
        start = end + 1;
    }
    if (ascending)
        return;
    // A damaged file: equal numbers stay in file order, and the last of each run is kept.
    std::stable_sort(places.begin(), places.end(),
                     [](const OverviewLinePlace &a, const OverviewLinePlace &b) { return a.number < b.number; });
    qsizetype kept = 0;
    const qsizetype count = qsizetype(places.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (i + 1 < count && places[i + 1].number == places[i].number)
            continue;
        places[kept++] = places[i];
    }
    places.resize(kept);
}

void readOverviewPlaces(std::shared_ptr<const OverviewFileImage> &image, QList<OverviewLinePlace> &places,
                        const QString &path, qsizetype expectedLines)
{
    image = readOverviewImage(path);
    collectOverviewPlaces(image->bytes(), places, expectedLines);
}

// fsync of a file by path: the data another handle appended reaches the disk too.
bool syncPath(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return syncToDisk(file);
}

// Bin entries and Overview lines of the records about to be written must be on the disk
// before the Index that points at them, or a crash leaves records naming lost bytes; so
// must the Message-ID log lines of those messages, or a crash leaves messages the table
// cannot find. Each file is synced once, and the group's directory only when a file was
// created in it.
bool syncAppendedData(GroupIndex &slot)
{
    Group *group = slot.group;
    const qsizetype from = slot.fileSize < 0 ? 0 : slot.recordsOnDisk;
    if (from >= slot.records.size())
        return true;
    QSet<int> bins;
    for (qsizetype i = from; i < slot.records.size(); ++i)
        bins.insert(slot.records.at(i).bin);
    for (int bin : std::as_const(bins)) {
        if (bin < 0 || bin >= binCount)
            continue;
        if (group->openBinFile && group->openBinWritable && group->openBinNumber == bin) {
            if (!syncToDisk(*group->openBinFile))
                return false;
        } else if (!syncPath(group->binPath(bin))) {
            return false;
        }
    }
    const bool overviewSynced = group->overviewFile && group->overviewFile->isOpenForAppending()
                                    ? group->overviewFile->sync()
                                    : syncPath(overviewPath(group));
    if (!overviewSynced)
        return false;
    if (group->filesCreated) {
        if (!syncDirectory(group->directory()))
            return false;
        group->filesCreated = false;
    }
    return messageIdTable().syncLog();
}

bool writeIndex(GroupIndex &slot)
{
    const QString path = indexPath(slot.group);
    const bool canAppend = !slot.removedSinceLoad && !slot.diskRecordsChanged
                           && slot.fileSize >= 0
                           && slot.fileSize == qint64(slot.recordsOnDisk) * IndexRecordLayout::Size
                           && slot.recordsOnDisk <= slot.records.size();
    if (canAppend && slot.recordsOnDisk == slot.records.size()) {
        QFile file(path);
        if (file.exists() && file.size() == slot.fileSize)
            return true;
    }
    // Counted before the write: one that fails part way has changed the file all the same.
    ++slot.group->indexWrites;
    if (canAppend && slot.recordsOnDisk > 0
        && appendToIndexFile(path, slot.fileSize, slot.records, slot.recordsOnDisk)) {
        slot.recordsOnDisk = slot.records.size();
        slot.fileSize = qint64(slot.recordsOnDisk) * IndexRecordLayout::Size;
        return true;
    }
    if (!writeIndexFile(path, slot.records, slot.removedSinceLoad))
        return false;
    if (slot.removedSinceLoad) {
        slot.records.removeIf([](const IndexRecord &r) { return r.has(IndexFlag::Removed); });
        slot.removedSinceLoad = false;
    }
    slot.recordsOnDisk = slot.records.size();
    slot.fileSize = qint64(slot.recordsOnDisk) * IndexRecordLayout::Size;
    slot.diskRecordsChanged = false;
    return true;
}

bool flushSlot(GroupIndex &slot, bool release, bool checkBins)
{
    Group *group = slot.group;
    if (group)
        storeLog(QStringLiteral("Flushing index for group %1...").arg(group->name(true, false)));
    if (group && slot.dirty) {
        if (slot.removedSinceLoad && !indexRewriteOverview(group, QString()))
            return false;
        // The write-back clears Dirty; a record that came off the disk with it set then
        // differs from its bytes in the file, which an append would leave behind.
        for (qsizetype i = 0; i < slot.recordsOnDisk && i < slot.records.size(); ++i) {
            if (slot.records.at(i).has(IndexFlag::Dirty)) {
                slot.diskRecordsChanged = true;
                break;
            }
        }
        if (!writeBackDirtyRecords(*group, group->directory(), slot.records, checkBins))
            return false;
        if (!syncAppendedData(slot) || !writeIndex(slot))
            return false;
        slot.dirty = false;
    }
    storeLog(QStringLiteral("Index flush complete"));
    if (release)
        releaseSlot(slot);
    return true;
}

// The number of the Overview's last line; a kill between the Overview append and the
// Index write leaves lines (and bin entries) past the last record.
int lastOverviewNumber(Group *group)
{
    if (group->overviewFile && group->overviewFile->isOpenForAppending())
        return overviewLineNumber(group->overviewFile->lastLine());
    OverviewFile file(overviewPath(group));
    return overviewLineNumber(file.lastLine());
}

// Records a sliced open read ahead, taken by the next load of that group's slot.
struct ReadAhead
{
    Group *group = nullptr;
    QList<IndexRecord> records;
    qint64 size = 0;
};
ReadAhead *readAhead = nullptr;

bool loadSlot(GroupIndex &slot, Group *group, int arrivingNumber)
{
    storeLog(QStringLiteral("Loading index for group %1...").arg(group->name(true, false)));
    QList<IndexRecord> records;
    qint64 size = 0;
    if (readAhead && readAhead->group == group) {
        records = std::move(readAhead->records);
        size = readAhead->size;
    } else if (!readIndexFile(indexPath(group), &records, &size)) {
        return false;
    }

    slot = GroupIndex();
    slot.group = group;
    slot.records = std::move(records);
    slot.recordsOnDisk = slot.records.size();
    slot.fileSize = size;

    const QString name = group->name(true, false);
    if (size % IndexRecordLayout::Size != 0)
        storeLog(QStringLiteral("The Index of group %1 ends in part of a record").arg(name));
    if (firstOutOfOrder(slot.records) >= 0) {
        storeLog(QStringLiteral("The Index of group %1 is out of order").arg(name));
        group->markNeedsRepair(true);
        return true;
    }

    IndexFigures figures;
    for (const IndexRecord &record : std::as_const(slot.records))
        figures.add(record);
    const int first = slot.records.isEmpty() ? 0 : slot.records.first().number;
    const int last = slot.records.isEmpty() ? 0 : slot.records.last().number;
    figures.applyTo(group, first, last);

    // Once a run, before this run stores anything into the group or repairs it.
    if (!group->interruptedStoreChecked && arrivingNumber == 0) {
        group->interruptedStoreChecked = true;
        settleInterruptedStore(group, slot.records);
    }

    const int overviewLast = lastOverviewNumber(group);
    if (overviewLast > last && overviewLast != arrivingNumber) {
        storeLog(QStringLiteral("The Overview of group %1 names messages its Index lacks")
                     .arg(name));
        group->markNeedsRepair(true);
    }
    // Those lines' numbers are not given out again: a second line of the same number would
    // show the lost message's texts for the new one and break the Overview's order, and the
    // repair would then have to renumber the new message away from the number its
    // Message-ID points at.
    if (overviewLast > group->highestNumber) {
        group->highestNumber = overviewLast;
        groupStore().setDirty(true);
    }
    return true;
}

GroupIndex *claimSlot(Group *group, int arrivingNumber, bool load)
{
    IndexCache &c = cache();
    // Every read of a record comes here: the coarse clock, read many times a message.
    const qint64 now = currentTimeSecondsCoarse();
    if (c.lastGroup == group && c.lastSlot && c.lastSlot->group == group) {
        c.lastSlot->lastUse = now;
        return c.lastSlot;
    }

    GroupIndex *hit = nullptr;
    GroupIndex *victim = &c.entries[0];
    for (GroupIndex &slot : c.entries) {
        if (slot.group == group) {
            hit = &slot;
            continue;
        }
        if (!slot.group) {
            victim = &slot;
            continue;
        }
        ++slot.age;
        if (victim->group && slot.age > victim->age)
            victim = &slot;
    }

    if (!hit) {
        if (victim->group && !flushSlot(*victim, true, false))
            return nullptr;
        if (load) {
            if (!loadSlot(*victim, group, arrivingNumber)) {
                *victim = GroupIndex();
                return nullptr;
            }
        } else {
            *victim = GroupIndex();
            victim->group = group;
        }
        hit = victim;
    }
    hit->age = 0;
    hit->lastUse = now;
    c.lastSlot = hit;
    c.lastGroup = group;
    return hit;
}

IndexRecord *mutableRecord(Group *group, int number, GroupIndex **slotOut = nullptr,
                           qsizetype *positionOut = nullptr)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return nullptr;
    const qsizetype pos = findPosition(*slot, number);
    if (pos < 0)
        return nullptr;
    IndexRecord *record = &slot->records[pos];
    if (record->has(IndexFlag::Removed))
        return nullptr;
    if (record->has(IndexFlag::Link)) {
        Group *target = findGroupById(record->accountId);
        const int targetNumber = record->serverId;
        if (!target || target == group)
            return nullptr;
        GroupIndex *targetSlot = indexFor(target);
        if (!targetSlot)
            return nullptr;
        const qsizetype targetPos = findPosition(*targetSlot, targetNumber);
        if (targetPos < 0)
            return nullptr;
        slot = targetSlot;
        record = &targetSlot->records[targetPos];
        if (positionOut)
            *positionOut = targetPos;
    } else if (positionOut) {
        *positionOut = pos;
    }
    if (record->has(IndexFlag::Removed))
        return nullptr;
    if (slotOut)
        *slotOut = slot;
    return record;
}

void markChanged(GroupIndex &slot, qsizetype position)
{
    slot.dirty = true;
    if (position < slot.recordsOnDisk)
        slot.diskRecordsChanged = true;
}

bool setFlagBit(Group *group, int number, quint32 bit, bool value, bool markSync,
                quint32 refuseIf = 0)
{
    GroupIndex *slot = nullptr;
    qsizetype pos = -1;
    IndexRecord *record = mutableRecord(group, number, &slot, &pos);
    if (!record)
        return false;
    if (refuseIf != 0 && record->has(refuseIf))
        return true;
    if (record->has(bit) == value)
        return true;
    if (value)
        record->flags |= bit;
    else
        record->flags &= ~bit;
    record->flags |= IndexFlag::Dirty;
    if (markSync)
        record->flags |= IndexFlag::SyncPending;
    markChanged(*slot, pos);
    return true;
}

template <typename Field, typename Value>
bool setValue(Group *group, int number, Field IndexRecord::*field, Value value, bool always)
{
    GroupIndex *slot = nullptr;
    qsizetype pos = -1;
    IndexRecord *record = mutableRecord(group, number, &slot, &pos);
    if (!record)
        return false;
    if (!always && record->*field == static_cast<Field>(value))
        return true;
    record->*field = static_cast<Field>(value);
    record->flags |= IndexFlag::Dirty;
    markChanged(*slot, pos);
    return true;
}

bool flagOf(Group *group, int number, quint32 bit, bool fallback)
{
    const IndexRecord *record = indexRecord(group, number, true);
    return record ? record->has(bit) : fallback;
}

// Puts the renumbered record into the header of its bin entry, which still carries the
// old number. An entry that is not the message's own is left alone (the group is marked
// for repair); only an I/O failure fails.
bool renumberBinHeader(Group &group, IndexRecord &record, int oldNumber)
{
    if (record.bin < 0 || record.bin >= binCount)
        return true;
    QFile file(group.binPath(record.bin));
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        showMessage(MessageWarning, "Unable to open message bin file");
        return false;
    }
    if (record.offset < 0 || !file.seek(record.offset))
        return false;
    QByteArray header = file.read(binEntryHeaderSize);
    IndexRecord onDisk;
    if (header.size() != binEntryHeaderSize || !parseBinEntryHeader(header, &onDisk)
        || onDisk.number != oldNumber) {
        group.markNeedsRepair(true);
        return true;
    }
    record.flags &= ~quint32(IndexFlag::Dirty);
    record.serialise(reinterpret_cast<uchar *>(header.data()) + binMagicSize);
    return file.seek(record.offset) && file.write(header) == header.size() && syncToDisk(file);
}

} // namespace

GroupIndex *indexFor(Group *group)
{
    if (!group)
        return nullptr;
    return claimSlot(group, 0, true);
}

bool indexHeld(const Group *group)
{
    return group && slotHolding(group);
}

GroupIndex *indexForReadAhead(Group *group, QList<IndexRecord> &&records, qint64 fileSize,
                              quint64 writesAtStart)
{
    if (!group)
        return nullptr;
    // A load in the meantime read the file itself and may hold changes since; one that
    // wrote them and gave its slot up left them in the file alone.
    if (slotHolding(group) || group->indexWrites != writesAtStart)
        return indexFor(group);
    ReadAhead ahead{group, std::move(records), fileSize};
    readAhead = &ahead;
    GroupIndex *slot = claimSlot(group, 0, true);
    readAhead = nullptr;
    return slot;
}

bool flushIndex(Group *group, bool force)
{
    GroupIndex *slot = slotHolding(group);
    if (!group || !slot)
        return true;
    const bool idle = currentTimeSeconds() - slot->lastUse > idleSeconds;
    if (!force && !idle)
        return true;
    // Flushing after every message must not throw away and reload the whole index each
    // time; only a slot nobody is using is given back.
    return flushSlot(*slot, idle, false);
}

bool indexReset(Group *group)
{
    if (!group)
        return false;
    if (GroupIndex *slot = slotHolding(group)) {
        if (!flushSlot(*slot, true, false))
            return false;
    }
    GroupIndex *slot = claimSlot(group, 0, false);
    if (!slot)
        return false;
    slot->dirty = true;
    slot->fileSize = -1;
    return true;
}

void indexForget(Group *group)
{
    if (GroupIndex *slot = slotHolding(group))
        releaseSlot(*slot);
}

void indexDropAllSlotsForTesting()
{
    for (GroupIndex &slot : cache().entries)
        releaseSlot(slot);
}

QList<Group *> indexSlotGroups()
{
    QList<Group *> groups;
    for (const GroupIndex &slot : cache().entries)
        groups.append(slot.group);
    return groups;
}

namespace {

struct LentView
{
    QPointer<Group> group;
    const IndexFileView *view = nullptr;
};

std::vector<LentView> &lentViews()
{
    static std::vector<LentView> views;
    return views;
}

// The view lent for the group when it may answer: no slot holds the group (a write loads
// one, which answers from then on) and no Index file was written since the view was made.
const IndexFileView *lentView(const Group *group)
{
    const std::vector<LentView> &views = lentViews();
    if (views.empty())
        return nullptr;
    for (const LentView &lent : views) {
        if (lent.group == group)
            return lent.view->current() && !slotHolding(group) ? lent.view : nullptr;
    }
    return nullptr;
}

} // namespace

void indexLendView(Group *group, const IndexFileView *view)
{
    std::vector<LentView> &views = lentViews();
    views.erase(std::remove_if(views.begin(), views.end(),
                               [group](const LentView &lent) { return !lent.group || lent.group == group; }),
                views.end());
    if (group && view)
        views.push_back({group, view});
}

std::span<const IndexRecord> indexRecordsNow(Group *group)
{
    if (const IndexFileView *view = lentView(group))
        return view->records();
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return {};
    return std::span<const IndexRecord>(slot->records.constData(), size_t(slot->records.size()));
}

const IndexRecord *indexRecord(Group *group, int number, bool followLinks)
{
    if (const IndexFileView *view = lentView(group)) {
        const IndexRecord *record = view->find(number);
        if (!record || record->has(IndexFlag::Removed))
            return nullptr;
        if (!followLinks || !record->has(IndexFlag::Link))
            return record;
        // The target's own record, as mutableRecord finds it.
        Group *target = findGroupById(record->accountId);
        if (!target || target == group)
            return nullptr;
        const IndexRecord *targetRecord = indexRawRecord(target, record->serverId);
        return targetRecord && !targetRecord->has(IndexFlag::Removed) ? targetRecord : nullptr;
    }
    if (followLinks)
        return mutableRecord(group, number);
    const IndexRecord *record = indexRawRecord(group, number);
    return record && !record->has(IndexFlag::Removed) ? record : nullptr;
}

const IndexRecord *indexRawRecord(Group *group, int number)
{
    if (const IndexFileView *view = lentView(group))
        return view->find(number);
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return nullptr;
    const qsizetype pos = findPosition(*slot, number);
    return pos < 0 ? nullptr : &slot->records[pos];
}

bool indexAppend(Group *group, const IndexRecord &record)
{
    if (!group)
        return false;
    GroupIndex *slot = claimSlot(group, record.number, true);
    if (!slot)
        return false;
    slot->records.append(record);
    slot->dirty = true;
    // Its line was appended to the Overview file just before: lines read earlier lack it,
    // also once the append handle is closed.
    forgetOverviewLines(*slot);
    return true;
}

bool indexDropAppended(Group *group, int number)
{
    GroupIndex *slot = slotHolding(group);
    if (!slot || slot->records.isEmpty() || slot->records.last().number != number
        || slot->records.size() <= slot->recordsOnDisk)
        return false;
    slot->records.removeLast();
    // Its Overview line is cut off next, which a mapped image must not outlive.
    forgetOverviewLines(*slot);
    return true;
}

bool indexRemove(Group *group, int number)
{
    // A sliced open compares the scanned lines with the live records once its scan ends.
    if (group && group->opening && !group->opening->pastScan())
        group->opening->finishScan();
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return false;
    // The group's own record goes, also when it is a link: removing here must never
    // remove the message another group holds.
    const qsizetype pos = findPosition(*slot, number);
    if (pos < 0)
        return false;
    IndexRecord &record = slot->records[pos];
    if (record.has(IndexFlag::Locked))
        return false;
    if (!record.has(IndexFlag::Removed)) {
        record.flags = (record.flags & ~quint32(IndexFlag::Deleted)) | IndexFlag::Removed
                       | IndexFlag::Dirty;
        slot->dirty = true;
        slot->removedSinceLoad = true;
        markChanged(*slot, pos);
    }
    if (record.number == group->lowestNumber) {
        int lowest = 0;
        for (const IndexRecord &r : std::as_const(slot->records)) {
            if (!r.has(IndexFlag::Removed)) {
                lowest = r.number;
                break;
            }
        }
        group->lowestNumber = lowest;
        groupStore().setDirty(true);
    }
    return true;
}

bool indexReplaceRecord(Group *group, const IndexRecord &record)
{
    GroupIndex *slot = indexFor(group);
    if (!slot) {
        showMessage(MessageInformation, "Unable to load group index");
        return false;
    }
    const qsizetype pos = findPosition(*slot, record.number);
    if (pos < 0) {
        showMessage(MessageInformation,
                    "Unable to find index entry for message - index may be corrupt");
        group->setFlag(GroupFlag::NeedsRepair, true);
        return false;
    }
    slot->records[pos] = record;
    markChanged(*slot, pos);
    return true;
}

int indexNumberAt(Group *group, int position)
{
    GroupIndex *slot = indexFor(group);
    if (!slot || position < 1)
        return 0;
    int seen = 0;
    for (const IndexRecord &record : std::as_const(slot->records)) {
        if (record.has(IndexFlag::Removed))
            continue;
        if (++seen == position)
            return record.number;
    }
    return 0;
}

bool indexSummary(Group *group, int *first, int *last, int *count, int *unread, int *flagged)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return false;
    int f = 0, l = 0, c = 0, u = 0, fl = 0;
    for (const IndexRecord &record : std::as_const(slot->records)) {
        if (record.has(IndexFlag::Removed))
            continue;
        if (c == 0)
            f = record.number;
        l = record.number;
        ++c;
        if (!record.has(IndexFlag::Read))
            ++u;
        if (record.has(IndexFlag::Flagged))
            ++fl;
    }
    if (first)
        *first = f;
    if (last)
        *last = l;
    if (count)
        *count = c;
    if (unread)
        *unread = u;
    if (flagged)
        *flagged = fl;
    return true;
}

bool indexMatches(Group *group, int first, int last, int count, int upTo)
{
    int f = 0, l = 0, c = 0;
    if (upTo < 0) {
        if (!indexSummary(group, &f, &l, &c, nullptr, nullptr))
            return false;
        return f == first && l == last && c == count;
    }
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return false;
    for (const IndexRecord &record : std::as_const(slot->records)) {
        if (record.number > upTo)
            break;
        if (record.has(IndexFlag::Removed))
            continue;
        if (c++ == 0)
            f = record.number;
        l = record.number;
    }
    return f == first && l == last && c == count;
}

QList<int> indexNumbers(Group *group)
{
    QList<int> numbers;
    if (GroupIndex *slot = indexFor(group)) {
        numbers.reserve(slot->records.size());
        for (const IndexRecord &record : std::as_const(slot->records))
            numbers.append(record.number);
    }
    return numbers;
}

QList<int> indexNumbersByBin(Group *group, const Account *account)
{
    QList<int> numbers;
    const std::span<const IndexRecord> records = indexRecordsNow(group);
    const int wanted = accountIdOf(account);
    const auto chosen = [account, wanted](const IndexRecord &record) {
        return !record.has(IndexFlag::Removed) && !record.has(IndexFlag::Locked) && record.bin >= 0
               && record.bin < binCount && (!account || record.accountId == wanted);
    };
    // In bin order, numbers ascending within a bin: the records ascend by number, so one
    // counting pass over the bins places each number, where a sort of a large group's
    // records (seldom in bin order: a bin per stretch of time) cost more than the search
    // that asked.
    std::array<qsizetype, binCount + 1> starts{};
    for (const IndexRecord &record : records) {
        if (chosen(record))
            ++starts[size_t(record.bin) + 1];
    }
    for (size_t bin = 1; bin < starts.size(); ++bin)
        starts[bin] += starts[bin - 1];
    numbers.resize(starts.back());
    for (const IndexRecord &record : records) {
        if (chosen(record))
            numbers[starts[size_t(record.bin)]++] = record.number;
    }
    return numbers;
}

QMap<int, int> indexNumberMap(Group *group, const Account *account)
{
    QMap<int, int> map;
    for (int number : indexNumbersByBin(group, account))
        map.insert(number, number);
    return map;
}

qint64 indexBinBytes(Group *group, int bin, bool liveOnly)
{
    GroupIndex *slot = indexFor(group);
    return slot ? indexBinBytes(slot->records, bin, liveOnly) : -1;
}

qint64 indexBinFullBytes(Group *group, int bin)
{
    GroupIndex *slot = indexFor(group);
    return slot ? indexBinFullBytes(slot->records, bin) : -1;
}

namespace {

// The slot's Overview lines read as indexOverviewLineBytes reads them.
const QList<OverviewLinePlace> &overviewPlacesOf(GroupIndex &slot, Group *group, bool reload)
{
    if (reload)
        forgetOverviewLines(slot);
    if (!slot.overviewLinesRead) {
        slot.overviewLinesRead = true;
        readOverviewPlaces(slot.overviewBytes, slot.overviewPlaces, overviewPath(group), slot.records.size());
    }
    return slot.overviewPlaces;
}

QByteArrayView overviewLineIn(const OverviewFileImage *image, std::span<const OverviewLinePlace> places, int number)
{
    if (!image || places.empty())
        return {};
    // Most groups number their lines without gaps: the place sits number minus the first
    // number in.
    const qint64 guess = qint64(number) - places.front().number;
    qsizetype pos = -1;
    if (guess >= 0 && guess < qint64(places.size()) && places[size_t(guess)].number == number) {
        pos = qsizetype(guess);
    } else {
        const auto it = std::lower_bound(places.begin(), places.end(), number,
                                         [](const OverviewLinePlace &p, int n) { return p.number < n; });
        if (it != places.end() && it->number == number)
            pos = it - places.begin();
    }
    if (pos < 0)
        return {};
    const OverviewLinePlace &place = places[size_t(pos)];
    return image->bytes().sliced(place.start, place.length);
}

QByteArrayView overviewLineIn(const GroupIndex &slot, int number)
{
    return overviewLineIn(slot.overviewBytes.get(),
                          std::span<const OverviewLinePlace>(slot.overviewPlaces.constData(),
                                                             size_t(slot.overviewPlaces.size())),
                          number);
}

} // namespace

OverviewLines readGroupOverviewLines(const Group *group, qsizetype expectedLines)
{
    // Read for a pass over the whole file: its pages and the places' are mapped at once
    // instead of a fault a page.
    OverviewLines lines;
    lines.bytes = readOverviewImage(overviewPath(group), true);
    collectOverviewPlaces(lines.bytes->bytes(), lines.places, expectedLines);
    return lines;
}

QByteArrayView overviewLineOf(const OverviewLines &lines, int number)
{
    return overviewLineIn(lines.bytes.get(), std::span<const OverviewLinePlace>(lines.places), number);
}

QByteArrayView indexOverviewLineBytes(Group *group, int number, bool reload)
{
    if (const IndexFileView *view = lentView(group))
        return overviewLineOf(view->overviewLines(reload), number);
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return {};
    overviewPlacesOf(*slot, group, reload);
    return overviewLineIn(*slot, number);
}

void indexVisitOverviewLines(Group *group, QList<int>::const_iterator from, QList<int>::const_iterator to,
                             bool reload, const std::function<bool(int number, QByteArrayView line)> &visit)
{
    if (const IndexFileView *view = lentView(group)) {
        const OverviewLines &lines = view->overviewLines(reload);
        for (auto it = from; it != to; ++it) {
            if (!visit(*it, overviewLineOf(lines, *it)))
                return;
        }
        return;
    }
    GroupIndex *slot = indexFor(group);
    if (slot)
        overviewPlacesOf(*slot, group, reload);
    for (auto it = from; it != to; ++it) {
        if (!visit(*it, slot ? overviewLineIn(*slot, *it) : QByteArrayView()))
            return;
    }
}

QString indexOverviewLine(Group *group, int number, bool reload)
{
    return QString::fromUtf8(indexOverviewLineBytes(group, number, reload));
}

bool indexRewriteOverview(Group *group, const QString &replacement)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return false;
    group->closeOverviewFile();
    const QString path = overviewPath(group);
    QFile file(path);
    if (file.exists() && !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.isOpen() ? file.readAll() : QByteArray();
    file.close();
    const QByteArray replacementBytes = replacement.toUtf8();
    const int replacementNumber = replacement.isEmpty() ? 0 : overviewLineNumber(replacement);

    // Line by line as bytes: the kept lines go back as they were read. Each decoded into a
    // string and encoded again made the rewrite after a tidy of a hundred thousand
    // messages a good part of a second in one turn of the window.
    QByteArray kept;
    kept.reserve(bytes.size() + replacementBytes.size() + 1);
    qsizetype pos = 0;
    const QList<IndexRecord> &records = slot->records;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line(bytes.constData() + start, end - start);
        start = end + 1;
        if (line.isEmpty())
            continue;
        const int number = overviewLineNumber(line);
        while (pos < records.size() && records.at(pos).number < number)
            ++pos;
        if (pos >= records.size())
            break;
        const IndexRecord &record = records.at(pos);
        if (record.number != number || record.has(IndexFlag::Removed))
            continue;
        if (replacementNumber != 0 && number == replacementNumber)
            kept.append(replacementBytes);
        else
            kept.append(line);
        kept.append('\n');
    }
    if (!writeFileSafely(path, kept, privateFileMode))
        return false;
    forgetOverviewLines(*slot);
    return true;
}

QList<int> indexAncestors(Group *group, int number)
{
    QList<int> ancestors;
    QSet<int> seen{number};
    const IndexRecord *record = indexRecord(group, number, true);
    while (record && record->parent > 0 && !seen.contains(record->parent)) {
        const int parent = record->parent;
        record = indexRecord(group, parent, true);
        if (!record)
            break;
        ancestors.append(parent);
        seen.insert(parent);
    }
    return ancestors;
}

QList<int> indexSiblings(Group *group, int number)
{
    QList<int> siblings;
    const IndexRecord *own = indexRecord(group, number, true);
    GroupIndex *slot = own ? indexFor(group) : nullptr;
    if (!slot || own->parent == 0 || own->parent == -1)
        return siblings;
    const int parent = own->parent;
    for (const IndexRecord &record : std::as_const(slot->records)) {
        if (record.number != number && record.parent == parent
            && !record.has(IndexFlag::Removed))
            siblings.append(record.number);
    }
    return siblings;
}

QList<int> indexChildren(Group *group, int number)
{
    QList<int> children;
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return children;
    for (const IndexRecord &record : std::as_const(slot->records)) {
        if (record.parent == number && !record.has(IndexFlag::Removed))
            children.append(record.number);
    }
    return children;
}

bool indexRenumber(Group *group, const QList<bool> &named)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return false;
    QStringList lines;
    if (!group->readOverviewLines(lines))
        return false;
    if (lines.size() < slot->records.size())
        return false;

    struct Pair
    {
        IndexRecord record;
        QString line;
        int oldNumber = 0;
        bool named = false;
    };
    QList<Pair> pairs;
    pairs.reserve(slot->records.size());
    for (qsizetype i = 0; i < slot->records.size(); ++i) {
        Pair pair{slot->records.at(i), lines.at(i), slot->records.at(i).number,
                  i < named.size() && named.at(i)};
        if (pair.record.number < 1) {
            pair.record.number = ++group->highestNumber;
            pair.record.flags |= IndexFlag::Dirty;
            groupStore().setDirty(true);
        }
        pairs.append(pair);
    }
    const auto byNumber = [](const Pair &a, const Pair &b) {
        return a.record.number < b.record.number;
    };
    std::stable_sort(pairs.begin(), pairs.end(), byNumber);
    const auto renumber = [group](Pair &pair) {
        pair.record.number = ++group->highestNumber;
        pair.record.flags |= IndexFlag::Dirty;
        groupStore().setDirty(true);
    };
    bool changed = false;
    for (qsizetype first = 0; first < pairs.size();) {
        qsizetype end = first + 1;
        while (end < pairs.size() && pairs.at(end).record.number == pairs.at(first).record.number)
            ++end;
        if (end - first > 1) {
            changed = true;
            qsizetype keeper = -1;
            for (qsizetype i = first; i < end && keeper < 0; ++i) {
                if (pairs.at(i).named)
                    keeper = i;
            }
            if (keeper >= 0) {
                // The message the index named is the one its Message-ID, its threads and
                // the user know by that number.
                for (qsizetype i = first; i < end; ++i) {
                    if (i != keeper)
                        renumber(pairs[i]);
                }
            } else {
                // Nothing tells them apart: both of each pair move.
                for (qsizetype i = first; i + 1 < end; i += 2) {
                    renumber(pairs[i]);
                    renumber(pairs[i + 1]);
                }
            }
        }
        first = end;
    }
    if (changed)
        std::stable_sort(pairs.begin(), pairs.end(), byNumber);

    QStringList newLines;
    newLines.reserve(pairs.size());
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        Pair &pair = pairs[i];
        const bool renumbered = pair.record.number != pair.oldNumber;
        // The bin header must carry the new number too, or reading the message by its
        // number would refuse the entry.
        if (renumbered && !renumberBinHeader(*group, pair.record, pair.oldNumber))
            return false;
        slot->records[i] = pair.record;
        if (renumbered) {
            const qsizetype tab = pair.line.indexOf(QLatin1Char('\t'));
            newLines.append(QString::number(pair.record.number)
                            + (tab >= 0 ? pair.line.mid(tab) : QString()));
        } else {
            newLines.append(pair.line);
        }
    }
    if (!writeOverviewFile(group->filePath(QStringLiteral("Overview")), newLines))
        return false;
    slot->dirty = true;
    slot->diskRecordsChanged = true;
    return flushSlot(*slot, true, false);
}

bool indexIsRead(Group *g, int n) { return flagOf(g, n, IndexFlag::Read, false); }
bool indexIsReplied(Group *g, int n) { return flagOf(g, n, IndexFlag::Replied, false); }
bool indexIsFlagged(Group *g, int n) { return flagOf(g, n, IndexFlag::Flagged, false); }
bool indexIsLocked(Group *g, int n) { return flagOf(g, n, IndexFlag::Locked, false); }
bool indexIsJunk(Group *g, int n) { return flagOf(g, n, IndexFlag::Junk, false); }
bool indexIsLearned(Group *g, int n) { return flagOf(g, n, IndexFlag::Learned, false); }
bool indexDealtWith(Group *g, int n) { return flagOf(g, n, IndexFlag::DealtWith, false); }
bool indexLockedUnread(Group *g, int n) { return flagOf(g, n, IndexFlag::LockedUnread, false); }
bool indexSyncPending(Group *g, int n) { return flagOf(g, n, IndexFlag::SyncPending, false); }
bool indexIsHeaderOnly(Group *g, int n) { return flagOf(g, n, IndexFlag::HeaderOnly, false); }
bool indexHasAttachments(Group *g, int n) { return flagOf(g, n, IndexFlag::Attachments, false); }
bool indexIsHighImportance(Group *g, int n) { return flagOf(g, n, IndexFlag::HighImportance, false); }
bool indexIsLowImportance(Group *g, int n) { return flagOf(g, n, IndexFlag::LowImportance, false); }
bool indexNoSentCopy(Group *g, int n) { return flagOf(g, n, IndexFlag::NoSentCopy, true); }
bool indexReceiptHandled(Group *g, int n) { return flagOf(g, n, IndexFlag::ReceiptHandled, true); }

bool indexIsDeleted(Group *group, int number, bool removedOnly)
{
    const IndexRecord *record = indexRecord(group, number, true);
    if (!record)
        return true;
    return !removedOnly && record->has(IndexFlag::Deleted);
}

quint32 indexStoredTime(Group *g, int n)
{
    const IndexRecord *r = indexRecord(g, n, true);
    return r ? r->storedTime : 0;
}

quint32 indexDeadline(Group *g, int n)
{
    const IndexRecord *r = indexRecord(g, n, true);
    return r ? r->deadline : 0;
}

int indexColour(Group *g, int n)
{
    const IndexRecord *r = indexRecord(g, n, true);
    return r ? r->colour : 0;
}

int indexParent(Group *g, int n)
{
    const IndexRecord *r = indexRecord(g, n, true);
    return r ? r->parent : 0;
}

int indexBin(Group *g, int n)
{
    const IndexRecord *r = indexRecord(g, n, true);
    return r ? r->bin : -1;
}

int indexScore(Group *g, int n)
{
    const IndexRecord *r = indexRecord(g, n, true);
    return r ? r->score : -1;
}

int indexAccountId(Group *g, int n)
{
    const IndexRecord *r = indexRecord(g, n, true);
    return r ? r->accountId : -1;
}

Group *indexOriginalGroup(Group *g, int n)
{
    const IndexRecord *r = indexRecord(g, n, true);
    return r ? findGroupById(r->originalGroupId) : nullptr;
}

bool indexSetRead(Group *g, int n, bool v, bool sync) { return setFlagBit(g, n, IndexFlag::Read, v, sync); }
bool indexSetReplied(Group *g, int n, bool v, bool sync) { return setFlagBit(g, n, IndexFlag::Replied, v, sync); }
bool indexSetFlagged(Group *g, int n, bool v, bool sync) { return setFlagBit(g, n, IndexFlag::Flagged, v, sync); }
bool indexSetJunk(Group *g, int n, bool v, bool sync) { return setFlagBit(g, n, IndexFlag::Junk, v, sync); }

bool indexSetDeleted(Group *g, int n, bool v, bool sync)
{
    return setFlagBit(g, n, IndexFlag::Deleted, v, sync, IndexFlag::Locked);
}

bool indexSetLocked(Group *g, int n, bool v) { return setFlagBit(g, n, IndexFlag::Locked, v, false); }
bool indexSetLockedUnread(Group *g, int n, bool v) { return setFlagBit(g, n, IndexFlag::LockedUnread, v, false); }
bool indexSetLearned(Group *g, int n, bool v) { return setFlagBit(g, n, IndexFlag::Learned, v, false); }
bool indexSetDealtWith(Group *g, int n, bool v) { return setFlagBit(g, n, IndexFlag::DealtWith, v, false); }
bool indexSetSyncPending(Group *g, int n, bool v) { return setFlagBit(g, n, IndexFlag::SyncPending, v, false); }
bool indexSetReceiptHandled(Group *g, int n, bool v) { return setFlagBit(g, n, IndexFlag::ReceiptHandled, v, false); }

bool indexSetParent(Group *g, int n, int parent) { return setValue(g, n, &IndexRecord::parent, parent, false); }
bool indexSetScore(Group *g, int n, int score) { return setValue(g, n, &IndexRecord::score, score, false); }
bool indexSetColour(Group *g, int n, int colour) { return setValue(g, n, &IndexRecord::colour, colour, false); }

bool indexSetDeadline(Group *group, int number, quint32 deadline)
{
    GroupIndex *slot = nullptr;
    qsizetype pos = -1;
    IndexRecord *record = mutableRecord(group, number, &slot, &pos);
    if (!record)
        return false;
    if (record->deadline == deadline)
        return true;
    record->deadline = deadline;
    record->flags = (record->flags & ~quint32(IndexFlag::DealtWith)) | IndexFlag::Dirty;
    markChanged(*slot, pos);
    return true;
}

bool indexSetOriginalGroup(Group *g, int n, const Group *original)
{
    return setValue(g, n, &IndexRecord::originalGroupId, original ? original->id : 0, true);
}

bool indexSetAccountId(Group *group, int number, int accountId)
{
    const IndexRecord *before = indexRecord(group, number, true);
    if (!before)
        return false;
    const bool changed = before->accountId != accountId;
    if (!setValue(group, number, &IndexRecord::accountId, accountId, false))
        return false;
    if (changed)
        group->notifyUpdated(number);
    return true;
}
