/*
 * Sorts the body's lines into signature, blank, quoted and new text in one pass, and checks each
 * line for length and special characters whatever its class.
 */
#include "compose/bodyscan.h"

#include "viewer/quotelevel.h"

#include <QStringList>

BodyScan scanBodyText(const QString &body)
{
    BodyScan scan;
    QStringList lines = body.split(QLatin1Char('\n'));
    // Text ending in LF splits into an extra empty last line, which would otherwise count as a
    // signature line after a separator.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    bool inSignature = false;
    for (const QString &line : std::as_const(lines)) {
        if (line == QLatin1String("-- ")) {
            inSignature = true;
        } else if (inSignature) {
            ++scan.signatureLineCount;
        } else if (line.trimmed().isEmpty()) {
            // Blank lines count for nothing.
        } else if (isQuotedLine(line)) {
            ++scan.quotedLineCount;
            // At least two new lines must come first: a lone greeting above the quote does not set
            // the flag.
            if (scan.newLineCount > 1)
                scan.replyAboveQuote = true;
        } else {
            ++scan.newLineCount;
        }
        if (line.size() > 80)
            scan.hasLongLines = true;
        if (line.size() > 1024)
            scan.hasOverlongLines = true;
        for (const QChar c : line) {
            const char16_t code = c.unicode();
            if (code == 9)
                scan.hasTabs = true;
            else if (code < 32 || code == 127)
                scan.hasControlChars = true;
            else if (code >= 128)
                scan.hasEightBitText = true;
        }
    }
    return scan;
}
