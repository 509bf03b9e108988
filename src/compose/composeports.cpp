#include "compose/composeports.h"

// Made as the compose library loads, so the program's start-up check finds it.
namespace {
Port<RecipientContacts> recipientContactsPort("RecipientContacts");
} // namespace

Port<RecipientContacts> &recipientContacts() { return recipientContactsPort; }
