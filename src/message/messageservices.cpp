#include "message/messageservices.h"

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
