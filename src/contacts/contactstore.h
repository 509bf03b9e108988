#pragma once

#include <QCollator>
#include <QDate>
#include <QList>
#include <QListIterator>
#include <QString>

class Contact;

// The address book: every contact, folder and distribution list, in file order with new
// contacts at the end, the last id handed out and whether there are unsaved changes. The
// list holds the contacts without owning them in Qt's sense; deleting a contact takes it
// out.
class ContactStore
{
public:
    QList<Contact *> &contacts() { return list; }
    const QList<Contact *> &contacts() const { return list; }
    quint32 lastId() const { return lastGivenId; }
    void setLastId(quint32 id) { lastGivenId = id; }
    quint32 takeNextId() { return ++lastGivenId; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }

private:
    QList<Contact *> list;
    quint32 lastGivenId = 0;
    bool dirty = false;
};

// The program's one address book.
ContactStore &contactStore();

// Marks the store changed: the tick saves it, and the look-up index is rebuilt on its next
// use. Every writer of contact fields calls it (or a setter that bumps the index).
void markContactsDirty();
// Tells the look-up index that a key of some contact (id, address, alias, flags) changed, or
// that a contact left the list, without marking the store.
void touchContacts();
// A contact joined the end of the list: the index takes its keys where no earlier contact
// holds them, without a rebuild.
void contactAppended(Contact *contact);
// Counts every change of the list or of a contact's fields.
quint64 contactsGeneration();

// Deletes every contact at once (the readers' fresh start); the trees see each removal, the
// calendar one refresh.
void deleteAllContacts();

// Look-ups. They answer what a scan of the contacts from the front would, through an index
// by id, by lower-cased address and by lower-cased alias that is rebuilt after changes.
Contact *findContactById(quint32 id);
// A folder of that exact name directly inside parentId (0: the top level).
Contact *findFolder(const QString &name, quint32 parentId);
// Case-blind; folders and links are never matched, distribution lists have no address; null
// for an empty text. Callers pass a bare address.
Contact *findContactByAddress(const QString &address);
// One of the contact's comma-separated aliases, trimmed and case-blind; null for an empty
// text.
Contact *findContactByAlias(const QString &alias);
// The sound file of the contact that sent "Name <address>" or a bare address.
QString contactSampleForAddress(const QString &from);
// The full name (without title) of the contact with that bare address; empty when none.
QString contactNameForAddress(const QString &address);
// The contacts whose birthday falls on the day and month of date, in list order.
QList<Contact *> contactsWithBirthday(const QDate &date);
// A new iterator over the contacts; the caller deletes it.
QListIterator<Contact *> *newContactIterator();
// The contact a link shows, the contact itself when it is no link; null when the link's
// target is gone.
Contact *resolveLink(Contact *contact);

// The order of the address-book trees: negative, zero or positive.
int compareContacts(Contact *a, Contact *b);
// The same order from keys made once per contact (no link: resolve it first), for sorting
// many rows; keys made under one "SortByFirstName" compare only with keys made under it.
struct ContactSortKeys
{
    QCollatorSortKey name;
    QCollatorSortKey surname;
    bool byFirstName;
};
ContactSortKeys contactSortKeys(const Contact *contact);
int compareSortKeys(const ContactSortKeys &a, const ContactSortKeys &b);

// An automatic contact for a reply's recipient unless a contact has the address already.
void addAutomaticContact(const QString &name, const QString &address);
