// libFuzzer target: every transfer-encoding decoder on arbitrary bytes, and the round
// trips that must hold for any input.
#include "message/transferencoding.h"

#include <QList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));

    decodeQuotedPrintable(input, false);
    decodeQuotedPrintable(input, true);
    uudecode(input);
    QString name;
    ydecode(input, name);
    for (const QByteArray &line : input.split('\n'))
        uudecodeLine(line);

    // The part decoder's base64 reads as Qt's up to the padding that ends the data, and
    // nothing after that padding counts.
    qsizetype dataEnd = input.size();
    int waiting = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const char c = input.at(i);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/') {
            waiting = (waiting + 1) % 4;
        } else if (c == '=' && waiting >= 2) {
            dataEnd = i + 1;
            break;
        }
    }
    if (decodeBase64(input) != QByteArray::fromBase64(input.left(dataEnd)))
        abort();
    if (input.size() % 3 != 0 && decodeBase64(encodeBase64(input, false) + input) != input)
        abort();
    if (decodeQuotedPrintable(encodeQuotedPrintable(input, false), false) != input)
        abort();
    if (decodeQuotedPrintable(encodeQuotedPrintable(input, true), false) != input)
        abort();
    if (uudecode(encodeUU(QStringLiteral("f"), input)) != input)
        abort();
    if (ydecode(encodeYEnc(QStringLiteral("f"), input), name) != input)
        abort();
    return 0;
}
