// libFuzzer target: an Index file of any length parses to size / 80 records whose bytes are
// the file's own; the order check and the bin sums never crash (corrupt lengths may be
// negative, so the sums promise nothing more).
#include "store/indexfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<IndexRecord> records = parseIndexBytes(bytes);
    if (records.size() != bytes.size() / IndexRecordLayout::Size)
        abort();
    if (indexFileBytes(records) != bytes.left(records.size() * IndexRecordLayout::Size))
        abort();
    const qsizetype position = firstOutOfOrder(records);
    if (position < -1 || position >= records.size())
        abort();
    for (int bin = 0; bin < 32; ++bin) {
        indexBinBytes(records, bin, true);
        indexBinFullBytes(records, bin);
    }
    return 0;
}
