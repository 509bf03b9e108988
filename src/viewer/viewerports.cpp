#include "viewer/viewerports.h"

// Each port is made as the viewer's library loads, so the program's start-up check finds it.
namespace {
Port<ComposeWindows> composeWindowsPort("ComposeWindows");
Port<SpellChecking> spellCheckingPort("SpellChecking");
Port<SentMailGroups> sentMailGroupsPort("SentMailGroups");
Port<SenderApproval> senderApprovalPort("SenderApproval");
Port<AddressBook> addressBookPort("AddressBook");
} // namespace

Port<ComposeWindows> &composeWindows() { return composeWindowsPort; }
Port<SpellChecking> &spellChecking() { return spellCheckingPort; }
Port<SentMailGroups> &sentMailGroups() { return sentMailGroupsPort; }
Port<SenderApproval> &senderApproval() { return senderApprovalPort; }
Port<AddressBook> &addressBook() { return addressBookPort; }
