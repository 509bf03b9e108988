/*
 * Takes mail address lists apart and puts them together again, and checks single addresses. A list
 * is first cut into entries; each entry is then read into a layout of offsets for its angle
 * brackets and comments, from which the address or the display name is sliced. Those offsets are
 * valid only for the very string that was read. The validity check is separate: it uses one
 * regular expression and accepts far fewer forms than the extraction does.
 */
#include "message/addresses.h"

#include "message/addressreader_p.h"

#include <QRegularExpression>

QString removeQuotes(const QString &text)
{
    // Without a quote there is nothing to take out: the text is given back shared.
    if (!text.isEmpty() && !text.contains(QLatin1Char('"')))
        return text;
    QString out;
    out.reserve(text.size());
    // A backslash escapes only inside quotes; outside it is ordinary text. So "a \"b\"" in quotes
    // gives a "b", while a\b without quotes keeps its backslash. An unclosed quote is dropped and
    // the text after it kept.
    bool quoted = false;
    bool escaped = false;
    for (const QChar c : text) {
        if (escaped) {
            out.append(c);
            escaped = false;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted && c == QLatin1Char('\\')) {
            escaped = true;
        } else {
            out.append(c);
        }
    }
    return out;
}

QStringList splitAddressList(const QString &text)
{
    // Folded lines and runs of blanks become single spaces first. The ranges index this simplified
    // text, not the argument.
    const QString simplified = text.simplified();
    QStringList entries;
    for (const auto &[start, end] : addressEntryRanges(simplified)) {
        const QString entry = QStringView(simplified).sliced(start, end - start).trimmed().toString();
        // A range holding only blanks yields no entry, so the result can be shorter than the
        // number of ranges.
        if (!entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

namespace {

// The entry without its comments, as the bare address of an entry without angle brackets.
QString withoutComments(QStringView entry, const AddressEntryLayout &layout)
{
    // Copies the stretches between comments, which must come in order and not overlap. For "a@b
    // (Bob)" the comment spans 4 to 8, so "a@b " is copied and the rest from 9 is empty; the
    // caller trims the blank.
    QString out;
    out.reserve(entry.size());
    qsizetype from = 0;
    for (const auto &[open, close] : layout.comments) {
        out += entry.sliced(from, open - from);
        from = close + 1;
    }
    out += entry.sliced(from);
    return out;
}

// A comment's text: inside the parentheses, its escapes resolved.
QString commentText(QStringView comment)
{
    QString out;
    out.reserve(comment.size());
    // A backslash gives way to the character after it. One at the very end has nothing to escape
    // and is kept.
    for (qsizetype i = 0; i < comment.size(); ++i) {
        if (comment[i] == u'\\' && i + 1 < comment.size())
            ++i;
        out += comment[i];
    }
    return out;
}

} // namespace

QString extractAddress(const QString &entry, bool list)
{
    // A comma may also stand inside a quoted name, so it only sends the text to the splitter,
    // which decides where entries end.
    if (list && entry.contains(QLatin1Char(',')))
        return joinAddresses(splitAddressList(entry));
    if (entry.isEmpty())
        return QString();
    const AddressEntryLayout layout = readAddressEntry(entry);
    // Quotes stay: a quoted local part is part of the address, and a reply needs it.
    if (layout.hasAngle())
        return QStringView(entry).sliced(layout.angleOpen + 1, layout.angleClose - layout.angleOpen - 1)
            .trimmed()
            .toString();
    return withoutComments(entry, layout).trimmed();
}

QString extractRealName(const QString &entry, bool list, bool fallbackToEntry)
{
    // In a list the names come from joinRealNames(), which uses the entry as fallback whatever
    // fallbackToEntry says.
    if (list && entry.contains(QLatin1Char(',')))
        return joinRealNames(splitAddressList(entry));
    if (entry.isEmpty())
        return QString();
    const AddressEntryLayout layout = readAddressEntry(entry);
    QString chosen;
    // The name comes from the text before the angle bracket, else from the first comment, else
    // from the whole entry if the caller allows it.
    if (layout.hasAngle()) {
        const QStringView phrase = QStringView(entry).first(layout.angleOpen).trimmed();
        // For "<b@x>" the address stands in for the name, even without fallbackToEntry.
        if (phrase.isEmpty())
            return extractAddress(entry);
        chosen = phrase.toString();
    } else if (!layout.comments.isEmpty()) {
        const auto &[open, close] = layout.comments.first();
        chosen = commentText(QStringView(entry).sliced(open + 1, close - open - 1));
    } else if (fallbackToEntry) {
        chosen = entry;
    } else {
        return QString();
    }
    // Trimmed after the quotes are gone, as blanks just inside them only then reach the ends.
    return removeQuotes(chosen).trimmed();
}

QStringList extractAddresses(const QStringList &entries)
{
    // Each entry gives one result, even an empty one, so the positions match those of the input.
    QStringList addresses;
    addresses.reserve(entries.size());
    for (const QString &entry : entries)
        addresses.append(extractAddress(entry));
    return addresses;
}

QStringList splitAddresses(const QString &text)
{
    return extractAddresses(splitAddressList(text));
}

QString joinAddresses(const QStringList &entries)
{
    return extractAddresses(entries).join(QLatin1String(", "));
}

QString joinRealNames(const QStringList &entries)
{
    QStringList names;
    names.reserve(entries.size());
    // With the fallback on, an entry without a name still appears in the list.
    for (const QString &entry : entries)
        names.append(extractRealName(entry, false, true));
    return names.join(QLatin1String(", "));
}

namespace {

QRegularExpression buildAddressPattern()
{
    // Latin-1 letters without the signs at D7 and F7. It has no brackets of its own, so it can be
    // placed inside larger character classes.
    const QString letter = QStringLiteral("A-Za-z\\x{C0}-\\x{D6}\\x{D8}-\\x{F6}\\x{F8}-\\x{FF}");
    // Exactly one space, or a line break followed by at least one space. Two plain spaces between
    // words of an unquoted name therefore do not match.
    const QString blank = QStringLiteral("(?: |\\n +)");
    const QString atomChar = QStringLiteral("[") + letter
                             + QStringLiteral("0-9\\-#$%&'*+/=?^_{}~\\x{60}\\x{7C}]");
    // Dots may only stand between atoms: a.b passes, while .a, a. and a..b fail.
    const QString localPart = atomChar + QStringLiteral("+(?:\\.") + atomChar + QStringLiteral("+)*");
    const QString label = QStringLiteral("[") + letter + QStringLiteral("0-9\\-]+");
    const QString domain = QStringLiteral("(?:") + label + QStringLiteral("(?:\\.") + label
                           + QStringLiteral(")+|\\[[0-9]{1,3}(?:\\.[0-9]{1,3}){3}\\])");
    const QString addrSpec = localPart + QStringLiteral("@") + domain;
    const QString charsetChar = QStringLiteral("[") + letter
                                + QStringLiteral("0-9\\-#$%&'*+^_{}~\\x{60}\\x{7C}]");
    const QString textChar = QStringLiteral("[") + letter
                             + QStringLiteral("0-9\\[\\]\\-!\"#$%&'()*+,./:;<=>\\\\^_{}~\\x{60}\\x{7C}@]");
    const QString encodedWord = QStringLiteral("=\\?") + charsetChar + QStringLiteral("+\\?")
                                + charsetChar + QStringLiteral("+\\?") + textChar
                                + QStringLiteral("+\\?=");
    const QString commentChars = QStringLiteral("0-9\\[\\]@\\-!\"#$%&'*+,./:;=?^_{}~\\x{60}\\x{7C}");
    const QString commentItem = QStringLiteral("(?:[") + letter + commentChars + QStringLiteral("]|")
                                + blank + QStringLiteral("|") + encodedWord + QStringLiteral(")");
    const QString comment = blank + QStringLiteral("\\(") + commentItem + QStringLiteral("+\\)");
    // Neither the double quote nor the backslash is included, so a quoted name with escapes does
    // not match.
    const QString quotedChars = QStringLiteral("0-9\\[\\]@\\-!#$%&'*+,./:;=?^_{}~\\x{60}\\x{7C}");
    const QString quotedItem = QStringLiteral("(?:[") + letter + quotedChars + QStringLiteral("]|")
                               + blank + QStringLiteral(")");
    const QString quotedString = QStringLiteral("\"") + quotedItem + QStringLiteral("+\"");
    const QString word = QStringLiteral("(?:") + atomChar + QStringLiteral("+|") + quotedString
                         + QStringLiteral("|") + encodedWord + QStringLiteral(")");
    const QString phrase = word + QStringLiteral("(?:") + blank + word + QStringLiteral(")*");
    const QString form1 = addrSpec + QStringLiteral("(?:") + comment + QStringLiteral(")?");
    const QString form2 = QStringLiteral("(?:") + phrase + blank + QStringLiteral(")?<") + addrSpec
                          + QStringLiteral(">");
    // Both ends are anchored, so surrounding text is refused. Unlike a dollar sign, \z does not
    // allow a final line break either.
    return QRegularExpression(QStringLiteral("\\A(?:") + form1 + QStringLiteral("|") + form2
                              + QStringLiteral(")\\z"));
}

} // namespace

bool isValidAddress(const QString &text)
{
    // Built on the first call and shared by later ones.
    static const QRegularExpression pattern = buildAddressPattern();
    // A pattern that hits the engine's backtracking limit reports no match, so a hostile
    // text costs bounded time and is simply not valid.
    return pattern.match(text).hasMatch();
}
