/*
 * Gives out the one shared set of hooks, made on first use, and lists its members by name.
 */
#include "compose/composehooks.h"

#include "toolkit/util/hookmembers.h"

ComposeHooks &composeHooks()
{
    static ComposeHooks hooks;
    return hooks;
}

void ComposeHooks::listMembers(HookMembers &members) const
{
    members.add("contactSendOptions", contactSendOptions);
    members.add("addAutomaticContact", addAutomaticContact);
}
