/*
 * libFuzzer target: arbitrary bytes parsed as gpg status output, where only a crash or sanitizer
 * report fails.
 */
#include "message/gpgstatus.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray output(reinterpret_cast<const char *>(data), qsizetype(size));
    const GpgStatus status = parseGpgStatus(output);
    (void)status.signature.present();
    return 0;
}
