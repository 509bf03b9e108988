#include "app/savedurls_p.h"

#include <cstddef>
#include <cstdint>

// The "URLs" file is read at start-up, whatever a crash or another program left in it. Any
// bytes must parse; what is read and written again must read back the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const URLFileContents contents = parseURLFile(bytes);

    for (const auto &entry : contents.entries)
        new URL(entry.first, entry.second);
    const QByteArray written = formatURLFile(urlList());
    const URLFileContents again = parseURLFile(written);
    if (!again.complete || again.entries.size() != urlList().size())
        __builtin_trap();
    for (qsizetype i = 0; i < again.entries.size(); ++i) {
        if (again.entries.at(i).first != urlList().at(i)->url()
            || again.entries.at(i).second != urlList().at(i)->description())
            __builtin_trap();
    }
    clearURLs();
    return 0;
}
