#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Header text of messages, part headers and outgoing messages. Accepted on purpose,
// because real mail carries them: LF-only line ends (CRs are gone before this runs),
// 8-bit bytes in names and values, blanks between a name and its colon.

// Where the first "\n\n" starts, or -1: what indexOf("\n\n") finds, by a memchr-class
// search for each LF (the general two-byte search is slower on header-sized texts).
qsizetype indexOfEmptyLine(const QByteArray &text);

// A header field line: a name of printable ASCII other than ":" (8-bit bytes accepted),
// blanks or TABs allowed, then the colon. A CR at the end of the line is no matter.
bool isHeaderFieldLine(QByteArrayView line);

// Joins folded lines: an LF and the one blank or TAB after it become one blank, or
// vanish inside a quoted string, so a folded quoted name keeps its spelling.
QByteArray unfoldHeaders(const QByteArray &headers);

// The raw value of the first header of that name (ASCII case-insensitive) before the
// first empty line, continuation lines joined; empty when absent.
QByteArray findHeader(const QByteArray &text, const QByteArray &name);

// findHeader, optionally without the "(...)" comments (not nested).
QByteArray rawHeaderValue(const QByteArray &text, const QByteArray &name, bool stripComments);

// rawHeaderValue with encoded words decoded, trimmed.
QString headerValue(const QByteArray &text, const QByteArray &name, bool stripComments);
// The same for a name held as text (the store and the filters keep names as QString);
// the overload for literals keeps a call with "Subject" unambiguous.
QString headerValue(const QByteArray &text, const QString &name, bool stripComments);
QString headerValue(const QByteArray &text, const char *name, bool stripComments);

// Removes every "(" up to the next ")", both included; an unclosed "(" stays.
QByteArray stripHeaderComments(const QByteArray &value);
