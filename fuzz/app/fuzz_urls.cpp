#include "app/mailtomessage.h"
#include "app/urls.h"

#include <cstddef>
#include <cstdint>

// Message text reaches the recognisers from the network; a "mailto:" link from a message (or
// a second instance's command line) reaches the mail-to reader. Any bytes must scan without
// a crash, every length must stay inside the text, and no mail-to header value may hold a
// line break.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (int pos = 0; pos < text.size(); ++pos) {
        const int length = urlLength(text, pos);
        if (length < 0 || pos + length > text.size())
            __builtin_trap();
        if (length > 0)
            (void)urlSchemePrefix(text.mid(pos, length));
    }
    (void)unescapeURL(text);
    (void)googleMessageURL(text);
    (void)cleanURL(text);

    const QString message = mailtoToMessage(QStringLiteral("mailto:") + text);
    const qsizetype headerEnd = message.indexOf(QLatin1String("\n\n"));
    if (headerEnd < 0 || message.left(headerEnd).count(QLatin1Char('\n')) != 3
        || message.left(headerEnd).contains(QLatin1Char('\r')))
        __builtin_trap();
    return 0;
}
