#pragma once

#include "store/indexrecord.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <utility>

// The group's "Index" file: IndexRecords back to back, no header, ascending by number.
// The record count is the file size divided by 80; a torn tail shorter than a record is
// ignored.

QList<IndexRecord> parseIndexBytes(const QByteArray &bytes);
QByteArray indexFileBytes(const QList<IndexRecord> &records);

// A missing file reads as no records (true); a file that exists but cannot be read gives
// false. fileSize receives the size found (0 when missing), for the append check below.
bool readIndexFile(const QString &path, QList<IndexRecord> *records, qint64 *fileSize = nullptr);

// readIndexFile a piece at a time, for an open that reads a large group's index between
// turns of the event loop. The file is held open from start() until the last record is in.
class IndexFileReader
{
public:
    explicit IndexFileReader(const QString &path);
    ~IndexFileReader();
    IndexFileReader(const IndexFileReader &) = delete;
    IndexFileReader &operator=(const IndexFileReader &) = delete;

    // A missing file gives no records and true; one that cannot be opened gives false.
    bool start();
    // Reads up to maxRecords more (all of them when negative); false on a short read, with
    // the records dropped.
    bool step(qint64 maxRecords);
    bool atEnd() const { return done == count; }
    qint64 fileSize() const { return size; }
    QList<IndexRecord> takeRecords() { return std::exchange(records, {}); }

private:
    // Reads the next take records from the file into records.
    bool readRecords(qint64 take);

    QFile file;
    QByteArray block;
    QList<IndexRecord> records;
    qint64 size = 0;
    qint64 count = 0;
    qint64 done = 0;
};

// Position of the first record whose number is not greater than the one before it (the
// first must be above 0), -1 when the numbers ascend strictly.
qsizetype firstOutOfOrder(const QList<IndexRecord> &records);

// The full rewrite through "~", fsync and rename. After a removal every record loses its
// Deleted and Dirty bits (in the list too) and Removed records are left out of the file.
bool writeIndexFile(const QString &path, QList<IndexRecord> &records, bool removedSinceLoad);

// The short form of a flush when the only change since the last write is new records at
// the end: appends records[from..] and fsyncs. Refuses (false, nothing written) unless the
// file exists and still has expectedSize bytes, so a file changed behind our back gets the full
// rewrite instead. A torn append is cut back to expectedSize.
bool appendToIndexFile(const QString &path, qint64 expectedSize, const QList<IndexRecord> &records,
                       qsizetype from);

// Bin-file accounting over a group's records: storedLength plus the 84-byte entry header
// per record of that bin (Removed ones left out with liveOnly), and the raw lengths. 64-bit
// because a bin file may approach 2^31 bytes and the sums of its records may pass it.
qint64 indexBinBytes(const QList<IndexRecord> &records, int bin, bool liveOnly);
qint64 indexBinFullBytes(const QList<IndexRecord> &records, int bin);
