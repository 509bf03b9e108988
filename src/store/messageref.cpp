/*
 * Turns lists of stored copies into bytes and back; the payload pair wraps the stream pair around
 * a byte array.
 */
#include "store/messageref.h"

#include <QDataStream>
#include <QIODevice>

// Byte order is the caller's to set on the stream.
void writeStoredCopies(QDataStream &stream, const StoredCopyList &copies)
{
    stream << quint32(copies.size());
    for (const StoredCopy &copy : copies)
        stream << copy.groupId << copy.number;
}

StoredCopyList readStoredCopies(QDataStream &stream)
{
    StoredCopyList copies;
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        StoredCopy copy;
        stream >> copy.groupId >> copy.number;
        // Drops a half-read copy: count 2 with 16 bytes in all gives one copy.
        if (stream.status() != QDataStream::Ok)
            break;
        copies.append(copy);
    }
    return copies;
}

QByteArray storedCopiesPayload(const StoredCopyList &copies)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::BigEndian);
    writeStoredCopies(stream, copies);
    return payload;
}

StoredCopyList storedCopiesFromPayload(const QByteArray &payload)
{
    QDataStream stream(payload);
    stream.setByteOrder(QDataStream::BigEndian);
    // The stream's status is lost here, so a cut payload looks like a shorter list.
    return readStoredCopies(stream);
}
