#include "message/messagefilehooks.h"

namespace {

MessageFileHooks &installed()
{
    static MessageFileHooks hooks;
    return hooks;
}

} // namespace

const MessageFileHooks &messageFileHooks()
{
    return installed();
}

void setMessageFileHooks(const MessageFileHooks &hooks)
{
    installed() = hooks;
}

IdentityFacts identityFacts(const Identity *identity)
{
    if (!identity || !installed().identityFacts)
        return {};
    return installed().identityFacts(identity);
}
