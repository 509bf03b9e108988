/*
 * Keeps one set of callbacks for the whole program, created on the first call of viewerHooks(),
 * and can list them by name.
 */
#include "viewer/viewerhooks.h"
#include "toolkit/util/hookmembers.h"

ViewerHooks &viewerHooks()
{
    static ViewerHooks hooks;
    return hooks;
}

void ViewerHooks::listMembers(HookMembers &members) const
{
    // This list is kept by hand: a callback added to the struct needs its own line here to be
    // reported.
    members.add("runSpellChecker", runSpellChecker);
    members.add("identitySentMailGroup", identitySentMailGroup);
    members.add("composeFromMessage", composeFromMessage);
    members.add("forwardAttachments", forwardAttachments);
    members.add("isMailingListAddress", isMailingListAddress);
    members.add("addKnownSender", addKnownSender);
    members.add("isKnownSender", isKnownSender);
    members.add("whitelistAddress", whitelistAddress);
    members.add("newContactForAddress", newContactForAddress);
    members.add("deriveContactsFromHeader", deriveContactsFromHeader);
    members.add("openVCard", openVCard);
}
