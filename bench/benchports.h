#pragma once

// What a message and the store ask of the layers above them, answered by the real store,
// accounts, filters and identities as the program answers, for a bench that runs them with
// no windows above.
#include "compose/identityhooks.h"
#include "filters/filtersregistration.h"
#include "message/messageports.h"
#include "store/storemessagegroups.h"
#include "tests/accounts/storeaccountanswers.h"

inline void installBenchPorts()
{
    messageGroups().install(storeForMessages());
    accountKinds().install(accountKindsForMessages());
    listMembership().install(mailingListsForMessages());
    ownIdentities().install(ownIdentitiesForMessages());
    installAccountsForStore();
}
