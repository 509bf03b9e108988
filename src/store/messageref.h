#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// One stored copy of a message named across groups: the group's id (0 when the group is
// unknown or gone) and the message number inside it.
struct StoredCopy
{
    qint32 groupId = 0;
    qint32 number = 0;

    bool operator==(const StoredCopy &other) const = default;
};

using StoredCopyList = QList<StoredCopy>;

class QDataStream;

// The list stream shared by the Message-ID table file and the message drag payload:
// quint32 count, then per copy qint32 group id and qint32 number, big-endian.
void writeStoredCopies(QDataStream &stream, const StoredCopyList &copies);

// Reads a list written by writeStoredCopies. A drag payload may have been cut short, so
// reading stops at the end of the stream with what was complete.
StoredCopyList readStoredCopies(QDataStream &stream);

// The whole drag payload of the message list drag type.
QByteArray storedCopiesPayload(const StoredCopyList &copies);
StoredCopyList storedCopiesFromPayload(const QByteArray &payload);
