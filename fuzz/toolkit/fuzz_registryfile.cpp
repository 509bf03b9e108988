// Reads arbitrary bytes as a registry file; what it writes back must read back the same.
#include "toolkit/platform/registryfile_p.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QByteArray written = RegistryDocument::parse(bytes).serialize();
    if (RegistryDocument::parse(written).serialize() != written)
        std::abort();
    return 0;
}
