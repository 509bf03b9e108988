/*
 * Holds the one FilterHooks set of the program, made on the first call and returned by reference,
 * so that a hook installed by one caller is seen by the others.
 */
#include "filters/filtershooks.h"
#include "toolkit/util/hookmembers.h"

FilterHooks &filterHooks()
{
    static FilterHooks hooks;
    return hooks;
}

void FilterHooks::listMembers(HookMembers &members) const
{
    // A member added to FilterHooks needs its own line here, or a check through listMembers will
    // miss it.
    members.add("filterAdded", filterAdded);
    members.add("filterRemoved", filterRemoved);
    members.add("knownSenderAdded", knownSenderAdded);
    members.add("knownSenderRemoved", knownSenderRemoved);
    members.add("mailingListAdded", mailingListAdded);
    members.add("mailingListRemoved", mailingListRemoved);
    members.add("playSample", playSample);
    members.add("addAddressesToContacts", addAddressesToContacts);
    members.add("expandTemplate", expandTemplate);
    members.add("sendComposed", sendComposed);
    members.add("bounce", bounce);
    members.add("composeMailTo", composeMailTo);
    members.add("isContactAddress", isContactAddress);
    members.add("identityName", identityName);
}
