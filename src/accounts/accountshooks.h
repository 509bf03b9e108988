#pragma once

#include <QString>
#include <functional>

class HookMembers;

class Account;
class Fetcher;
class FetcherStatus;
class Group;
class Identity;
class QWidget;

// What the accounts ask of the parts above them: the transfer clients and status window, the
// shell, the account wizard, the identities, the group-list fetches. Each
// owner fills its members at start-up; an empty member does nothing and answers as if the
// thing asked about did not exist.
struct AccountsHooks
{
    // --- Transfer clients (the transfer subsystem) ---
    std::function<bool(Fetcher *client)> isIdle;
    // Ends an idle kept client (POP3 and NNTP QUIT).
    std::function<void(Fetcher *client)> quit;
    // Disconnects the client from the account and deletes it later.
    std::function<void(Fetcher *client, Account *account)> release;
    // The client ended because its connection could not be set up (a failed TLS handshake,
    // a server that never greeted): a retry fails the same way until the user acts.
    std::function<bool(Fetcher *client)> failedAtConnectionSetup;

    // --- Transfer status window ---
    std::function<FetcherStatus *(Account *account, const QString &text)> addAccountStatus;
    std::function<void(FetcherStatus *row)> deleteStatus;

    // --- Shell indicators ---
    std::function<QWidget *()> mainWindow;
    // The main window asks whether to quit (or the program quits): no transfer starts.
    std::function<bool()> appClosing;

    // --- Account windows ---
    std::function<Account *(qint32 type, QWidget *parent)> runAccountWizard;

    // --- Kept connections ---
    // The IMAP client holding the group, or null.
    std::function<Fetcher *(Group *group)> fetcherUsingGroup;

    // --- IMAP clients (the transfer subsystem's IMAP client) ---
    // A new IMAP client without group as the account's kept connection, its completion
    // and error signals connected to slotCloseFetcher and slotCloseFetcherError.
    std::function<Fetcher *(Account *account)> makeImapSession;
    std::function<void(Fetcher *client, Group *group, bool reselect)> imapSelectGroup;
    std::function<bool(Fetcher *client, const QString &name)> imapCheckFolder;
    // A new IMAP client listing the folders into path, connected to slotGroupListFetched
    // and slotFetchError; false (the client gone) when the list file cannot be opened.
    std::function<bool(Account *account, const QString &path)> imapListFolders;
    // --- end of IMAP clients ---

    // --- Identities ---
    std::function<Identity *(qint32 id)> identityById;
    std::function<qint32(const Identity *identity)> identityId;

    // --- News clients (the NNTP client; accountnewssessions.cpp) ---
    // Starts a news client that lists the server's groups into file (since 0: the complete
    // list; else the groups created since then, appended), its completion going to
    // Account::slotGroupListFetched and its errors to Account::slotFetchError. False when
    // the listing could not start; the client is then gone.
    std::function<bool(Account *account, const QString &file, qint64 since)> startNewsGroupList;
    // A new news client for requests, not yet connected, its completion going to
    // Account::slotCloseFetcher and its errors to Account::slotCloseFetcherError.
    std::function<Fetcher *(Account *account)> newNewsSession;

    // The web archive page of a Message-ID (the URL launcher).
    std::function<void(const QString &messageId)> launchGoogleMessageURL;

    // --- POP3 kept connection (the transfer subsystem) ---
    // A new POP3 client without target for the account, its completion and error signals
    // connected to Account::slotCloseFetcher and Account::slotCloseFetcherError.
    std::function<Fetcher *(Account *account)> makePopSession;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

AccountsHooks &accountsHooks();
