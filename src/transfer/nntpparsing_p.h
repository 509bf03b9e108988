#pragma once

#include <QByteArray>

// The parts of NNTP server lines the client reads; each refuses what it cannot take whole.

// The three-digit code at the start of a reply, or -1.
int nntpReplyCode(const QByteArray &line);
// A number in 0 .. 2^31-1, or -1.
qint64 nntpNumber(const QByteArray &text);
// "211 count first last group": false unless all three numbers are valid.
bool parseNntpGroupReply(const QByteArray &line, qint64 *count, qint64 *first, qint64 *last);
// An XHDR line "number value" (one leading "." already removed): false unless both are valid.
bool parseNntpXhdrLine(const QByteArray &line, qint64 *number, QByteArray *value);
// The newsgroup name a list line starts with, cut at the first blank or TAB; empty when the
// name would not be a valid token.
QByteArray nntpListedName(const QByteArray &line);
// RFC 3977: a newsgroup name or a Message-ID holds no blank or control character.
bool isValidNntpToken(const QByteArray &token);
