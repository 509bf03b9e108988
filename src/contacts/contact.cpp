/*
 * Builds, changes and deletes address-book entries while keeping the contact store in step. The
 * constructors differ in how they fill a ContactFields value; setAll then settles the id, appends
 * the contact to the store's list and reports it. A link is a contact whose address field holds
 * another contact's id in decimal, so the link functions search that list and rewrite that text.
 * Deletion goes through deleteContact, which rescues links and children before the destructor
 * takes the entry out of the list; a bare delete skips that rescue.
 */
#include "contacts/contact.h"

#include "contacts/aliases.h"
#include "contacts/contactevents.h"
#include "contacts/contactnotifications_p.h"
#include "contacts/contactrecord_p.h"
#include "contacts/contactstore.h"
#include "toolkit/util/escaping.h"

namespace {

// Set while deleteAllContacts empties the list: one calendar refresh for the lot.
bool bulkDeletion = false;

} // namespace

// Trimming first means the last blank has a word after it: "Anna Maria Berg" gives "Anna Maria"
// and "Berg", while "Berg" alone leaves the first name empty. Empty input clears both.
void splitFullName(const QString &fullName, QString &firstName, QString &surname)
{
    const QString name = fullName.trimmed();
    const qsizetype blank = name.lastIndexOf(QLatin1Char(' '));
    if (blank < 0) {
        firstName.clear();
        surname = name;
        return;
    }
    firstName = name.left(blank).trimmed();
    surname = name.mid(blank + 1);
}

Contact::Contact(const QString &fullName, const QString &address, const QString &organisation,
                 bool automatic)
{
    ContactFields fields;
    splitFullName(fullName, fields.firstName, fields.surname);
    fields.address = address;
    fields.organisation = organisation;
    fields.flags = automatic ? ContactFlag::Automatic : 0;
    setAll(fields);
}

Contact::Contact(const QString &folderName)
{
    ContactFields fields;
    fields.firstName = folderName;
    fields.flags = ContactFlag::Folder;
    setAll(fields);
}

Contact::Contact(const Contact &source)
{
    ContactFields fields = source.f;
    // Id 0 makes setAll treat the copy as new; keeping the source's id would put two contacts with
    // the same id in the list.
    fields.id = 0;
    fields.flags &= ~quint32(ContactFlag::SharedDetails);
    fields.parentId = 0;
    setAll(fields);
}

Contact::Contact(quint32 linkId)
{
    ContactFields fields;
    fields.flags = ContactFlag::SharedDetails;
    fields.address = QString::number(linkId);
    setAll(fields);
}

Contact::Contact(quint32 id, const QString &title, const QString &firstName,
                 const QString &surname, const QString &address, const QString &organisation,
                 const QString &alias, quint32 flags, const QString &sample,
                 const ContactAddress &home, const ContactAddress &work, const QString &jobTitle,
                 const QString &department, const QString &notes, quint32 parentId,
                 const QDate &birthday, const QString &charset)
{
    ContactFields fields;
    // A non-zero id is kept, and setAll then neither marks the store dirty nor calls contactAdded.
    fields.id = id;
    fields.title = title;
    fields.firstName = firstName;
    fields.surname = surname;
    fields.address = address;
    fields.organisation = organisation;
    fields.alias = alias;
    fields.flags = flags;
    fields.sample = sample;
    fields.home = home;
    fields.work = work;
    fields.jobTitle = jobTitle;
    fields.department = department;
    fields.notes = notes;
    fields.parentId = parentId;
    fields.birthday = birthday;
    fields.charset = charset;
    setAll(fields);
}

Contact::Contact(const ContactFields &fields)
{
    setAll(fields);
}

Contact::Contact(const ContactRecord &record)
{
    // Reflowing changes the record it is called on, so it works on a copy. Id, alias and flags
    // stay at their defaults, which makes the result a new, ordinary contact.
    ContactRecord copy = record;
    copy.reflowAddressLines();
    ContactFields fields;
    fields.title = copy.title;
    fields.firstName = copy.firstName;
    fields.surname = copy.surname;
    fields.address = copy.address;
    fields.organisation = copy.organisation;
    fields.jobTitle = copy.jobTitle;
    fields.department = copy.department;
    fields.notes = copy.notes;
    fields.home = copy.home;
    fields.work = copy.work;
    fields.birthday = copy.birthday;
    setAll(fields);
}

Contact::~Contact()
{
    contactRemoved(this);
    if (!bulkDeletion) {
        emit contactEvents().birthdaysChanged();
        contactStore().contacts().removeOne(this);
    }
    markContactsDirty();
}

// Call this once per contact: it appends to the store's list without checking whether the contact
// is already there. A given id can raise the counter: with lastId at 5, an entry with id 9 sets it
// to 9.
void Contact::setAll(const ContactFields &fields)
{
    f = fields;
    const bool fresh = f.id == 0;
    if (fresh)
        f.id = contactStore().takeNextId();
    // Ids never repeat, whatever the counter on the file's first line says.
    else if (f.id > contactStore().lastId())
        contactStore().setLastId(f.id);
    contactId = f.id;
    visited = false;
    contactStore().contacts().append(this);
    contactAppended(this);
    if (fresh) {
        markContactsDirty();
        contactAdded(this);
    }
}

void Contact::changed()
{
    touchContacts();
}

// Only the id, the address, the alias and the flags are look-up keys; a change of any other
// field leaves the store's index as it is.
void Contact::setTitle(const QString &text) { f.title = text; }
void Contact::setSurname(const QString &text) { f.surname = text; }
void Contact::setAddress(const QString &text) { f.address = text; changed(); }
void Contact::setOrganisation(const QString &text) { f.organisation = text; }
void Contact::setAlias(const QString &text) { f.alias = text; changed(); }
void Contact::setSample(const QString &text) { f.sample = text; }
void Contact::setJobTitle(const QString &text) { f.jobTitle = text; }
void Contact::setDepartment(const QString &text) { f.department = text; }
void Contact::setNotes(const QString &text) { f.notes = text; }
void Contact::setCharset(const QString &text) { f.charset = text; }
void Contact::setBirthday(const QDate &date) { f.birthday = date; }
void Contact::setHomeAddress(const ContactAddress &block) { f.home = block; }
void Contact::setWorkAddress(const ContactAddress &block) { f.work = block; }

void Contact::setFirstName(const QString &text)
{
    f.firstName = text;
    contactStore().setDirty(true);
}

void Contact::setFlag(quint32 bits, bool on)
{
    f.flags = on ? (f.flags | bits) : (f.flags & ~bits);
    changed();
}

void Contact::setLinkId(quint32 id)
{
    f.address = QString::number(id);
    markContactsDirty();
}

void Contact::setParentIdQuietly(quint32 id)
{
    f.parentId = id;
}

void Contact::setParent(Contact *folder, bool automatic)
{
    // Only a move directly into itself is refused here. A caller moving folders has to rule out a
    // target further down the same branch, as moveSelectionTo does with isInside.
    if (folder == this)
        return;
    f.parentId = folder ? folder->id() : 0;
    // The automatic argument counts only at the top level; inside a folder the bit stays as it
    // was.
    if (!folder)
        f.flags = automatic ? (f.flags | ContactFlag::Automatic)
                            : (f.flags & ~quint32(ContactFlag::Automatic));
    contactStore().setDirty(true);
    contactMoved(this, folder);
}

QString Contact::fullName(bool withTitle) const
{
    QStringList parts;
    if (withTitle && !f.title.isEmpty())
        parts << f.title;
    if (!f.firstName.isEmpty())
        parts << f.firstName;
    if (!f.surname.isEmpty())
        parts << f.surname;
    return parts.join(QLatin1Char(' '));
}

// One field serves as mail address or file name depending on the DistributionList flag, so at most
// one of emailAddress and listFileName returns text.
QString Contact::emailAddress() const
{
    return isDistributionList() ? QString() : f.address;
}

QString Contact::listFileName() const
{
    return isDistributionList() ? f.address : QString();
}

QString Contact::sendingAddress(bool expand) const
{
    if (f.address.isEmpty())
        return QString();
    // expandAliases calls back with expand = false, so this branch cannot be entered again from
    // there.
    if (expand && f.address.contains(QLatin1Char(',')))
        return expandAliases(f.address, true);
    if (isDistributionList())
        return f.alias;
    QString name = fullName(false);
    if (name.isEmpty() || name == f.address)
        return f.address;
    // A name holding one of these characters, such as "J. Berg" with its full stop, goes through
    // quoteString; the break keeps a name holding several of them from being quoted twice.
    static const QString special = QStringLiteral("\".,\\");
    for (const QChar c : special) {
        if (name.contains(c)) {
            name = quoteString(name, true);
            break;
        }
    }
    return name + QLatin1String(" <") + f.address + QLatin1Char('>');
}

quint32 Contact::linkTarget() const
{
    // Only a link reads its address as an id: an address of digits alone is an address.
    if (!isLink())
        return 0;
    // 0 means no target, also for text that is not a number: "12" gives 12, "12a" gives 0.
    bool ok = false;
    const quint32 target = f.address.toUInt(&ok, 10);
    return ok ? target : 0;
}

// The order of the store's list decides which link is found, and so which one gets promoted.
Contact *Contact::firstLink() const
{
    for (Contact *c : std::as_const(contactStore().contacts())) {
        if (c != this && c->linkTarget() == contactId)
            return c;
    }
    return nullptr;
}

void Contact::promoteFirstLink()
{
    Contact *link = firstLink();
    if (!link)
        return;
    // With contact 5 and links 8 and 9, link 8 receives the fields of 5 but keeps its own id and
    // folder. The flags come along too, so 8 stops being a link if 5 was none. Link 9 then has its
    // address changed from "5" to "8".
    ContactFields taken = f;
    taken.id = link->id();
    taken.parentId = link->parentId();
    link->f = taken;
    link->changed();
    retargetLinks(contactId, link->id());
    contactUpdated(link);
}

void retargetLinks(quint32 oldId, quint32 newId)
{
    const QList<Contact *> contacts = contactStore().contacts();
    for (Contact *c : contacts) {
        // linkTarget is 0 for contacts that are no links, so without the test on oldId a call with
        // 0 would overwrite their addresses.
        if (c->linkTarget() == oldId && oldId != 0) {
            c->setLinkId(newId);
            contactUpdated(c);
        }
    }
}

void deleteContact(Contact *contact)
{
    if (!contact)
        return;
    // Promotion has to come before the delete, because it copies the fields out of this contact.
    contact->promoteFirstLink();
    Contact *newParent = findContactById(contact->parentId());
    // An entry that is its own parent would hand its children to itself just before it goes; they
    // move to the top level instead.
    if (newParent == contact)
        newParent = nullptr;
    QList<Contact *> children;
    for (Contact *c : std::as_const(contactStore().contacts())) {
        if (c != contact && findContactById(c->parentId()) == contact)
            children << c;
    }
    // Passing on the child's own flag keeps it among the automatic or the ordinary contacts if it
    // lands at the top level.
    for (Contact *child : std::as_const(children))
        child->setParent(newParent, child->hasFlag(ContactFlag::Automatic));
    delete contact;
}

void deleteAllContacts()
{
    // The list is emptied before the destructors run, so under bulkDeletion they need not search
    // it for themselves.
    const QList<Contact *> doomed = std::exchange(contactStore().contacts(), {});
    bulkDeletion = true;
    qDeleteAll(doomed);
    bulkDeletion = false;
    touchContacts();
    if (!doomed.isEmpty())
        emit contactEvents().birthdaysChanged();
}
