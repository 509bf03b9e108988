#include "app/updateanswer_p.h"

#include <cstddef>
#include <cstdint>

// The update server's answer is whatever the network delivered; any bytes must parse
// without a crash, and a deciding line always carries a version text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const VersionOffer offer = parseVersionAnswer(body);
    if (offer.found && offer.text.isEmpty())
        __builtin_trap();
    (void)isNewerVersion(offer.version, 2.60001);
    return 0;
}
