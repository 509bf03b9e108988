/*
 * Holds a group's old index against what a rescan of its bins finds. The constructor must run
 * while the old index still stands: it copies the records that describe messages and notes where
 * entries with a damaged magic end. bodyAround answers from those extents; compare matches found
 * records to the copies, first by place, then by number, and leaves the outcome in named, lost and
 * recovered.
 */
#include "store/repaircheck_p.h"

#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"

#include <QFile>
#include <QSet>

namespace {

// Bin 2, offset 16 gives 0x0000000200000010; the cast keeps the offset out of the bin's half.
quint64 placeKey(int bin, qint64 offset)
{
    return (quint64(quint32(bin)) << 32) | quint32(offset);
}

// Each record kept counts as lost unless compare matches it, so removed ones and links must stay
// out.
bool describesMessage(const IndexRecord &record)
{
    return !record.has(IndexFlag::Removed) && !record.has(IndexFlag::Link) && record.number > 0
           && record.bin >= 0 && record.bin < binCount && record.offset >= 0;
}

} // namespace

RepairCrossCheck::RepairCrossCheck(Group *group)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return;
    // An Index file that yields no records still counts as an index: what the scan finds is then
    // recovered.
    indexed = QFile::exists(group->filePath(QStringLiteral("Index"))) || !slot->records.isEmpty();
    for (const IndexRecord &record : std::as_const(slot->records)) {
        if (describesMessage(record))
            records.append(record);
    }

    // An entry with a damaged magic is invisible to the scan, which then reads on inside
    // its body; its header, still intact behind the magic, tells where that body ends.
    QHash<int, QList<const IndexRecord *>> byBin;
    // These pointers lead into records, which must not change while byBin is in use.
    for (const IndexRecord &record : std::as_const(records))
        byBin[record.bin].append(&record);
    for (auto it = byBin.cbegin(); it != byBin.cend(); ++it) {
        QFile file(group->binPath(it.key()));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const qint64 size = file.size();
        for (const IndexRecord *record : it.value()) {
            if (!file.seek(record->offset))
                continue;
            const QByteArray header = file.read(binEntryHeaderSize);
            // An entry with its magic intact needs no extent, and a short header cannot be
            // checked.
            if (header.size() != binEntryHeaderSize || header.startsWith(binMagic))
                continue;
            const IndexRecord onDisk = IndexRecord::deserialise(
                reinterpret_cast<const uchar *>(header.constData()) + binMagicSize);
            const qint64 end = qint64(record->offset) + binEntryHeaderSize + record->storedLength;
            // Number and both lengths must agree before the extent is believed, or a stale record
            // could pass off real entries as body text.
            if (onDisk.number != record->number || onDisk.storedLength != record->storedLength
                || onDisk.fullLength != record->fullLength || record->storedLength < 0
                || end > size)
                continue;
            damagedByBin[it.key()].append(Extent{record->offset, end});
        }
    }
}

qint64 RepairCrossCheck::bodyAround(int bin, qint64 position) const
{
    const auto it = damagedByBin.constFind(bin);
    if (it == damagedByBin.cend())
        return -1;
    for (const Extent &extent : it.value()) {
        // Both bounds are exclusive: with an extent of 100 to 400, 101 to 399 lie inside, while
        // 400 may start the next entry.
        if (position > extent.start && position < extent.end)
            return extent.end;
    }
    return -1;
}

void RepairCrossCheck::compare(const QList<IndexRecord> &found,
                               const QList<QPair<int, qint64>> &unreadable,
                               const QList<QPair<int, qint64>> &undeleted)
{
    named = QList<bool>(found.size(), false);
    lost = 0;
    recovered = 0;
    if (!indexed)
        return;

    QHash<quint64, qsizetype> byPlace;
    QHash<int, QList<qsizetype>> byNumber;
    for (qsizetype i = 0; i < records.size(); ++i) {
        byPlace.insert(placeKey(records.at(i).bin, records.at(i).offset), i);
        byNumber[records.at(i).number].append(i);
    }
    QSet<qsizetype> matched;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const auto at = byPlace.constFind(placeKey(found.at(i).bin, found.at(i).offset));
        // The place alone is not enough: another number there is another message.
        if (at != byPlace.cend() && records.at(*at).number == found.at(i).number) {
            named[i] = true;
            matched.insert(*at);
        }
    }
    // An index that had a message's offset wrong still knew the message: the same number,
    // lengths and storing time, found elsewhere.
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (named.at(i))
            continue;
        const IndexRecord &entry = found.at(i);
        for (const qsizetype candidate : byNumber.value(entry.number)) {
            const IndexRecord &old = records.at(candidate);
            // An old record is spent once: of two found copies alike in number, lengths and time,
            // the second stays unnamed.
            if (matched.contains(candidate) || old.storedLength != entry.storedLength
                || old.fullLength != entry.fullLength || old.storedTime != entry.storedTime)
                continue;
            named[i] = true;
            matched.insert(candidate);
            break;
        }
    }
    QSet<quint64> asked;
    for (const auto &[bin, position] : undeleted)
        asked.insert(placeKey(bin, position));
    for (qsizetype i = 0; i < found.size(); ++i) {
        if (!named.at(i) && !asked.contains(placeKey(found.at(i).bin, found.at(i).offset)))
            ++recovered;
    }
    // With 10 records and 8 matched, lost is 2; an unreadable entry at an unmatched record's place
    // leaves it so, one elsewhere makes it 3.
    lost = int(records.size() - matched.size());
    // An unreadable entry where an indexed message that was not found lay is that message,
    // counted once; anywhere else it is one more that may have been a message.
    for (const auto &[bin, position] : unreadable) {
        const auto at = byPlace.constFind(placeKey(bin, position));
        if (at == byPlace.cend() || matched.contains(*at))
            ++lost;
    }
}
