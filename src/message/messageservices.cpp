#include "message/messageservices.h"
#include "toolkit/util/hookmembers.h"

namespace {

MessageServices &servicesStore()
{
    static MessageServices services;
    return services;
}

MIMEStructureHooks &hooksStore()
{
    static MIMEStructureHooks hooks;
    return hooks;
}

} // namespace

const MessageServices &messageServices()
{
    return servicesStore();
}

void setMessageServices(const MessageServices &services)
{
    servicesStore() = services;
}

const MIMEStructureHooks &mimeStructureHooks()
{
    return hooksStore();
}

void setMIMEStructureHooks(const MIMEStructureHooks &hooks)
{
    hooksStore() = hooks;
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

void MIMEStructureHooks::listMembers(HookMembers &members) const
{
    members.add("parse", parse);
    members.add("copy", copy);
    members.add("destroy", destroy);
    members.add("partCount", partCount);
    members.add("partKind", partKind);
    members.add("partHeaders", partHeaders);
    members.add("partText", partText);
}
