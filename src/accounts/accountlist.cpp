/*
 * Holds the program's single account store and the questions asked of the list as a whole: lookup
 * by id, sorting, which kinds of account exist, and the usual ports. The pointers in the store are
 * deleted only by deleteAllAccounts here, which also resets the defaults.
 */
#include "accounts/accountlist.h"

#include "accounts/account.h"

#include <algorithm>

AccountStore &accountStore()
{
    static AccountStore store;
    return store;
}

Account *AccountStore::defaultOf(AccountType type) const
{
    if (type == AccountType::SMTP)
        return smtpDefault;
    if (type == AccountType::News)
        return newsDefault;
    return nullptr;
}

void AccountStore::setDefaultOf(AccountType type, Account *account)
{
    if (type == AccountType::SMTP)
        smtpDefault = account;
    else if (type == AccountType::News)
        newsDefault = account;
}

bool accountLessThan(const Account *a, const Account *b)
{
    if (a->type() != b->type())
        return a->type() < b->type();
    return a->name() < b->name();
}

Account *findAccount(qint32 id)
{
    // Id 0 stands for no account, as in the menus' "None" entry.
    if (id == 0)
        return nullptr;
    for (Account *account : accountStore().accounts()) {
        if (account->id() == id)
            return account;
    }
    return nullptr;
}

AccountPtrList accountIterator(bool sorted)
{
    AccountPtrList &accounts = accountStore().accounts();
    // This reorders the store's own list, not just the returned copy. Being stable, it leaves
    // accounts of equal type and name in their earlier order.
    if (sorted)
        std::stable_sort(accounts.begin(), accounts.end(), accountLessThan);
    return accounts;
}

bool hasIncomingAccount()
{
    return std::any_of(accountStore().accounts().cbegin(), accountStore().accounts().cend(),
                       [](const Account *a) { return a->isIncomingMail(); });
}

bool hasSendAccount()
{
    return std::any_of(accountStore().accounts().cbegin(), accountStore().accounts().cend(),
                       [](const Account *a) { return a->isSMTP(); });
}

bool hasNewsAccount()
{
    return std::any_of(accountStore().accounts().cbegin(), accountStore().accounts().cend(),
                       [](const Account *a) { return a->isNews(); });
}

void abortAllTransfers()
{
    for (Account *account : AccountPtrList(accountStore().accounts()))
        account->abort();
}

qint32 defaultPort(AccountType type, bool ssl, bool starttlsAllowed)
{
    // With STARTTLS the connection begins in plain text, so the plain port applies: SMTP with ssl
    // gives 465, but 25 once starttlsAllowed is set. POP3 looks at ssl alone.
    const bool implicitTls = ssl && !starttlsAllowed;
    switch (type) {
    case AccountType::POP3:
        return ssl ? 995 : 110;
    case AccountType::News:
        return implicitTls ? 563 : 119;
    case AccountType::SMTP:
        return implicitTls ? 465 : 25;
    case AccountType::OfflineIMAP:
    case AccountType::OnlineIMAP:
        return implicitTls ? 993 : 143;
    case AccountType::None:
    case AccountType::Batch:
        break;
    }
    return 0;
}

bool isImplicitTlsPort(AccountType type, qint32 port)
{
    // Types without a usual port yield 0, so the first test keeps an unset port from matching
    // them.
    return port != 0 && port == defaultPort(type, true, false);
}

void deleteAllAccounts()
{
    // The pointer leaves the list before its destructor runs, so the loop shrinks at each step and
    // no deleted account can be found in the list.
    while (!accountStore().accounts().isEmpty())
        delete accountStore().accounts().takeLast();
    // The defaults are plain pointers and would otherwise still point to deleted accounts.
    accountStore().setDefaultOf(AccountType::SMTP, nullptr);
    accountStore().setDefaultOf(AccountType::News, nullptr);
}
