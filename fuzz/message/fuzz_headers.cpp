// libFuzzer target: what the program reads out of header values: encoded words,
// parameter lists (with their RFC 2231 continuations and charsets, with and without
// their comments), the address functions and dates, on arbitrary header bytes, with the
// round trips that must hold.
#include "addressfuzzing.h"
#include "message/addressheaders_p.h"
#include "message/charsets.h"
#include "message/dates.h"
#include "message/headerwords.h"
#include "message/mimecomments_p.h"
#include "message/parameters.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

namespace {

void encodingRoundTrips(const QByteArray &input)
{
    // What we encode must decode to the same text, whatever the charset byte picks.
    const QString text = QString::fromUtf8(input);
    const QList<CharsetEntry> &table = charsetTable();
    const QString charset = QString::fromLatin1(table.at(input.size() % table.size()).name);
    // A leading byte-order mark is eaten by the UTF-8 decoder; that is no fault.
    if (canEncodeCharset(text, charset) && !text.contains(QChar::ReplacementCharacter)
        && !text.contains(QChar(0xFEFF)) && charset != QLatin1String("utf-16")) {
        if (decodeEncodedWords(encodeHeaderWord(text, charset)) != text)
            abort();
    }
    const QByteArray value = encodeParameterValue(text, QStringLiteral("utf-8"));
    MIMEContentType parsed;
    if (!parseParameterList(QStringLiteral("a; n*=") + QString::fromLatin1(value), parsed))
        abort();
}

// The readings of one value are the same text for most inputs (no encoded word, no 8-bit
// byte): each distinct text is read once.
QStringList distinct(std::initializer_list<QString> texts)
{
    QStringList kept;
    for (const QString &text : texts) {
        if (!kept.contains(text))
            kept.append(text);
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString decoded = decodeEncodedWords(input);
    const QString quoted = decodeEncodedWords(input, true);
    const QString latin1 = QString::fromLatin1(input);

    MIMEContentType type;
    const QByteArray withoutComments = removeMIMEComments(input);
    // Comments only ever go: nothing is added, and what has none is left alone.
    if (withoutComments.size() > input.size() || (!input.contains('(') && withoutComments != input))
        abort();
    for (const QString &text : distinct({decoded, latin1, decodeEncodedWords(withoutComments)}))
        parseParameterList(text, type);

    // The address functions on the raw text and on its address-header decoding are the
    // addresses target's own, and were most of the time an input took here: this target
    // adds the reading of encoded words as quoted text, where that gives another text.
    if (quoted != QString::fromUtf8(input) && quoted != decodeAddressHeader(input))
        fuzzAddressFunctions(quoted);

    const qint64 time = parseDate(decoded);
    if (latin1 != decoded)
        parseDate(latin1);
    formatDisplayDate(time);
    rfc822Date(QDateTime::fromSecsSinceEpoch(time).toLocalTime());

    // Encoding is for what a user types into a header; a few hundred bytes give several
    // words and keep the runs fast.
    encodingRoundTrips(input.left(300));
    return 0;
}
