#pragma once

#include "store/indexrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QFile;

// A group's bin files "Bin0".."Bin31": entries back to back, each the 4-byte magic "MSGD",
// the message's 80-byte IndexRecord and the body (plain or in qCompress form).
constexpr int binCount = 32;
constexpr int binMagicSize = 4;
constexpr int binEntryHeaderSize = binMagicSize + IndexRecordLayout::Size;
static_assert(binEntryHeaderSize == 84, "an entry header is the magic and one record");
// Offsets and lengths live in int32 record fields; nothing may lie beyond what they can say.
constexpr qint64 maxBinPosition = 0x7FFFFFFF;
inline constexpr char binMagic[] = "MSGD";

// What the bin layer needs of the group that owns the files.
class BinOwner
{
public:
    virtual ~BinOwner() = default;
    // IMAP groups (types 80 and 81) keep bodies plain.
    virtual bool isImapGroup() const = 0;
    // Sets the group's NeedsRepair flag; with writeGroupsNow the groups file is saved at once.
    virtual void markNeedsRepair(bool writeGroupsNow) = 0;
    // The group is already marked for repair: damage found again is logged, not shown, so a
    // pass over many damaged records (a tidy, a flush) gives one box, not one a record.
    virtual bool knownDamaged() const { return false; }
};

QString binFilePath(const QString &groupDirectory, int bin);

// The compression rule: the compressed form is kept only when it is not empty and smaller
// than fullLength * threshold / 100 (integer quotient); a threshold of 0 or less turns it off.
bool shouldStoreCompressed(qint64 compressedSize, qint64 fullLength, int threshold);

// Appends an entry at the file's current position (its end). Fills the record's offset,
// storedLength, fullLength and Compressed bit, using the "CompressionThreshold" setting.
// The bytes reach the OS before it returns; with syncNow they are also fsynced. An entry
// that would reach past 2^31-1 is refused; a failed write is cut back off the file.
bool appendToBin(BinOwner &owner, QFile &file, const QByteArray &message, IndexRecord &record,
                 bool syncNow = false);

// The message whose entry starts at offset, empty on failure. The entry's header must carry
// expectedNumber (a stale offset must never yield another message); a wrong magic or number
// marks the group for repair. Quiet reads report nothing. fileSize, when known (not -1),
// spares asking the file for it.
QByteArray readFromBin(BinOwner &owner, QFile &file, qint64 offset, qint32 expectedNumber,
                       bool quiet, qint64 fileSize = -1);

// Reads and decodes the body of an entry whose header is record; the file stands just
// behind the header, available bytes after it (-1: asked of the file). Empty on failure.
// corrupt, when given, is set for a compressed body read in full that does not decode
// (zlib's check value caught a changed byte, or the stream is broken); the caller then
// reports it instead of the decompression box.
QByteArray readBinBody(QFile &file, const IndexRecord &record, bool quiet, qint64 available = -1,
                       bool *corrupt = nullptr);

// The message of an entry read whole in one go (its header and the storedLength bytes after
// it): empty unless the bytes are plainly that entry in its usual form, for readFromBin to
// read carefully (and report) instead.
QByteArray messageFromEntryBytes(const QByteArray &entry, qint32 expectedNumber, qint32 storedLength);

// Splits 84 header bytes; false unless they start with the magic.
bool parseBinEntryHeader(const QByteArray &header, IndexRecord *record);

enum class HeaderRewrite { Written, Invalid, Failed };

// Puts the record into its entry's header in place. Invalid: the bytes at the record's
// offset are not this message's header (the group is marked for repair, nothing written).
HeaderRewrite rewriteBinHeader(BinOwner &owner, QFile &file, const IndexRecord &record);

// Writes every Dirty record of bins 0..31 back into its bin header, one open per bin,
// clearing Dirty in the list. With checkBins a bin without live records is passed over. An
// invalid header, one past its bin's end and the records of a bin file that is gone are
// skipped (the group is marked for repair), so damage cannot keep the index from being
// written; an I/O failure fails the write-back and leaves the records not yet written Dirty
// for the next flush.
bool writeBackDirtyRecords(BinOwner &owner, const QString &groupDirectory,
                           QList<IndexRecord> &records, bool checkBins);
