/*
 * Joins the address book to the rest of the program in two ways. registerContacts() hands the
 * lifecycle the steps that load and save the file, and listens for mailing lists being added or
 * removed. The other functions each return an adapter, a small class that implements another
 * subsystem's interface by passing calls on to the address book's free functions. The adapters
 * hold no data, so each call sees the address book as it is then.
 */
#include "contacts/contactsregistration.h"

#include "app/appports.h"
#include "compose/composeports.h"
#include "compose/sendwindow.h"
#include "contacts/addresspicker.h"
#include "contacts/aliases.h"
#include "contacts/contact.h"
#include "contacts/contactmanager_p.h"
#include "contacts/contactnotifications_p.h"
#include "contacts/contactsfile_p.h"
#include "contacts/contactsfrommessages_p.h"
#include "contacts/contactstore.h"
#include "filters/filterevents.h"
#include "filters/filterports.h"
#include "filters/mailinglist.h"
#include "folders/folderports.h"
#include "toolkit/fieldports.h"
#include "toolkit/util/lifecycle.h"
#include "viewer/viewerports.h"

namespace {

class ContactRecipients final : public RecipientContacts
{
public:
    ContactSendOptions contactSendOptions(const QString &address) override
    {
        ContactSendOptions options;
        const Contact *c = findContactByAddress(address);
        // An address not in the book gets ContactSendOptions as constructed, without an error.
        if (!c)
            return options;
        // The values below are filled in whether or not the contact overrides, so the caller has
        // to look at overrides to tell whether they apply.
        options.overrides = c->hasFlag(ContactFlag::OverrideSendOptions);
        options.sign = c->hasFlag(ContactFlag::Sign);
        options.encrypt = c->hasFlag(ContactFlag::Encrypt);
        options.receipt = c->hasFlag(ContactFlag::RequestReceipt);
        options.charset = c->charset();
        return options;
    }
    // The leading :: is needed: inside the class the bare name finds this method, which would then
    // call itself without end.
    void addAutomaticContact(const QString &name, const QString &address) override
    {
        ::addAutomaticContact(name, address);
    }
};

class ContactEditors final : public AddressBook
{
public:
    void newContactForAddress(const QString &address, QWidget *parent) override
    {
        ::newContactForAddress(address, parent);
    }
    void deriveContactsFromHeader(const Message &message, const QString &headerName,
                                  QWidget *parent) override
    {
        ::deriveContactsFromHeader(message, headerName, parent);
    }
    bool openVCard(const QString &vCardText, QWidget *parent) override
    {
        return ::openVCard(vCardText, parent);
    }
};

class ContactBookAddresses final : public ContactAddresses
{
public:
    bool isContactAddress(const QString &address) override
    {
        // Folders and links do not count, as findContactByAddress() leaves them out.
        return findContactByAddress(address) != nullptr;
    }
    void addAddressesToContacts(const QString &addresses) override
    {
        ::addAddressesToContacts(addresses);
    }
};

} // namespace

// The function-local static is built on the first call and kept until the program ends, so the
// caller may hold on to the reference. The other adapters are handed out the same way.
RecipientContacts &contactsForRecipients()
{
    static ContactRecipients recipients;
    return recipients;
}

ContactAddresses &contactAddressesForFilters()
{
    static ContactBookAddresses addresses;
    return addresses;
}

AddressBook &contactEditorsForViewer()
{
    static ContactEditors editors;
    return editors;
}

namespace {

class MainWindowAddressBook final : public AddressBookWindow
{
public:
    void showAddressBook(QWidget *parent) override { openAddressBook(parent); }
};

} // namespace

AddressBookWindow &addressBookForMainWindow()
{
    static MainWindowAddressBook window;
    return window;
}

namespace {

class ArrivalSamples final : public ContactSounds
{
public:
    // Takes the From text as it stands: contactSampleForAddress() picks the address out of it, and
    // an unknown sender gives an empty string.
    QString sampleForAddress(const QString &from) override { return contactSampleForAddress(from); }
};

} // namespace

ContactSounds &contactSoundsForNewMail()
{
    static ArrivalSamples samples;
    return samples;
}

void registerContacts()
{
    Lifecycle &shell = lifecycle();
    shell.setStartStep(StartStep::Contacts, QStringLiteral("contacts"), [] { return readContacts(false); });
    // The result is dropped: after a failed write the store stays dirty, so the next tick tries
    // again.
    shell.setTickStep(TickStep::Contacts, QStringLiteral("contacts"), [] { writeContacts(); });
    shell.setQuitStep(QuitStep::Contacts, QStringLiteral("contacts"), [] { writeContacts(); });

    // The address fields' aliases and picker are answered by the program's field hooks
    // (src/program), which call expandAliases and createAddressPicker; the compose window's
    // and the filters' questions by the ports the program installs (program/ports.cpp).

    QObject::connect(&filterEvents(), &FilterEvents::mailingListAdded, [](MailingList *list) { listAdded(list); });
    // The lambdas have no receiver object, so both connections last as long as the emitter, and a
    // second call of registerContacts() would make each list notice arrive twice.
    QObject::connect(&filterEvents(), &FilterEvents::mailingListRemoved,
                     [](MailingList *list) { listRemoved(list); });
}

namespace {

class ContactNamesForLists final : public ListContacts
{
public:
    QString contactNameForAddress(const QString &address) override
    {
        return ::contactNameForAddress(address);
    }
    void deriveContact(const Message &message, QWidget *parent) override
    {
        ::deriveContact(message, parent);
    }
};

} // namespace

ListContacts &contactsForLists()
{
    static ContactNamesForLists contacts;
    return contacts;
}

namespace {

class FieldAddresses final : public AddressChoices
{
public:
    // Without the :: this one-argument method would hide the free function, and the call with two
    // arguments would not compile.
    QString expandAliases(const QString &addresses) override { return ::expandAliases(addresses, true); }
    QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                                 bool bareAddresses) override
    {
        return ::createAddressPicker(parent, title, initial, bareAddresses);
    }
};

} // namespace

AddressChoices &addressBookForFields()
{
    static FieldAddresses addresses;
    return addresses;
}
