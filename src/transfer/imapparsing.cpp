/*
 * Scans assembled IMAP response text for numbers, flags, alerts, literal references and folder
 * names, without building tokens first. Literals are missing from the text itself: a "{i}"
 * reference stands in their place, and i counts from 1 into the literals list handed in with the
 * response. The public readers lean on the bounded number reader and on a string reader that
 * advances the caller's position, so a LIST line is read field by field from left to right. No
 * state is kept between calls, and a false result means the outputs are not to be used.
 */
#include "transfer/imapparsing.h"

#include "transfer/imaptext.h"

#include "toolkit/util/escaping.h"

namespace {

// Up to n bytes of text from pos, as a view (empty past the end).
QByteArrayView imapSlice(const QByteArray &text, qsizetype pos, qsizetype n)
{
    // A start outside the text gives an empty view, and a length running past the end is cut: from
    // position 4 of a 6-byte text, n = 10 yields 2 bytes. Callers can therefore compare a slice
    // with a word without checking bounds first. The view points into text and must not outlive
    // it.
    if (pos < 0 || pos >= text.size() || n <= 0)
        return {};
    return QByteArrayView(text.constData() + pos, qMin(n, text.size() - pos));
}

bool imapIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads decimal digits from pos without skipping blanks or accepting a sign. Neither value nor end
// is written on failure, and end receives the position just after the last digit.
bool imapReadUnsigned32(const QByteArray &text, qsizetype pos, quint32 *value, qsizetype *end = nullptr)
{
    qsizetype i = pos;
    quint64 number = 0;
    while (i < text.size() && text.at(i) >= '0' && text.at(i) <= '9') {
        number = number * 10 + quint64(text.at(i) - '0');
        // Checked after each digit, so the 64-bit sum cannot wrap however long the digit run is:
        // 4294967295 passes and 4294967296 is refused.
        if (number > 0xffffffffULL)
            return false;
        ++i;
    }
    if (i == pos)
        return false;
    *value = quint32(number);
    if (end)
        *end = i;
    return true;
}

// Reads one IMAP string (quoted, a literal reference or an atom) at pos; the raw bytes of
// the name go to raw. False at the end of the text.
bool imapReadListString(const QByteArray &text, qsizetype &pos, const QList<QByteArray> &literals,
                    QByteArray *raw, bool *quoted)
{
    while (pos < text.size() && text.at(pos) == ' ')
        ++pos;
    if (pos >= text.size() || text.at(pos) == '\n')
        return false;
    *quoted = false;
    // The caller reuses one buffer for the delimiter and then the name, so the earlier content has
    // to go first.
    raw->clear();
    if (text.at(pos) == '"') {
        *quoted = true;
        ++pos;
        while (pos < text.size() && text.at(pos) != '"') {
            // The backslash is dropped and the character after it taken as it is, so an escaped
            // quote does not end the string: "a\"b" gives a"b.
            if (text.at(pos) == '\\' && pos + 1 < text.size())
                ++pos;
            raw->append(text.at(pos));
            ++pos;
        }
        if (pos >= text.size())
            return false;
        ++pos;
        return true;
    }
    if (text.at(pos) == '{') {
        quint32 index = 0;
        qsizetype end = 0;
        // "{2}" takes literals.at(1). An index of 0 or beyond the list is not a reference, and the
        // text is then read as an atom, braces included.
        if (imapReadUnsigned32(text, pos + 1, &index, &end) && end < text.size()
            && text.at(end) == '}' && index >= 1 && index <= quint32(literals.size())) {
            *raw = literals.at(int(index) - 1);
            pos = end + 1;
            return true;
        }
    }
    // An atom runs to the next white space, so NIL comes back as the plain text NIL with quoted
    // false.
    while (pos < text.size() && !imapIsSpace(text.at(pos)))
        raw->append(text.at(pos++));
    return true;
}

} // namespace

IMAPFlags parseImapFlags(const QByteArray &list)
{
    const QByteArray lowered = list.toLower();
    IMAPFlags flags;
    flags.seen = lowered.contains("\\seen");
    flags.answered = lowered.contains("\\answered");
    flags.flagged = lowered.contains("\\flagged");
    flags.deleted = lowered.contains("\\deleted");
    // "$notjunk" does not contain "$junk", because the dollar sign sits before "not", so the
    // searches do not mistake one keyword for the other.
    flags.junk = (lowered.contains("$junk") || lowered.contains("$autojunk"))
        && !lowered.contains("$notjunk");
    return flags;
}

bool imapFetchFlagsList(const QByteArray &response, QByteArray *list)
{
    const qsizetype start = response.indexOf("FLAGS (");
    if (start < 0)
        return false;
    // Seven is the length of "FLAGS (", which puts open on the first character inside the
    // parenthesis. In "* 3 FETCH (FLAGS (\Seen) UID 7)" start is 11, open 18 and close 23, giving
    // \Seen.
    const qsizetype open = start + 7;
    const qsizetype close = response.indexOf(')', open);
    if (close < 0)
        return false;
    *list = response.mid(open, close - open);
    return true;
}

// These readers run on every response line (a UID listing is one line per message, once
// per connection): they compare in place and allocate nothing.
bool imapNumberAfter(const QByteArray &response, QByteArrayView word, quint32 *value)
{
    const qsizetype length = word.size();
    // Goes on to later occurrences when one does not fit: looking for UID, "UIDVALIDITY 5" is
    // passed over because a V and not a blank follows the word.
    for (qsizetype at = response.indexOf(word); at >= 0; at = response.indexOf(word, at + 1)) {
        if (at + length >= response.size() || response.at(at + length) != ' ')
            continue;
        // A letter or digit just before the match means it is the tail of a longer word. The cast
        // to uchar keeps bytes above 0x7f from turning negative.
        const bool wordStart = at == 0 || !QChar::isLetterOrNumber(uchar(response.at(at - 1)));
        if (wordStart && imapReadUnsigned32(response, at + length + 1, value))
            return true;
    }
    return false;
}

// For "* 12 EXISTS" the number starts at 2 and ends at 4, the word is compared from 5, and after
// is 11, the end of the text. The value is written once the whole shape has matched.
bool imapUntaggedNumber(const QByteArray &response, QByteArrayView word, quint32 *value)
{
    if (!response.startsWith("* "))
        return false;
    qsizetype end = 0;
    quint32 number = 0;
    if (!imapReadUnsigned32(response, 2, &number, &end))
        return false;
    if (end >= response.size() || response.at(end) != ' '
        || imapSlice(response, end + 1, word.size()) != word)
        return false;
    const qsizetype after = end + 1 + word.size();
    // The word has to end here, or a longer word with the same beginning would count. An opening
    // parenthesis may follow it directly.
    if (after < response.size() && !imapIsSpace(response.at(after)) && response.at(after) != '(')
        return false;
    *value = number;
    return true;
}

int imapBodyLiteralIndex(const QByteArray &response, bool header, int literalCount)
{
    const QByteArray item = header ? QByteArrayLiteral("BODY[HEADER]") : QByteArrayLiteral("BODY[]");
    for (qsizetype at = response.indexOf(item); at >= 0; at = response.indexOf(item, at + 1)) {
        qsizetype pos = at + item.size();
        while (pos < response.size() && imapIsSpace(response.at(pos)))
            ++pos;
        // At least one blank and then a reference must follow the item; a body sent as a quoted
        // string is passed over and the search continues.
        if (pos == at + item.size() || pos >= response.size() || response.at(pos) != '{')
            continue;
        quint32 index = 0;
        qsizetype end = 0;
        if (imapReadUnsigned32(response, pos + 1, &index, &end) && end < response.size()
            && response.at(end) == '}' && index >= 1 && index <= quint32(literalCount))
            return int(index);
    }
    return 0;
}

bool imapAlertText(const QByteArray &response, const QList<QByteArray> &literals, QString *text)
{
    QByteArray alert;
    if (response.startsWith("* ALERT ")) {
        alert = response.mid(8);
    } else {
        // Only a response code right after the status word counts: "[ALERT]" inside a
        // quoted folder name or a message must not pop up a box.
        const qsizetype firstBlank = response.indexOf(' ');
        // The tag before the first blank is not looked at, which is what lets tagged responses
        // carry an alert too.
        const qsizetype statusEnd = firstBlank > 0 ? response.indexOf(' ', firstBlank + 1) : -1;
        if (statusEnd < 0)
            return false;
        const QByteArrayView status = imapSlice(response, firstBlank + 1, statusEnd - firstBlank - 1);
        const auto sameWord = [](QByteArrayView a, QByteArrayView b) {
            // The sizes are compared first because qstrnicmp stops at the given length and would
            // otherwise accept a mere prefix.
            return a.size() == b.size() && qstrnicmp(a.data(), b.data(), size_t(a.size())) == 0;
        };
        if ((!sameWord(status, "OK") && !sameWord(status, "NO") && !sameWord(status, "BAD")
             && !sameWord(status, "BYE"))
            || !sameWord(imapSlice(response, statusEnd + 1, 7), "[ALERT]"))
            return false;
        // Eight skips the blank and the seven characters of "[ALERT]": in "* OK [ALERT] Full"
        // statusEnd is 4, so the text starts at 12.
        alert = response.mid(statusEnd + 8);
    }
    alert = alert.trimmed();
    // A literal reference stands for the text it replaced.
    const qsizetype open = alert.indexOf('{');
    if (open >= 0) {
        quint32 index = 0;
        qsizetype end = 0;
        if (imapReadUnsigned32(alert, open + 1, &index, &end) && end < alert.size()
            && alert.at(end) == '}' && index >= 1 && index <= quint32(literals.size()))
            alert = literals.at(int(index) - 1);
    }
    *text = QString::fromLatin1(alert);
    return true;
}

bool parseImapListLine(const QByteArray &response, const QByteArray &kind,
                   const QList<QByteArray> &literals, IMAPListEntry *entry, bool *unsafe)
{
    // Cleared before the first return, so that true can mean a refused name and not a leftover
    // from an earlier line.
    if (unsafe)
        *unsafe = false;
    const QByteArray prefix = "* " + kind + ' ';
    if (!response.startsWith(prefix))
        return false;
    qsizetype pos = prefix.size();
    entry->attributes.clear();
    if (pos < response.size() && response.at(pos) == '(') {
        const qsizetype close = response.indexOf(')', pos);
        if (close < 0)
            return false;
        // The parentheses stay part of the attributes. A line without the list is accepted and
        // leaves them empty.
        entry->attributes = response.mid(pos, close - pos + 1);
        pos = close + 1;
    }
    QByteArray raw;
    bool quoted = false;
    if (!imapReadListString(response, pos, literals, &raw, &quoted))
        return false;
    entry->delimiter.clear();
    // NIL is three characters long and so leaves the delimiter empty, while "/" or "." is kept.
    if (raw.size() == 1 && uchar(raw.at(0)) >= 0x20 && uchar(raw.at(0)) != 0x7f
        && (quoted || raw != "NIL"))
        entry->delimiter = QString::fromLatin1(raw);
    if (!imapReadListString(response, pos, literals, &raw, &quoted))
        return false;
    const QString name = decodeMailboxName(raw);
    // The raw bytes are checked for line breaks as well as the decoded name. By now attributes and
    // delimiter are already overwritten while name still holds its old value, so an entry is
    // usable just when the result is true.
    if (!isSafeMailboxName(name) || raw.contains('\n') || raw.contains('\r')) {
        if (unsafe)
            *unsafe = true;
        return false;
    }
    entry->name = name;
    entry->listedForm = quoteString(name);
    return true;
}
