/*
 * Finds links in message text and prepares them for launching. A scan can skip hopeless positions
 * with canStartURL and ask urlLength about the others; that measures a run of link characters
 * first, then tests the run against the scheme table or the address pattern. Separate functions
 * choose a launch prefix, decode escapes, join wrapped lines and build an archive address. Calls
 * share nothing but constant tables and compiled expressions.
 */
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

namespace {

// isURLChar with end standing for the end of the text: a bracketed URL is judged within
// its brackets.
bool isURLCharBefore(const QString &text, int pos, int end, bool bracketed)
{
    if (pos < 0 || pos >= end)
        return false;
    const QChar ch = text.at(pos);
    if (ch.isLetter() || ch.isDigit())
        return true;
    int p = pos;
    int c = latin1Code(ch);
    if (bracketed && c == '\n')
        return true;
    // A separator hands the decision to its successor: in "a.b" the full stop passes because of
    // "b", in "a. b" it fails because a blank is below 33. The last character before end is judged
    // as itself.
    if ((c == '.' || c == ':' || c == ',' || c == ';') && p < end - 1) {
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
        return !(p + 1 < end && text.at(p + 1) == QLatin1Char(' '));
    default:
        return true;
    }
}

// Longer candidates than this are cut: every position a scan starts at costs at most this
// much, so a line of thousands of link characters is measured in linear time.
constexpr int maximumURLLength = 512;

} // namespace

bool isURLChar(const QString &text, int pos, bool bracketed)
{
    return isURLCharBefore(text, pos, int(text.size()), bracketed);
}

bool canStartURL(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
        return true;
    if (u >= 0xC0 && u <= 0xFF)
        return u != 0xD7 && u != 0xF7;
    // An apostrophe and braces fit the address pattern too, but isURLChar refuses them. The range
    // test must come before the cast, which would turn 0x0123 into 0x23, a "#".
    return u < 128 && QByteArrayView("-#$%&*+/=?^_`|~").contains(char(u));
}

URLScanContext urlScanContext(const QString &text)
{
    // The last index serves every position: a closing bracket exists at or after pos exactly when
    // that index is at least pos. A missing bracket gives -1.
    return {text.lastIndexOf(QLatin1Char('>')), text.lastIndexOf(QLatin1Char(']'))};
}

int urlLength(const QString &text, int pos)
{
    // Only a URL after a bracket needs to know of a closing one; a single look suffices.
    URLScanContext context;
    if (pos >= 1 && pos < text.size()) {
        // The first closing bracket from pos on serves as well as the last, since the other
        // overload only compares the index with pos. The colon case covers "<URL:".
        if (text.at(pos - 1) == QLatin1Char('<'))
            context.lastGreater = text.indexOf(QLatin1Char('>'), pos);
        else if (pos >= 5 && text.at(pos - 1) == QLatin1Char(':'))
            context.lastGreater = text.indexOf(QLatin1Char('>'), pos);
        if (text.at(pos - 1) == QLatin1Char('['))
            context.lastBracket = text.indexOf(QLatin1Char(']'), pos);
    }
    return urlLength(text, pos, context);
}

int urlLength(const QString &text, int pos, const URLScanContext &context)
{
    if (pos < 0 || pos >= text.size())
        return 0;

    const int size = int(text.size());
    QChar closer;
    const bool angle = (pos >= 5 && QStringView(text).mid(pos - 5, 5).compare(QLatin1String("<url:"), Qt::CaseInsensitive) == 0)
        || (pos >= 1 && text.at(pos - 1) == QLatin1Char('<'));
    // Without a closing bracket closer stays null and the URL is measured as plain text.
    if (angle && context.lastGreater >= pos)
        closer = QLatin1Char('>');
    else if (!angle && pos >= 1 && text.at(pos - 1) == QLatin1Char('[') && context.lastBracket >= pos)
        closer = QLatin1Char(']');

    // The bracketed area runs to the first closing bracket; the scan stops there, or at the
    // first character that cannot belong, whichever comes first, without looking further.
    int length = 0;
    if (!closer.isNull()) {
        while (pos + length < size && length < maximumURLLength && text.at(pos + length) != closer) {
            const int at = pos + length;
            const int end = at + 1 < size && text.at(at + 1) == closer ? at + 1 : size;
            if (!isURLCharBefore(text, at, end, true))
                break;
            ++length;
        }
    } else {
        while (pos + length < size && length < maximumURLLength && isURLChar(text, pos + length, false))
            ++length;
    }
    if (length == 0)
        return 0;
    const QStringView candidate = QStringView(text).mid(pos, length);

    for (const SchemeRule &rule : schemeRules) {
        if (candidate.size() > rule.prefix.size()
            && candidate.startsWith(rule.prefix, Qt::CaseInsensitive)) {
            int found = int(candidate.size());
            // At the end of a text "news:comp.lang." is a candidate of 15 characters and yields
            // 14.
            if (rule.stripTrailingDots) {
                while (found > 0 && candidate.at(found - 1) == QLatin1Char('.'))
                    --found;
            }
            return found;
        }
    }
    // Every address holds an "@"; the pattern need not be tried on a candidate without one.
    if (!candidate.contains(QLatin1Char('@')))
        return 0;
    return emailAddressLength(candidate);
}

int emailAddressLength(const QString &text)
{
    // The explicit view selects the other overload; passing text itself would recurse without end.
    return emailAddressLength(QStringView(text));
}

int emailAddressLength(QStringView text)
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
                // Together with the loop's own step this passes all three characters. The decoded
                // one is not looked at again, so "%2541" becomes "%41".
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
    // These characters have a meaning of their own in a query string; "a+b@x" becomes "a%2bb@x".
    id.replace(QLatin1Char('+'), QLatin1String("%2b"));
    id.replace(QLatin1Char('?'), QLatin1String("%3f"));
    id.replace(QLatin1Char('='), QLatin1String("%3d"));
    return QStringLiteral("https://groups.google.com/groups?q=msgid:") + id + QStringLiteral("&ic=1");
}

QString cleanURL(const QString &url)
{
    // Blanks go only beside a line break: "a b \r\n  c" becomes "a bc".
    static const QRegularExpression lineBreak(QStringLiteral("[ \\t]*[\\r\\n]+[ \\t]*"));
    QString result = url;
    result.remove(lineBreak);
    return result;
}
