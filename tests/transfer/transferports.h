#pragma once

#include "../accounts/accountportfakes.h"

#include "transfer/imapregistration.h"
#include "transfer/mailclientregistration.h"
#include "transfer/nntpregistration.h"
#include "transfer/transferregistration.h"

#include <optional>

// The accounts' ports as the transfer tests have them: the running clients and the status
// window answered by the transfer subsystem itself, each protocol client a test asks for
// likewise, and the rest by the fakes (no main window, no wizard, no identities).
class TransferTestPorts
{
public:
    TransferTestPorts()
        : control(transferClientControl(), clientControlForAccounts())
        , rows(transferStatusRows(), statusRowsForAccounts())
    {
    }

    FakeAccountPorts &fakes() { return fake; }
    void addImap() { imap.emplace(imapClients(), imapClientsForAccounts()); }
    void addNews() { news.emplace(newsClients(), newsClientsForAccounts()); }
    void addPop() { pop.emplace(popClients(), popClientsForAccounts()); }
    // The identities the test's own subsystem answers with, over the fake's none.
    void addIdentities(AccountIdentities &answer) { identities.emplace(accountIdentities(), answer); }

private:
    FakeAccountPorts fake;
    InstalledPort<TransferClientControl> control;
    InstalledPort<TransferStatusRows> rows;
    std::optional<InstalledPort<ImapClients>> imap;
    std::optional<InstalledPort<NewsClients>> news;
    std::optional<InstalledPort<PopClients>> pop;
    std::optional<InstalledPort<AccountIdentities>> identities;
};

// One set for the test functions of fixtures kept as free functions: made before a test,
// gone after it.
inline std::optional<TransferTestPorts> &transferTestPorts()
{
    static std::optional<TransferTestPorts> ports;
    return ports;
}
