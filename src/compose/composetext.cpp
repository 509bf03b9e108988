/*
 * Wraps, quotes and re-flows message text, counts body lines and thins out address lists. Both
 * wrapText and rewrapQuotedText cut lines through splitForWidth, calling it until the rest fits or
 * has no usable break. quoteText puts the prefix before each line and, if the settings ask for it,
 * hands the result to rewrapQuotedText, which reads the depth back from the ">" markers. The
 * functions share no state; quoteText alone reads the configuration.
 */
#include "compose/composetext_p.h"

#include "message/addresses.h"
#include "toolkit/settings/config.h"

#include <QList>
#include <QSet>
#include <QStringList>

namespace {

bool isWrapBreak(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Splits line once for a width: the text before the chosen break character goes to head,
// the text after it stays in line. False when there is no break at or before a position
// at or beyond width.
bool splitForWidth(QString &line, int width, QString &head)
{
    // With width 5, "aaa bbb ccc" reaches index 5 with the last break at 3, giving "aaa" and "bbb
    // ccc". A break at index 5 itself still counts, as the head is then exactly 5 long. The break
    // character is dropped, so each success shortens line and the callers' loops end. On failure
    // line and head stay untouched.
    qsizetype lastBreak = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (isWrapBreak(line.at(i)))
            lastBreak = i;
        if (i >= width && lastBreak >= 0) {
            head = line.left(lastBreak);
            line = line.mid(lastBreak + 1);
            return true;
        }
    }
    return false;
}

// The quote depth of a line and the line without its markers.
int stripQuoteMarkers(const QString &line, QString &rest)
{
    int depth = 0;
    qsizetype at = 0;
    while (at < line.size() && line.at(at) == QLatin1Char('>')) {
        // One blank after a marker belongs to it: "> > x" and ">>x" both give depth 2 and "x",
        // while ">  x" leaves " x", which rewrapQuotedText takes for an indented line.
        at += (at + 1 < line.size() && line.at(at + 1) == QLatin1Char(' ')) ? 2 : 1;
        ++depth;
    }
    rest = line.mid(at);
    return depth;
}

} // namespace

QString wrapText(const QString &text, int width)
{
    QString result;
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (QString line : pieces) {
        QString head;
        // A line of exactly width characters fits and is not split.
        while (line.size() > width && splitForWidth(line, width, head))
            result += head + QLatin1Char('\n');
        result += line + QLatin1Char('\n');
    }
    return result;
}

QString composeBodyText(const QString &editorText, bool richText, bool wrapEnabled, int wrapWidth)
{
    // A text returned unwrapped gets no LF added, whereas wrapText ends its result with one.
    if (!richText && wrapEnabled)
        return wrapText(editorText, wrapWidth);
    return editorText;
}

QString quoteText(const QString &text, int width)
{
    if (!Config::getBool(ConfigKey::QuoteText))
        return text;
    const bool quoteSignatures = Config::getBool(ConfigKey::QuoteSigs);
    const QString prefix = Config::getString(ConfigKey::QuotePrefix);
    QString result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The line "-- ", with its trailing blank, opens a signature; it and everything after it
        // are left out unless signatures are quoted.
        if (line == QLatin1String("-- ") && !quoteSignatures)
            break;
        result += prefix + line + QLatin1Char('\n');
    }
    // A width of 0 turns re-flowing off whatever the setting says.
    if (Config::getBool(ConfigKey::AutoWrapCompose) && width != 0)
        return rewrapQuotedText(result, width);
    return result;
}

QString rewrapQuotedText(const QString &text, int width)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString result;
    qsizetype i = 0;
    while (i < lines.size()) {
        QString paragraph;
        // -1 means that no line has been taken yet, so the first one may have any depth.
        int level = -1;
        int deepest = 0;
        const QString whole = lines.at(i) + QLatin1Char('\n');
        const qsizetype first = i;
        bool overlong = false;
        while (i < lines.size()) {
            QString rest;
            const int depth = stripQuoteMarkers(lines.at(i), rest);
            if (level != -1 && level != depth)
                break;
            // An empty or indented line ends the paragraph and is not joined to it, which keeps
            // its layout. When it comes first, nothing is collected and the last branch below
            // copies it unchanged.
            if (rest.trimmed().isEmpty() || rest.startsWith(QLatin1Char(' ')))
                break;
            deepest = qMax(deepest, depth);
            // The added blank keeps the last word of one line apart from the first of the next.
            paragraph += rest.trimmed() + QLatin1Char(' ');
            overlong = overlong || lines.at(i).size() > width;
            level = depth;
            ++i;
        }
        // Lines that fit stay the lines their writer made (an address, a list, a short
        // answer under a question): only a paragraph with a line too long is flowed anew.
        if (!overlong && i > first) {
            for (qsizetype kept = first; kept < i; ++kept)
                result += lines.at(kept) + QLatin1Char('\n');
            continue;
        }
        const QString prefix = QStringLiteral("> ").repeated(deepest);
        if (!paragraph.trimmed().isEmpty()) {
            // The prefix counts towards the width. At width 12, "> one two three" and "> four"
            // have a limit of 10 and become "> one two" and "> three four". If the prefix uses up
            // the whole width, each word gets a line of its own.
            const int limit = width - int(prefix.size());
            QString head;
            while (paragraph.size() > limit && splitForWidth(paragraph, limit, head)) {
                if (!head.trimmed().isEmpty())
                    result += prefix + head.trimmed() + QLatin1Char('\n');
            }
            if (!paragraph.trimmed().isEmpty())
                result += prefix + paragraph.trimmed() + QLatin1Char('\n');
        } else {
            result += whole;
            // Needed for progress: no line was taken in this round, so without the step the outer
            // loop would stay on the same line.
            ++i;
        }
    }
    return result;
}

int countBodyLines(const QByteArray &message)
{
    QList<QByteArray> lines = message.split('\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // The first empty line ends the header block. "H: x", "", "a", "b" gives 4 - 1 - 1 = 2, and a
    // message of headers alone gives 0. Lines must end in a bare LF, since a leftover CR would
    // make the separator non-empty.
    const qsizetype headerEnd = lines.indexOf(QByteArray());
    if (headerEnd < 0)
        return 0;
    return int(lines.size() - headerEnd - 1);
}

QString uniqueAddresses(const QString &list, const QString &exclude)
{
    const QStringList entries = splitAddressList(list);
    QStringList kept;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Addresses are compared in lower case and without the display name, but the entry is kept
        // as written: a, b, A leaves b, A.
        const QString address = extractAddress(entries.at(i)).toLower();
        bool repeatedLater = false;
        for (qsizetype j = i + 1; j < entries.size() && !repeatedLater; ++j)
            repeatedLater = extractAddress(entries.at(j)).toLower() == address;
        if (!repeatedLater)
            kept.append(entries.at(i).trimmed());
    }
    if (!exclude.isEmpty()) {
        QSet<QString> excluded;
        for (const QString &entry : splitAddressList(exclude))
            excluded.insert(extractAddress(entry).toLower());
        QStringList remaining;
        for (const QString &entry : std::as_const(kept)) {
            if (!excluded.contains(extractAddress(entry).toLower()))
                remaining.append(entry);
        }
        kept = remaining;
    }
    return kept.join(QStringLiteral(", "));
}
