#pragma once

#include <QByteArray>
#include <QSysInfo>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <type_traits>

// Bits of IndexRecord::flags. Bits not named here are carried unchanged.
namespace IndexFlag {
enum : quint32 {
    Removed = 0x1,
    Locked = 0x2,
    Learned = 0x4,
    DealtWith = 0x8,
    LockedUnread = 0x10,
    Junk = 0x20,
    NoSentCopy = 0x40,
    HeaderOnly = 0x80,
    Read = 0x100,
    Replied = 0x200,
    Flagged = 0x400,
    Deleted = 0x800,
    Stored = 0x2000,
    SyncPending = 0x200000,
    HighImportance = 0x400000,
    LowImportance = 0x800000,
    Unreadable = 0x1000000,
    Attachments = 0x2000000,
    ReceiptHandled = 0x4000000,
    Link = 0x10000000,
    Compressed = 0x40000000,
    Dirty = 0x80000000,
};
}

// Byte positions of the fields in the 80-byte little-endian record, shared by the Index
// file and every bin entry header. Written field by field: the in-memory struct has no
// fixed layout and must never be dumped.
namespace IndexRecordLayout {
constexpr int Number = 0;
constexpr int Flags = 4;
constexpr int Bin = 8;
constexpr int Offset = 12;
constexpr int StoredLength = 16;
constexpr int FullLength = 20;
constexpr int StoredTime = 24;
constexpr int SentDate = 28;
constexpr int ReceivedDate = 32;
constexpr int AccountId = 36;
constexpr int ServerId = 40;
constexpr int Parent = 44;
constexpr int Score = 48;
constexpr int Colour = 52;
constexpr int OriginalGroupId = 56;
constexpr int Deadline = 60;
constexpr int Reserved = 64;
constexpr int ReservedSize = 16;
constexpr int Size = 80;

static_assert(Deadline + 4 == Reserved, "deadline is the last field before the reserved bytes");
static_assert(Reserved + ReservedSize == Size, "the record is 80 bytes");
static_assert(Deadline == 60, "deadline sits at byte 60");
} // namespace IndexRecordLayout

// One stored message's entry in a group's index; also the header of its bin entry.
struct IndexRecord
{
    qint32 number = 0;
    quint32 flags = 0;
    qint32 bin = 0;
    qint32 offset = 0;
    qint32 storedLength = 0;
    qint32 fullLength = 0;
    quint32 storedTime = 0;
    quint32 sentDate = 0;
    quint32 receivedDate = 0;
    qint32 accountId = 0;
    qint32 serverId = 0;
    qint32 parent = 0;
    qint32 score = 0;
    qint32 colour = 0;
    qint32 originalGroupId = 0;
    quint32 deadline = 0;
    // Unused by this version; whatever an older or newer writer put there survives rewrites.
    std::array<uchar, IndexRecordLayout::ReservedSize> reserved{};

    bool has(quint32 flag) const { return (flags & flag) != 0; }

    // Writes exactly IndexRecordLayout::Size bytes.
    void serialise(uchar *out) const;
    QByteArray toBytes() const;
    // Reads exactly IndexRecordLayout::Size bytes.
    static IndexRecord deserialise(const uchar *in);

    friend bool operator==(const IndexRecord &, const IndexRecord &) = default;
};

// On a little-endian machine, with the struct's fields at their file positions, a record in
// memory is its 80 file bytes: readers may copy them in one piece instead of field by field.
constexpr bool indexRecordIsFileLayout =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian && sizeof(IndexRecord) == IndexRecordLayout::Size
    && std::is_trivially_copyable_v<IndexRecord> && offsetof(IndexRecord, number) == IndexRecordLayout::Number
    && offsetof(IndexRecord, flags) == IndexRecordLayout::Flags && offsetof(IndexRecord, bin) == IndexRecordLayout::Bin
    && offsetof(IndexRecord, offset) == IndexRecordLayout::Offset
    && offsetof(IndexRecord, storedLength) == IndexRecordLayout::StoredLength
    && offsetof(IndexRecord, fullLength) == IndexRecordLayout::FullLength
    && offsetof(IndexRecord, storedTime) == IndexRecordLayout::StoredTime
    && offsetof(IndexRecord, sentDate) == IndexRecordLayout::SentDate
    && offsetof(IndexRecord, receivedDate) == IndexRecordLayout::ReceivedDate
    && offsetof(IndexRecord, accountId) == IndexRecordLayout::AccountId
    && offsetof(IndexRecord, serverId) == IndexRecordLayout::ServerId
    && offsetof(IndexRecord, parent) == IndexRecordLayout::Parent
    && offsetof(IndexRecord, score) == IndexRecordLayout::Score
    && offsetof(IndexRecord, colour) == IndexRecordLayout::Colour
    && offsetof(IndexRecord, originalGroupId) == IndexRecordLayout::OriginalGroupId
    && offsetof(IndexRecord, deadline) == IndexRecordLayout::Deadline
    && offsetof(IndexRecord, reserved) == IndexRecordLayout::Reserved;

// The record's 32-bit time fields hold seconds since 1970 up to 2^32-1; a time the field
// cannot hold (before 1970, after 2106) is stored as 0 ("none") rather than wrapped into
// some unrelated date.
quint32 recordTime(qint64 secondsSinceEpoch);
