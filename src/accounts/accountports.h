#pragma once

#include "toolkit/accounttype.h"
#include "toolkit/util/port.h"

#include <QString>

class Account;
class Fetcher;
class FetcherStatus;
class Group;
class Identity;
class QWidget;

// What the accounts ask of the subsystems above them, one interface per concern. The program
// installs the one implementation of each at start-up (the clients and the status window from
// the transfer subsystem, the shell and the web links from the application, the wizard from
// the account windows, the identities from the compose window's subsystem).

// A running transfer client, as the account that started it keeps and ends it.
class TransferClientControl
{
public:
    virtual ~TransferClientControl() = default;
    virtual bool isIdle(Fetcher *client) = 0;
    // Ends an idle kept client (POP3 and NNTP QUIT).
    virtual void quit(Fetcher *client) = 0;
    // Disconnects the client from the account and deletes it later.
    virtual void release(Fetcher *client, Account *account) = 0;
    // The client ended because its connection could not be set up (a failed TLS handshake,
    // a server that never greeted): a retry fails the same way until the user acts.
    virtual bool failedAtConnectionSetup(Fetcher *client) = 0;
};
Port<TransferClientControl> &transferClientControl();

// The rows of the transfer status window, where an account's "Errors" row stands.
class TransferStatusRows
{
public:
    virtual ~TransferStatusRows() = default;
    // The account's new row with the text; null while there is no status window.
    virtual FetcherStatus *addAccountStatus(Account *account, const QString &text) = 0;
    virtual void deleteStatus(FetcherStatus *row) = 0;
};
Port<TransferStatusRows> &transferStatusRows();

// The main window as the accounts see it.
class AccountsShell
{
public:
    virtual ~AccountsShell() = default;
    // The parent of the login dialog; null while there is no main window.
    virtual QWidget *mainWindow() = 0;
    // The main window asks whether to quit (or the program quits): no transfer starts.
    virtual bool appClosing() = 0;
};
Port<AccountsShell> &accountsShell();

// The wizard that makes an account, offered at first use and from the main window.
class AccountCreation
{
public:
    virtual ~AccountCreation() = default;
    // Runs the wizard for an account of the type; the account made, or null.
    virtual Account *runAccountWizard(AccountType type, QWidget *parent) = 0;
};
Port<AccountCreation> &accountCreation();

// The IMAP client.
class ImapClients
{
public:
    virtual ~ImapClients() = default;
    // A new client without group as the account's kept connection, its completion and error
    // signals connected to Account::slotCloseFetcher and Account::slotCloseFetcherError.
    virtual Fetcher *makeSession(Account *account) = 0;
    virtual void selectGroup(Fetcher *client, Group *group, bool reselect) = 0;
    virtual bool checkFolder(Fetcher *client, const QString &name) = 0;
    // A new client listing the folders into path, connected to Account::slotGroupListFetched
    // and Account::slotFetchError; false (the client gone) when the list file cannot be
    // opened.
    virtual bool listFolders(Account *account, const QString &path) = 0;
    // The client holding the group, or null.
    virtual Fetcher *fetcherUsingGroup(Group *group) = 0;
};
Port<ImapClients> &imapClients();

// The news client.
class NewsClients
{
public:
    virtual ~NewsClients() = default;
    // Starts a client that lists the server's groups into file (since 0: the complete list;
    // else the groups created since then, appended), its completion going to
    // Account::slotGroupListFetched and its errors to Account::slotFetchError. False when the
    // listing could not start; the client is then gone.
    virtual bool startGroupList(Account *account, const QString &file, qint64 since) = 0;
    // A new client for requests, not yet connected, its completion going to
    // Account::slotCloseFetcher and its errors to Account::slotCloseFetcherError.
    virtual Fetcher *newSession(Account *account) = 0;
};
Port<NewsClients> &newsClients();

// The POP3 client.
class PopClients
{
public:
    virtual ~PopClients() = default;
    // A new client without target for the account, its completion and error signals
    // connected to Account::slotCloseFetcher and Account::slotCloseFetcherError.
    virtual Fetcher *makeSession(Account *account) = 0;
};
Port<PopClients> &popClients();

// The identities an account names by id as its default.
class AccountIdentities
{
public:
    virtual ~AccountIdentities() = default;
    // The identity by id; null when there is none.
    virtual Identity *identityById(qint32 id) = 0;
    // The identity's id; 0 for null.
    virtual qint32 identityId(const Identity *identity) = 0;
};
Port<AccountIdentities> &accountIdentities();

// The web archive page of a Message-ID, opened like any other link.
class MessageArchive
{
public:
    virtual ~MessageArchive() = default;
    virtual void openArchivePage(const QString &messageId) = 0;
};
Port<MessageArchive> &messageArchive();
