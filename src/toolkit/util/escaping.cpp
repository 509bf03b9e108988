/*
 * Escapes, quotes and splits the text fields of data files, and reverses those steps. The
 * backslash readers go through the text once with a pending flag, which tells an escaping
 * backslash from an escaped one. The list functions apply the field escaping in two layers, and
 * splitting must undo them in the opposite order. splitQuoted works separately and leaves quotes
 * and backslashes in its fields.
 */
#include "toolkit/util/escaping.h"

#include <algorithm>

QString escapeText(const QString &text, const QString &extra, bool escapeSpaces)
{
    // Most fields (every overview field of every stored message) hold nothing to escape:
    // they are given back shared instead of copied character by character.
    if (!text.isEmpty() && extra.isEmpty() && !escapeSpaces) {
        const auto needsEscape = [](QChar c) {
            const char16_t u = c.unicode();
            return u == u'\t' || u == u'\n' || u == u'\r' || u == u'\\';
        };
        if (std::none_of(text.cbegin(), text.cend(), needsEscape))
            return text;
    }
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            if (c == QLatin1Char(' ') && escapeSpaces) {
                out += QLatin1String("\\s");
            } else {
                // The characters of extra must not include n, r or t, nor s where blanks are
                // unescaped: unescapeText would read the backslash and letter as a control
                // character or blank. A backslash in extra has no effect, as the case above has
                // already handled it.
                if (extra.contains(c))
                    out += QLatin1Char('\\');
                out += c;
            }
        }
    }
    return out;
}

QString unescapeText(const QString &text, bool unescapeSpaces)
{
    QString out;
    out.reserve(text.size());
    bool pending = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The second backslash of a pair is written and clears the flag, so two backslashes
        // followed by n give one backslash and a plain n, not a line feed. A single backslash at
        // the end of the text is dropped.
        if (u == '\\') {
            if (pending)
                out += c;
            pending = !pending;
            continue;
        }
        if (pending && u == 'n')
            out += QLatin1Char('\n');
        else if (pending && u == 'r')
            out += QLatin1Char('\r');
        else if (pending && u == 't')
            out += QLatin1Char('\t');
        else if (pending && u == 's' && unescapeSpaces)
            out += QLatin1Char(' ');
        else
            out += c;
        // An unknown escape loses its backslash and keeps its character, which is how the
        // characters escaped through extra come back.
        pending = false;
    }
    return out;
}

QString joinEscapedList(const QStringList &list)
{
    QStringList escaped;
    escaped.reserve(list.size());
    for (const QString &item : list)
        escaped << escapeText(item);
    // The second pass keeps TABs inside items apart from the joining ones. Items "a<TAB>b" and "c"
    // first become a\tb and c; after joining, the whole is a\\tb\tc, where the doubled backslash
    // marks the inner TAB.
    return escapeText(escaped.join(QLatin1Char('\t')));
}

QStringList splitEscapedList(const QString &field)
{
    const QString joined = unescapeText(field);
    if (joined.isEmpty())
        return {};
    // Only the joining TABs are real at this point; those inside items are still escaped, so the
    // split has to come before the items are unescaped.
    QStringList items = joined.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
    for (QString &item : items)
        item = unescapeText(item);
    return items;
}

QString quoteString(const QString &text, bool addQuotes)
{
    QString out;
    out.reserve(text.size() + 2);
    if (addQuotes)
        out += QLatin1Char('"');
    for (const QChar c : text) {
        // Control characters pass through unchanged, unlike in escapeText.
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    if (addQuotes)
        out += QLatin1Char('"');
    return out;
}

QString unquoteString(const QString &text, bool stripQuotes)
{
    QStringView body(text);
    // A lone quote character passes both tests, so the size check turns it into an empty body.
    // Text with a quote at one end only keeps it.
    if (stripQuotes && body.startsWith(QLatin1Char('"')) && body.endsWith(QLatin1Char('"')))
        body = body.size() < 2 ? QStringView() : body.mid(1, body.size() - 2);

    QString out;
    out.reserve(body.size());
    bool pending = false;
    for (const QChar c : body) {
        if (c == QLatin1Char('\\')) {
            if (pending)
                out += c;
            pending = !pending;
        } else {
            out += c;
            pending = false;
        }
    }
    return out;
}

QStringList splitQuoted(const QString &separator, const QString &text, bool keepEmpty)
{
    QStringList fields;
    // An empty separator would match at every position and never advance.
    if (separator.isEmpty()) {
        if (!text.isEmpty() || keepEmpty)
            fields << text;
        return fields;
    }

    const QStringView whole(text);
    // Read a character at a time; the separator is looked for only where its first
    // character stands.
    const char16_t *units = whole.utf16();
    const char16_t first = separator.front().unicode();
    bool inQuotes = false;
    qsizetype start = 0;
    // True only while the last separator found ends the text. With "," and keepEmpty, "a,,b,"
    // gives a, an empty field and b, while an empty text still gives one empty field.
    bool splitAtEnd = false;
    qsizetype i = 0;
    while (i < whole.size()) {
        if (units[i] == u'"') {
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        // Comparing the first character before the full match keeps the common step cheap. After
        // an unclosed quote nothing splits any more, and the remainder becomes one field.
        if (!inQuotes && units[i] == first && whole.sliced(i).startsWith(separator)) {
            const QStringView part = whole.mid(start, i - start);
            if (!part.isEmpty() || keepEmpty)
                fields << part.toString();
            i += separator.size();
            start = i;
            splitAtEnd = i >= whole.size();
            continue;
        }
        ++i;
    }
    if (!splitAtEnd) {
        const QStringView rest = whole.mid(start);
        if (!rest.isEmpty() || keepEmpty)
            fields << rest.toString();
    }
    return fields;
}
