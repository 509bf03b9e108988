#include "viewer/messagehighlighter.h"

#include "app/urls.h"
#include "toolkit/settings/config.h"
#include "viewer/quotelevel.h"

#include <QTextEdit>

namespace {

constexpr int signatureState = 1;

// A URL can only start at a character that may begin one and that does not continue a
// word.
bool urlMayStartAt(const QString &text, int pos)
{
    if (!canStartURL(text.at(pos)))
        return false;
    return pos == 0 || !text.at(pos - 1).isLetterOrNumber();
}

bool startsWithScheme(QStringView text)
{
    static const QLatin1String schemes[] = {
        QLatin1String("file:"),   QLatin1String("ftp"),     QLatin1String("gopher:"),
        QLatin1String("http"),    QLatin1String("mailto:"), QLatin1String("news:"),
        QLatin1String("nntp:"),   QLatin1String("rlogin:"), QLatin1String("telnet:"),
        QLatin1String("www.")};
    for (const QLatin1String &scheme : schemes)
        if (text.startsWith(scheme, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

MessageHighlighter::MessageHighlighter(QTextEdit *editor)
    : QSyntaxHighlighter(editor->document())
{
}

namespace {

ConfigKey highlightColourKey(MessageHighlighter::Kind kind)
{
    using Kind = MessageHighlighter::Kind;
    switch (kind) {
    case Kind::Unquoted:
        return ConfigKey::ReadColourFG;
    case Kind::Quote1:
        return ConfigKey::ReadColourQ1;
    case Kind::Quote2:
        return ConfigKey::ReadColourQ2;
    case Kind::Quote3:
        return ConfigKey::ReadColourQ3;
    case Kind::Quote4:
        return ConfigKey::ReadColourQ4;
    case Kind::Signature:
        return ConfigKey::ReadColourSig;
    case Kind::URL:
        return ConfigKey::ReadColourURL;
    }
    return ConfigKey::ReadColourFG;
}

// A line's kind by its quote depth (quoteLevel gives 0 to 4).
MessageHighlighter::Kind quoteKind(int level)
{
    using Kind = MessageHighlighter::Kind;
    switch (level) {
    case 1:
        return Kind::Quote1;
    case 2:
        return Kind::Quote2;
    case 3:
        return Kind::Quote3;
    case 4:
        return Kind::Quote4;
    default:
        return Kind::Unquoted;
    }
}

} // namespace

QColor MessageHighlighter::kindColour(Kind kind)
{
    return QColor(QRgb(0xff000000u | quint32(Config::getInt(highlightColourKey(kind)) & 0xffffff)));
}

// Each line asks for its format: the setting is read every time (it may change between
// passes), the format made only when it did.
const QTextCharFormat &MessageHighlighter::cachedFormat(Kind kind)
{
    const int slot = int(kind);
    const int setting = Config::getInt(highlightColourKey(kind)) & 0xffffff;
    if (cachedSettings[slot] != setting) {
        cachedSettings[slot] = setting;
        QTextCharFormat format;
        if (kind == Kind::URL) {
            format.setFontUnderline(true);
            format.setAnchor(true);
        }
        format.setForeground(QColor(QRgb(0xff000000u | quint32(setting))));
        cachedFormats[slot] = format;
    }
    return cachedFormats[slot];
}

void MessageHighlighter::highlightBlock(const QString &text)
{
    if (!enabled)
        return;
    int state = previousBlockState();
    Kind kind;
    if (text == QLatin1String("-- ")) {
        state = signatureState;
        kind = Kind::Signature;
    } else {
        kind = state == signatureState ? Kind::Signature : quoteKind(quoteLevel(text, 0));
    }
    setFormat(0, int(text.size()), cachedFormat(kind));

    // Each run of link characters is scanned once, wherever in it a link is tried: a run of
    // thousands of them made every position scan the rest of the run again.
    const URLScanContext context = urlScanContext(text);
    const int size = int(text.size());
    int runEnd = 0;     // the run of link characters holding i ends before runEnd
    int lastMark = -1;  // its last ":", "." or "@"
    int nextAt = -1;    // its first "@" at or after i, -1 when none
    for (int i = 0; i < size; ++i) {
        if (!urlMayStartAt(text, i))
            continue;
        if (i >= runEnd) {
            runEnd = i;
            lastMark = -1;
            nextAt = -1;
            while (runEnd < size && isURLChar(text, runEnd, false)) {
                const QChar c = text.at(runEnd);
                if (c == u':' || c == u'.' || c == u'@')
                    lastMark = runEnd;
                ++runEnd;
            }
        }
        // Every link has a scheme's ":", a "www." or "ftp." dot, or an address's "@": a run
        // without one from here holds no link.
        if (lastMark < i) {
            i = qMax(i, runEnd - 1);
            continue;
        }
        if (nextAt >= 0 && nextAt < i)
            nextAt = -1;
        if (nextAt < 0) {
            const qsizetype found = QStringView(text).mid(i, runEnd - i).indexOf(u'@');
            nextAt = found < 0 ? runEnd : i + int(found);
        }
        // Only a scheme or an address within a candidate's reach can make a link here, and
        // a bracketed one reads past the run; the full test is spared everywhere else.
        const bool bracketed = i > 0 && (text.at(i - 1) == u'<' || text.at(i - 1) == u'[');
        int length = 0;
        if (bracketed || startsWithScheme(QStringView(text).mid(i))) {
            length = urlLength(text, i, context);
        } else {
            // An address at most: its candidate is the run from here, as urlLength cuts it.
            if (nextAt >= runEnd || nextAt - i >= 512)
                continue;
            length = emailAddressLength(QStringView(text).mid(i, qMin(runEnd - i, 512)));
        }
        if (length <= 0)
            continue;
        QTextCharFormat link = cachedFormat(Kind::URL);
        link.setAnchorHref(text.mid(i, length));
        setFormat(i, length, link);
        i += length - 1;
    }
    setCurrentBlockState(state);
}
