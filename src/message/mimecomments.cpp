#include "message/mimecomments_p.h"

namespace {

bool isCommentBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the encoded word starting at "=?" at `at`, or -1 when none starts there.
// Encoded words hold no blanks, so the search for the closing "?=" stops at the first
// one; noCloseUntil remembers where a failed search stopped, as a later start before
// that point would search the same bytes again (a long value of "=?a?q?" pieces).
qsizetype encodedWordEnd(const QByteArray &value, qsizetype at, qsizetype &noCloseUntil)
{
    qsizetype i = at + 2;
    const qsizetype size = value.size();
    while (i < size && value.at(i) != '?' && !isCommentBlank(value.at(i)))
        ++i;
    if (i + 2 >= size || value.at(i) != '?' || value.at(i + 2) != '?')
        return -1;
    const char form = value.at(i + 1);
    if (form != 'b' && form != 'B' && form != 'q' && form != 'Q')
        return -1;
    i += 3;
    if (i <= noCloseUntil)
        return -1;
    for (; i + 1 < size && !isCommentBlank(value.at(i)); ++i) {
        if (value.at(i) == '?' && value.at(i + 1) == '=')
            return i + 2;
    }
    noCloseUntil = i;
    return -1;
}

// The end of the comment opening at `at`, or -1 when it is not closed.
qsizetype commentEnd(const QByteArray &value, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '\\')
            ++i;
        else if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i + 1;
    }
    return -1;
}

} // namespace

QByteArray removeMIMEComments(const QByteArray &value)
{
    if (!value.contains('('))
        return value;
    QByteArray out;
    out.reserve(value.size());
    const qsizetype size = value.size();
    bool quoted = false;
    qsizetype noCloseUntil = -1;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = value.at(i);
        if (quoted) {
            out.append(c);
            if (c == '\\' && i + 1 < size)
                out.append(value.at(++i));
            else if (c == '"')
                quoted = false;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '=' && i + 1 < size && value.at(i + 1) == '?') {
            const qsizetype end = encodedWordEnd(value, i, noCloseUntil);
            if (end > 0) {
                out.append(value.constData() + i, end - i);
                i = end - 1;
                continue;
            }
        } else if (c == '(') {
            const qsizetype end = commentEnd(value, i);
            if (end < 0) {
                out.append(value.constData() + i, size - i);
                break;
            }
            out.append(' ');
            i = end - 1;
            continue;
        }
        out.append(c);
    }
    return out;
}
