/*
 * Holds the one set of services the whole process shares; readers get a constant reference to it,
 * and installing assigns over it in place.
 */
#include "message/messageservices.h"
#include "toolkit/util/hookmembers.h"

namespace {

MessageServices &servicesStore()
{
    static MessageServices services;
    return services;
}

} // namespace

const MessageServices &messageServices()
{
    return servicesStore();
}

// Entries left unset in the argument become unset for everyone, so a partial installer must start
// from a copy of the current set.
void setMessageServices(const MessageServices &services)
{
    servicesStore() = services;
}

void MessageServices::listMembers(HookMembers &members) const
{
    members.add("messageData", messageData);
    members.add("groupAccount", groupAccount);
    members.add("accountType", accountType);
    members.add("groupType", groupType);
    members.add("isMailingListFolder", isMailingListFolder);
    members.add("stripListSubjectTag", stripListSubjectTag);
    members.add("findNewsgroup", findNewsgroup);
    members.add("identityHostName", identityHostName);
    members.add("hasIdentityAddress", hasIdentityAddress);
    members.add("hasMailingListAddress", hasMailingListAddress);
}
