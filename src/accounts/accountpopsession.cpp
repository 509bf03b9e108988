// The kept POP3 connection of an account: the client that brings the bodies of messages
// fetched as headers only.
#include "accounts/account.h"

#include "accounts/accountports.h"
#include "toolkit/util/onlinestate.h"

Fetcher *Account::popSession()
{
    if (!isOnline())
        return nullptr;
    if (keptConnection)
        return keptConnection;
    // A transfer holds the mailbox; the next request after it makes the kept connection.
    if (runningTransfers > 0)
        return nullptr;
    return makeKeptConnection([](Account *account) { return popClients()->makeSession(account); });
}
