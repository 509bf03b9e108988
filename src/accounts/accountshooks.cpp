#include "accounts/accountshooks.h"

AccountsHooks &accountsHooks()
{
    static AccountsHooks hooks;
    return hooks;
}
