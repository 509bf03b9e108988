/*
 * Holds the program's one ContactsHooks and forwards refreshCalendarViews() to it.
 */
#include "contacts/contactshooks.h"

#include "toolkit/util/hookmembers.h"

ContactsHooks &contactsHooks()
{
    static ContactsHooks hooks;
    return hooks;
}

void ContactsHooks::listMembers(HookMembers &members) const
{
    members.add("refreshCalendarViews", refreshCalendarViews);
}

void refreshCalendarViews()
{
    // Calling an empty std::function throws, so the hook is tested first.
    if (contactsHooks().refreshCalendarViews)
        contactsHooks().refreshCalendarViews();
}
