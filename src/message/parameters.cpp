#include "message/parameters.h"

#include "message/charsets.h"
#include "toolkit/util/escaping.h"

#include <QStringList>

namespace {

bool isAttributeChar(uchar b)
{
    if (b <= 0x20 || b >= 0x7F)
        return false;
    static const char excluded[] = "*'%()<>@,;:\\\"/[]?=";
    return !strchr(excluded, b);
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

// "%" and two hex digits become that byte; every other character is taken as Latin-1.
QByteArray percentDecoded(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 2 < text.size()) {
            const int high = hexValue(text.at(i + 1));
            const int low = hexValue(text.at(i + 2));
            if (high >= 0 && low >= 0) {
                out.append(char(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    }
    return out;
}

// An extended value "charset'language'text": the charset and the %-decoded text. A
// value with fewer than two apostrophes is all text.
QByteArray splitExtendedValue(const QString &value, QString &charset)
{
    const qsizetype first = value.indexOf(QLatin1Char('\''));
    const qsizetype second = first < 0 ? -1 : value.indexOf(QLatin1Char('\''), first + 1);
    if (second < 0)
        return percentDecoded(value);
    charset = value.left(first).trimmed();
    // Apostrophes in the text itself are common in file names; they stay part of it.
    return percentDecoded(value.mid(second + 1));
}

QByteArray latin1Bytes(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text)
        out.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    return out;
}

QString convert(const QByteArray &bytes, const QString &charset)
{
    if (!charset.isEmpty()) {
        if (std::optional<QString> text = decodeCharset(bytes, charset))
            return *text;
    }
    return QString::fromLatin1(bytes);
}

void joinContinuations(QMap<QString, QString> &parameters)
{
    QMap<QString, QString> rebuilt;
    QStringList starredBases;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        const qsizetype star = it.key().indexOf(QLatin1Char('*'));
        if (star < 0) {
            if (!rebuilt.contains(it.key()))
                rebuilt.insert(it.key(), it.value());
        } else if (!starredBases.contains(it.key().left(star))) {
            starredBases.append(it.key().left(star));
        }
    }
    for (const QString &base : starredBases) {
        const QString single = base + QLatin1Char('*');
        QString charset;
        QByteArray bytes;
        if (parameters.contains(single)) {
            bytes = splitExtendedValue(parameters.value(single), charset);
        } else {
            for (int i = 0;; ++i) {
                const QString plain = base + QLatin1Char('*') + QString::number(i);
                const QString starred = plain + QLatin1Char('*');
                if (parameters.contains(starred)) {
                    const QString segment = parameters.value(starred);
                    if (i == 0)
                        bytes.append(splitExtendedValue(segment, charset));
                    else
                        bytes.append(percentDecoded(segment));
                } else if (parameters.contains(plain)) {
                    bytes.append(latin1Bytes(parameters.value(plain)));
                } else {
                    break;
                }
            }
        }
        rebuilt.insert(base, convert(bytes, charset));
    }
    parameters = rebuilt;
}

// A parameter's value: a quoted string stops at its closing quote, and what a broken
// generator wrote after it (a literal "\r\n") up to the next ";" is no part of it. A value
// that ends with a quote as well keeps every quote inside it, as names with unescaped
// quotes were read before.
QString parameterValue(const QString &text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && !text.endsWith(QLatin1Char('"'))) {
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text.at(i) == QLatin1Char('\\'))
                ++i;
            else if (text.at(i) == QLatin1Char('"'))
                return unquoteString(text.left(i + 1), true);
        }
    }
    return unquoteString(text, true);
}

} // namespace

QByteArray encodeParameterValue(const QString &text, const QString &charset)
{
    static const char hex[] = "0123456789ABCDEF";
    std::optional<QByteArray> encoded = encodeCharset(text, charset);
    const QByteArray bytes = encoded ? *encoded : text.toLatin1();
    QByteArray out = charset.toLatin1() + "''";
    for (const char c : bytes) {
        const uchar b = uchar(c);
        if (isAttributeChar(b)) {
            out.append(char(b));
        } else {
            out.append('%');
            out.append(hex[b >> 4]);
            out.append(hex[b & 15]);
        }
    }
    return out;
}

bool parseParameterList(const QString &value, MIMEContentType &out)
{
    // Empty fields are kept while splitting so that a value starting with ";" has no
    // type instead of taking its first parameter as the type.
    const QStringList fields = splitQuoted(QStringLiteral(";"), value, true);
    if (fields.isEmpty())
        return false;
    const QString type = fields.first().trimmed();
    if (type.isEmpty())
        return false;
    out.type = type;
    bool extended = false;
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const QString &field = fields.at(i);
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = field.left(equals).trimmed().toLower();
        out.parameters.insert(name, parameterValue(field.mid(equals + 1).trimmed()));
        if (name.contains(QLatin1Char('*')))
            extended = true;
    }
    if (extended)
        joinContinuations(out.parameters);
    return true;
}
