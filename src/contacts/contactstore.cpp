/*
 * Keeps the one contact store and answers look-ups by id, address and alias from three hashes
 * instead of scanning the list. A change raises the generation number and, as a rule, leaves the
 * hashes alone; the next look-up sees that they were built for another generation and rebuilds
 * them. Code that changes the list or a contact's id, address or alias therefore has to see that
 * the generation moves, or look-ups go on giving the old answer.
 */
#include "contacts/contactstore.h"

#include "contacts/contact.h"
#include "message/addresses.h"

#include <QHash>

ContactStore &contactStore()
{
    static ContactStore store;
    return store;
}

namespace {

quint64 generation = 0;

// The first contact in list order for each key, as a scan from the front finds it. Built on
// the first look-up after a change, so a burst of changes (a file being read, an import)
// costs one build.
struct ContactIndex
{
    // All ones differs from the starting generation 0, so the first look-up builds.
    quint64 builtFor = ~quint64(0);
    QHash<quint32, Contact *> byId;
    QHash<QString, Contact *> byAddress;
    QHash<QString, Contact *> byAlias;
};

ContactIndex built;

// Entered after every contact before it, so the first in list order keeps each key.
void enter(Contact *c)
{
    if (!built.byId.contains(c->id()))
        built.byId.insert(c->id(), c);
    // Folders and links are found by id and alias but not by address.
    if (!c->isFolder() && !c->isLink()) {
        const QString address = c->emailAddress();
        if (!address.isEmpty()) {
            const QString key = address.toLower();
            if (!built.byAddress.contains(key))
                built.byAddress.insert(key, c);
        }
    }
    if (!c->alias().isEmpty()) {
        for (const QString &alias : splitAddressList(c->alias())) {
            const QString key = alias.trimmed().toLower();
            if (!key.isEmpty() && !built.byAlias.contains(key))
                built.byAlias.insert(key, c);
        }
    }
}

ContactIndex &index()
{
    if (built.builtFor == generation)
        return built;
    built.byId.clear();
    built.byAddress.clear();
    built.byAlias.clear();
    built.byId.reserve(contactStore().contacts().size());
    built.byAddress.reserve(contactStore().contacts().size());
    for (Contact *c : std::as_const(contactStore().contacts()))
        enter(c);
    built.builtFor = generation;
    return built;
}

} // namespace

void markContactsDirty()
{
    contactStore().setDirty(true);
    ++generation;
}

// Makes the next look-up rebuild without making a save due.
void touchContacts()
{
    ++generation;
}

void contactAppended(Contact *contact)
{
    // Compared before the increment, after which it could not hold. The contact must be the last
    // in the list, as enter() keeps the earlier holder of a key. With both numbers at 7 the
    // contact is entered and both become 8; with the index at 5 only the generation moves, and the
    // next look-up rebuilds.
    const bool current = built.builtFor == generation;
    ++generation;
    if (current) {
        enter(contact);
        built.builtFor = generation;
    }
}

quint64 contactsGeneration()
{
    return generation;
}

Contact *findContactById(quint32 id)
{
    if (id == 0)
        return nullptr;
    return index().byId.value(id);
}

Contact *findFolder(const QString &name, quint32 parentId)
{
    for (Contact *c : std::as_const(contactStore().contacts())) {
        if (c->isFolder() && c->parentId() == parentId && c->firstName() == name)
            return c;
    }
    return nullptr;
}

Contact *findContactByAddress(const QString &address)
{
    if (address.isEmpty())
        return nullptr;
    return index().byAddress.value(address.toLower());
}

Contact *findContactByAlias(const QString &alias)
{
    const QString key = alias.trimmed().toLower();
    if (key.isEmpty())
        return nullptr;
    return index().byAlias.value(key);
}

QString contactSampleForAddress(const QString &from)
{
    if (from.isEmpty())
        return QString();
    const Contact *c = findContactByAddress(extractAddress(from, false));
    return c ? c->sample() : QString();
}

QString contactNameForAddress(const QString &address)
{
    if (address.isEmpty())
        return QString();
    const Contact *c = findContactByAddress(address);
    return c ? c->fullName(false) : QString();
}

QList<Contact *> contactsWithBirthday(const QDate &date)
{
    QList<Contact *> found;
    for (Contact *c : std::as_const(contactStore().contacts())) {
        // The year is ignored, so a birthday on 29 February is found in leap years only.
        const QDate birthday = c->birthday();
        if (birthday.isValid() && birthday.day() == date.day()
            && birthday.month() == date.month())
            found << c;
    }
    return found;
}

// The caller owns the iterator. It walks its own copy of the list, so contacts added meanwhile are
// not met.
QListIterator<Contact *> *newContactIterator()
{
    return new QListIterator<Contact *>(contactStore().contacts());
}

Contact *resolveLink(Contact *contact)
{
    // Follows one step only: a link to a link gives the second link, and a missing target gives
    // null.
    if (!contact || !contact->isLink())
        return contact;
    return findContactById(contact->linkTarget());
}

void addAutomaticContact(const QString &name, const QString &address)
{
    if (address.isEmpty() || findContactByAddress(address))
        return;
    new Contact(name, address, QString(), true);
}
