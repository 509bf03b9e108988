/*
 * Starts a refresh of an IMAP account's folder list when nothing forbids a transfer just now, and
 * leaves the listing itself to fetchImapFolderList. Other account types leave without a listing.
 */
#include "accounts/account.h"

#include "accounts/accountlist.h"
#include "accounts/accountshooks.h"
#include "accounts/transferscheduling.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/onlinestate.h"

// The folder branch only: the news branch belongs with the NNTP session.
void Account::fetchGroupList(bool full, bool checkInbox)
{
    const auto &closing = accountsHooks().appClosing;
    if (holdCount > 0 || transfersClosing || (closing && closing()) || (isDisabled() && !full)
        || errorReportDepth > 0 || !isOnline())
        return;
    if (runningTransfers > 0)
        emit abortFetch();
    // Stamped before the login is tried, so an attempt that fails there still counts as the latest
    // one.
    lastGroupList = currentTimeSeconds();
    accountsDirty = true;
    if (!ensureLogin())
        return;
    if (type() == AccountOfflineIMAP || isOnlineIMAP())
        fetchImapFolderList(checkInbox);
    else
        return;
    fullListRequested = full;
    accountsDirty = true;
}
