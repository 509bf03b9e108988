#include "contacts/contactsregistration.h"

#include "app/mainwindowhooks.h"
#include "compose/sendwindow.h"
#include "contacts/addresspicker.h"
#include "contacts/aliases.h"
#include "contacts/contact.h"
#include "contacts/contactmanager.h"
#include "contacts/contactnotifications.h"
#include "contacts/contactsfile.h"
#include "contacts/contactsfrommessages.h"
#include "contacts/contactstore.h"
#include "filters/filtershooks.h"
#include "folders/folderhooks.h"
#include "toolkit/fieldhooks.h"
#include "toolkit/util/shellhooks.h"
#include "viewer/viewerhooks.h"

namespace {

// The address book's answers to the field widgets; every other question goes on to the
// hooks installed before.
class ContactFieldHooks : public FieldHooks
{
public:
    explicit ContactFieldHooks(FieldHooks &previous) : previous(previous) {}

    QStringList identityFromTexts() override { return previous.identityFromTexts(); }
    Identity *identityByFrom(const QString &from) override { return previous.identityByFrom(from); }
    QString identityFromHeader(const Identity *identity) override
    {
        return previous.identityFromHeader(identity);
    }
    QMenu *templatesMenu(QWidget *parent) override { return previous.templatesMenu(parent); }
    QMenu *buildAccountMenu(QWidget *parent, int accountType, bool allowNone) override
    {
        return previous.buildAccountMenu(parent, accountType, allowNone);
    }
    Account *findAccount(int id) override { return previous.findAccount(id); }
    QPixmap accountPixmap(const Account *account) override { return previous.accountPixmap(account); }
    QString accountName(const Account *account) override { return previous.accountName(account); }
    QString expandAliases(const QString &addresses) override
    {
        return ::expandAliases(addresses, true);
    }
    QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                                 bool bareAddresses) override
    {
        return ::createAddressPicker(parent, title, initial, bareAddresses);
    }
    QDate pickDate(QWidget *parent, const QPoint &pos, const QDate &initial) override
    {
        return previous.pickDate(parent, pos, initial);
    }

private:
    FieldHooks &previous;
};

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

    static ContactFieldHooks *fields = nullptr;
    if (!fields) {
        fields = new ContactFieldHooks(fieldHooks());
        setFieldHooks(fields);
    }

    composeHooks().contactSendOptions = sendOptionsFor;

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
