// libFuzzer target: arbitrary bytes read as vCard text, card by card. Each card's record is
// made a contact and written as a 3.0 card; after a round trip through the reader (which
// trims and drops what it does not keep) writing and reading must be a fixed point.
#include "contacts/contact.h"
#include "contacts/contactrecord_p.h"
#include "contacts/contactstore.h"
#include "contacts/vcard_p.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

QString rewritten(const QString &card)
{
    ContactRecord record;
    readVCard(card, record);
    Contact contact(record);
    return writeVCard(contact, false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ContactRecord merged;
    readVCard(text, merged);
    for (const ContactRecord &record : readVCards(text)) {
        Contact contact(record);
        const QString once = rewritten(writeVCard(contact, false));
        const QString twice = rewritten(once);
        if (rewritten(twice) != twice)
            abort();
        (void)writeVCard(contact, true);
    }
    deleteAllContacts();
    contactStore().setLastId(0);
    return 0;
}
