#include "message/messageports.h"

// Each port is made as the messages' library loads, so the program's start-up check finds it.
namespace {
Port<MessageGroups> messageGroupsPort("MessageGroups");
Port<AccountKinds> accountKindsPort("AccountKinds");
Port<ListMembership> listMembershipPort("ListMembership");
Port<OwnIdentities> ownIdentitiesPort("OwnIdentities");
} // namespace

Port<MessageGroups> &messageGroups() { return messageGroupsPort; }
Port<AccountKinds> &accountKinds() { return accountKindsPort; }
Port<ListMembership> &listMembership() { return listMembershipPort; }
Port<OwnIdentities> &ownIdentities() { return ownIdentitiesPort; }
