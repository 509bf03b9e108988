/*
 * Rates how deeply a line is quoted. quoteLevel() counts the leading markers, then has
 * isAttribution() look at the text behind them.
 */
#include "viewer/quotelevel.h"

namespace {

bool isQuoteMarker(QChar c)
{
    return c == u'+' || c == u':' || c == u'>' || c == u']' || c == u'|' || c == u'}';
}

} // namespace

int quoteLevel(const QString &line, int start)
{
    int level = 0;
    int prefix = 0;
    // For ">> Ann wrote:" the loop reaches level 2 and prefix 3, and the attribution raises the
    // level to 3. A fifth marker starts again at 1, and at most 20 characters of prefix are read.
    for (int i = start; i < line.size() && line.at(i) != u'\n' && prefix < 20; ++i) {
        const QChar c = line.at(i);
        if (isQuoteMarker(c)) {
            level = level == 4 ? 1 : level + 1;
            ++prefix;
        } else if (c == u' ' || c == u'\t') {
            ++prefix;
        } else {
            break;
        }
    }
    if (isAttribution(line, start + prefix))
        ++level;
    return level >= 5 ? 1 : level;
}

bool isAttribution(const QString &text, int pos)
{
    if (pos < 0 || pos >= text.size())
        return false;
    // The line ends before the line feed; a carriage return there is removed by trimmed(), or
    // "wrote:" would not match at the end.
    qsizetype end = text.indexOf(u'\n', pos);
    if (end < 0)
        end = text.size();
    // A view, compared without regard to case: this runs for every line shown.
    const QStringView line =
        QStringView(text).mid(pos, qMin<qsizetype>(end - pos, 256)).trimmed();
    static const char *const starts[] = {"in article", "in message", "in <"};
    static const char *const ends[] = {"wrote:", "writes:", "said:", "says:"};
    for (const char *s : starts)
        if (line.startsWith(QLatin1String(s), Qt::CaseInsensitive))
            return true;
    for (const char *e : ends)
        if (line.endsWith(QLatin1String(e), Qt::CaseInsensitive))
            return true;
    return false;
}

bool isQuotedLine(const QString &line)
{
    return quoteLevel(line, 0) != 0;
}
