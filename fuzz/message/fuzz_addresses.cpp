// libFuzzer target: address lists, names, the address grammar, comment removal, subjects
// and references on arbitrary decoded header text, and the decoding of address headers, which
// must never change which addresses a list holds.
#include "addressfuzzing.h"
#include "message/addressheaders_p.h"
#include "message/addressreader_p.h"
#include "message/headerfields.h"
#include "message/headerwords.h"
#include "message/shownnames.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    fuzzAddressFunctions(text);
    for (const QString &entry : splitAddressList(text))
        shownName(entry);
    shownNames(text);
    // Comments are only ever taken out.
    if (withoutComments(text).size() > text.size())
        abort();

    // Encoded words are decoded in names and comments only, and what they decode to is
    // quoted or escaped: the addresses read from the decoded value are those of the raw.
    const QByteArray raw = bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    const QString decoded = decodeAddressHeader(bytes);
    const QString literal = headerBytesReadAsUtf8(raw) ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
    if (splitAddresses(decoded) != splitAddresses(literal))
        abort();
    fuzzAddressFunctions(decoded);

    const qsizetype half = text.size() / 2;
    compareSubjects(text.left(half), text.mid(half));
    trimReferences(text);
    return 0;
}
