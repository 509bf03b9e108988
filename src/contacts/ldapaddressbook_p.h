#pragma once

#include "contacts/addressbookimporter_p.h"
#include "contacts/ldapsession_p.h"

class QLineEdit;

// "Import Contacts" from a directory server: server, port, user name, password and search
// root above the list, and a search that lists every person with an e-mail address. Nothing
// of it is stored; the password lives in its field while the dialog is open.
class LDAPAddressBook : public AddressBookImporter
{
    Q_OBJECT

public:
    explicit LDAPAddressBook(QWidget *parent);
    ~LDAPAddressBook() override;

    static LDAPAddressBook *instance();

    QLineEdit *serverField = nullptr;
    QLineEdit *portField = nullptr;
    QLineEdit *userField = nullptr;
    QLineEdit *passwordField = nullptr;
    QLineEdit *rootField = nullptr;

public slots:
    void slotSearch();
};

// The record of one directory entry (attributes by lower-cased name).
ContactRecord ldapEntryRecord(const LDAPAttributes &attributes);

// Shows the one LDAP import dialog, made with that parent when there is none.
void openLDAPImporter(QWidget *parent);
