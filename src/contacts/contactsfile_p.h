#pragma once

#include "contacts/contact.h"

#include <QList>
#include <QLocale>
#include <QString>

// "Contacts" (and the older, read-only "AddressBook") in the configuration directory, each
// with a ".backup" copy refreshed after every good read.

// Saves the store when it is dirty: to "Contacts~", synced, then renamed over "Contacts".
// True when there was nothing to do or the write succeeded; on failure the store stays dirty
// and the old file and its backup stay as they were.
bool writeContacts();
// Loads "Contacts" (its backup with backup set), falling back to the backup and then to
// "AddressBook"; false stops start-up.
bool readContacts(bool backup);
bool readAddressBook(bool backup);

// Contacts whose parent is missing go to the top level, and so does the first contact (in
// list order) of every parent cycle, so that every walk up the folders ends.
void repairContactParents();

// The file's text as read (line ends LF or CR LF) and as written.
struct ContactsFileContents
{
    quint32 nextId = 0;
    QList<ContactFields> contacts;
    bool endSeen = false;
};
ContactsFileContents parseContactsText(const QString &text, const QLocale &locale = QLocale::system());
QString contactsFileText(quint32 nextId, const QList<Contact *> &contacts);
ContactsFileContents parseAddressBookText(const QString &text);

// The date form of the "birthdate " lines: "Fri Jan 5 2024". Written with English names
// whatever the locale; read with the English names or those of locale, the weekday unchecked.
QString birthdateText(const QDate &date);
QDate parseBirthdate(const QString &text, const QLocale &locale = QLocale::system());
