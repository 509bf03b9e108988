#include "contacts/contactshooks.h"

ContactsHooks &contactsHooks()
{
    static ContactsHooks hooks;
    return hooks;
}

void refreshCalendarViews()
{
    if (contactsHooks().refreshCalendarViews)
        contactsHooks().refreshCalendarViews();
}
