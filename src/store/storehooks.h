#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class HookMembers;

class Account;
class Group;
class KeptConnection;
enum class KeptSession;

// What the store still asks of the layers above it through a record (the rest are ports,
// storeports.h; its notices are StoreEvents): the accounts. Each owner
// installs its part at start-up; an unset member does nothing and answers as if the thing
// asked about did not exist (no account).
struct StoreHooks
{
    // --- Accounts ---
    std::function<Account *(int id)> accountById;
    std::function<int(const Account *account)> accountId;
    std::function<int(const Account *account)> accountType;
    std::function<bool(const Account *account)> accountDisabled;
    std::function<bool(const Account *account)> accountOnlineImap;
    std::function<QString(const Account *account)> accountDelimiter;
    std::function<QString(const Account *account)> accountName;

    // --- Compaction and repair (grouprepair.cpp) ---
    // Stops every running transfer of the account.
    std::function<void(Account *account)> abortTransfers;
    // Holds (true) and releases (false) the account's transfers around a box about it.
    std::function<void(Account *account, bool suspend)> suspendTransfers;

    // --- Kept connections (keptconnection.h; copy, move, delete, flags, bodies) ---
    // The account's kept connection of that kind for the group; null (the default) when
    // there is none, so every queued request counts as refused.
    std::function<KeptConnection *(Account *account, Group *group, KeptSession kind)>
        keptConnection;
    // The UIDL stored for the message's server id on a POP3 account; empty when unknown.
    std::function<QString(Account *account, int serverId)> accountUidl;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

const StoreHooks &storeHooks();
void setStoreHooks(const StoreHooks &hooks);

// Shorthands over the hooks for the calls the store makes often.
int accountIdOf(const Account *account);
Account *accountFor(int id);
