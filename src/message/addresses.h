#pragma once

#include <QString>
#include <QStringList>

// Address-list handling on the values of address headers (Message::from and its kin, in
// which encoded words are decoded only where they cannot move the address). Entries are
// split at commas outside quoted strings and comments, and the address is the angle
// address outside both (message/addressreader.h); RFC 5322 groups are not parsed, because
// the lists and the compose window treat each comma-separated piece as one recipient.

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
