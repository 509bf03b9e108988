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

// Each line asks for its format: the setting is read every time (it may change between
// passes), the format made only when it did.
const QTextCharFormat &MessageHighlighter::cachedFormat(int kind)
{
    if (kind < 0 || kind > URL)
        kind = Unquoted;
    const int setting = Config::getInt(highlightColourKey(kind)) & 0xffffff;
    if (cachedSettings[kind] != setting) {
        cachedSettings[kind] = setting;
        QTextCharFormat format;
        if (kind == URL) {
            format.setFontUnderline(true);
            format.setAnchor(true);
        }
        format.setForeground(QColor(QRgb(0xff000000u | quint32(setting))));
        cachedFormats[kind] = format;
    }
    return cachedFormats[kind];
}

void MessageHighlighter::highlightBlock(const QString &text)
{
    if (!enabled)
        return;
    int state = previousBlockState();
    int kind;
    if (text == QLatin1String("-- ")) {
        state = signatureState;
        kind = Signature;
    } else {
        kind = state == signatureState ? int(Signature) : quoteLevel(text, 0);
    }
    setFormat(0, int(text.size()), cachedFormat(kind));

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
        QTextCharFormat link = cachedFormat(URL);
        link.setAnchorHref(text.mid(i, length));
        setFormat(i, length, link);
        i += length - 1;
    }
    setCurrentBlockState(state);
}
