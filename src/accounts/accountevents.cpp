#include "accounts/accountevents.h"

AccountEvents &accountEvents()
{
    // Never destroyed: an account deleted after the program's statics began to go still
    // sends its notice somewhere.
    static auto *events = new AccountEvents;
    return *events;
}
