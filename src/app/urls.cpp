#include "app/urls.h"

#include <QRegularExpression>

namespace {

// Local part of dot-separated runs of letters (Latin-1 letters included), digits and
// "-#$%&'*+/=?^_`{|}~"; a domain of two labels or more, or a bracketed IPv4 literal.
const QString emailAddressPattern = QStringLiteral(
    "(((([A-Za-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u00FF]|[0-9])|[-#$%&'*+/=?^_`{|}~])+"
    "([.](([A-Za-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u00FF]|[0-9])|[-#$%&'*+/=?^_`{|}~])+)*)@"
    "(((((([A-Za-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u00FF]|[0-9])|-)+))"
    "([.](((([A-Za-z\u00C0-\u00D6\u00D8-\u00F6\u00F8-\u00FF]|[0-9])|-)+)))+)|"
    "([[][0-9]{1,3}([.][0-9]{1,3}){3}[]])))");

const QRegularExpression &emailAddressExpression()
{
    static const QRegularExpression expression(emailAddressPattern);
    return expression;
}

// Characters beyond Latin-1 count as 0, which no rule below accepts.
int latin1Code(QChar c)
{
    return c.unicode() > 255 ? 0 : c.unicode();
}

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

struct SchemeRule
{
    QLatin1String prefix;
    bool stripTrailingDots;
};

const SchemeRule schemeRules[] = {
    {QLatin1String("file:"), false},    {QLatin1String("ftp://"), false},
    {QLatin1String("ftp."), false},     {QLatin1String("gopher:"), false},
    {QLatin1String("http://"), false},  {QLatin1String("https://"), false},
    {QLatin1String("mailto:"), false},  {QLatin1String("news:"), true},
    {QLatin1String("nntp:"), true},     {QLatin1String("rlogin:"), false},
    {QLatin1String("telnet:"), false},  {QLatin1String("www."), false},
};

} // namespace

bool isURLChar(const QString &text, int pos, bool bracketed)
{
    if (pos < 0 || pos >= text.size())
        return false;
    const QChar ch = text.at(pos);
    if (ch.isLetter() || ch.isDigit())
        return true;
    int p = pos;
    int c = latin1Code(ch);
    if (bracketed && c == '\n')
        return true;
    if ((c == '.' || c == ':' || c == ',' || c == ';') && p < text.size() - 1) {
        ++p;
        c = latin1Code(text.at(p));
    }
    if (c < 33 || c > 126)
        return false;
    switch (c) {
    case '"':
    case '\'':
    case '<':
    case '>':
    case '\\':
    case '{':
    case '}':
        return false;
    case '(':
    case ')':
        return bracketed;
    case ',':
    case '?':
        return !(p + 1 < text.size() && text.at(p + 1) == QLatin1Char(' '));
    default:
        return true;
    }
}

int urlLength(const QString &text, int pos)
{
    if (pos < 0 || pos >= text.size())
        return 0;

    int areaEnd = -1;
    const bool angle = (pos >= 5 && text.mid(pos - 5, 5).compare(QLatin1String("<url:"), Qt::CaseInsensitive) == 0)
        || (pos >= 1 && text.at(pos - 1) == QLatin1Char('<'));
    if (angle)
        areaEnd = int(text.indexOf(QLatin1Char('>'), pos));
    else if (pos >= 1 && text.at(pos - 1) == QLatin1Char('['))
        areaEnd = int(text.indexOf(QLatin1Char(']'), pos));

    QString candidate;
    if (areaEnd >= 0) {
        const QString area = text.mid(pos, areaEnd - pos);
        int length = 0;
        while (length < area.size() && isURLChar(area, length, true))
            ++length;
        candidate = area.left(length);
    } else {
        int length = 0;
        while (pos + length < text.size() && length < 512 && isURLChar(text, pos + length, false))
            ++length;
        candidate = text.mid(pos, length);
    }
    if (candidate.isEmpty())
        return 0;

    for (const SchemeRule &rule : schemeRules) {
        if (candidate.size() > rule.prefix.size()
            && candidate.startsWith(rule.prefix, Qt::CaseInsensitive)) {
            int length = int(candidate.size());
            if (rule.stripTrailingDots) {
                while (length > 0 && candidate.at(length - 1) == QLatin1Char('.'))
                    --length;
            }
            return length;
        }
    }
    return emailAddressLength(candidate);
}

int emailAddressLength(const QString &text)
{
    const QRegularExpressionMatch match = emailAddressExpression().match(
        text, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return match.hasMatch() ? int(match.capturedLength(0)) : 0;
}

QString urlSchemePrefix(const QString &text)
{
    const QString lower = text.toLower();
    static const char *const launchable[] = {"http:",   "https:",  "ftp:",  "mailto:", "gopher:",
                                             "telnet:", "rlogin:", "news:", "nntp:"};
    for (const char *scheme : launchable) {
        if (lower.startsWith(QLatin1String(scheme)))
            return QString();
    }
    if (lower.startsWith(QLatin1String("www.")))
        return QStringLiteral("http://");
    if (lower.startsWith(QLatin1String("ftp.")))
        return QStringLiteral("ftp://");
    if (emailAddressLength(text) > 0)
        return QStringLiteral("orvane:");
    return QString();
}

QString unescapeURL(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('%') && i + 2 < text.size()) {
            const int high = hexValue(text.at(i + 1));
            const int low = hexValue(text.at(i + 2));
            if (high >= 0 && low >= 0) {
                result += QChar(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += text.at(i);
    }
    return result;
}

QString googleMessageURL(const QString &messageId)
{
    QString id = messageId;
    if (id.startsWith(QLatin1Char('<')) && id.endsWith(QLatin1Char('>')) && id.size() >= 2)
        id = id.mid(1, id.size() - 2);
    id.replace(QLatin1Char('+'), QLatin1String("%2b"));
    id.replace(QLatin1Char('?'), QLatin1String("%3f"));
    id.replace(QLatin1Char('='), QLatin1String("%3d"));
    return QStringLiteral("https://groups.google.com/groups?q=msgid:") + id + QStringLiteral("&ic=1");
}

QString cleanURL(const QString &url)
{
    static const QRegularExpression lineBreak(QStringLiteral("[ \\t]*[\\r\\n]+[ \\t]*"));
    QString result = url;
    result.remove(lineBreak);
    return result;
}
