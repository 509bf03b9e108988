#include "message/searchtext.h"

#include "message/headertext.h"
#include "message/message.h"
#include "message/mimestructure.h"

#include <QVarLengthArray>

namespace {

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlnum(char16_t c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}

// Kinds whose decoded text filters and the junk filter read: the text kinds and the
// message kinds. Images and other binary kinds would only feed noise into the tokens.
bool holdsReadText(MIMEKind kind)
{
    const MIMEFamily family = mimeFamily(kind);
    return family == MIMEFamily::Text || family == MIMEFamily::Message;
}

// The words of a text pass through here by the million when the junk filter trains, so a
// word is a range of the text, it is looked up in place, and only a token not seen before
// in this message costs an allocation.
struct JunkTokenSink
{
    QStringView prefix;
    QStringList &list;
    QSet<QString> &seen;
    QVarLengthArray<char16_t, 128> buffer;
    // Tokens wanted at most; the list stops growing there.
    qsizetype limit = -1;

    bool full() const { return limit >= 0 && list.size() >= limit; }

    void word(const char16_t *run, qsizetype size)
    {
        qsizetype start = 0;
        qsizetype end = size;
        while (start < end && !isAsciiAlnum(run[start]))
            ++start;
        while (end > start && !isAsciiAlnum(run[end - 1]))
            --end;
        const qsizetype length = end - start;
        if (length < 3 || length > 15)
            return;
        // A number keeps its inner "," and "." ("1,000", "3.14") and is still only a number.
        bool allDigits = true;
        for (qsizetype i = start; i < end && allDigits; ++i) {
            const char16_t c = run[i];
            allDigits = isAsciiDigit(c) || c == u',' || c == u'.';
        }
        if (allDigits)
            return;
        buffer.resize(prefix.size() + length);
        char16_t *out = buffer.data();
        for (const QChar c : prefix)
            *out++ = c.unicode();
        for (qsizetype i = start; i < end; ++i) {
            const char16_t c = run[i];
            *out++ = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        const QChar *chars = reinterpret_cast<const QChar *>(buffer.constData());
        if (full() || seen.contains(QString::fromRawData(chars, buffer.size())))
            return;
        const QString token(chars, buffer.size());
        seen.insert(token);
        list.append(token);
    }

    // Every character either joins the word being read or ends it and is dropped, so a word
    // is always the run since the last ending character.
    void text(QStringView text)
    {
        const char16_t *chars = text.utf16();
        const qsizetype size = text.size();
        qsizetype runStart = 0;
        const auto endWord = [&](qsizetype i) {
            word(chars + runStart, i - runStart);
            runStart = i + 1;
        };
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = chars[i];
            if (isAsciiAlnum(c) || c == u'!' || c == u'$' || c == u'\'')
                continue;
            const bool nextIsDigit = i + 1 < size && isAsciiDigit(chars[i + 1]);
            const bool afterDigit = i > runStart && isAsciiDigit(chars[i - 1]);
            if (c == u',' || c == u'.') {
                if (!(afterDigit && nextIsDigit))
                    endWord(i);
            } else if (c == u'-') {
                if (afterDigit && nextIsDigit)
                    endWord(i);
            } else {
                endWord(i);
            }
        }
        word(chars + runStart, size - runStart);
    }
};

bool isHeaderNameForTokens(QStringView name)
{
    for (const QChar c : name) {
        if (!isAsciiLetter(c.unicode()) && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

bool isSearchedTextKind(MIMEKind kind)
{
    return holdsReadText(kind);
}

void tokenizeText(const QString &text, const QString &prefix, QStringList &list, QSet<QString> &seen)
{
    JunkTokenSink sink{prefix, list, seen, {}};
    sink.text(text);
}

bool Message::searchTexts(QByteArray &headers, QByteArray &partHeaders, QString &text, QByteArray &body)
{
    headers.clear();
    partHeaders.clear();
    text.clear();
    body.clear();
    if (!mime && !parseMIME(false, false))
        return false;
    if (!mime)
        return false;
    headers = headerBytes();
    body = bodyBytes();
    const QByteArray &parsed = mime->parsedContent;
    const int count = int(mime->parts.size());
    for (int part = 1; part <= count; ++part) {
        if (count > 1)
            partHeaders.append(MIMEStructure::partHeaders(parsed, mime->part(part)));
        if (holdsReadText(mime->part(part).kind)) {
            text += MIMEStructure::partText(parsed, mime->part(part), true);
            text += QLatin1Char('\n');
        }
    }
    return true;
}

QString Message::junkText()
{
    QByteArray headers;
    QByteArray partHeaders;
    QString text;
    QByteArray body;
    if (!searchTexts(headers, partHeaders, text, body))
        return QString();
    QByteArray joined = unfoldHeaders(headers + partHeaders);
    joined.replace("\n\n", "\n");
    const qsizetype nul = joined.indexOf('\0');
    if (nul >= 0)
        joined.truncate(nul);
    return QString::fromLatin1(joined) + QLatin1Char('\n') + text;
}

QStringList Message::junkTokens(const QSet<QString> &ignored)
{
    return junkTokens(ignored, -1);
}

namespace {

// The lines of the junk text (the header block with the parts' headers, then each text
// part) read one by one: header lines give their words with the header's name in front
// until the first empty line, every later line gives bare words.
struct JunkLineReader
{
    JunkTokenSink &sink;
    const QSet<QString> &ignored;
    bool inHeader = true;
    QString prefix;

    void line(QStringView line)
    {
        if (line.isEmpty()) {
            inHeader = false;
            return;
        }
        sink.prefix = QStringView();
        if (!inHeader) {
            sink.text(line);
            return;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            sink.text(line);
            return;
        }
        prefix = line.left(colon).toString().toLower();
        if (ignored.contains(prefix) || !isHeaderNameForTokens(prefix))
            return;
        prefix += QLatin1Char('*');
        sink.prefix = prefix;
        sink.text(line.mid(colon));
    }

    // Every piece between line feeds, the one after the last included.
    void lines(QStringView text)
    {
        qsizetype from = 0;
        while (from <= text.size() && !sink.full()) {
            qsizetype to = text.indexOf(QLatin1Char('\n'), from);
            if (to < 0)
                to = text.size();
            line(text.mid(from, to - from));
            from = to + 1;
        }
    }
};

} // namespace

QStringList Message::junkTokens(const QSet<QString> &ignored, int limit)
{
    QStringList list;
    QSet<QString> seen;
    seen.reserve(256);
    JunkTokenSink sink{QStringView(), list, seen, {}, limit};
    JunkLineReader reader{sink, ignored};
    // The tokens of junkText(), read part by part: a text of megabytes is never joined to
    // the others or copied whole, so reading a message holds little more than the message,
    // one part's text and the tokens.
    if (!mime && !parseMIME(false, false))
        return list;
    if (!mime)
        return list;
    const QByteArray &parsed = mime->parsedContent;
    const int count = int(mime->parts.size());
    QByteArray joined = headerBytes();
    for (int part = 1; part <= count && count > 1; ++part)
        joined.append(MIMEStructure::partHeaders(parsed, mime->part(part)));
    joined = unfoldHeaders(joined);
    joined.replace("\n\n", "\n");
    const qsizetype nul = joined.indexOf('\0');
    if (nul >= 0)
        joined.truncate(nul);
    reader.lines(QString::fromLatin1(joined));
    for (int part = 1; part <= count && !sink.full(); ++part) {
        if (holdsReadText(mime->part(part).kind))
            reader.lines(MIMEStructure::partText(parsed, mime->part(part), true));
    }
    return list;
}
