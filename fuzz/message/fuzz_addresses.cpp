// libFuzzer target: address lists, names, the address grammar, subjects and references
// on arbitrary decoded header text.
#include "addressfuzzing.h"
#include "message/headerfields.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    fuzzAddressFunctions(text);

    const qsizetype half = text.size() / 2;
    compareSubjects(text.left(half), text.mid(half));
    trimReferences(text);
    return 0;
}
