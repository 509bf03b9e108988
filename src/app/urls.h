#pragma once

#include <QString>

// Finding launchable things in message text: URLs, "mailto:" and "news:" links, and bare
// e-mail addresses or Message-IDs (which get the program's own "orvane:" scheme).

// Whether the character at pos can belong to a URL. In bracketed form line feeds and
// parentheses belong to it; ".", ":", "," and ";" are judged by the character after them, so
// a full stop ending a sentence stays outside.
bool isURLChar(const QString &text, int pos, bool bracketed);

// The length of the URL starting at pos, 0 when none. A URL after "<", "<URL:" or "[" runs
// to the closing bracket (line breaks included) but stops at a blank. Either form is at most
// 512 characters long.
int urlLength(const QString &text, int pos);

// What urlLength needs of the whole text, found once for a text measured at many positions.
struct URLScanContext
{
    qsizetype lastGreater = -1;
    qsizetype lastBracket = -1;
};
URLScanContext urlScanContext(const QString &text);
int urlLength(const QString &text, int pos, const URLScanContext &context);

// Whether a URL or address can begin with c: a scheme's first letter or the first
// character of an address.
bool canStartURL(QChar c);

// The length of the e-mail address (or bracketless Message-ID) at the start of text, 0 when none.
int emailAddressLength(const QString &text);
int emailAddressLength(QStringView text);

// What must be put in front of a recognised text to launch it: "" for a known scheme,
// "http://" for "www.", "ftp://" for "ftp.", "orvane:" for an address.
QString urlSchemePrefix(const QString &text);

// "%" and two hexadecimal digits become the character of that code (0 to 255, no UTF-8),
// in one pass.
QString unescapeURL(const QString &text);

// The web-archive address that finds a Usenet message by its Message-ID.
QString googleMessageURL(const QString &messageId);

// A URL as it may be launched or saved: a URL wrapped over lines in a message loses its
// line breaks and the blanks around them (RFC 3986 appendix C).
QString cleanURL(const QString &url);
