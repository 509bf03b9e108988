// libFuzzer target: any bytes as a Message-ID table file and as a drag payload. A table that
// reads must write back bytes that read to the same table. The reader, which works on the
// bytes themselves, must also take and refuse what a QDataStream reading of the same format
// takes and refuses, and find what it read.
#include "store/messageidtable.h"

#include <QDataStream>
#include <QHash>

#include <cstdint>
#include <cstdlib>

namespace {

struct StreamRead
{
    QHash<QString, quint32> keys;
    QHash<quint32, StoredCopyList> entries;
};

bool roomFor(const QDataStream &stream, quint32 count, qint64 each)
{
    return qint64(count) * each <= stream.device()->bytesAvailable();
}

bool readWithStream(const QByteArray &bytes, StreamRead &read)
{
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_6_0);
    stream.setByteOrder(QDataStream::BigEndian);
    quint32 counter = 0;
    quint32 keyCount = 0;
    stream >> counter >> keyCount;
    if (stream.status() != QDataStream::Ok || !roomFor(stream, keyCount, 8))
        return false;
    for (quint32 i = 0; i < keyCount; ++i) {
        QString identifier;
        quint32 key = 0;
        stream >> identifier >> key;
        if (stream.status() != QDataStream::Ok)
            return false;
        read.keys.insert(identifier, key);
    }
    quint32 entryCount = 0;
    stream >> entryCount;
    if (stream.status() != QDataStream::Ok || !roomFor(stream, entryCount, 16))
        return false;
    for (quint32 i = 0; i < entryCount; ++i) {
        quint32 key = 0;
        quint32 copyCount = 0;
        stream >> key >> copyCount;
        if (stream.status() != QDataStream::Ok || !roomFor(stream, copyCount, 8))
            return false;
        StoredCopyList copies;
        for (quint32 c = 0; c < copyCount; ++c) {
            StoredCopy copy;
            stream >> copy.groupId >> copy.number;
            copies.append(copy);
        }
        quint32 reserved = 0;
        quint32 reservedCount = 0;
        stream >> reserved >> reservedCount;
        if (stream.status() != QDataStream::Ok || !roomFor(stream, reservedCount, 4))
            return false;
        stream.skipRawData(int(reservedCount) * 4);
        if (stream.status() != QDataStream::Ok)
            return false;
        read.entries.insert(key, copies);
    }
    return true;
}

} // namespace

namespace {

class EveryGroup final : public GroupsNotYetLoaded
{
public:
    bool groupExists(qint32) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    storedCopiesFromPayload(bytes);

    // Every group exists, so the copies are read as they stand.
    EveryGroup everyGroup;
    MessageIdTable table{QString()};
    table.setGroups(everyGroup);
    StreamRead expected;
    const bool streamRead = readWithStream(bytes, expected);
    if (!table.readTableBytes(bytes)) {
        if (streamRead)
            abort();
        return 0;
    }
    if (!streamRead)
        abort();
    for (auto it = expected.keys.cbegin(); it != expected.keys.cend(); ++it) {
        // A look-up takes the angle brackets off, and asks nothing for an empty one.
        const QString &identifier = it.key();
        if (identifier.isEmpty()
            || (identifier.size() >= 2 && identifier.startsWith(QLatin1Char('<'))
                && identifier.endsWith(QLatin1Char('>'))))
            continue;
        StoredCopyList copies;
        if (!table.lookupMessageId(identifier, copies))
            abort();
        const auto entry = expected.entries.constFind(it.value());
        if (entry != expected.entries.cend() && copies != *entry)
            abort();
    }

    const QByteArray written = table.tableBytes();
    MessageIdTable again{QString()};
    again.setGroups(everyGroup);
    if (!again.readTableBytes(written) || again.tableBytes() != written)
        abort();
    return 0;
}
