/*
 * Renders plain text as HTML in one pass, keeping count of the printed column beside the output.
 * Where a line starts, its colour level comes from quoteLevel() or from the signature state; the
 * characters that follow are escaped, and white space is noted as a place to break. PrintRenderer
 * holds this state, and its methods change column, break position and font tags together.
 */
#include "viewer/texttohtml.h"

#include "app/urls.h"
#include "toolkit/settings/config.h"
#include "viewer/quotelevel.h"

#include <climits>

namespace {

QString printColour(ConfigKey key, bool useColours, const char *plain)
{
    if (!useColours)
        return QLatin1String(plain);
    // Gives six hex digits without the hash sign, which the callers add: 255 becomes 0000ff.
    return QStringLiteral("%1").arg(Config::getInt(key) & 0xffffff, 6, 16, QLatin1Char('0'));
}

void appendEscapedChar(QString &out, QChar c)
{
    if (c == u'<')
        out += QLatin1String("&lt;");
    else if (c == u'>')
        out += QLatin1String("&gt;");
    else if (c == u'&')
        out += QLatin1String("&amp;");
    else if (c == u'"')
        out += QLatin1String("&quot;");
    else
        out += c;
}

// The running state of one rendering.
struct PrintRenderer
{
    QString out;
    int col = 0;
    // Index into colours: 0 is plain text, 1 to 4 are quotes and 5 is the signature.
    int level = 0;
    bool inSig = false;
    // Index in out of the last blank written on this line, -1 when there is none; breakCol is the
    // column of that blank.
    qsizetype breakAt = -1;
    int breakCol = 0;
    int limit = INT_MAX;
    QString colours[6];

    void openFont()
    {
        out += QLatin1String("<font color=#") + colours[level] + u'>';
    }

    void lineEnd()
    {
        if (level > 0)
            out += QLatin1String("</font>");
        out += QLatin1String("<br>\n");
        col = 0;
        breakAt = -1;
    }

    // Moves what followed the last break opportunity onto a new line.
    void wrapAtOpportunity()
    {
        const QString tail = out.mid(breakAt + 1);
        out.truncate(breakAt + 1);
        if (level > 0)
            out += QLatin1String("</font>");
        out += QLatin1String("<br>\n");
        // With a limit of 10, "hello worl" has col 10 and breakCol 5, so the moved "worl" leaves
        // col at 4. If nothing moves, col is 0 and the main loop opens the font.
        col = col - breakCol - 1;
        if (col > 0 && level > 0)
            openFont();
        out += tail;
        breakAt = -1;
    }

    void breakOpportunity()
    {
        breakAt = out.size();
        breakCol = col;
        // A no-break space, because HTML would fold a run of ordinary blanks into one.
        out += QChar(0x00a0);
        ++col;
    }
};

bool printUrlMayStartAt(const QString &text, qsizetype i)
{
    return i == 0 || !text.at(i - 1).isLetterOrNumber();
}

} // namespace

QString textToHtml(const QString &source, bool useColours, bool wrap, int width)
{
    QString text = source;
    // The signature test below expects a line to end in CR LF.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    const URLScanContext urls = urlScanContext(text);
    PrintRenderer r;
    r.limit = wrap ? width : INT_MAX;
    const QString bg = printColour(ConfigKey::ReadColourBG, useColours, "ffffff");
    const QString fg = printColour(ConfigKey::ReadColourFG, useColours, "000000");
    const QString link = printColour(ConfigKey::ReadColourURL, useColours, "000000");
    const ConfigKey levelKeys[] = {ConfigKey::ReadColourQ1, ConfigKey::ReadColourQ2,
                                   ConfigKey::ReadColourQ3, ConfigKey::ReadColourQ4,
                                   ConfigKey::ReadColourSig};
    r.colours[0] = fg;
    for (int k = 0; k < 5; ++k)
        r.colours[k + 1] = printColour(levelKeys[k], useColours, "000000");
    r.out.reserve(text.size() * 2 + 128);
    r.out += QLatin1String("<body bgcolor=#") + bg + QLatin1String(" text=#") + fg
        + QLatin1String(" link=#") + link + QLatin1String("><p>");

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (r.col >= r.limit && ch != u'\n') {
            if (r.breakAt >= 0)
                r.wrapAtOpportunity();
            else
                r.lineEnd();
        }
        if (r.col == 0 && ch != u'\n') {
            if (r.inSig) {
                r.level = 5;
            } else if (text.mid(i, 5) == QLatin1String("-- \r\n")) {
                // Once this line is met, inSig stays set to the end of the text.
                r.inSig = true;
                r.level = 5;
            } else {
                r.level = quoteLevel(text, int(i));
            }
            if (r.level > 0)
                r.openFont();
        }
        if (ch == u'\n') {
            r.lineEnd();
        } else if (ch == u'\t') {
            // Writes at least one blank and stops at a multiple of 8: five blanks from column 3,
            // eight from column 8.
            do
                r.breakOpportunity();
            while (r.col % 8 != 0);
        } else if (ch.isSpace()) {
            r.breakOpportunity();
        } else if (ch == u'<' || ch == u'>' || ch == u'&') {
            appendEscapedChar(r.out, ch);
            ++r.col;
        } else if (useColours && printUrlMayStartAt(text, i) && urlLength(text, int(i), urls) > 0) {
            const int n = urlLength(text, int(i), urls);
            QString url = text.mid(i, n);
            url.remove(u'\r').remove(u'\n');
            if (r.col + url.size() >= r.limit && r.breakAt >= 0)
                r.wrapAtOpportunity();
            // The level's font is closed before the anchor and reopened after it, so that the link
            // colour can show.
            if (r.level > 0)
                r.out += QLatin1String("</font>");
            r.out += QLatin1String("<a href=\"");
            // The scheme prefix goes into the target alone; the visible text is the URL as the
            // message has it.
            for (QChar c : urlSchemePrefix(url) + url)
                appendEscapedChar(r.out, c);
            r.out += QLatin1String("\">");
            for (QChar c : url) {
                appendEscapedChar(r.out, c);
                // A URL longer than a line is cut inside its anchor: with a limit of 72, 100
                // characters from column 0 give lines of 72 and 28.
                if (++r.col >= r.limit) {
                    r.out += QLatin1String("<br>\n");
                    r.col = 0;
                    r.breakAt = -1;
                }
            }
            r.out += QLatin1String("</a>");
            if (r.level > 0)
                r.openFont();
            // n counts the characters in text, removed line ends included; the loop's own step
            // adds the last one.
            i += n - 1;
        } else {
            r.out += ch;
            ++r.col;
        }
    }
    // Text that does not end in a line feed has not been through lineEnd(), so its font is still
    // open.
    if (r.col > 0 && r.level > 0)
        r.out += QLatin1String("</font>");
    r.out += QLatin1String("<br>&nbsp;</p></body>");
    return r.out;
}
