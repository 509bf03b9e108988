#pragma once

#include "contacts/contact.h"

#include <QList>
#include <QString>
#include <QStringList>

// Contacts read from other programs' address-book files. Every entry recognised becomes a
// contact at once; none of them looks for duplicates. Each reports its own failures.

// The Agent newsreader's file: "Name: ", "Addresses: " and "Comments: " lines.
bool importAgentAddressBook(const QString &path);
// The RISC OS edition's file: one TAB-separated line per contact, its group a folder.
bool importRiscOsAddressBook(const QString &path);
// vCard files, one contact per card; false at the first empty or missing file, the rest
// unread. Afterwards one message tells what could not be kept, card by card, and a stop.
bool importVCardFiles(const QStringList &paths);

// The parsing halves, on the files' text.
struct AgentEntry
{
    QString name;
    QString addresses;
    QString comments;
};
QList<AgentEntry> parseAgentAddressBook(const QString &text);

struct RiscOsEntry
{
    QString name;
    QString address;
    QString alias;
    QString group;
};
QList<RiscOsEntry> parseRiscOsAddressBook(const QString &text);
