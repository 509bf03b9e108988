/*
 * Runs the import dialog for a directory server. A search copies the fields into a session that
 * lives only for that call, opens it, fetches the matching entries and turns each into a contact
 * record for the list inherited from the base class. One pointer tracks the open dialog: the
 * constructor sets it, the destructor clears it, and the opening function relies on both to reuse
 * the dialog.
 */
#include "contacts/ldapaddressbook_p.h"

#include "toolkit/hqwindowline.h"
#include "toolkit/msgbox.h"
#include "toolkit/util/showmessage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

LDAPAddressBook *theLdapDialog = nullptr;

// An absent attribute gives an empty text. The name must be in lower case, because the session
// stores its keys that way and the map tells case apart.
QString joined(const LDAPAttributes &attributes, const char *name, const QString &separator)
{
    return attributes.value(QLatin1String(name)).join(separator);
}

} // namespace

// Attributes may have several values, and all are kept: two "mail" values become one address text
// with a comma between them, while given names "Mary" and "Ann" become "Mary Ann".
ContactRecord ldapEntryRecord(const LDAPAttributes &a)
{
    const QString comma = QStringLiteral(", ");
    ContactRecord record;
    record.organisation = joined(a, "company", comma);
    record.firstName = joined(a, "givenname", QStringLiteral(" "));
    record.surname = joined(a, "sn", comma);
    record.jobTitle = joined(a, "title", comma);
    record.address = joined(a, "mail", comma);
    record.work.address = joined(a, "streetaddress", comma);
    record.work.county = joined(a, "st", comma);
    record.work.town = joined(a, "l", comma);
    record.work.country = joined(a, "co", comma);
    record.work.postcode = joined(a, "postalcode", comma);
    record.work.mobile = joined(a, "mobile", comma);
    return record;
}

LDAPAddressBook::LDAPAddressBook(QWidget *parent) : AddressBookImporter(parent)
{
    theLdapDialog = this;
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    serverField = new QLineEdit(optionsBox);
    portField = new QLineEdit(QStringLiteral("389"), optionsBox);
    userField = new QLineEdit(optionsBox);
    passwordField = new QLineEdit(optionsBox);
    passwordField->setEchoMode(QLineEdit::Password);
    rootField = new QLineEdit(optionsBox);
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, optionsBox);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(tr("LDAP &server:"), serverField), 0, 0);
    grid->addWidget(serverField, 0, 1);
    grid->addWidget(label(tr("&Port:"), portField), 0, 2);
    grid->addWidget(portField, 0, 3);
    grid->addWidget(label(tr("&User name:"), userField), 1, 0);
    grid->addWidget(userField, 1, 1);
    grid->addWidget(label(tr("Pass&word:"), passwordField), 1, 2);
    grid->addWidget(passwordField, 1, 3);
    grid->addWidget(label(tr("&Root:"), rootField), 2, 0);
    grid->addWidget(rootField, 2, 1);
    optionsLayout->addLayout(grid);
    auto *row = new QHBoxLayout;
    // The empty label takes all the stretch and so pushes the button to the end of the row.
    row->addWidget(new QLabel(optionsBox), 1);
    auto *search = new QPushButton(tr("Search"), optionsBox);
    row->addWidget(search, 0);
    optionsLayout->addLayout(row);
    optionsLayout->addWidget(new hQWindowLine(optionsBox));
    optionsBox->show();
    connect(search, &QPushButton::clicked, this, &LDAPAddressBook::slotSearch);
}

LDAPAddressBook::~LDAPAddressBook()
{
    // The constructor is public, so a later dialog may have taken over the pointer; destroying the
    // earlier one must not clear it.
    if (theLdapDialog == this)
        theLdapDialog = nullptr;
}

LDAPAddressBook *LDAPAddressBook::instance()
{
    return theLdapDialog;
}

// The list is emptied first, so a search that fails or finds nothing leaves no rows of the
// previous one. Each return destroys the session, which closes the connection.
void LDAPAddressBook::slotSearch()
{
    checkList->clear();
    LDAPSession session(this);
    session.host = serverField->text();
    session.user = userField->text();
    session.password = passwordField->text();
    bool ok = false;
    const int port = portField->text().toInt(&ok, 10);
    // A text that is not wholly a decimal number, such as "389x" or an empty one, gives port 0.
    session.port = ok ? port : 0;
    // Called during open(), and only when there is a password and no encryption is on offer.
    // Refusal ends open() before the bind, so the password is not sent. Capturing the session by
    // reference works because the callback is stored in that same session.
    session.allowClearPassword = [this, &session] {
        return MsgBox::confirm(this,
                               tr("The LDAP server %1 offers no encrypted connection: the password "
                                  "would cross the network as clear text, readable on the way.\n\n"
                                  "Send the password unencrypted?")
                                   .arg(session.host),
                               tr("&Send Unencrypted"), tr("&Cancel"), 2);
    };
    if (!session.open()) {
        // The user chose not to send the password; there is nothing more to say.
        if (session.passwordDeclined())
            return;
        showMessageTo(this, MessageWarning, "Unable to connect to LDAP server - %s",
                      session.errorString().toLocal8Bit().constData());
        return;
    }
    LDAPResultMap results;
    if (!session.search(rootField->text(), QStringLiteral("(objectClass=organizationalPerson)"),
                        results)) {
        showMessageTo(this, MessageWarning, "%s",
                      tr("The LDAP query failed - %1").arg(session.errorString())
                          .toLocal8Bit().constData());
        return;
    }
    if (results.isEmpty()) {
        showMessageTo(this, MessageInformation, "No results were returned");
        return;
    }
    // Entries come in the order of their lower-cased distinguished names, the map's keys, not in
    // the server's order.
    for (const LDAPAttributes &attributes : std::as_const(results)) {
        const ContactRecord record = ldapEntryRecord(attributes);
        if (!record.address.isEmpty())
            addRecord(record);
    }
}

void openLDAPImporter(QWidget *parent)
{
    // The constructor stores the new dialog in theLdapDialog, so the pointer is valid below. With
    // a dialog already open, parent is ignored.
    if (!theLdapDialog)
        new LDAPAddressBook(parent);
    theLdapDialog->show();
    theLdapDialog->raise();
}
