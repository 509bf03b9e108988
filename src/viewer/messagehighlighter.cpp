#include "viewer/messagehighlighter.h"

#include "app/urls.h"
#include "toolkit/settings/config.h"
#include "viewer/quotelevel.h"

#include <QTextEdit>

namespace {

constexpr int signatureState = 1;

// A URL can only start at a character that may belong to one and that does not continue a
// word; scanning only there keeps highlighting linear in the line length.
bool urlMayStartAt(const QString &text, int pos)
{
    const QChar c = text.at(pos);
    if (c.isSpace())
        return false;
    return pos == 0 || !text.at(pos - 1).isLetterOrNumber();
}

} // namespace

MessageHighlighter::MessageHighlighter(QTextEdit *editor)
    : QSyntaxHighlighter(editor->document())
{
}

namespace {

ConfigKey highlightColourKey(int kind)
{
    static const ConfigKey keys[] = {ConfigKey::ReadColourFG, ConfigKey::ReadColourQ1,
                                     ConfigKey::ReadColourQ2, ConfigKey::ReadColourQ3,
                                     ConfigKey::ReadColourQ4, ConfigKey::ReadColourSig,
                                     ConfigKey::ReadColourURL};
    return keys[kind < 0 || kind > MessageHighlighter::URL ? 0 : kind];
}

} // namespace

QColor MessageHighlighter::kindColour(int kind)
{
    return QColor(QRgb(0xff000000u | quint32(Config::getInt(highlightColourKey(kind)) & 0xffffff)));
}

// Each line asks for its colour: the setting is read every time (it may change between
// passes), the colour made only when it did.
QColor MessageHighlighter::cachedColour(int kind)
{
    if (kind < 0 || kind > URL)
        kind = Unquoted;
    const int setting = Config::getInt(highlightColourKey(kind)) & 0xffffff;
    if (cachedSettings[kind] != setting) {
        cachedSettings[kind] = setting;
        cachedColours[kind] = QColor(QRgb(0xff000000u | quint32(setting)));
    }
    return cachedColours[kind];
}

void MessageHighlighter::highlightBlock(const QString &text)
{
    if (!enabled)
        return;
    int state = previousBlockState();
    const QTextCharFormat base;
    int kind;
    if (text == QLatin1String("-- ")) {
        state = signatureState;
        kind = Signature;
    } else {
        kind = state == signatureState ? int(Signature) : quoteLevel(text, 0);
    }
    QTextCharFormat line = base;
    line.setForeground(cachedColour(kind));
    setFormat(0, int(text.size()), line);

    QTextCharFormat link = base;
    link.setFontUnderline(true);
    link.setAnchor(true);
    link.setForeground(cachedColour(URL));
    for (int i = 0; i < text.size(); ++i) {
        if (!urlMayStartAt(text, i))
            continue;
        // Every link has a scheme's ":", a "www." or "ftp." dot, or an address's "@": a run
        // of link characters without one holds no link, wherever in it one would start.
        // This spares the full test (an address match among them) on every plain word.
        int end = i;
        bool marked = false;
        while (end < text.size() && isURLChar(text, end, false)) {
            const QChar c = text.at(end);
            marked = marked || c == u':' || c == u'.' || c == u'@';
            ++end;
        }
        if (!marked) {
            i = qMax(i, end - 1);
            continue;
        }
        const int length = urlLength(text, i);
        if (length <= 0)
            continue;
        link.setAnchorHref(text.mid(i, length));
        setFormat(i, length, link);
        i += length - 1;
    }
    setCurrentBlockState(state);
}
