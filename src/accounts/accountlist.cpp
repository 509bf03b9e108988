#include "accounts/accountlist.h"

#include "accounts/account.h"

#include <algorithm>

AccountStore &accountStore()
{
    static AccountStore store;
    return store;
}

Account *AccountStore::defaultOf(qint32 type) const
{
    if (type == AccountSMTP)
        return smtpDefault;
    if (type == AccountNews)
        return newsDefault;
    return nullptr;
}

void AccountStore::setDefaultOf(qint32 type, Account *account)
{
    if (type == AccountSMTP)
        smtpDefault = account;
    else if (type == AccountNews)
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

qint32 defaultPort(qint32 type, bool ssl, bool starttlsAllowed)
{
    const bool implicitTls = ssl && !starttlsAllowed;
    switch (type) {
    case AccountPOP3:
        return ssl ? 995 : 110;
    case AccountNews:
        return implicitTls ? 563 : 119;
    case AccountSMTP:
        return implicitTls ? 465 : 25;
    case AccountOfflineIMAP:
    case AccountOnlineIMAP:
        return implicitTls ? 993 : 143;
    default:
        return 0;
    }
}

bool isImplicitTlsPort(qint32 type, qint32 port)
{
    return port != 0 && port == defaultPort(type, true, false);
}

void deleteAllAccounts()
{
    while (!accountStore().accounts().isEmpty())
        delete accountStore().accounts().takeLast();
    accountStore().setDefaultOf(AccountSMTP, nullptr);
    accountStore().setDefaultOf(AccountNews, nullptr);
}
