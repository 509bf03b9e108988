// libFuzzer target: the entry scan of the repair and the compaction over arbitrary bin
// bytes, walked the way both walk it (behind a sound body, else one byte past the magic).
#include "store/binfile.h"
#include "store/binscan_p.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    if (!device.open(QIODevice::ReadOnly))
        return 0;
    BinScanner scanner(device);
    qint64 from = 0;
    qint64 previous = -1;
    while (const std::optional<BinEntryFound> entry = scanner.find(from)) {
        if (entry->position < from || entry->position <= previous
            || bytes.mid(entry->position, binMagicSize) != QByteArray(binMagic, binMagicSize))
            abort();
        if (entry->headerComplete != (entry->position + binEntryHeaderSize <= qint64(size)))
            abort();
        previous = entry->position;
        const bool whole = scanner.bodyIsWhole(*entry);
        if (whole && BinScanner::bodyEnd(*entry) > qint64(size))
            abort();
        // A sound body comes back as the bytes behind its header.
        if (whole
            && scanner.body(*entry)
                   != bytes.mid(entry->position + binEntryHeaderSize,
                                entry->record.storedLength))
            abort();
        scanner.headerOverlapsEntry(*entry);
        from = whole && !scanner.headerOverlapsEntry(*entry) ? BinScanner::bodyEnd(*entry)
                                                             : entry->position + 1;
    }
    return 0;
}
