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
    members.add("mailingListNameForAddress", mailingListNameForAddress);
    members.add("contactNameForAddress", contactNameForAddress);
    members.add("reeditMessage", reeditMessage);
    members.add("deriveMailingList", deriveMailingList);
    members.add("whitelistSender", whitelistSender);
    members.add("deriveContact", deriveContact);
    members.add("createKillFilter", createKillFilter);
    members.add("createKillDescendantsFilter", createKillDescendantsFilter);
    members.add("deriveFilter", deriveFilter);
    members.add("bounce", bounce);
    members.add("junkCorrect", junkCorrect);
    members.add("compose", compose);
    members.add("expandTemplate", expandTemplate);
    members.add("windowShowing", windowShowing);
    members.add("firstStandaloneViewer", firstStandaloneViewer);
    members.add("closedAtListEnd", closedAtListEnd);
    members.add("filterReferringTo", filterReferringTo);
    members.add("unsubscribeMailingList", unsubscribeMailingList);
    members.add("hierarchyDelimiter", hierarchyDelimiter);
    members.add("synchroniseAccount", synchroniseAccount);
    members.add("openSearch", openSearch);
    members.add("editProperties", editProperties);
    members.add("setAccountDisabled", setAccountDisabled);
    members.add("editAccount", editAccount);
    members.addWithFallback("askText", askText);
    members.addWithFallback("chooseDeadline", chooseDeadline);
    members.addWithFallback("chooseExportFormat", chooseExportFormat);
    members.add("identitySignatureNames", identitySignatureNames);
    members.add("identityDefaultSignature", identityDefaultSignature);
    members.addWithFallback("setLastArticleAllAccounts", setLastArticleAllAccounts);
    members.addWithFallback("diskUsage", diskUsage);
}
