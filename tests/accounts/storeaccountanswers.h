#pragma once

#include "accounts/accountsforstore.h"
#include "accounts/accountsregistration.h"
#include "store/storeports.h"

// The store's account questions answered by the real account list, as the program installs
// them, for a test that works with accounts it made (and the news accounts fetching what a
// thread menu knows only by its Message-ID).
inline void installAccountsForStore()
{
    storeAccounts().install(accountsForStore());
    accountTransfers().install(transfersForStore());
    keptConnections().install(keptConnectionsForStore());
    registerThreadMenuFetches();
}
