#pragma once

#include <QString>
#include <QStringList>

// The field escaping of the data files: TAB, LF, CR and backslash become two-character
// escapes, a blank becomes "\s" only where the reader splits at blanks, and every
// character of extra (the store's own separators) gets a backslash in front.
QString escapeText(const QString &text, const QString &extra = QString(), bool escapeSpaces = false);
QString unescapeText(const QString &text, bool unescapeSpaces = false);

// A string list as one escaped field: items escaped, joined with TAB, escaped once more.
// The empty list and a list of one empty item both give the empty text.
QString joinEscapedList(const QStringList &list);
QStringList splitEscapedList(const QString &field);

// Double-quoted strings with backslash escapes of '"' and '\'.
QString quoteString(const QString &text, bool addQuotes = true);
QString unquoteString(const QString &text, bool stripQuotes = true);

// Splits at separator occurrences outside double quotes; the quotes stay in the fields.
// A trailing separator adds no empty last field, keepEmpty or not.
QStringList splitQuoted(const QString &separator, const QString &text, bool keepEmpty = false);
