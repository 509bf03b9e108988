// Group-list fetches (new and complete newsgroup lists) and the account's kept news
// connection.
#include "accounts/accountnewssessions.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountports.h"
#include "accounts/transferscheduling.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/onlinestate.h"

#include <QHash>
#include <QPointer>

namespace {

// The table is built at its first use, so setGroupListRoute() may run while other static objects
// are still being set up.
QHash<qint32, GroupListRoute> &groupListRoutes()
{
    static QHash<qint32, GroupListRoute> routes;
    return routes;
}

// Step 1 of a group-list fetch: the reasons not to start one now.
bool groupListBlocked(const Account *account, bool full)
{
    // Being disabled stops only the listing of new groups; a request for the complete list still
    // goes through. The other conditions stop both kinds.
    return account->holdCount > 0 || transferQueue().isClosing() || accountsShell()->appClosing()
        || (account->isDisabled() && !full) || account->errorReportDepth > 0 || !isOnline();
}

// Lists what is new only when an earlier time is known and full is false; a previousList of 0
// always gets the complete list. transferStarted() comes before the client starts, so a failed
// start has to be balanced with transferEnded(false).
void listNewsgroups(Account *account, qint64 previousList, bool full)
{
    account->checkInboxAfterList = false;
    account->groupListRunning = true;
    account->transferStarted();
    const bool newOnly = previousList != 0 && !full;
    const bool started = newsClients()->startGroupList(
        account, newOnly ? account->newNewsgroupsPath() : account->newsgroupsPath(),
        newOnly ? previousList : 0);
    if (!started) {
        account->groupListRunning = false;
        account->transferEnded(false);
    }
}

// Steps 2 to 5 of a group-list fetch; false when the login was cancelled or the account went.
bool startGroupListing(Account *account, bool full, bool checkInbox)
{
    // Handlers of abortFetch() and the login can delete the account, so self is tested after each
    // of them before a member is touched.
    QPointer<Account> self(account);
    if (account->runningTransfers > 0)
        emit account->abortFetch();
    if (!self)
        return false;
    // The old time is kept before the stamp overwrites it, because the listing asks for groups
    // created since then.
    const qint64 previous = account->lastGroupList;
    account->lastGroupList = currentTimeSeconds();
    accountStore().setDirty(true);
    account->userStartedTransfer = UserTransferRequest::active();
    if (!account->ensureLogin() || !self)
        return false;
    if (account->isNews()) {
        // A type that is not news and has no route starts nothing, yet the result is still true.
        listNewsgroups(account, previous, full);
    } else if (const GroupListRoute route = groupListRoutes().value(
                   accountTypeNumber(account->type()))) {
        route(account, previous, full, checkInbox);
    }
    return self;
}

} // namespace

void setGroupListRoute(AccountType type, GroupListRoute route)
{
    groupListRoutes().insert(accountTypeNumber(type), std::move(route));
}

bool hasGroupListRoute(AccountType type)
{
    return bool(groupListRoutes().value(accountTypeNumber(type)));
}

void Account::fetchGroupList(bool full, bool checkInbox)
{
    if (groupListBlocked(this, full))
        return;
    QPointer<Account> self(this);
    startGroupListing(this, full, checkInbox);
    if (!self)
        return;
    fullListRequested = full;
    accountStore().setDirty(true);
}

// With lastGroupList at 0, the next listing is a complete one even if the fetch here is blocked.
void Account::resetGroupList(bool fetchNow)
{
    setNewGroupDays(0);
    lastGroupList = 0;
    accountStore().setDirty(true);
    if (fetchNow)
        fetchGroupList(true, false);
}

void checkNewGroups()
{
    const qint64 now = currentTimeSeconds();
    // The loop walks a copy because a login may change the list meanwhile; contains() then skips
    // pointers to accounts that are gone.
    for (Account *account : AccountPtrList(accountStore().accounts())) {
        if (!accountStore().accounts().contains(account))
            continue;
        if (account->isDisabled() || account->runningTransfers > 0 || account->newGroupDays() == 0)
            continue;
        // With 7 days the account is due once more than 604800 seconds have passed; exactly 604800
        // still waits. The qint64 keeps the product from overflowing, which 32 bits would do from
        // 24856 days.
        if (now - account->lastGroupList <= qint64(account->newGroupDays()) * 86400)
            continue;
        if (groupListBlocked(account, false))
            continue;
        QPointer<Account> self(account);
        startGroupListing(account, false, false);
        if (!self)
            continue;
        account->fullListRequested = false;
        accountStore().setDirty(true);
    }
}

void refetchGroupLists(AccountType type)
{
    for (Account *account : AccountPtrList(accountStore().accounts())) {
        if (!accountStore().accounts().contains(account) || account->type() != type)
            continue;
        account->setNewGroupDays(0);
        account->lastGroupList = 0;
        accountStore().setDirty(true);
        account->fetchGroupList(true, false);
    }
}

Fetcher *Account::nntpSession()
{
    // Offline gives null even when a connection is kept, so callers must handle null.
    if (!isOnline())
        return nullptr;
    if (keptConnection)
        return keptConnection;
    return makeKeptConnection([](Account *account) { return newsClients()->newSession(account); });
}
