/*
 * Keeps the single record of callbacks through which the store reaches the accounts. accountIdOf
 * and accountFor test their callback before calling it; whoever calls a member through
 * storeHooks() must do so too, as an empty std::function throws.
 */
#include "store/storehooks.h"
#include "toolkit/util/hookmembers.h"

namespace {
StoreHooks &installedHooks()
{
    static StoreHooks hooks;
    return hooks;
}
} // namespace

const StoreHooks &storeHooks()
{
    return installedHooks();
}

void setStoreHooks(const StoreHooks &hooks)
{
    // Overwrites the whole record, so an owner adding its part has to start from a copy of
    // storeHooks().
    installedHooks() = hooks;
}

int accountIdOf(const Account *account)
{
    if (!account || !installedHooks().accountId)
        return 0;
    return installedHooks().accountId(account);
}

Account *accountFor(int id)
{
    // Id 0 stands for no account, matching what accountIdOf returns for null.
    if (id == 0 || !installedHooks().accountById)
        return nullptr;
    return installedHooks().accountById(id);
}

void StoreHooks::listMembers(HookMembers &members) const
{
    members.add("accountById", accountById);
    members.add("accountId", accountId);
    members.add("accountType", accountType);
    members.add("accountDisabled", accountDisabled);
    members.add("accountOnlineImap", accountOnlineImap);
    members.add("accountDelimiter", accountDelimiter);
    members.add("accountName", accountName);
    members.add("abortTransfers", abortTransfers);
    members.add("suspendTransfers", suspendTransfers);
    members.add("keptConnection", keptConnection);
    members.add("accountUidl", accountUidl);
}
