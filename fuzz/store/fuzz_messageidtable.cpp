// libFuzzer target: any bytes as a Message-ID table file and as a drag payload. A table that
// reads must write back bytes that read to the same table.
#include "store/messageidtable.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    storedCopiesFromPayload(bytes);

    MessageIdTable table{QString()};
    if (!table.readTableBytes(bytes))
        return 0;
    const QByteArray written = table.tableBytes();
    MessageIdTable again{QString()};
    if (!again.readTableBytes(written) || again.tableBytes() != written)
        abort();
    return 0;
}
