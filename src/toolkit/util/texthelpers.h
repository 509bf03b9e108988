#pragma once

#include <QByteArray>
#include <QString>

// "1024 B", "1 KB", "1.00 MB", "1.00 GB": the unit changes above each power of 1024.
QString formatSize(quint64 bytes);

// Removes one pair of enclosing double quotes from a text longer than one character.
QString stripQuotes(const QString &text);

// The text between the first start marker at or after from and the next end marker after
// it; empty when either is missing.
QString textBetween(const QString &text, const QString &start, const QString &end, int from = 0);

// Puts a backslash before each of "$()*+.?[\]^{|}", so the text matches itself literally.
QString escapeRegExp(const QString &text);

// Prefix test and search from 0; case-insensitive, both sides are read as Latin-1 text.
bool byteArrayStartsWith(const QByteArray &bytes, const char *text,
                         Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);
int byteArrayIndexOf(const QByteArray &bytes, const char *text,
                     Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

// The message source view's filter: Latin-1 only ("?" for the rest), DEL removed, cut at NUL.
QString filterSourceText(const QString &text);

// HTML rendered by the rich-text engine and read back as plain text; paragraph and line
// separators and NUL become LF, every other character is kept.
QString richTextToPlainText(const QString &html);
