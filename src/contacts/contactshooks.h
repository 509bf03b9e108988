#pragma once

#include <functional>

class HookMembers;

// What the address book asks of the subsystems above it. The calendar shows contacts'
// birthdays and installs refreshCalendarViews; unset, a change of birthdays tells nobody.
struct ContactsHooks
{
    std::function<void()> refreshCalendarViews;

    void listMembers(HookMembers &members) const;
};

ContactsHooks &contactsHooks();

// Redraws the calendar views, task pads and the next alarm, when a calendar is there.
void refreshCalendarViews();
