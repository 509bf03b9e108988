/*
 * Opens and reuses an IMAP account's kept connection and runs the folder work that needs it, all
 * through the imapClients() port. imapSession is the gate: it refuses offline or disabled
 * accounts, logs in if no connection is kept yet, and selects the folder for online IMAP. The
 * folder checks obtain their session there, while the folder listing counts as a transfer of its
 * own.
 */
#include "accounts/account.h"
#include "accounts/accountimapsession_p.h"

#include "accounts/accountlist.h"
#include "accounts/accountports.h"
#include "accounts/transferscheduling.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/onlinestate.h"

Fetcher *Account::imapSession(Group *group, bool select, bool reselect)
{
    if (!isOnline() || isDisabled() || (group && group->hasFlag(GroupFlag::NeedsRepair)))
        return nullptr;
    if (type() != AccountType::OfflineIMAP && !isOnlineIMAP())
        return nullptr;
    const auto makeSession = [](Account *account) { return imapClients()->makeSession(account); };
    // An existing connection skips the login. Otherwise the login must succeed before the
    // connection is made, and either failure gives null.
    if (!keptConnection && (!ensureLogin() || !makeKeptConnection(makeSession)))
        return nullptr;
    if (isOnlineIMAP() && (group || select))
        imapClients()->selectGroup(keptConnection, group, reselect);
    return keptConnection;
}

bool Account::ensureInboxGroup()
{
    QStringList names;
    readGroupList(names, false, false);
    for (const QString &name : names) {
        // The server's spelling is kept for the group, so "INBOX" and "Inbox" both match here.
        if (name.compare(QLatin1String("inbox"), Qt::CaseInsensitive) != 0)
            continue;
        if (!findOrCreateGroup(name, GroupType::IMAPFolder, this, true))
            return false;
    }
    return true;
}

void Account::checkFolders()
{
    if (!isOnlineIMAP() || !isOnline() || isDisabled())
        return;
    Fetcher *session = nullptr;
    bool asked = false;
    for (Group *group : GroupPtrList(groupStore().groups())) {
        if (!group->isImap() || group->account() != this)
            continue;
        // The session is asked for only at the first folder of this account, so an account without
        // folders never connects, and a refusal ends the check at once.
        if (!asked) {
            session = imapSession(nullptr, false, false);
            asked = true;
        }
        if (!session)
            return;
        imapClients()->checkFolder(session, group->name(false));
    }
}

void checkImapFolders()
{
    for (Account *account : AccountPtrList(accountStore().accounts())) {
        // The copied list may still hold an account that has since left the store, so membership
        // is tested before the pointer is used.
        if (accountStore().accounts().contains(account) && account->isOnlineIMAP())
            account->checkFolders();
    }
}

void Account::fetchImapFolderList(bool checkInbox)
{
    // The state is set before the request and undone if listFolders refuses. On success the
    // transfer is still counted as running when this returns.
    checkInboxAfterList = checkInbox;
    groupListRunning = true;
    transferStarted();
    if (!imapClients()->listFolders(this, foldersPath())) {
        groupListRunning = false;
        checkInboxAfterList = false;
        transferEnded(false);
    }
}
