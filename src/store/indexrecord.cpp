/*
 * Converts index records to and from their 80-byte little-endian form, one field at a time, so the
 * bytes do not depend on the machine's byte order or the struct's padding. Writing and reading go
 * through a matching pair of helpers and must name the same position and type for each field; a
 * change to one side needs the same change on the other. Flags and reserved bytes are copied
 * whole, so values unknown here survive a round trip.
 */
#include "store/indexrecord.h"

#include <QtEndian>

#include <cstring>

namespace L = IndexRecordLayout;

namespace {

// The type named at the call fixes how many bytes are written. A qint32 of 258 becomes the bytes
// 2, 1, 0, 0.
template<typename T>
void put(uchar *out, int position, T value)
{
    qToLittleEndian<T>(value, out + position);
}

// The type cannot be deduced from the arguments, so each call has to name it.
template<typename T>
T get(const uchar *in, int position)
{
    return qFromLittleEndian<T>(in + position);
}

} // namespace

void IndexRecord::serialise(uchar *out) const
{
    put<qint32>(out, L::Number, number);
    put<quint32>(out, L::Flags, flags);
    put<qint32>(out, L::Bin, bin);
    put<qint32>(out, L::Offset, offset);
    put<qint32>(out, L::StoredLength, storedLength);
    put<qint32>(out, L::FullLength, fullLength);
    put<quint32>(out, L::StoredTime, storedTime);
    put<quint32>(out, L::SentDate, sentDate);
    put<quint32>(out, L::ReceivedDate, receivedDate);
    put<qint32>(out, L::AccountId, accountId);
    put<qint32>(out, L::ServerId, serverId);
    put<qint32>(out, L::Parent, parent);
    put<qint32>(out, L::Score, score);
    put<qint32>(out, L::Colour, colour);
    put<qint32>(out, L::OriginalGroupId, originalGroupId);
    put<quint32>(out, L::Deadline, deadline);
    std::memcpy(out + L::Reserved, reserved.data(), L::ReservedSize);
}

QByteArray IndexRecord::toBytes() const
{
    QByteArray bytes(L::Size, '\0');
    serialise(reinterpret_cast<uchar *>(bytes.data()));
    return bytes;
}

// Nothing is checked here: any 80 bytes give a record. The order of the numbers is tested
// separately by firstOutOfOrder().
IndexRecord IndexRecord::deserialise(const uchar *in)
{
    IndexRecord record;
    record.number = get<qint32>(in, L::Number);
    record.flags = get<quint32>(in, L::Flags);
    record.bin = get<qint32>(in, L::Bin);
    record.offset = get<qint32>(in, L::Offset);
    record.storedLength = get<qint32>(in, L::StoredLength);
    record.fullLength = get<qint32>(in, L::FullLength);
    record.storedTime = get<quint32>(in, L::StoredTime);
    record.sentDate = get<quint32>(in, L::SentDate);
    record.receivedDate = get<quint32>(in, L::ReceivedDate);
    record.accountId = get<qint32>(in, L::AccountId);
    record.serverId = get<qint32>(in, L::ServerId);
    record.parent = get<qint32>(in, L::Parent);
    record.score = get<qint32>(in, L::Score);
    record.colour = get<qint32>(in, L::Colour);
    record.originalGroupId = get<qint32>(in, L::OriginalGroupId);
    record.deadline = get<quint32>(in, L::Deadline);
    std::memcpy(record.reserved.data(), in + L::Reserved, L::ReservedSize);
    return record;
}

quint32 recordTime(qint64 secondsSinceEpoch)
{
    // 4294967295 is still kept. Without this test, -1 would turn into that same value, and
    // 4294967296 + 86400 would wrap to 86400, a day in January 1970.
    if (secondsSinceEpoch < 0 || secondsSinceEpoch > qint64(0xFFFFFFFFu))
        return 0;
    return quint32(secondsSinceEpoch);
}
