#pragma once

#include <QByteArray>
#include <QString>

// Decodes the RFC 2047 encoded words of a header value. Adjacent encoded words lose the
// white space between them and, in one charset, are converted together, so a character
// split over two words survives; the join never reads worse than the words one by one
// (ISO-2022 words each return to ASCII and start with a fresh escape). With
// quoteAddressSpecials a decoded text holding ",", ";", "<", ">", "(", ")", a backslash
// or a double quote is written as a quoted string, so that an address list keeps one
// entry per address.
// Inside a quoted string such text has its quotes and backslashes escaped instead.
QString decodeEncodedWords(const QByteArray &value, bool quoteAddressSpecials = false);

// What decoded text of a word must not do to the structure around it: with
// AddressSpecials as above; with CommentSpecials (the text stands in a comment) its
// parentheses, backslashes and quotes are escaped, since a list reads a comment just past a
// "<" holding a quote as part of a quoted string.
enum class DecodedWordQuoting { None, AddressSpecials, CommentSpecials };

// decodeEncodedWords for one piece of a longer value; raw 8-bit
// bytes read as UTF-8 when utf8 is set (headerBytesReadAsUtf8 of the whole value).
QString decodeEncodedWordsIn(QByteArrayView piece, bool utf8, DecodedWordQuoting quoting);
bool headerBytesReadAsUtf8(QByteArrayView value);

// The text as Q-encoded words of at most 75 characters, separated by blanks.
QByteArray encodeHeaderWord(const QString &text, const QString &charset);

// The same, restricted to the characters RFC 2047 allows in a phrase (display names).
QByteArray encodePhraseWord(const QString &text, const QString &charset);

bool needsEncoding(const QString &text);

// An address list for an outgoing header: each entry as name + " <address>", the names
// outside ASCII as encoded words, ASCII names holding specials as quoted strings.
QByteArray encodeAddressList(const QString &addressList, const QString &charset);
