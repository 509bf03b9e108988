// libFuzzer target: header words, parameter lists and charset conversion on arbitrary
// header bytes.
#include "message/charsets.h"
#include "message/headerwords.h"
#include "message/parameters.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString decoded = decodeEncodedWords(input);
    decodeEncodedWords(input, true);

    MIMEContentType type;
    parseParameterList(decoded, type);
    parseParameterList(QString::fromLatin1(input), type);

    // What we encode must decode to the same text, whatever the charset byte picks.
    const QString text = QString::fromUtf8(input);
    const QList<CharsetEntry> &table = charsetTable();
    const QString charset = QString::fromLatin1(table.at(size % table.size()).name);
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
    return 0;
}
