/*
 * Holds the program's single MainWindowHooks, created at first use, and lists its hooks by name
 * for code that walks through them.
 */
#include "app/mainwindowhooks.h"
#include "toolkit/util/hookmembers.h"

MainWindowHooks &mainWindowHooks()
{
    static MainWindowHooks hooks;
    return hooks;
}

// Each hook is added under its member's own name. The compiler does not compare the text with the
// member, so a renamed hook needs both changed, and a new one is listed only once it has a line
// here.
void MainWindowHooks::listMembers(HookMembers &members) const
{
    members.add("composeWindowCount", composeWindowCount);
    members.add("showIdentityManager", showIdentityManager);
    members.add("showAccountManager", showAccountManager);
    members.add("showAddressBook", showAddressBook);
    members.add("showCalendar", showCalendar);
    members.add("showFilterManager", showFilterManager);
    members.add("showJunkManager", showJunkManager);
    members.add("showListManager", showListManager);
    members.add("subscribeUsersList", subscribeUsersList);
    members.add("openSearch", openSearch);
    members.add("showTemplateManager", showTemplateManager);
    members.add("createIdentity", createIdentity);
    members.add("openSendWindow", openSendWindow);
    members.add("newMessageFromTemplate", newMessageFromTemplate);
    members.add("pickGroup", pickGroup);
    members.add("showHistory", showHistory);
    members.add("showSubscriptions", showSubscriptions);
    members.add("fillTemplatesMenu", fillTemplatesMenu);
}
