#include "message/searchtext.h"

#include "message/headertext.h"
#include "message/message.h"
#include "message/messageservices.h"

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAsciiAlnum(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}

// Kinds whose decoded text filters and the junk filter read: the text kinds and the
// message kinds. Images and other binary kinds would only feed noise into the tokens.
bool isTextKind(int kind)
{
    return (kind >= 0x101 && kind <= 0x104) || (kind >= 0x701 && kind <= 0x703);
}

void endToken(QString &current, const QString &prefix, QStringList &list, QSet<QString> &seen)
{
    qsizetype start = 0;
    qsizetype end = current.size();
    while (start < end && !isAsciiAlnum(current.at(start)))
        ++start;
    while (end > start && !isAsciiAlnum(current.at(end - 1)))
        --end;
    const qsizetype length = end - start;
    if (length >= 3 && length <= 15) {
        // A number keeps its inner "," and "." ("1,000", "3.14") and is still only a number.
        bool allDigits = true;
        for (qsizetype i = start; i < end && allDigits; ++i) {
            const QChar c = current.at(i);
            allDigits = isAsciiDigit(c) || c == QLatin1Char(',') || c == QLatin1Char('.');
        }
        if (!allDigits) {
            const QString token = prefix + current.mid(start, length);
            if (!seen.contains(token)) {
                seen.insert(token);
                list.append(token);
            }
        }
    }
    current.clear();
}

bool isHeaderNameForTokens(const QString &name)
{
    for (const QChar c : name) {
        if (!isAsciiLetter(c) && c != QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

void tokenizeText(const QString &text, const QString &prefix, QStringList &list, QSet<QString> &seen)
{
    QString current;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const bool nextIsDigit = i + 1 < size && isAsciiDigit(text.at(i + 1));
        const bool afterDigit = !current.isEmpty() && isAsciiDigit(current.back());
        if (isAsciiLetter(c)) {
            current.append(c.toLower());
        } else if (isAsciiDigit(c)) {
            current.append(c);
        } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            if (afterDigit && nextIsDigit)
                current.append(c);
            else
                endToken(current, prefix, list, seen);
        } else if (c == QLatin1Char('-')) {
            if (afterDigit && nextIsDigit)
                endToken(current, prefix, list, seen);
            else
                current.append(c);
        } else if (c == QLatin1Char('!') || c == QLatin1Char('$') || c == QLatin1Char('\'')) {
            current.append(c);
        } else {
            endToken(current, prefix, list, seen);
        }
    }
    endToken(current, prefix, list, seen);
}

bool Message::searchTexts(QByteArray &headers, QByteArray &partHeaders, QString &text, QByteArray &body)
{
    headers.clear();
    partHeaders.clear();
    text.clear();
    body.clear();
    if (!mime && !parseMIME(false, false))
        return false;
    const MIMEStructureHooks &hooks = mimeStructureHooks();
    if (!mime || !hooks.partCount)
        return false;
    headers = headerBytes();
    body = bodyBytes();
    const int count = hooks.partCount(mime);
    for (int part = 1; part <= count; ++part) {
        if (count > 1 && hooks.partHeaders)
            partHeaders.append(hooks.partHeaders(mime, part));
        if (hooks.partKind && hooks.partText && isTextKind(hooks.partKind(mime, part))) {
            text += hooks.partText(mime, part, true);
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
    QStringList list;
    QSet<QString> seen;
    bool inHeader = true;
    const QStringList lines = junkText().split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            inHeader = false;
            continue;
        }
        if (!inHeader) {
            tokenizeText(line, QString(), list, seen);
            continue;
        }
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            tokenizeText(line, QString(), list, seen);
            continue;
        }
        const QString name = line.left(colon).toLower();
        if (ignored.contains(name) || !isHeaderNameForTokens(name))
            continue;
        tokenizeText(line.mid(colon), name + QLatin1Char('*'), list, seen);
    }
    return list;
}
