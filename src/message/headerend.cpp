/*
 * Finds where the body starts in a message whose header runs straight into it. Lines up to the
 * first empty line, or to the end of the text, are walked in order. Blank-led lines and fields are
 * stepped over; another line is tested first as a multipart delimiter, then by what follows it.
 * The boundary comes from a Content-Type already passed, so one further down has no effect on
 * earlier lines.
 */
#include "message/headerend_p.h"

#include "message/headertext.h"
#include "message/headerwords.h"
#include "message/mimecomments_p.h"
#include "message/mimeparser_p.h"
#include "message/parameters.h"

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArrayView lineAt(const QByteArray &text, qsizetype start, qsizetype area, qsizetype &next)
{
    qsizetype end = text.indexOf('\n', start);
    if (end < 0 || end > area)
        end = area;
    // Steps over the LF; for a last line without one this lands past area, which ends the caller's
    // loop.
    next = end + 1;
    qsizetype stop = end;
    if (stop > start && text.at(stop - 1) == '\r')
        --stop;
    return QByteArrayView(text.constData() + start, stop - start);
}

// As the MIME parser takes it: the name directly followed by the colon.
bool isContentTypeLine(QByteArrayView line)
{
    static constexpr QByteArrayView name("content-type:");
    return line.size() >= name.size() && line.first(name.size()).compare(name, Qt::CaseInsensitive) == 0;
}

// The boundary a Content-Type value declares for a multipart, else empty.
QByteArray multipartBoundary(const QByteArray &value)
{
    MIMEContentType type;
    if (!parseParameterList(decodeEncodedWords(removeMIMEComments(value)), type))
        return QByteArray();
    const QString lowered = type.type.toLower();
    if (lowered != QLatin1String("multipart") && !lowered.startsWith(QLatin1String("multipart/")))
        return QByteArray();
    return type.parameter(QStringLiteral("boundary")).toLatin1();
}

} // namespace

qsizetype headerEndWithoutBlankLine(const QByteArray &text)
{
    const qsizetype blank = indexOfEmptyLine(text);
    // blank is the LF that ends the last header line, so area includes that LF and stops at the
    // empty line.
    const qsizetype area = blank < 0 ? text.size() : blank + 1;
    // Only the first Content-Type counts, as in the MIME parser; its value is read once,
    // when the first line that could be a delimiter comes after it.
    qsizetype contentTypeAt = -1;
    bool boundaryRead = false;
    QList<QByteArray> boundaries;
    qsizetype start = 0;
    while (start < area) {
        qsizetype next = 0;
        const QByteArrayView line = lineAt(text, start, area, next);
        if (line.isEmpty() || isBlank(line[0])) {
            start = next;
            continue;
        }
        if (isHeaderFieldLine(line)) {
            if (contentTypeAt < 0 && isContentTypeLine(line))
                contentTypeAt = start;
            start = next;
            continue;
        }
        if (line.startsWith("--") && contentTypeAt >= 0) {
            if (!boundaryRead) {
                boundaryRead = true;
                // Wraps the bytes of text without copying, from the Content-Type line up to the
                // current one, so its continuation lines are included and the delimiter is not.
                const QByteArray header = QByteArray::fromRawData(text.constData() + contentTypeAt,
                                                                  start - contentTypeAt);
                const QByteArray boundary = multipartBoundary(findHeader(header, "Content-Type"));
                if (!boundary.isEmpty())
                    boundaries.append(boundary);
            }
            // This test must precede the one below: a part's own header fields often follow a
            // delimiter, and it would then pass for an unindented continuation.
            if (!boundaries.isEmpty() && matchBoundary(line, boundaries) != BoundaryNone)
                return start;
        }
        qsizetype unused = 0;
        // In "Subject: a", "Hello", "there", each on its own line, "Hello" has no field after it
        // and its offset 11 is returned; with "To: b" next it would be skipped.
        if (next >= area || !isHeaderFieldLine(lineAt(text, next, area, unused)))
            return start;
        start = next;
    }
    return -1;
}
