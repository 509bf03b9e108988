#include "store/binscan_p.h"

#include "store/binfile.h"

#include <QByteArray>
#include <QIODevice>

namespace {

// Looked through in pieces this big while searching for the next magic; a magic that
// straddles two pieces is found because each piece overlaps the next by the magic's length
// minus one.
constexpr qint64 searchChunk = 4 * 1024;
// Bytes read from the file at a time. A piece that reaches past the window is read again
// from its start, so pieces are kept far smaller than the window.
constexpr qint64 windowSize = 1024 * 1024;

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
        const QByteArrayView chunk = bytesAt(position, qMin(searchChunk, size - position));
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
        const QByteArray header = bytesAt(found, binEntryHeaderSize).toByteArray();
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
    return bytesAt(position, binMagicSize) == QByteArrayView(binMagic, binMagicSize);
}

QByteArrayView BinScanner::bytesAt(qint64 position, qint64 length)
{
    const qint64 windowEnd = windowStart + window.size();
    if (position < windowStart || position + length > windowEnd) {
        window.clear();
        windowStart = position;
        if (position < 0 || !device.seek(position))
            return {};
        window = device.read(qMax(length, windowSize));
    }
    const qint64 from = position - windowStart;
    return QByteArrayView(window).sliced(from, qMin(length, window.size() - from));
}

QByteArray BinScanner::body(const BinEntryFound &entry)
{
    const qint64 length = entry.record.storedLength;
    if (!entry.headerComplete || length < 0)
        return {};
    const QByteArrayView bytes = bytesAt(entry.position + binEntryHeaderSize, length);
    return bytes.size() == length ? bytes.toByteArray() : QByteArray();
}

void BinScanner::forget()
{
    window.clear();
    windowStart = 0;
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
