/*
 * Reads, checks, writes and measures a group's index as a flat run of fixed-size records. Reading
 * goes through a reader that is started once and then stepped until its done count reaches the
 * record count; the one-call read is a single step over everything. Writing either replaces the
 * whole file or appends to one whose size is still the expected one. The remaining functions only
 * scan a record list already in memory.
 */
#include "store/indexfile.h"

#include "store/binfile.h"
#include "store/filesync.h"
#include "toolkit/platform/hugepages.h"
#include "toolkit/util/safewrite.h"

#include <QFile>

namespace L = IndexRecordLayout;

QList<IndexRecord> parseIndexBytes(const QByteArray &bytes)
{
    // Integer division leaves out a torn tail: 170 bytes give 2 records, and the last 10 bytes are
    // not looked at.
    const qsizetype count = bytes.size() / L::Size;
    QList<IndexRecord> records;
    records.reserve(count);
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (qsizetype i = 0; i < count; ++i)
        records.append(IndexRecord::deserialise(data + i * L::Size));
    return records;
}

QByteArray indexFileBytes(const QList<IndexRecord> &records)
{
    QByteArray bytes(records.size() * L::Size, '\0');
    auto *data = reinterpret_cast<uchar *>(bytes.data());
    for (qsizetype i = 0; i < records.size(); ++i)
        records[i].serialise(data + i * L::Size);
    return bytes;
}

IndexFileReader::IndexFileReader(const QString &path) : file(path) {}

IndexFileReader::~IndexFileReader() = default;

bool IndexFileReader::start()
{
    records.clear();
    size = 0;
    count = 0;
    done = 0;
    // With no file, count and done are both 0, so atEnd() holds at once and a step succeeds
    // without reading.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    size = file.size();
    count = size / L::Size;
    // The full capacity is reserved before the huge page request, so the request covers memory not
    // yet filled, and later reads fit without moving the list.
    records.reserve(count);
    // A million records are 80 MB of fresh memory: page by page, their first touch cost
    // far more than reading them.
    preferHugePages(records.data(), records.capacity() * qsizetype(sizeof(IndexRecord)));
    return true;
}

namespace {

constexpr qint64 blockRecords = 4096;

} // namespace

bool IndexFileReader::readRecords(qint64 take)
{
    // A large group's open reads a hundred thousand records: read into place, not each one's
    // sixteen fields taken from a block beside them.
    if constexpr (indexRecordIsFileLayout) {
        // The list grows first so that the file bytes land directly in its new tail. After a short
        // read that tail is not valid, which is why step() drops the whole list.
        const qsizetype at = records.size();
        records.resize(at + qsizetype(take));
        const qint64 bytes = take * L::Size;
        return file.read(reinterpret_cast<char *>(records.data() + at), bytes) == bytes;
    }
    // Sized once and reused: step() never takes more than 4096 records, nor more than the file
    // holds, so every later take fits.
    if (block.isEmpty())
        block.resize(qMin(count, qint64(blockRecords)) * L::Size);
    if (file.read(block.data(), take * L::Size) != take * L::Size)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(block.constData());
    for (qint64 i = 0; i < take; ++i)
        records.append(IndexRecord::deserialise(data + i * L::Size));
    return true;
}

bool IndexFileReader::step(qint64 maxRecords)
{
    // A block at a time into the records: a whole-file buffer beside them would double the
    // fresh memory a large group's open touches, which on some machines costs more than
    // the parsing.
    const qint64 until = maxRecords < 0 ? count : qMin(count, done + maxRecords);
    // With 10000 records, a step of 5000 reads 4096 and then 904; the next call carries on from
    // record 5000.
    while (done < until) {
        const qint64 take = qMin(until - done, qint64(blockRecords));
        if (!readRecords(take)) {
            // The records of earlier blocks go too, so a partial index cannot be taken for a whole
            // one.
            records.clear();
            return false;
        }
        done += take;
    }
    if (done == count) {
        file.close();
        block = QByteArray();
    }
    return true;
}

bool readIndexFile(const QString &path, QList<IndexRecord> *records, qint64 *fileSize)
{
    records->clear();
    if (fileSize)
        *fileSize = 0;
    IndexFileReader reader(path);
    if (!reader.start() || !reader.step(-1))
        return false;
    *records = reader.takeRecords();
    if (fileSize)
        *fileSize = reader.fileSize();
    return true;
}

qsizetype firstOutOfOrder(const QList<IndexRecord> &records)
{
    // Starting from 0 makes a first number of 0 or below count as out of order. Numbers 5, 7, 7
    // give position 2, since an equal number fails as well.
    qint32 previous = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].number <= previous)
            return i;
        previous = records[i].number;
    }
    return -1;
}

bool writeIndexFile(const QString &path, QList<IndexRecord> &records, bool removedSinceLoad)
{
    // Without a removal the records are written exactly as they stand, flags included.
    if (!removedSinceLoad)
        return writeFileSafely(path, indexFileBytes(records), privateFileMode);

    QList<IndexRecord> kept;
    kept.reserve(records.size());
    // Removed records are left out of the file but stay in the caller's list, so afterwards the
    // list can be longer than the file.
    for (IndexRecord &record : records) {
        record.flags &= ~(IndexFlag::Deleted | IndexFlag::Dirty);
        if (!record.has(IndexFlag::Removed))
            kept.append(record);
    }
    return writeFileSafely(path, indexFileBytes(kept), privateFileMode);
}

bool appendToIndexFile(const QString &path, qint64 expectedSize, const QList<IndexRecord> &records,
                       qsizetype from)
{
    // A missing file gets the full write, which also makes its directory entry durable.
    QFile file(path);
    // The size must be a multiple of 80, or the new records would start off the boundaries at
    // which readers look for them. ExistingOnly keeps the open from creating an empty file.
    if (expectedSize % L::Size != 0 || !file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)
        || file.size() != expectedSize || !file.seek(expectedSize))
        return false;
    const QByteArray bytes = indexFileBytes(records.mid(from));
    if (file.write(bytes) != bytes.size() || !syncToDisk(file)) {
        file.resize(expectedSize);
        return false;
    }
    return true;
}

qint64 indexBinBytes(const QList<IndexRecord> &records, int bin, bool liveOnly)
{
    qint64 sum = 0;
    for (const IndexRecord &record : records) {
        if (record.bin != bin || (liveOnly && record.has(IndexFlag::Removed)))
            continue;
        // Widened before the addition, so a stored length near the 32-bit limit cannot overflow
        // when the header size is added. A stored length of 916 counts as 1000.
        sum += qint64(record.storedLength) + binEntryHeaderSize;
    }
    return sum;
}

// Removed records count here too and no entry header is added, so the result does not compare
// directly with indexBinBytes().
qint64 indexBinFullBytes(const QList<IndexRecord> &records, int bin)
{
    qint64 sum = 0;
    for (const IndexRecord &record : records) {
        if (record.bin == bin)
            sum += record.fullLength;
    }
    return sum;
}
