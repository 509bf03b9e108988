// libFuzzer target: arbitrary bytes read as a Contacts file and registered as the reader
// does; the parents are repaired, after which every walk up the folders must end, and the
// store written back and read again must give the same contacts.
#include "contacts/contact.h"
#include "contacts/contactsfile_p.h"
#include "contacts/contactstore.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

bool same(const ContactFields &a, const ContactFields &b)
{
    return a.id == b.id && a.title == b.title && a.firstName == b.firstName && a.surname == b.surname
        && a.address == b.address && a.organisation == b.organisation && a.alias == b.alias
        && a.flags == b.flags && a.sample == b.sample && a.home == b.home && a.work == b.work
        && a.jobTitle == b.jobTitle && a.department == b.department && a.notes == b.notes
        && a.parentId == b.parentId && a.birthday == b.birthday && a.charset == b.charset;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)parseAddressBookText(text);
    // Both parses use the C locale, so the result does not depend on the machine's regional
    // settings.
    const ContactsFileContents contents = parseContactsText(text, QLocale::c());
    deleteAllContacts();
    // The last id becomes the highest of the file's own number and every id in use, before any
    // Contact is made: a file that says 2 but holds a contact with id 9 gives 9.
    contactStore().setLastId(contents.nextId);
    for (const ContactFields &fields : contents.contacts)
        contactStore().setLastId(qMax(contactStore().lastId(), fields.id));
    // The pointer is not kept; from here on the contacts are reached through the store, and
    // deleteAllContacts() clears them.
    for (const ContactFields &fields : contents.contacts)
        new Contact(fields);
    repairContactParents();
    for (const Contact *c : std::as_const(contactStore().contacts())) {
        const Contact *up = c;
        // A walk without a loop takes no more steps than there are contacts. Two contacts that are
        // each other's parent would pass steps 0 to 2 and abort at 3. A parent id that matches no
        // contact gives null and just ends the walk.
        for (qsizetype steps = 0; up && up->parentId() != 0; ++steps) {
            if (steps > contactStore().contacts().size())
                abort();
            up = findContactById(up->parentId());
        }
    }
    const ContactStore &store = contactStore();
    const ContactsFileContents again =
        parseContactsText(contactsFileText(store.lastId(), store.contacts()), QLocale::c());
    if (!again.endSeen || again.nextId != store.lastId()
        || again.contacts.size() != store.contacts().size())
        abort();
    // Compared by position, so the order of the contacts must survive as well.
    for (qsizetype i = 0; i < store.contacts().size(); ++i) {
        if (!same(again.contacts.at(i), store.contacts().at(i)->fields()))
            abort();
    }
    deleteAllContacts();
    contactStore().setLastId(0);
    return 0;
}
