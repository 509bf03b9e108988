// Feeds arbitrary bytes to the "Config" line reader as if they were the file's contents.
#include "toolkit/settings/config.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Config::resetToDefaults();
    Config::takeFileText(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
