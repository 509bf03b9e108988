#include "app/desktopentry_p.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// Any file in an applications directory named like our entry is read to learn whether it
// starts this program; any bytes must give a program name or nothing, without a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray entry(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)desktopEntryProgram(entry);
    return 0;
}
