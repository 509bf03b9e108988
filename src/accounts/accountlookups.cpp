/*
 * Chooses the account for a task and builds the menus from which the user picks one. Sending
 * prefers the identity's own SMTP account, then the default one; posting adds a search for the
 * account whose group lists cover the most newsgroups. Menu entries carry the account's id as
 * data, with 0 for entries that stand for no account.
 */
#include "accounts/accountlookups.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountports.h"
#include "toolkit/waitcursor.h"

#include <QMenu>

namespace {

Identity *identityOf(const Account *account)
{
    return account->identityId() ? accountIdentities()->identityById(account->identityId()) : nullptr;
}

QMenu *clearedOrNew(QMenu *menu, QWidget *parent)
{
    if (menu) {
        menu->clear();
        return menu;
    }
    // The parent matters only for a new menu; one passed in is emptied and keeps its own.
    return new QMenu(parent);
}

void addAccountItem(QMenu *menu, const Account *account)
{
    QAction *action = menu->addAction(account->icon(), account->name());
    action->setData(account->id());
}

} // namespace

Account *defaultSendAccount()
{
    // The default is returned even when disabled; sendingAccount does that check.
    if (accountStore().defaultSmtp())
        return accountStore().defaultSmtp();
    for (Account *account : accountStore().accounts()) {
        if (account->isSMTP())
            return account;
    }
    return nullptr;
}

Account *accountForIdentity(AccountType type, Identity *identity)
{
    for (Account *account : accountStore().accounts()) {
        // The identity is tested before the comparison, since an account without one also gives
        // null and would match a null identity.
        if (account->type() == type && identity && identityOf(account) == identity
            && !account->isDisabled())
            return account;
    }
    return nullptr;
}

Account *sendingAccount(Identity *identity)
{
    Account *account = identity ? accountForIdentity(AccountType::SMTP, identity) : nullptr;
    if (!account)
        account = defaultSendAccount();
    // A disabled default gives null; no further SMTP account is tried in its place.
    return account && !account->isDisabled() ? account : nullptr;
}

Account *bestAccountForGroups(AccountType type, const QStringList &names, bool strict)
{
    if (accountStore().accounts().isEmpty() || names.isEmpty())
        return nullptr;
    WaitCursor busy;
    Account *best = nullptr;
    // Starting below zero lets an account that lists none of the groups still be the best when not
    // strict.
    int bestCount = -1;
    for (Account *account : accountStore().accounts()) {
        if (account->type() != type || account->isDisabled())
            continue;
        const int count = account->countListedGroups(names);
        // A full match ends the search. For three names and accounts listing 1 and 2 of them, the
        // second is returned, or null when strict. On a tie the earlier account in the list wins.
        if (count == names.size())
            return account;
        if (count > bestCount) {
            best = account;
            bestCount = count;
        }
    }
    return strict ? nullptr : best;
}

Account *postingAccount(const QString &newsgroups, Identity *identity, bool strict)
{
    QStringList names;
    // "a.b, c.d,," gives the two names a.b and c.d.
    for (const QString &part : newsgroups.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!part.trimmed().isEmpty())
            names << part.trimmed();
    }
    auto listsAll = [&names](Account *account) {
        return account->countListedGroups(names) == names.size();
    };
    // Remembers the identity's account when it lacks a group, so that its lists are not searched
    // again if it is also the default.
    Account *rejected = nullptr;
    Account *result = nullptr;
    if (identity) {
        if (Account *own = accountForIdentity(AccountType::News, identity)) {
            if (!strict || listsAll(own))
                result = own;
            else
                rejected = own;
        }
    }
    Account *defaultNews = accountStore().defaultNews();
    if (!result && defaultNews && !defaultNews->isDisabled() && defaultNews != rejected
        && (!strict || listsAll(defaultNews)))
        result = defaultNews;
    // Reached when neither preferred account will do. With no names at all this finds nothing.
    if (!result)
        result = bestAccountForGroups(AccountType::News, names, strict);
    return result && !result->isDisabled() ? result : nullptr;
}

QMenu *buildAccountMenu(QMenu *menu, AccountType type, bool withNone, QWidget *parent,
                        bool includeDisabled)
{
    menu = clearedOrNew(menu, parent);
    if (withNone)
        menu->addAction(Account::tr("None"))->setData(0);
    // Asking for the sorted order also sorts the store's own list. Type None here means accounts
    // of all types.
    for (Account *account : accountIterator(true)) {
        if ((type == AccountType::None || account->type() == type)
            && (includeDisabled || !account->isDisabled()))
            addAccountItem(menu, account);
    }
    return menu;
}

QMenu *buildLogMenu(QMenu *menu, QWidget *parent)
{
    menu = clearedOrNew(menu, parent);
    for (Account *account : accountIterator(true)) {
        if (account->hasFlag(AccountFlag::Logging))
            addAccountItem(menu, account);
    }
    // Keeps the menu from being empty; its data 0 is an id that findAccount answers with null.
    if (menu->isEmpty())
        menu->addAction(Account::tr("No logs available"))->setData(0);
    return menu;
}
