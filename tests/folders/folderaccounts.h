#pragma once

// Shared by the folder tree, picker and command tests: the kept-connection tests' account
// numbers made real accounts in the account list, which the folder windows call directly and
// the store's accounts port answers from. Each test function adds the ones it shows and
// removes them all at cleanup.
#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsforstore.h"
#include "accounts/accounttypes.h"

#include <QString>

namespace folderaccounts {

// An account as the accounts file reader makes it: with its id given, nothing is written.
inline Account *addAccount(int id, const QString &name, AccountType type, bool disabled = false,
                           const QString &delimiter = QStringLiteral("/"))
{
    return new Account(name, type, QStringLiteral("127.0.0.1"), 0, QString(), QString(),
                       disabled ? quint32(AccountFlag::Disabled) : 0u, 0, 0, 0, 0, 0, 0, 0, 0,
                       QString(), delimiter, 0, 0, 0, id);
}

inline Account *account(int id)
{
    return findAccount(id);
}

inline void removeAccounts()
{
    deleteAllAccounts();
    accountStore().setLastId(0);
    accountStore().setDirty(false);
}

} // namespace folderaccounts
