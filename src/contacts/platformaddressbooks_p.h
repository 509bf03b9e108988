#pragma once

#include "contacts/addressbookimporter_p.h"

#include <memory>

class OutlookObject;

// "Import Contacts" from Outlook's default contacts folder, read once when the dialog is
// made. A reading that failed leaves loaded false and the opener deletes the dialog.
class OutlookAddressBook : public AddressBookImporter
{
    Q_OBJECT

public:
    explicit OutlookAddressBook(QWidget *parent);
    ~OutlookAddressBook() override;

    static OutlookAddressBook *instance();
    bool loaded = false;

private:
    void read();

    std::unique_ptr<OutlookObject> application;
    // Set while logged on; a reading stopped half-way logs off when the dialog goes.
    std::unique_ptr<OutlookObject> session;
    std::unique_ptr<OutlookObject> items;
};

// "Import Contacts" from the Windows Address Book's personal address book.
class WindowsAddressBook : public AddressBookImporter
{
    Q_OBJECT

public:
    explicit WindowsAddressBook(QWidget *parent);
    ~WindowsAddressBook() override;

    static WindowsAddressBook *instance();
    bool loaded = false;

private:
    bool read();
};

// The record of one Outlook contact item.
ContactRecord outlookItemRecord(OutlookObject &item);

// Show the one dialog of each, reading its source when it is made; one that could not read
// its source is deleted unshown.
void openOutlookImporter(QWidget *parent);
void openWindowsAddressBookImporter(QWidget *parent);
