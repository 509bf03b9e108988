/*
 * Holds one shared set of replaceable functions through which account lists are read and
 * refetched, and builds a usable copy of it in which unset functions call the accounts directly.
 */
#include "folders/subscriptionhooks.h"
#include "toolkit/util/hookmembers.h"

#include "accounts/account.h"
#include "accounts/accountgrouplists.h"
#include "accounts/accountlist.h"
#include "accounts/accountnewssessions.h"

SubscriptionHooks &subscriptionHooks()
{
    static SubscriptionHooks hooks;
    return hooks;
}

SubscriptionHooks subscriptionHooksWithDefaults()
{
    // A copy is filled, so the shared object keeps its unset members and a later assignment to it
    // is seen by the next call.
    SubscriptionHooks hooks = subscriptionHooks();
    if (!hooks.hasNewsAccount)
        hooks.hasNewsAccount = [] { return hasNewsAccount(); };
    if (!hooks.newsLists)
        hooks.newsLists = [](bool newOnly) {
            QList<QStringList> lists;
            for (Account *account : accountIterator(false)) {
                if (!account->isNews())
                    continue;
                // An account with an empty list still adds an entry, so positions follow the news
                // accounts.
                QStringList lines;
                account->readGroupList(lines, true, newOnly);
                lists << lines;
            }
            return lists;
        };
    if (!hooks.newsListsChangedSince)
        hooks.newsListsChangedSince = [](bool newOnly, const QDateTime &since) {
            return groupListChangedSince(AccountNews, newOnly, since);
        };
    if (!hooks.folderList)
        hooks.folderList = [](Account *account) {
            // A null account gives an empty list.
            QStringList names;
            if (account)
                account->readGroupList(names, false, false);
            return names;
        };
    if (!hooks.refetch)
        hooks.refetch = [](Account *account) {
            if (account)
                account->resetGroupList(true);
            else
                refetchGroupLists(AccountNews);
        };
    if (!hooks.deleteNewGroupsFiles)
        hooks.deleteNewGroupsFiles = [] { return deleteNewGroupsFiles(AccountNews); };
    return hooks;
}

// Each name is passed beside its function by hand, so a new member must be added here as well as
// given a default above.
void SubscriptionHooks::listMembers(HookMembers &members) const
{
    members.addWithFallback("hasNewsAccount", hasNewsAccount);
    members.addWithFallback("newsLists", newsLists);
    members.addWithFallback("newsListsChangedSince", newsListsChangedSince);
    members.addWithFallback("folderList", folderList);
    members.addWithFallback("refetch", refetch);
    members.addWithFallback("deleteNewGroupsFiles", deleteNewGroupsFiles);
}
