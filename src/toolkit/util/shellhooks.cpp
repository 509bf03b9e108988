#include "toolkit/util/shellhooks.h"

QStringList queuedErrorTexts;

void ShellHooks::clear()
{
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
