#include "contacts/contactsregistration.h"

#include "app/mainwindowhooks.h"
#include "compose/sendwindow.h"
#include "contacts/aliases.h"
#include "contacts/contact.h"
#include "contacts/contactmanager.h"
#include "contacts/contactnotifications.h"
#include "contacts/contactsfile.h"
#include "contacts/contactsfrommessages.h"
#include "contacts/contactstore.h"
#include "filters/filtershooks.h"
#include "folders/folderhooks.h"
#include "toolkit/util/shellhooks.h"
#include "viewer/viewerhooks.h"

namespace {

ContactSendOptions sendOptionsFor(const QString &address)
{
    ContactSendOptions options;
    const Contact *c = findContactByAddress(address);
    if (!c)
        return options;
    options.overrides = c->hasFlag(ContactFlag::OverrideSendOptions);
    options.sign = c->hasFlag(ContactFlag::Sign);
    options.encrypt = c->hasFlag(ContactFlag::Encrypt);
    options.receipt = c->hasFlag(ContactFlag::RequestReceipt);
    options.charset = c->charset();
    return options;
}

} // namespace

void registerContacts()
{
    ShellHooks &shell = shellHooks();
    shell.setStartStep(StartStep::Contacts, QStringLiteral("contacts"), [] { return readContacts(false); });
    shell.setTickStep(TickStep::Contacts, QStringLiteral("contacts"), [] { writeContacts(); });
    shell.setQuitStep(QuitStep::Contacts, QStringLiteral("contacts"), [] { writeContacts(); });
    shell.contactSampleForAddress = [](const QString &from) { return contactSampleForAddress(from); };

    // The address fields' aliases and picker are answered by the program's field hooks
    // (src/program), which call expandAliases and createAddressPicker.
    composeHooks().contactSendOptions = sendOptionsFor;
    composeHooks().addAutomaticContact = [](const QString &name, const QString &address) {
        addAutomaticContact(name, address);
    };

    FilterHooks &filters = filterHooks();
    filters.isContactAddress = [](const QString &address) {
        return findContactByAddress(address) != nullptr;
    };
    filters.addAddressesToContacts = [](const QString &addresses) {
        addAddressesToContacts(addresses);
    };
    // The mailing-list windows follow the lists too: whoever fills these first is kept.
    filters.mailingListAdded = [previous = filters.mailingListAdded](MailingList *list) {
        if (previous)
            previous(list);
        listAdded(list);
    };
    filters.mailingListRemoved = [previous = filters.mailingListRemoved](MailingList *list) {
        if (previous)
            previous(list);
        listRemoved(list);
    };

    FolderHooks &folders = folderHooks();
    folders.deriveContact = [](const Message &message, QWidget *parent) {
        deriveContact(message, parent);
    };
    folders.contactNameForAddress = [](const QString &address) {
        return contactNameForAddress(address);
    };

    ViewerHooks &viewer = viewerHooks();
    viewer.newContactForAddress = [](const QString &address, QWidget *parent) {
        newContactForAddress(address, parent);
    };
    viewer.deriveContactsFromHeader = [](const Message &message, const QString &header,
                                         QWidget *parent) {
        deriveContactsFromHeader(message, header, parent);
    };
    viewer.openVCard = [](const QString &text, QWidget *parent) { return openVCard(text, parent); };

    mainWindowHooks().showAddressBook = [](QWidget *parent) { openAddressBook(parent); };
}
