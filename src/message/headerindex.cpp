#include "message/headerindex_p.h"

#include <cstring>

namespace {

bool isIndexBlank(char c)
{
    return c == ' ' || c == '\t';
}

char lowerIndexByte(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

// The walk is findHeader's, line by line: the first line starts at 0 whatever it holds,
// the area ends at the first LF followed by another (or by nothing), and a line that
// starts with a blank continues the one before. A field's name is what comes before the
// line's first colon, less the blanks that may stand before the colon; a name without
// colon, blank or line break matches a line exactly when it is that name.
HeaderIndex::HeaderIndex(const QByteArray &text) : block(text)
{
    const char *data = block.constData();
    const qsizetype size = block.size();
    if (size == 0 || (size >= 2 && data[0] == '\n' && data[1] == '\n'))
        return;
    const auto lineEndFrom = [data, size](qsizetype from) {
        const void *lf = std::memchr(data + from, '\n', size_t(size - from));
        return lf ? static_cast<const char *>(lf) - data : size;
    };
    qsizetype lineStart = 0;
    for (;;) {
        const qsizetype lineEnd = lineEndFrom(lineStart);
        const void *colonAt = std::memchr(data + lineStart, ':', size_t(lineEnd - lineStart));
        if (colonAt) {
            const qsizetype colon = static_cast<const char *>(colonAt) - data;
            qsizetype nameEnd = colon;
            while (nameEnd > lineStart && isIndexBlank(data[nameEnd - 1]))
                --nameEnd;
            if (nameEnd > lineStart) {
                qsizetype pos = colon + 1;
                while (pos < lineEnd && isIndexBlank(data[pos]))
                    ++pos;
                qsizetype valueEnd = lineEnd;
                bool continued = false;
                // As findHeader joins them: a continuation never starts at the empty line.
                while (valueEnd + 1 < size && isIndexBlank(data[valueEnd + 1])) {
                    valueEnd = lineEndFrom(valueEnd + 2);
                    continued = true;
                }
                fields.append(Field{lineStart, nameEnd - lineStart, pos, valueEnd, continued});
            }
        }
        qsizetype next = lineEnd;
        for (;;) {
            if (next + 1 >= size || data[next + 1] == '\n')
                return;
            ++next;
            if (!isIndexBlank(data[next]))
                break;
            next = lineEndFrom(next);
        }
        lineStart = next;
    }
}

bool HeaderIndex::answersFor(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (c == ':' || c == '\n' || isIndexBlank(c))
            return false;
    }
    return true;
}

bool HeaderIndex::find(QByteArrayView loweredName, QByteArray &value) const
{
    const char *data = block.constData();
    const qsizetype size = loweredName.size();
    for (const Field &field : fields) {
        if (field.nameSize != size)
            continue;
        const char *name = data + field.nameStart;
        qsizetype i = 0;
        while (i < size && lowerIndexByte(name[i]) == loweredName[i])
            ++i;
        if (i < size)
            continue;
        if (!field.continued) {
            value = QByteArray(data + field.valueStart, field.valueEnd - field.valueStart);
            return true;
        }
        // Each line break and the blank after it become one blank, as findHeader joins
        // continuation lines.
        QByteArray joined;
        joined.reserve(field.valueEnd - field.valueStart);
        qsizetype from = field.valueStart;
        for (;;) {
            const void *lf = std::memchr(data + from, '\n', size_t(field.valueEnd - from));
            if (!lf) {
                joined.append(data + from, field.valueEnd - from);
                break;
            }
            const qsizetype at = static_cast<const char *>(lf) - data;
            joined.append(data + from, at - from);
            joined.append(' ');
            from = at + 2;
        }
        value = joined;
        return true;
    }
    return false;
}
