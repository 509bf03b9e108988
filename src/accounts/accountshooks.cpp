/*
 * Keeps one shared set of hooks for the accounts and can list them by name. accountsHooks() makes
 * the set at its first call and returns that same object afterwards; listMembers() passes each
 * hook with its name to a HookMembers object.
 */
#include "accounts/accountshooks.h"
#include "toolkit/util/hookmembers.h"

AccountsHooks &accountsHooks()
{
    static AccountsHooks hooks;
    return hooks;
}

// The names are written out by hand, so a renamed or added hook needs its line changed here too,
// or the list no longer matches.
void AccountsHooks::listMembers(HookMembers &members) const
{
    members.add("isIdle", isIdle);
    members.add("quit", quit);
    members.add("release", release);
    members.add("failedAtConnectionSetup", failedAtConnectionSetup);
    members.add("addAccountStatus", addAccountStatus);
    members.add("deleteStatus", deleteStatus);
    members.add("mainWindow", mainWindow);
    members.add("appClosing", appClosing);
    members.add("runAccountWizard", runAccountWizard);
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
