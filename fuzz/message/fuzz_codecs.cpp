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

    // The part decoder's base64 reads exactly as Qt's.
    if (decodeBase64(input) != QByteArray::fromBase64(input))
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
