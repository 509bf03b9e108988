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

QColor MessageHighlighter::kindColour(int kind)
{
    static const ConfigKey keys[] = {ConfigKey::ReadColourFG, ConfigKey::ReadColourQ1,
                                     ConfigKey::ReadColourQ2, ConfigKey::ReadColourQ3,
                                     ConfigKey::ReadColourQ4, ConfigKey::ReadColourSig,
                                     ConfigKey::ReadColourURL};
    if (kind < 0 || kind > URL)
        kind = Unquoted;
    return QColor(QStringLiteral("#%1").arg(Config::getInt(keys[kind]) & 0xffffff, 6, 16,
                                            QLatin1Char('0')));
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
    line.setForeground(kindColour(kind));
    setFormat(0, int(text.size()), line);

    QTextCharFormat link = base;
    link.setFontUnderline(true);
    link.setAnchor(true);
    link.setForeground(kindColour(URL));
    for (int i = 0; i < text.size(); ++i) {
        if (!urlMayStartAt(text, i))
            continue;
        const int length = urlLength(text, i);
        if (length <= 0)
            continue;
        link.setAnchorHref(text.mid(i, length));
        setFormat(i, length, link);
        i += length - 1;
    }
    setCurrentBlockState(state);
}
