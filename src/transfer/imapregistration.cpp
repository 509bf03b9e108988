#include "transfer/imapregistration.h"

#include "transfer/imapfetcher.h"

#include "accounts/account.h"
#include "accounts/accountkeptsessions.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accountshooks.h"
#include "accounts/transferclients.h"
#include "store/storehooks.h"

namespace {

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
    IMAPFetcher *client = makeImapClient(
        account, account->type() == AccountOfflineIMAP ? request.target : nullptr, false);
    if (!client->fetch()) {
        client->deleteLater();
        return false;
    }
    return true;
}

} // namespace

void registerImapClients()
{
    registerTransferClient(AccountOfflineIMAP, startImapTransfer);
    registerTransferClient(AccountOnlineIMAP, startImapTransfer);

    AccountsHooks &hooks = accountsHooks();
    hooks.makeImapSession = [](Account *account) -> Fetcher * {
        auto *client = new IMAPFetcher(account, nullptr);
        QObject::connect(client, &IMAPFetcher::fetchComplete, account,
                         [account](Fetcher *c, bool) { account->slotCloseFetcher(c); });
        QObject::connect(client, &IMAPFetcher::fetchError, account,
                         [account](Fetcher *c, AccountFetchReason reason, const QString &text,
                                   bool fatal) {
                             account->slotCloseFetcherError(c, reason, text, fatal);
                         });
        return client;
    };
    hooks.imapSelectGroup = [](Fetcher *client, Group *group, bool reselect) {
        if (auto *imap = qobject_cast<IMAPFetcher *>(client))
            imap->selectGroup(group, reselect);
    };
    hooks.imapCheckFolder = [](Fetcher *client, const QString &name) {
        auto *imap = qobject_cast<IMAPFetcher *>(client);
        return imap && imap->checkFolder(name);
    };
    hooks.imapListFolders = [](Account *account, const QString &path) {
        IMAPFetcher *client = makeImapClient(account, nullptr, true);
        if (client->listFolders(path))
            return true;
        delete client;
        return false;
    };
    hooks.fetcherUsingGroup = [](Group *group) -> Fetcher * {
        return IMAPFetcher::fetcherUsingGroup(group, nullptr);
    };

    setKeptSessionRoute(KeptSession::Imap, [](Account *account, Group *group) -> KeptConnection * {
        if (!account)
            return nullptr;
        return qobject_cast<IMAPFetcher *>(account->imapSession(group, false, false));
    });
    // The folder listing of both IMAP kinds is their step of a group-list fetch.
    for (const qint32 type : {qint32(AccountOfflineIMAP), qint32(AccountOnlineIMAP)})
        setGroupListRoute(type, [](Account *account, qint64, bool, bool checkInbox) {
            account->fetchImapFolderList(checkInbox);
        });
}
