#include "accounts/account.h"
#include "accounts/accountimapsession.h"

#include "accounts/accountlist.h"
#include "accounts/accountshooks.h"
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
    if (type() != AccountOfflineIMAP && !isOnlineIMAP())
        return nullptr;
    if (!keptConnection
        && (!ensureLogin() || !makeKeptConnection(accountsHooks().makeImapSession)))
        return nullptr;
    if (isOnlineIMAP() && (group || select) && accountsHooks().imapSelectGroup)
        accountsHooks().imapSelectGroup(keptConnection, group, reselect);
    return keptConnection;
}

bool Account::ensureInboxGroup()
{
    QStringList names;
    readGroupList(names, false, false);
    for (const QString &name : names) {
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
    for (Group *group : GroupPtrList(groupList)) {
        if (!group->isImap() || group->account() != this)
            continue;
        if (!asked) {
            session = imapSession(nullptr, false, false);
            asked = true;
        }
        if (!session || !accountsHooks().imapCheckFolder)
            return;
        accountsHooks().imapCheckFolder(session, group->name(false));
    }
}

void checkImapFolders()
{
    for (Account *account : AccountPtrList(accountList)) {
        if (accountList.contains(account) && account->isOnlineIMAP())
            account->checkFolders();
    }
}

void Account::fetchImapFolderList(bool checkInbox)
{
    checkInboxAfterList = checkInbox;
    groupListRunning = true;
    transferStarted();
    if (!accountsHooks().imapListFolders || !accountsHooks().imapListFolders(this, foldersPath())) {
        groupListRunning = false;
        checkInboxAfterList = false;
        transferEnded(false);
    }
}
