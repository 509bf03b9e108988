#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The text forms of IMAP arguments: quoted strings and literals, the literal markers of a
// command being sent in parts, modified UTF-7 mailbox names and the INTERNALDATE of APPEND.

// A double quote, a backslash, a byte of 0x80 or above or a control byte cannot go in a
// quoted string.
bool needsLiteral(const QByteArray &data);

// The data as a quoted string, or "{n}" with the data appended to literals.
QByteArray quoteImapArgument(const QByteArray &data, QList<QByteArray> &literals);

// The index of the "}" that ends the first literal announcement outside double quotes,
// or -1.
int findLiteralMarker(const QByteArray &command);

// Modified UTF-7 (the IMAP mailbox name form).
QByteArray encodeMailboxName(const QString &name);
QString decodeMailboxName(const QByteArray &name);

// A name holding a control character (U+0000-U+001F, U+007F) would split or corrupt the
// line files and group names it is written to; such names are refused.
bool isSafeMailboxName(const QString &name);

// "dd-Mon-yyyy hh:mm:ss +hhmm" of the time in local time; the zone is that of now (the
// moment the command is built), not that of the time written.
QByteArray formatInternalDate(const QDateTime &time, const QDateTime &now);
QByteArray formatInternalDate(const QDateTime &time);

// A UID set of ascending UIDs: runs of consecutive UIDs as "first:last", the rest each on
// its own, separated by commas ("4:6,9").
QByteArray imapUidSet(const QList<quint32> &uids);

// printf into bytes (commands with tags and UIDs).
QByteArray imapPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
