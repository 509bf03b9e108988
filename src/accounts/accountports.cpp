/*
 * Holds the one instance of each port through which the accounts call other subsystems. The
 * functions at the end hand out references to these objects, so whoever installs an implementation
 * and whoever calls through the port use the same object.
 */
#include "accounts/accountports.h"

// Each port is made as the accounts' library loads, so the program's start-up check finds it.
namespace {
Port<TransferClientControl> transferClientControlPort("TransferClientControl");
Port<TransferStatusRows> transferStatusRowsPort("TransferStatusRows");
Port<AccountsShell> accountsShellPort("AccountsShell");
Port<AccountCreation> accountCreationPort("AccountCreation");
Port<ImapClients> imapClientsPort("ImapClients");
Port<NewsClients> newsClientsPort("NewsClients");
Port<PopClients> popClientsPort("PopClients");
Port<AccountIdentities> accountIdentitiesPort("AccountIdentities");
Port<MessageArchive> messageArchivePort("MessageArchive");
} // namespace

// The reference is to the port, not to what is installed in it, so it stays the same whatever
// implementation the port holds.
Port<TransferClientControl> &transferClientControl() { return transferClientControlPort; }
Port<TransferStatusRows> &transferStatusRows() { return transferStatusRowsPort; }
Port<AccountsShell> &accountsShell() { return accountsShellPort; }
Port<AccountCreation> &accountCreation() { return accountCreationPort; }
Port<ImapClients> &imapClients() { return imapClientsPort; }
Port<NewsClients> &newsClients() { return newsClientsPort; }
Port<PopClients> &popClients() { return popClientsPort; }
Port<AccountIdentities> &accountIdentities() { return accountIdentitiesPort; }
Port<MessageArchive> &messageArchive() { return messageArchivePort; }
