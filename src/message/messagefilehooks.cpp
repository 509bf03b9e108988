/*
 * Keeps the one set of hooks that the whole process shares, and reads it for callers. Installing
 * replaces the set that later calls see through the same reference.
 */
#include "message/messagefilehooks.h"
#include "toolkit/util/hookmembers.h"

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

// The whole set is replaced, so whoever installs only some entries must start from a copy of
// messageFileHooks() or the others are lost.
void setMessageFileHooks(const MessageFileHooks &hooks)
{
    installed() = hooks;
}

IdentityFacts identityFacts(const Identity *identity)
{
    // Calling an empty std::function throws, so the hook is tested before the call.
    if (!identity || !installed().identityFacts)
        return {};
    return installed().identityFacts(identity);
}

// The list is kept by hand: a new hook must be added here too, or the check does not see it.
void MessageFileHooks::listMembers(HookMembers &members) const
{
    members.add("groupIdentity", groupIdentity);
    members.add("recordedIdentity", recordedIdentity);
    members.add("identityForAddresses", identityForAddresses);
    members.add("identityByAddress", identityByAddress);
    members.add("primaryIdentity", primaryIdentity);
    members.add("identityFacts", identityFacts);
    members.add("storeFetchedMessage", storeFetchedMessage);
    members.add("storeNewsArticle", storeNewsArticle);
    members.add("saveGroups", saveGroups);
    members.add("groupId", groupId);
    members.add("setProgressTotal", setProgressTotal);
    members.add("setProgress", setProgress);
    members.add("resetProgress", resetProgress);
}
