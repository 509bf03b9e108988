/*
 * Counts the lines of a body by kind and records which sorts of characters and line lengths occur
 * in it, leaving the results in members of the window. Each call resets them first, so they
 * describe only the body scanned last.
 */
#include "compose/sendwindow.h"

#include "viewer/quotelevel.h"

#include <QStringList>

void SendWindow::scanBody(const QString &body)
{
    newLineCount = 0;
    signatureLineCount = 0;
    quotedLineCount = 0;
    hasTabs = false;
    hasEightBitText = false;
    hasControlChars = false;
    hasLongLines = false;
    hasOverlongLines = false;
    replyAboveQuote = false;

    QStringList lines = body.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    bool inSignature = false;
    for (const QString &line : std::as_const(lines)) {
        if (line == QLatin1String("-- ")) {
            inSignature = true;
        } else if (inSignature) {
            // Blank lines inside the signature count too, because this branch comes before the
            // blank test.
            ++signatureLineCount;
        } else if (line.trimmed().isEmpty()) {
            // Blank lines count for nothing.
        } else if (isQuotedLine(line)) {
            ++quotedLineCount;
            // A single new line above a quote is let pass; from two on, the next quoted line sets
            // the flag.
            if (newLineCount > 1)
                replyAboveQuote = true;
        } else {
            ++newLineCount;
        }
        if (line.size() > 80)
            hasLongLines = true;
        if (line.size() > 1024)
            hasOverlongLines = true;
        for (const QChar c : line) {
            const char16_t code = c.unicode();
            if (code == 9)
                hasTabs = true;
            else if (code < 32 || code == 127)
                hasControlChars = true;
            else if (code >= 128)
                hasEightBitText = true;
        }
    }
}
