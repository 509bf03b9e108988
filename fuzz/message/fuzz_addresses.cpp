// libFuzzer target: address lists, names, the address grammar, subjects and references
// on arbitrary decoded header text.
#include "message/addresses.h"
#include "message/headerfields.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    const QStringList entries = splitAddressList(text);
    for (const QString &entry : entries) {
        // Entries are trimmed and never empty.
        if (entry.isEmpty() || entry != entry.trimmed())
            abort();
        extractAddress(entry);
        extractRealName(entry, false, true);
        isValidAddress(entry);
    }
    extractAddress(text, true);
    extractRealName(text, true, false);
    joinRealNames(entries);
    removeQuotes(text);
    isValidAddress(text);

    const qsizetype half = text.size() / 2;
    compareSubjects(text.left(half), text.mid(half));
    trimReferences(text);
    return 0;
}
