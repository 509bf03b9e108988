#include "folders/folderhooks.h"
#include "toolkit/util/hookmembers.h"

FolderHooks &folderHooks()
{
    static FolderHooks hooks;
    return hooks;
}

void FolderHooks::listMembers(HookMembers &members) const
{
    members.add("onlineImapAccounts", onlineImapAccounts);
    members.add("accountObject", accountObject);
    members.add("hierarchyDelimiter", hierarchyDelimiter);
    members.add("setAccountDisabled", setAccountDisabled);
    members.addWithFallback("diskUsage", diskUsage);
}
