/*
 * Builds NNTP clients for an account and ties their signals to its slots, with different slots for
 * a group list, a kept session and a full transfer. Signals are connected before a job starts, so
 * nothing reported early is lost. A start that returns false is undone on the spot. The kept
 * session is reached through the route set in registerNntpClient().
 */
#include "transfer/nntpregistration.h"

#include "accounts/account.h"
#include "accounts/accountkeptsessions.h"
#include "accounts/accountports.h"
#include "accounts/transferclients.h"
#include "store/keptconnection.h"
#include "transfer/nntpfetcher.h"

#include <QPointer>

namespace {

class AccountNewsClients final : public NewsClients
{
public:
    bool startGroupList(Account *account, const QString &file, qint64 since) override
    {
        auto *client = new NNTPFetcher(account, nullptr, true);
        // With account as the context object, the connection ends when the account is destroyed,
        // so the captured pointer is not used after that.
        QObject::connect(client, &NNTPFetcher::fetchComplete, account,
                         [account](Fetcher *done, bool) { account->slotGroupListFetched(done); });
        QObject::connect(client, &NNTPFetcher::fetchError, account, &Account::slotFetchError);
        if (client->listGroups(file, since))
            return true;
        QObject::disconnect(client, nullptr, account, nullptr);
        client->deleteLater();
        return false;
    }
    // Only creates and connects the client; no job is started here.
    Fetcher *newSession(Account *account) override
    {
        auto *client = new NNTPFetcher(account, nullptr, true);
        QObject::connect(client, &NNTPFetcher::fetchComplete, account,
                         [account](Fetcher *done, bool) { account->slotCloseFetcher(done); });
        QObject::connect(client, &NNTPFetcher::fetchError, account,
                         &Account::slotCloseFetcherError);
        return client;
    }
};

} // namespace

NewsClients &newsClientsForAccounts()
{
    // Built on the first call and shared by later ones, so the returned reference does not depend
    // on any account.
    static AccountNewsClients clients;
    return clients;
}

void registerNntpClient()
{
    registerTransferClient(
        AccountType::News, [](Account *account, const TransferClientRequest &request) {
            auto *client = new NNTPFetcher(account, request.outbox, request.fetchAfterPosting);
            QObject::connect(client, &NNTPFetcher::fetchComplete, account, &Account::slotFetchComplete);
            QObject::connect(client, &NNTPFetcher::fetchError, account, &Account::slotFetchError);
            if (client->fetch())
                return true;
            // Disconnected first, because deleteLater() keeps the client alive until control
            // returns to the event loop.
            QObject::disconnect(client, nullptr, account, nullptr);
            client->deleteLater();
            return false;
        });

    setKeptSessionRoute(KeptSession::Nntp, [](Account *account, Group *) -> KeptConnection * {
        // The cast gives null when there is no session or when it is not an NNTPFetcher.
        return qobject_cast<NNTPFetcher *>(account->nntpSession());
    });
}
