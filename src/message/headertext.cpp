#include "message/headertext.h"

#include "message/headerwords.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isFoldingBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The first backslash, quote or LF from from on, else end: unfolding copies everything
// between them as it stands, sixteen bytes at a time where it can.
const char *nextUnfoldingByte(const char *from, const char *end)
{
#ifdef __SSE2__
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - from >= 16; from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(block, backslash),
                                          _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, lf)));
        if (const int mask = _mm_movemask_epi8(hits))
            return from + __builtin_ctz(unsigned(mask));
    }
#endif
    while (from < end && *from != '\\' && *from != '"' && *from != '\n')
        ++from;
    return from;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool isHeaderFieldLine(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size()) {
        const uchar c = uchar(line[i]);
        if (c <= 0x20 || c == 0x7F || c == ':')
            break;
        ++i;
    }
    if (i == 0)
        return false;
    while (i < line.size() && isFoldingBlank(line[i]))
        ++i;
    return i < line.size() && line[i] == ':';
}

qsizetype indexOfEmptyLine(const QByteArray &text)
{
    const char *data = text.constData();
    const char *end = data + text.size();
    const char *at = data;
    while (end - at >= 2) {
        const void *lf = std::memchr(at, '\n', size_t(end - at - 1));
        if (!lf)
            return -1;
        const char *found = static_cast<const char *>(lf);
        if (found[1] == '\n')
            return found - data;
        at = found + 1;
    }
    return -1;
}

QByteArray unfoldHeaders(const QByteArray &headers)
{
    // Unfolding never grows the text: written straight into a buffer of the input's size.
    QByteArray out(headers.size(), Qt::Uninitialized);
    char *o = out.data();
    const char *p = headers.constData();
    const char *const end = p + headers.size();
    bool quoted = false;
    while (p < end) {
        const char *const special = nextUnfoldingByte(p, end);
        std::memcpy(o, p, size_t(special - p));
        o += special - p;
        p = special;
        if (p == end)
            break;
        const char c = *p++;
        *o = c;
        if (c == '\\') {
            // The escaped byte is copied as it stands, whatever it is.
            ++o;
            if (p < end)
                *o++ = *p++;
        } else if (c == '"') {
            ++o;
            quoted = !quoted;
        } else if (p < end && isFoldingBlank(*p)) {
            ++p;
            if (!quoted)
                *o++ = ' ';
        } else {
            ++o;
            // A quoted string never spans header fields: an unbalanced quote in one
            // header must not change how every later header unfolds.
            quoted = false;
        }
    }
    // Nothing folded: the input as it stands, without a second copy.
    if (o - out.constData() == headers.size())
        return headers;
    out.truncate(o - out.constData());
    return out;
}

// One pass over the lines: the empty line that ends the header area is noticed where a
// line would start, not looked for over the whole text first. Every store asks for a
// dozen headers, most of them absent, each a walk of the whole header block.
QByteArray findHeader(const QByteArray &text, const QByteArray &name)
{
    const char *data = text.constData();
    const qsizetype size = text.size();
    const qsizetype nameSize = name.size();
    // A name holding a line break names no field; the comparison below stays in one line.
    if (size == 0 || (size >= 2 && data[0] == '\n' && data[1] == '\n') || name.contains('\n'))
        return QByteArray();
    const auto lineEndFrom = [data, size](qsizetype from) {
        const void *lf = std::memchr(data + from, '\n', size_t(size - from));
        return lf ? static_cast<const char *>(lf) - data : size;
    };
    qsizetype lineStart = 0;
    while (lineStart < size) {
        // No later line has more room for the name than this one.
        if (nameSize >= size - lineStart)
            return QByteArray();
        qsizetype i = 0;
        while (i < nameSize && asciiLower(data[lineStart + i]) == asciiLower(name.at(i)))
            ++i;
        if (i == nameSize) {
            qsizetype pos = lineStart + nameSize;
            while (pos < size && isFoldingBlank(data[pos]))
                ++pos;
            // Only blanks may stand between the name and its colon, so "Toto:" is
            // not a "To" header.
            if (pos < size && data[pos] == ':') {
                ++pos;
                while (pos < size && isFoldingBlank(data[pos]))
                    ++pos;
                qsizetype lineEnd = lineEndFrom(pos);
                QByteArray value(data + pos, lineEnd - pos);
                // A continuation starts with a blank, so never at the empty line.
                while (lineEnd + 1 < size && isFoldingBlank(data[lineEnd + 1])) {
                    const qsizetype next = lineEnd + 2;
                    const qsizetype nextEnd = lineEndFrom(next);
                    value.append(' ');
                    value.append(data + next, nextEnd - next);
                    lineEnd = nextEnd;
                }
                return value;
            }
        }
        // Next line start that is not a continuation line; every LF is passed in turn,
        // so the first one followed by another is where the header area ends.
        qsizetype next = lineStart;
        do {
            next = lineEndFrom(next);
            if (next + 1 >= size || data[next + 1] == '\n')
                return QByteArray();
            ++next;
        } while (isFoldingBlank(data[next]));
        lineStart = next;
    }
    return QByteArray();
}

QByteArray stripHeaderComments(const QByteArray &value)
{
    QByteArray out;
    out.reserve(value.size());
    qsizetype pos = 0;
    while (pos < value.size()) {
        const qsizetype open = value.indexOf('(', pos);
        if (open < 0)
            break;
        const qsizetype close = value.indexOf(')', open + 1);
        if (close < 0)
            break;
        out.append(value.constData() + pos, open - pos);
        pos = close + 1;
    }
    out.append(value.constData() + pos, value.size() - pos);
    return out;
}

QByteArray rawHeaderValue(const QByteArray &text, const QByteArray &name, bool stripComments)
{
    const QByteArray value = findHeader(text, name);
    return stripComments ? stripHeaderComments(value) : value;
}

QString headerValue(const QByteArray &text, const QByteArray &name, bool stripComments)
{
    return decodeEncodedWords(rawHeaderValue(text, name, stripComments)).trimmed();
}

QString headerValue(const QByteArray &text, const QString &name, bool stripComments)
{
    return headerValue(text, name.toLatin1(), stripComments);
}

QString headerValue(const QByteArray &text, const char *name, bool stripComments)
{
    return headerValue(text, QByteArray(name), stripComments);
}
