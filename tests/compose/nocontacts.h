#pragma once

#include "compose/composeports.h"
#include "filters/filterports.h"

// The address book as the compose window and the junk filter ask it: empty, as these tests
// run without one. A test that needs contacts installs its own over it.
class NoContacts final : public ContactAddresses, public RecipientContacts
{
public:
    bool isContactAddress(const QString &) override { return false; }
    void addAddressesToContacts(const QString &) override {}
    ContactSendOptions contactSendOptions(const QString &) override { return {}; }
    void addAutomaticContact(const QString &, const QString &) override {}
};

// In initTestCase, for the life of the test process.
inline void installNoContacts()
{
    static NoContacts noContacts;
    contactAddresses().install(noContacts);
    recipientContacts().install(noContacts);
}
