#pragma once

#include <QString>
#include <QStringList>

// Address-list handling on decoded header values. Entries are split at commas outside
// double quotes only: angle brackets, comments and RFC 5322 groups are not parsed,
// because the lists and the compose window treat each comma-separated piece as one
// recipient.

QString removeQuotes(const QString &text);
QStringList splitAddressList(const QString &text);
// With list set and a comma present, every entry's bare address joined by ", ".
QString extractAddress(const QString &entry, bool list = false);
// With list set and a comma present, every entry's name (falling back to the entry).
QString extractRealName(const QString &entry, bool list = false, bool fallbackToEntry = false);
QStringList extractAddresses(const QStringList &entries);
QStringList splitAddresses(const QString &text);
QString joinAddresses(const QStringList &entries);
QString joinRealNames(const QStringList &entries);
// The whole text is one address of the program's address grammar.
bool isValidAddress(const QString &text);
