/*
 * Rewraps the paragraph at the cursor in a plain text message while keeping its quote depth. Lines
 * from the cursor's line on are stripped of their markers and joined, then broken anew and written
 * back with a uniform "> " per level. The cursor ends up behind the result, so repeated calls work
 * down the message.
 */
#include "viewer/messageedit.h"

#include <QTextBlock>
#include <QTextCursor>

namespace {

// The line's text after its ">" markers ("> " or ">" each) and how many there were.
QString stripRewrapMarkers(const QString &line, int &depth)
{
    depth = 0;
    QString rest = line;
    while (rest.startsWith(u'>')) {
        rest.remove(0, rest.startsWith(QLatin1String("> ")) ? 2 : 1);
        ++depth;
    }
    return rest;
}

QString wrapRewrapText(QString remaining, int width, const QString &prefix)
{
    QString lines;
    // The markers count towards the width: at width 72 and depth 1, 70 characters remain for text.
    const int limit = width - int(prefix.size());
    while (remaining.size() > limit) {
        int lastBlank = -1;
        int breakAt = -1;
        for (int i = 0; i < remaining.size(); ++i) {
            if (remaining.at(i) == u' ' || remaining.at(i) == u'\t')
                lastBlank = i;
            // Takes the last blank at or before the limit: with limit 7, "aaa bbb ccc" breaks at
            // index 7 into "aaa bbb". A longer word has no such blank and runs on to the first one
            // after it, overlong but whole.
            if (i >= limit && lastBlank >= 0) {
                breakAt = lastBlank;
                break;
            }
        }
        if (breakAt < 0)
            break;
        const QString line = remaining.left(breakAt).trimmed();
        if (!line.isEmpty())
            lines += prefix + line + u'\n';
        remaining = remaining.mid(breakAt + 1);
    }
    const QString last = remaining.trimmed();
    if (!last.isEmpty())
        lines += prefix + last + u'\n';
    return lines;
}

} // namespace

void MessageEdit::rewrapParagraph(int width)
{
    finishImport();
    if (acceptRichText())
        return;
    const QTextBlock first = textCursor().block();
    QTextBlock block = first;
    QString collected;
    int paragraphDepth = -1;
    bool signatureReached = false;
    for (; block.isValid(); block = block.next()) {
        const QString line = block.text();
        if (!block.next().isValid())
            break; // the last line has no line break after it
        if (line == QLatin1String("-- ")) {
            signatureReached = true;
            break;
        }
        int depth = 0;
        const QString rest = stripRewrapMarkers(line, depth);
        if (paragraphDepth < 0)
            paragraphDepth = depth;
        else if (depth != paragraphDepth)
            break;
        // A blank or indented line ends the paragraph, so lists and code keep their layout.
        if (rest.trimmed().isEmpty() || rest.startsWith(u' ') || rest.startsWith(u'\t'))
            break;
        collected += rest.trimmed() + u' ';
    }
    const QTextBlock ending = block;

    QTextCursor cursor(document());
    if (collected.trimmed().isEmpty()) {
        // Nothing to wrap: the cursor just moves on a line, or to the end at a signature or the
        // last line.
        if (signatureReached || !first.next().isValid())
            cursor.movePosition(QTextCursor::End);
        else
            cursor.setPosition(first.next().position());
        setTextCursor(cursor);
        return;
    }
    cursor.beginEditBlock();
    cursor.setPosition(first.position());
    // The selection includes the last line's break, which the wrapped text supplies again.
    cursor.setPosition(ending.position(), QTextCursor::KeepAnchor);
    cursor.insertText(wrapRewrapText(collected, width,
                                     QStringLiteral("> ").repeated(qMax(0, paragraphDepth))));
    cursor.endEditBlock();
    if (signatureReached)
        cursor.movePosition(QTextCursor::End);
    setTextCursor(cursor);
}
