#include "accounts/accountlist.h"

#include "accounts/account.h"

#include <algorithm>

AccountPtrList accountList;
qint32 nextAccountId = 0;
bool accountsDirty = false;
Account *defaultSmtpAccount = nullptr;
Account *defaultNewsAccount = nullptr;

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
    for (Account *account : accountList) {
        if (account->id() == id)
            return account;
    }
    return nullptr;
}

AccountPtrList accountIterator(bool sorted)
{
    if (sorted)
        std::stable_sort(accountList.begin(), accountList.end(), accountLessThan);
    return accountList;
}

bool hasIncomingAccount()
{
    return std::any_of(accountList.cbegin(), accountList.cend(),
                       [](const Account *a) { return a->isIncomingMail(); });
}

bool hasSendAccount()
{
    return std::any_of(accountList.cbegin(), accountList.cend(),
                       [](const Account *a) { return a->isSMTP(); });
}

bool hasNewsAccount()
{
    return std::any_of(accountList.cbegin(), accountList.cend(),
                       [](const Account *a) { return a->isNews(); });
}

void abortAllTransfers()
{
    for (Account *account : AccountPtrList(accountList))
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
    while (!accountList.isEmpty())
        delete accountList.takeLast();
    defaultSmtpAccount = nullptr;
    defaultNewsAccount = nullptr;
}
