/*
 * Lets the store query and steer accounts through its own interfaces. Three small adapters without
 * fields pass each call on to the account list or to the account given, and each function at the
 * end returns the single instance of one adapter.
 */
#include "accounts/accountsforstore.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "store/storeports.h"

namespace {

// A null account is a valid argument and gives a neutral answer: id 0, AccountType::None, false or
// an empty string.
class AccountListForStore final : public StoreAccounts
{
public:
    Account *accountById(int id) override { return findAccount(id); }
    int accountId(const Account *account) override { return account ? account->id() : 0; }
    AccountType accountType(const Account *account) override
    {
        return account ? account->type() : AccountType::None;
    }
    bool accountDisabled(const Account *account) override
    {
        return account && account->isDisabled();
    }
    bool accountOnlineImap(const Account *account) override
    {
        return account && account->isOnlineIMAP();
    }
    QString accountDelimiter(const Account *account) override
    {
        return account ? account->hierarchyDelimiter() : QString();
    }
    QString accountName(const Account *account) override
    {
        return account ? account->name() : QString();
    }
    QString accountUidl(Account *account, int serverId) override
    {
        return account ? account->uidl(serverId) : QString();
    }
};

// Both calls do nothing for a null account.
class TransfersOfAccounts final : public AccountTransfers
{
public:
    void abortTransfers(Account *account) override
    {
        if (account)
            account->abort();
    }
    void suspendTransfers(Account *account, bool suspend) override
    {
        if (account)
            account->suspendTransfers(suspend);
    }
};

class KeptSessionsOfAccounts final : public KeptConnections
{
public:
    // Null comes back for a null account, so the store must be ready to go on without a
    // connection.
    KeptConnection *keptConnection(Account *account, Group *group, KeptSession kind) override
    {
        return account ? account->keptSession(group, kind) : nullptr;
    }
};

} // namespace

// The adapter is made at the first call and lasts until the program ends, so the reference may be
// kept.
StoreAccounts &accountsForStore()
{
    static AccountListForStore accounts;
    return accounts;
}

AccountTransfers &transfersForStore()
{
    static TransfersOfAccounts transfers;
    return transfers;
}

KeptConnections &keptConnectionsForStore()
{
    static KeptSessionsOfAccounts kept;
    return kept;
}
