#include "message/messagefileports.h"

// Each port is made as the messages' library loads, so the program's start-up check finds it.
namespace {
Port<MessageIdentities> messageIdentitiesPort("MessageIdentities");
Port<MessageFiling> messageFilingPort("MessageFiling");
} // namespace

Port<MessageIdentities> &messageIdentities() { return messageIdentitiesPort; }
Port<MessageFiling> &messageFiling() { return messageFilingPort; }

IdentityFacts identityFacts(const Identity *identity)
{
    if (!identity)
        return {};
    return messageIdentities()->identityFacts(*identity);
}
