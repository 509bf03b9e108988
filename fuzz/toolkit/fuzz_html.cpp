// libFuzzer target: HTML fragments from messages go through the tag stripper and the
// entity decoder; neither may crash, and stripping never grows the text beyond what
// entity decoding can add (an entity of at least three characters yields at most two).
#include "toolkit/util/html.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = stripHtml(html);
    if (text.size() > html.size())
        std::abort();
    if (decodeHtmlEntity(html).size() > 2)
        std::abort();
    (void)escapeHtml(html);
    return 0;
}
