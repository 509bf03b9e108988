#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Readers of the untagged IMAP responses the client acts on. Each takes a response as the
// response reader assembled it (CRs gone, literals replaced by "{i} " references).

// The flags of a FLAGS list, and the junk keywords: junk is $Junk or $AutoJunk without
// $NotJunk. Names compare in any case.
struct IMAPFlags
{
    bool seen = false;
    bool answered = false;
    bool flagged = false;
    bool deleted = false;
    bool junk = false;
};
IMAPFlags parseImapFlags(const QByteArray &list);

// The text inside "FLAGS (...)" of a FETCH response; false when it has none.
bool imapFetchFlagsList(const QByteArray &response, QByteArray *list);

// An unsigned 32-bit number after the word (case-sensitive, at a word start), as in
// "UID 7", "UIDVALIDITY 3857529045", "* 12 EXISTS" (word after the number: see below);
// false when absent or out of range.
bool imapNumberAfter(const QByteArray &response, QByteArrayView word, quint32 *value);
// "* n WORD" (EXISTS, RECENT, EXPUNGE, FETCH): n when the response is of that kind.
bool imapUntaggedNumber(const QByteArray &response, QByteArrayView word, quint32 *value);

// The index (1-based) of the received literal that a "BODY[]" or "BODY[HEADER]" item
// refers to, or 0.
int imapBodyLiteralIndex(const QByteArray &response, bool header, int literalCount);

// The text of an alert: "[ALERT] text" in any status response (OK, NO, BAD, BYE, tagged
// or not), or "* ALERT text"; a literal reference as the whole text is replaced by that
// literal. False when the response carries no alert.
bool imapAlertText(const QByteArray &response, const QList<QByteArray> &literals, QString *text);

// One "* LIST" or "* LSUB" line: its attributes, its delimiter (one character, or empty for
// NIL or anything that is not one printable character) and its name in the form the
// folder-list file holds (decoded from modified UTF-7, in double quotes with '"' and '\'
// escaped).
struct IMAPListEntry
{
    QByteArray attributes;
    QString delimiter;
    QString name;       // the decoded name
    QString listedForm; // quoteString of the name
};
// False when the line is not of that kind or cannot be read. A name holding a control
// character is refused (unsafe set): it would split the line file or reach group names.
bool parseImapListLine(const QByteArray &response, const QByteArray &kind,
                   const QList<QByteArray> &literals, IMAPListEntry *entry, bool *unsafe = nullptr);
