/*
 * Holds the single port object for each subsystem the store calls upon. The objects are private to
 * this file, so callers reach them through the accessor functions, which return the same object by
 * reference each time. Two helpers translate between accounts and their ids.
 */
#include "store/storeports.h"

// Each port is made as the store's library loads, so the program's start-up check finds it.
namespace {
Port<StoreAccounts> storeAccountsPort("StoreAccounts");
Port<AccountTransfers> accountTransfersPort("AccountTransfers");
Port<KeptConnections> keptConnectionsPort("KeptConnections");
Port<StoreIdentities> storeIdentitiesPort("StoreIdentities");
Port<MessageFiltering> messageFilteringPort("MessageFiltering");
Port<MailingListFolders> mailingListFoldersPort("MailingListFolders");
Port<JunkLearning> junkLearningPort("JunkLearning");
Port<ListRows> listRowsPort("ListRows");
} // namespace

Port<StoreAccounts> &storeAccounts() { return storeAccountsPort; }
Port<AccountTransfers> &accountTransfers() { return accountTransfersPort; }
Port<KeptConnections> &keptConnections() { return keptConnectionsPort; }
Port<StoreIdentities> &storeIdentities() { return storeIdentitiesPort; }
Port<MessageFiltering> &messageFiltering() { return messageFilteringPort; }
Port<MailingListFolders> &mailingListFolders() { return mailingListFoldersPort; }
Port<JunkLearning> &junkLearning() { return junkLearningPort; }
Port<ListRows> &listRows() { return listRowsPort; }

int accountIdOf(const Account *account)
{
    // A null account is answered here, before the port is used.
    return account ? storeAccounts()->accountId(account) : 0;
}

Account *accountFor(int id)
{
    // Id 0 means no account, so accountFor(accountIdOf(nullptr)) is null again.
    return id == 0 ? nullptr : storeAccounts()->accountById(id);
}
