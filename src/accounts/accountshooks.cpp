#include "accounts/accountshooks.h"
#include "toolkit/util/hookmembers.h"

AccountsHooks &accountsHooks()
{
    static AccountsHooks hooks;
    return hooks;
}

void AccountsHooks::listMembers(HookMembers &members) const
{
    members.add("isIdle", isIdle);
    members.add("quit", quit);
    members.add("release", release);
    members.add("failedAtConnectionSetup", failedAtConnectionSetup);
    members.add("addAccountStatus", addAccountStatus);
    members.add("deleteStatus", deleteStatus);
    members.add("addErrorToList", addErrorToList);
    members.add("showStatusWindow", showStatusWindow);
    members.add("updateOnlineIndicator", updateOnlineIndicator);
    members.add("mainWindow", mainWindow);
    members.add("appClosing", appClosing);
    members.add("accountCreated", accountCreated);
    members.add("accountRemoved", accountRemoved);
    members.add("addAccountToAll", addAccountToAll);
    members.add("runAccountWizard", runAccountWizard);
    members.add("groupListFetched", groupListFetched);
    members.add("ensureInboxGroup", ensureInboxGroup);
    members.add("fetcherUsingGroup", fetcherUsingGroup);
    members.add("makeImapSession", makeImapSession);
    members.add("imapSelectGroup", imapSelectGroup);
    members.add("imapCheckFolder", imapCheckFolder);
    members.add("imapListFolders", imapListFolders);
    members.add("identityById", identityById);
    members.add("identityId", identityId);
    members.add("startNewsGroupList", startNewsGroupList);
    members.add("newNewsSession", newNewsSession);
    members.add("launchGoogleMessageURL", launchGoogleMessageURL);
    members.add("makePopSession", makePopSession);
}
