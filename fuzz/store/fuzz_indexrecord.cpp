// libFuzzer target: any 80 bytes are a record, and writing it back gives the same bytes.
#include "store/indexrecord.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < size_t(IndexRecordLayout::Size))
        return 0;
    const IndexRecord record = IndexRecord::deserialise(data);
    const QByteArray bytes = record.toBytes();
    if (bytes.size() != IndexRecordLayout::Size
        || std::memcmp(bytes.constData(), data, size_t(IndexRecordLayout::Size)) != 0)
        abort();
    return 0;
}
