#pragma once

#include "store/indexrecord.h"

#include <QList>
#include <QString>

// The group's "Index" file: IndexRecords back to back, no header, ascending by number.
// The record count is the file size divided by 80; a torn tail shorter than a record is
// ignored.

QList<IndexRecord> parseIndexBytes(const QByteArray &bytes);
QByteArray indexFileBytes(const QList<IndexRecord> &records);

// A missing file reads as no records (true); a file that exists but cannot be read gives
// false. fileSize receives the size found (0 when missing), for the append check below.
bool readIndexFile(const QString &path, QList<IndexRecord> *records, qint64 *fileSize = nullptr);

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
