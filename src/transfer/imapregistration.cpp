/*
 * Creates IMAP clients for accounts and wires their signals back to the account slots that suit
 * the job. A transfer or folder listing gets its own client, which reports through the transfer
 * slots, while the kept session reports through the closing slots. The registration function hands
 * these factories to the transfer, kept-session and group-list tables, and the accounts reach the
 * kept connection through the ImapClients object.
 */
#include "transfer/imapregistration.h"

#include "transfer/imapfetcher.h"

#include "accounts/account.h"
#include "accounts/accountkeptsessions.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accountports.h"
#include "accounts/transferclients.h"

namespace {

// The account is the context object of both connections, so Qt drops them when it is destroyed and
// the captured pointer is not used afterwards. The groupList flag picks the slot for completion;
// errors go to the same slot either way.
IMAPFetcher *makeImapClient(Account *account, Group *group, bool groupList)
{
    auto *client = new IMAPFetcher(account, group);
    QObject::connect(client, &IMAPFetcher::fetchComplete, account,
                     [account, groupList](Fetcher *c, bool more) {
                         if (groupList)
                             account->slotGroupListFetched(c);
                         else
                             account->slotFetchComplete(c, more);
                     });
    QObject::connect(client, &IMAPFetcher::fetchError, account,
                     [account](Fetcher *c, AccountFetchReason reason, const QString &text,
                               bool fatal) { account->slotFetchError(c, reason, text, fatal); });
    return client;
}

bool startImapTransfer(Account *account, const TransferClientRequest &request)
{
    // An offline account stores into the requested target, while an online one starts without a
    // group.
    IMAPFetcher *client = makeImapClient(
        account, account->type() == AccountType::OfflineIMAP ? request.target : nullptr, false);
    if (!client->fetch()) {
        // Deletion waits for the event loop, so events or calls still under way on the client can
        // finish first. On success the caller gets no pointer and hears of the client through the
        // account's slots.
        client->deleteLater();
        return false;
    }
    return true;
}

class AccountImapClients final : public ImapClients
{
public:
    // The session starts without a group; selectGroup supplies one later. The flag that tells of
    // more work is ignored, since completion here means closing.
    Fetcher *makeSession(Account *account) override
    {
        auto *client = new IMAPFetcher(account, nullptr);
        QObject::connect(client, &IMAPFetcher::fetchComplete, account,
                         [account](Fetcher *c, bool) { account->slotCloseFetcher(c); });
        QObject::connect(client, &IMAPFetcher::fetchError, account,
                         [account](Fetcher *c, AccountFetchReason reason, const QString &text,
                                   bool fatal) {
                             account->slotCloseFetcherError(c, reason, text, fatal);
                         });
        return client;
    }
    void selectGroup(Fetcher *client, Group *group, bool reselect) override
    {
        // The cast gives null for a null pointer or another kind of fetcher, and the request is
        // then dropped.
        if (auto *imap = qobject_cast<IMAPFetcher *>(client))
            imap->selectGroup(group, reselect);
    }
    bool checkFolder(Fetcher *client, const QString &name) override
    {
        auto *imap = qobject_cast<IMAPFetcher *>(client);
        return imap && imap->checkFolder(name);
    }
    bool listFolders(Account *account, const QString &path) override
    {
        // A listing uses a client of its own, not the kept one, and its completion goes to
        // slotGroupListFetched because of the last argument.
        IMAPFetcher *client = makeImapClient(account, nullptr, true);
        if (client->listFolders(path))
            return true;
        // A listing that did not start leaves the client with no other owner here, so it is
        // deleted at once.
        delete client;
        return false;
    }
    Fetcher *fetcherUsingGroup(Group *group) override
    {
        return IMAPFetcher::fetcherUsingGroup(group, nullptr);
    }
};

} // namespace

ImapClients &imapClientsForAccounts()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid for whoever stores it.
    static AccountImapClients clients;
    return clients;
}

void registerImapClients()
{
    // Both account types share one starter, which tells them apart by the account's type.
    registerTransferClient(AccountType::OfflineIMAP, startImapTransfer);
    registerTransferClient(AccountType::OnlineIMAP, startImapTransfer);

    setKeptSessionRoute(KeptSession::Imap, [](Account *account, Group *group) -> KeptConnection * {
        if (!account)
            return nullptr;
        // The result is null when the account has no session or one that is not an IMAP client, so
        // callers have to check it.
        return qobject_cast<IMAPFetcher *>(account->imapSession(group, false, false));
    });
    // The folder listing of both IMAP kinds is their step of a group-list fetch.
    for (const AccountType type : {AccountType::OfflineIMAP, AccountType::OnlineIMAP})
        setGroupListRoute(type, [](Account *account, qint64, bool, bool checkInbox) {
            // Of the listing's arguments, just the inbox check is passed on.
            account->fetchImapFolderList(checkInbox);
        });
}
