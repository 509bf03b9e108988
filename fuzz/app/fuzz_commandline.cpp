#include "app/commandline.h"

#include <cstddef>
#include <cstdint>

// A second instance's message arrives over the local socket as UTF-8; any bytes must parse
// without a crash. Existence tests run against the real file system, which is harmless here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString message = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const CommandLineRequest request = parseCommandLine(message);
    (void)request.launchUrl();
    return 0;
}
