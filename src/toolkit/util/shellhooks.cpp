/*
 * Holds the process-wide hook record and walks its members twice: clear empties them, and
 * listMembers passes them with their names to a HookMembers. Both walks are written out by hand,
 * so a member added to the class needs a line in each. One missed in clear would keep its old
 * callback, and one missed in listMembers would go unreported.
 */
#include "toolkit/util/shellhooks.h"
#include "toolkit/util/hookmembers.h"

// Lives outside the record, so ShellHooks::clear leaves waiting texts in place.
QStringList queuedErrorTexts;

void ShellHooks::clear()
{
    // The override hides the base version, so the inherited slots are emptied through this call.
    Lifecycle::clear();
    createMainWindow = {};
    mainWindow = {};
    refreshStatusAndOnlineState = {};
    autoTransfer = {};
    closeChecks.clear();
    inboxUnreadCount = {};
    outboxMessageCount = {};
    isMessageRead = {};
    groupArrivalSound = {};
    contactSampleForAddress = {};
    watchInboxAndOutbox = {};
    notifyMessageArrived = {};
    setTransfersActive = {};
    setTrayIconsEnabled = {};
    menuFillers.clear();
    launchURLWithAttachments = {};
    launchURL = {};
}

ShellHooks &shellHooks()
{
    static ShellHooks record;
    return record;
}

void ShellHooks::listMembers(HookMembers &members) const
{
    members.add("createMainWindow", createMainWindow);
    members.add("mainWindow", mainWindow);
    members.add("refreshStatusAndOnlineState", refreshStatusAndOnlineState);
    members.add("autoTransfer", autoTransfer);
    // A list of callbacks, not a single function, hence addOther, as for menuFillers.
    members.addOther("closeChecks", closeChecks);
    members.add("inboxUnreadCount", inboxUnreadCount);
    members.add("outboxMessageCount", outboxMessageCount);
    members.add("isMessageRead", isMessageRead);
    members.add("groupArrivalSound", groupArrivalSound);
    members.add("contactSampleForAddress", contactSampleForAddress);
    members.add("watchInboxAndOutbox", watchInboxAndOutbox);
    // Filled by the new-mail notifier for as long as it exists; unset, there is none.
    members.addWithFallback("notifyMessageArrived", notifyMessageArrived);
    members.addWithFallback("setTransfersActive", setTransfersActive);
    members.addWithFallback("setTrayIconsEnabled", setTrayIconsEnabled);
    members.addOther("menuFillers", menuFillers);
    members.add("launchURLWithAttachments", launchURLWithAttachments);
    members.add("launchURL", launchURL);
}
