#pragma once

#include "toolkit/util/port.h"

#include <QString>

// What the compose window asks of the subsystems above it. The program installs the one
// implementation at start-up (the address book from the contacts).

// What a recipient's address-book entry asks of messages sent to it.
struct ContactSendOptions
{
    bool overrides = false;
    bool sign = false;
    bool encrypt = false;
    bool receipt = false;
    QString charset;
};

// The address book as the compose window sees a message's recipients.
class RecipientContacts
{
public:
    virtual ~RecipientContacts() = default;
    // The send preferences of the contact with that bare address; none when not set.
    virtual ContactSendOptions contactSendOptions(const QString &address) = 0;
    // A reply's recipient joins the address book: an automatic contact with that display
    // name and bare address, unless a contact has the address already.
    virtual void addAutomaticContact(const QString &name, const QString &address) = 0;
};
Port<RecipientContacts> &recipientContacts();
