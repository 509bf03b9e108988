#include "store/storehooks.h"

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
    installedHooks() = hooks;
}

void storeLog(const QString &line)
{
    if (installedHooks().log)
        installedHooks().log(line);
}

void storeStatus(const QString &text)
{
    if (installedHooks().setStatus)
        installedHooks().setStatus(text, false, false);
}

int accountIdOf(const Account *account)
{
    if (!account || !installedHooks().accountId)
        return 0;
    return installedHooks().accountId(account);
}

Account *accountFor(int id)
{
    if (id == 0 || !installedHooks().accountById)
        return nullptr;
    return installedHooks().accountById(id);
}
