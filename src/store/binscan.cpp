#include "store/binscan.h"

#include "store/binfile.h"

#include <QByteArray>
#include <QIODevice>

namespace {

// Read in pieces this big while looking for the next magic; a magic that straddles two
// pieces is found because each piece overlaps the next by the magic's length minus one.
constexpr qint64 searchChunk = 64 * 1024;

} // namespace

BinScanner::BinScanner(QIODevice &device)
    : device(device)
{
}

std::optional<BinEntryFound> BinScanner::find(qint64 from, qint64 limit)
{
    const qint64 size = device.size();
    const qint64 end = limit < 0 ? size : qMin(limit, size);
    qint64 position = qMax<qint64>(from, 0);
    while (position < end) {
        if (!device.seek(position))
            return std::nullopt;
        const QByteArray chunk = device.read(qMin(searchChunk, size - position));
        if (chunk.size() < binMagicSize)
            return std::nullopt;
        const qsizetype at = chunk.indexOf(QByteArrayView(binMagic, binMagicSize));
        if (at < 0) {
            position += chunk.size() - (binMagicSize - 1);
            continue;
        }
        const qint64 found = position + at;
        if (found >= end)
            return std::nullopt;
        BinEntryFound entry;
        entry.position = found;
        if (!device.seek(found))
            return std::nullopt;
        const QByteArray header = device.read(binEntryHeaderSize);
        entry.headerComplete = parseBinEntryHeader(header, &entry.record);
        return entry;
    }
    return std::nullopt;
}

qint64 BinScanner::bodyEnd(const BinEntryFound &entry)
{
    return entry.position + binEntryHeaderSize + qMax(entry.record.storedLength, 0);
}

bool BinScanner::magicAt(qint64 position)
{
    if (!device.seek(position))
        return false;
    return device.read(binMagicSize) == QByteArrayView(binMagic, binMagicSize);
}

bool BinScanner::bodyIsWhole(const BinEntryFound &entry)
{
    if (!entry.headerComplete || entry.record.storedLength < 0)
        return false;
    const qint64 end = bodyEnd(entry);
    const qint64 size = device.size();
    if (end > size)
        return false;
    if (end == size || magicAt(end))
        return true;
    // Stray bytes behind a sound entry are common after a torn write; a body that hides a
    // complete entry header is not sound.
    const std::optional<BinEntryFound> inner = find(entry.position + 1, end);
    return !(inner && inner->headerComplete);
}

bool BinScanner::headerOverlapsEntry(const BinEntryFound &entry)
{
    return find(entry.position + 1, entry.position + binEntryHeaderSize).has_value();
}
