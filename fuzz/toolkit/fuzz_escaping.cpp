// libFuzzer target: the data-file field readers must accept any text, and escaping must
// stay reversible for every text they produce.
#include "toolkit/util/escaping.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Malformed UTF-8 turns into U+FFFD here, so arbitrary bytes still reach the readers as a
    // QString.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    for (const bool spaces : {false, true}) {
        // The round trip starts from the decoded text, since different escaped spellings may
        // decode alike.
        const QString plain = unescapeText(text, spaces);
        if (unescapeText(escapeText(plain, QString(), spaces), spaces) != plain)
            std::abort();
    }
    const QStringList list = splitEscapedList(text);
    // An empty list and a list of one empty string are exempt; two empty strings must still
    // survive.
    if (!list.isEmpty() && !(list.size() == 1 && list.first().isEmpty())
        && splitEscapedList(joinEscapedList(list)) != list)
        std::abort();

    const QString unquoted = unquoteString(text, true);
    if (unquoteString(quoteString(unquoted, true), true) != unquoted)
        std::abort();

    for (const QString &separator : {QStringLiteral(","), QStringLiteral("::"), QStringLiteral(" ")}) {
        for (const bool keepEmpty : {false, true}) {
            const QStringList fields = splitQuoted(separator, text, keepEmpty);
            qsizetype total = 0;
            for (const QString &field : fields)
                total += field.size();
            // Fields may lose separators or quotes but never gain text: "a,b" split into "a" and
            // "b" totals 2, within 3.
            if (total > text.size())
                std::abort();
        }
    }
    return 0;
}
