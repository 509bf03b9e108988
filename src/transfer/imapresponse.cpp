/*
 * Turns an assembled IMAP response into a structured IMAPResponse and reads typed results out of
 * it. parseImapResponse decides between continuation, status and data, and has the arguments split
 * into tokens with literals put back in. The readers after it work on that result, not on the raw
 * text, and first check that the response is of their kind. For FETCH, IMAPFetchItems::read has to
 * succeed before its accessors are asked for a UID, flags or a body.
 */
#include "transfer/imapresponse.h"

#include "transfer/imaptext.h"

#include "toolkit/util/escaping.h"

namespace {

bool imapIsStatusWord(QByteArrayView word)
{
    for (const char *status : {"OK", "NO", "BAD", "BYE", "PREAUTH"}) {
        if (imapSameName(word, status))
            return true;
    }
    return false;
}

// The word from pos up to a blank, "(", "[" or the end.
QByteArrayView imapWordAt(QByteArrayView text, qsizetype pos)
{
    qsizetype end = pos;
    // Stopping at brackets as well as blanks separates a word from a code or list that follows it
    // without a blank, as in "OK[ALERT]".
    while (end < text.size() && text.at(end) != ' ' && text.at(end) != '(' && text.at(end) != '[')
        ++end;
    return text.sliced(pos, end - pos);
}

// The "]" that closes the code opened at pos, outside quoted strings; -1 when none.
qsizetype imapCodeEnd(QByteArrayView text, qsizetype pos)
{
    // Counts nested brackets and ignores those inside quotes: for [X "a]b"] the result is 8, the
    // last bracket, and not 5, the one in the string.
    bool quoted = false;
    int depth = 0;
    for (qsizetype i = pos; i < text.size(); ++i) {
        const char c = text.at(i);
        if (quoted) {
            // Skips the escaped character, so a quote after a backslash does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// After the status word: "[CODE arguments] text" or the text alone.
void imapReadStatusRest(QByteArrayView rest, const QList<QByteArray> &literals, IMAPResponse *out)
{
    if (rest.startsWith('[')) {
        const qsizetype close = imapCodeEnd(rest, 0);
        // A code that is not closed is not taken apart; the whole rest then becomes the text.
        if (close > 0) {
            // For "[UIDNEXT 5] ok" close is 10, so inside is the nine characters "UIDNEXT 5": the
            // code is UIDNEXT, its argument 5 and the text "ok".
            const QByteArrayView inside = rest.sliced(1, close - 1);
            const qsizetype blank = inside.indexOf(' ');
            // Upper case here lets the readers below compare the code with a plain ==.
            out->code = (blank < 0 ? inside : inside.first(blank)).toByteArray().toUpper();
            if (blank >= 0)
                tokenizeImap(inside.sliced(blank + 1), literals, &out->codeArguments);
            rest = rest.sliced(close + 1);
            if (rest.startsWith(' '))
                rest = rest.sliced(1);
        }
    }
    out->text = rest.toByteArray();
}

// Reads "NAME arguments" or "number NAME arguments": "12 EXISTS" sets number to 12 and name to
// EXISTS, while "SEARCH 4 9" has no number and leaves two tokens as data.
void imapReadData(QByteArrayView rest, const QList<QByteArray> &literals, IMAPResponse *out)
{
    QByteArrayView word = imapWordAt(rest, 0);
    quint32 number = 0;
    IMAPToken numberToken;
    numberToken.text = word.toByteArray();
    if (numberToken.toNumber(&number)) {
        out->numbered = true;
        out->number = number;
        rest = rest.sliced(word.size());
        // A number with no word after it stays without a name, so it matches no named kind.
        if (!rest.startsWith(' '))
            return;
        rest = rest.sliced(1);
        word = imapWordAt(rest, 0);
    }
    out->name = word.toByteArray().toUpper();
    rest = rest.sliced(word.size());
    if (rest.startsWith(' '))
        rest = rest.sliced(1);
    else if (!rest.isEmpty() && rest.front() != '(')
        return;
    // Kept before the tokens are read, so the raw text is there even when reading them fails;
    // dataRead tells whether data can be relied on.
    out->text = rest.toByteArray();
    out->dataRead = !out->name.isEmpty() && tokenizeImap(rest, literals, &out->data);
}

} // namespace

// The views used here point into the response, so whatever goes into the result is copied and may
// outlive it. "a1 OK done" becomes a tagged status, "* 12 EXISTS" untagged data.
IMAPResponse parseImapResponse(const QByteArray &response, const QList<QByteArray> &literals)
{
    IMAPResponse out;
    QByteArrayView text(response);
    while (text.endsWith('\n'))
        text.chop(1);
    out.line = text.toByteArray();
    // Tested before the tag, since a continuation may consist of the plus sign alone and would
    // fail the search for a blank.
    if (text.startsWith('+')) {
        out.kind = IMAPResponse::Continuation;
        out.text = text.sliced(1).trimmed().toByteArray();
        return out;
    }
    const qsizetype blank = text.indexOf(' ');
    // Without a blank, or with one in first place, there is no tag; the result then carries just
    // the line.
    if (blank <= 0)
        return out;
    out.tag = text.first(blank).toByteArray();
    const QByteArrayView rest = text.sliced(blank + 1);
    const QByteArrayView word = imapWordAt(rest, 0);
    out.kind = out.tag == "*" ? IMAPResponse::Untagged : IMAPResponse::Tagged;
    // Status words are looked for first and in both kinds, because an untagged OK or BYE has the
    // same form as a tagged one.
    if (imapIsStatusWord(word)) {
        out.status = word.toByteArray();
        QByteArrayView after = rest.sliced(word.size());
        if (after.startsWith(' '))
            after = after.sliced(1);
        imapReadStatusRest(after, literals, &out);
    } else if (out.kind == IMAPResponse::Untagged) {
        imapReadData(rest, literals, &out);
    } else {
        // A tagged line must report a status; with any other word it cannot be the end of a
        // command.
        out.kind = IMAPResponse::Unreadable;
    }
    return out;
}

IMAPFlags readImapFlags(const IMAPToken &list)
{
    IMAPFlags flags;
    // Both keywords are gathered over the whole list before deciding, so their order does not
    // matter: $NotJunk wins before or after $Junk.
    bool junk = false;
    bool notJunk = false;
    for (const IMAPToken &flag : list.items) {
        flags.seen = flags.seen || flag.isAtom("\\Seen");
        flags.answered = flags.answered || flag.isAtom("\\Answered");
        flags.flagged = flags.flagged || flag.isAtom("\\Flagged");
        flags.deleted = flags.deleted || flag.isAtom("\\Deleted");
        junk = junk || flag.isAtom("$Junk") || flag.isAtom("$AutoJunk");
        notJunk = notJunk || flag.isAtom("$NotJunk");
    }
    flags.junk = junk && !notJunk;
    return flags;
}

bool IMAPFetchItems::read(const IMAPResponse &response)
{
    // Emptied first, so a response of another kind does not leave the items of the previous one
    // behind.
    items.clear();
    if (!response.isData("FETCH") || !response.numbered || !response.dataRead
        || response.data.size() != 1 || response.data.first().kind != IMAPToken::List)
        return false;
    sequence = response.number;
    const QList<IMAPToken> &list = response.data.first().items;
    // Items come as name and value pairs: (UID 7 FLAGS (\Seen)) is four tokens and two entries.
    // The bound i + 1 keeps an unpaired last name from reading past the end, and the final check
    // on an even size then returns false.
    for (qsizetype i = 0; i + 1 < list.size(); i += 2) {
        if (list.at(i).kind != IMAPToken::Atom)
            return false;
        items.append({list.at(i).text, list.at(i + 1)});
    }
    return list.size() % 2 == 0;
}

// Returns the first entry of that name. The pointer leads into items and is void after the next
// read.
const IMAPToken *IMAPFetchItems::item(QByteArrayView name) const
{
    for (const auto &entry : items) {
        if (imapSameName(entry.first, name))
            return &entry.second;
    }
    return nullptr;
}

bool IMAPFetchItems::uid(quint32 *value) const
{
    for (const auto &entry : items) {
        // Does not use item(), so a UID entry whose value is not a number is passed over and a
        // later one can still count.
        if (imapSameName(entry.first, "UID") && entry.second.toNumber(value))
            return true;
    }
    return false;
}

// False means there was no flag list and leaves the output alone. An empty list gives true with
// each flag off, so callers can tell "not sent" from "no flags".
bool IMAPFetchItems::flags(IMAPFlags *flags) const
{
    const IMAPToken *list = item("FLAGS");
    if (!list || list->kind != IMAPToken::List)
        return false;
    *flags = readImapFlags(*list);
    return true;
}

bool IMAPFetchItems::body(bool headerOnly, QByteArray *data) const
{
    const IMAPToken *value = item(headerOnly ? "BODY[HEADER]" : "BODY[]");
    // NIL or an atom is no body and gives false, while an empty string gives true with empty data.
    if (!value || (value->kind != IMAPToken::Literal && value->kind != IMAPToken::Quoted))
        return false;
    *data = value->text;
    return true;
}

// Capabilities come as a response of their own or as the code of a status response; both end in
// the same list of upper-case names.
bool readImapCapabilities(const IMAPResponse &response, QList<QByteArray> *capabilities)
{
    const QList<IMAPToken> *atoms = nullptr;
    if (response.isData("CAPABILITY") && response.dataRead)
        atoms = &response.data;
    else if (response.isStatus() && response.code == "CAPABILITY")
        atoms = &response.codeArguments;
    if (!atoms)
        return false;
    // Cleared once a source is found, so an unrelated response leaves the known capabilities
    // untouched.
    capabilities->clear();
    for (const IMAPToken &token : *atoms) {
        if (token.kind == IMAPToken::Atom)
            capabilities->append(token.text.toUpper());
    }
    return true;
}

QList<quint32> readImapSearch(const IMAPResponse &response)
{
    QList<quint32> uids;
    if (!response.isData("SEARCH"))
        return uids;
    for (const IMAPToken &token : response.data) {
        quint32 value = 0;
        // Zero is not a valid UID, so it is dropped together with anything that is not a number.
        // The result is empty both for no hits and for a response of another kind.
        if (token.toNumber(&value) && value > 0)
            uids.append(value);
    }
    return uids;
}

bool readImapAlert(const IMAPResponse &response, const QList<QByteArray> &literals, QString *text)
{
    const bool oldForm =
        response.kind == IMAPResponse::Untagged && response.name == "ALERT" && !response.numbered;
    if (!oldForm && !(response.isStatus() && response.code == "ALERT"))
        return false;
    QByteArray alert = response.text.trimmed();
    // A literal stands for the text it replaced.
    QList<IMAPToken> tokens;
    // The literal is used when it is the whole alert. "{1} more" gives two tokens and stays as it
    // stands.
    if (alert.startsWith('{') && tokenizeImap(alert, literals, &tokens) && tokens.size() == 1
        && tokens.first().kind == IMAPToken::Literal)
        alert = tokens.first().text;
    *text = QString::fromLatin1(alert);
    return true;
}

bool IMAPListEntry::hasAttribute(QByteArrayView attribute) const
{
    for (const QByteArray &name : attributes) {
        if (imapSameName(name, attribute))
            return true;
    }
    return false;
}

bool readImapList(const IMAPResponse &response, QByteArrayView kind, IMAPListEntry *entry,
                  bool *unsafe)
{
    if (unsafe)
        *unsafe = false;
    // The line needs exactly three parts, as in (\HasNoChildren) "/" INBOX, with the attributes as
    // a list.
    if (!response.isData(kind) || response.numbered || !response.dataRead
        || response.data.size() != 3 || response.data.at(0).kind != IMAPToken::List)
        return false;
    entry->attributes.clear();
    for (const IMAPToken &attribute : response.data.at(0).items)
        entry->attributes.append(attribute.text);
    const IMAPToken &delimiter = response.data.at(1);
    entry->delimiter.clear();
    // A NIL token, a longer string or a control character leaves the delimiter empty.
    if ((delimiter.kind == IMAPToken::Quoted || delimiter.kind == IMAPToken::Atom)
        && delimiter.text.size() == 1
        && uchar(delimiter.text.at(0)) >= 0x20 && uchar(delimiter.text.at(0)) != 0x7f)
        entry->delimiter = QString::fromLatin1(delimiter.text);
    const IMAPToken &mailbox = response.data.at(2);
    // A folder called NIL and sent without quotes reads as a Nil token, so that kind is accepted
    // as a name too.
    if (!mailbox.isString() && mailbox.kind != IMAPToken::Nil)
        return false;
    const QString name = decodeMailboxName(mailbox.text);
    // Line breaks are looked for in the raw name as well as through the check of the decoded one.
    // The unsafe flag separates this refusal from a line of the wrong shape; attributes and
    // delimiter have been replaced by then, but not the name.
    if (!isSafeMailboxName(name) || mailbox.text.contains('\n') || mailbox.text.contains('\r')) {
        if (unsafe)
            *unsafe = true;
        return false;
    }
    entry->name = name;
    entry->listedForm = quoteString(name);
    return true;
}
