#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class HookMembers;

class Account;

// What the subscription window asks of the accounts: their fetched group lists, their age,
// and new listings. Unset members reach the accounts themselves.
struct SubscriptionHooks
{
    std::function<bool()> hasNewsAccount;
    // Per news account, in the accounts' order, the whole lines of its "NewNewsgroups"
    // (newOnly) or "Newsgroups" list.
    std::function<QList<QStringList>(bool newOnly)> newsLists;
    // Whether a news account's list of that kind changed after since.
    std::function<bool(bool newOnly, const QDateTime &since)> newsListsChangedSince;
    // The folder names an IMAP account fetched from its server.
    std::function<QStringList(Account *account)> folderList;
    // A full new listing: the account's folders, or (null) every news account's groups.
    std::function<void(Account *account)> refetch;
    // Every news account's "NewNewsgroups" list goes; false at the first failure.
    std::function<bool()> deleteNewGroupsFiles;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

SubscriptionHooks &subscriptionHooks();
// The members left unset, filled from the accounts.
SubscriptionHooks subscriptionHooksWithDefaults();
