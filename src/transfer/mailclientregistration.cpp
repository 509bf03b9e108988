/*
 * Ties the POP3 and SMTP clients to the accounts that use them. A transfer request creates a
 * client, routes its completion and error signals to the account's slots and starts it; false
 * means that nothing was started. POP sessions are built by a separate object and handed out
 * unstarted, with their signals going to the account's closing slots instead. The start functions
 * and the kept session route take effect only once registerMailClients has run.
 */
#include "transfer/mailclientregistration.h"

#include "accounts/account.h"
#include "accounts/accountkeptsessions.h"
#include "accounts/accountports.h"
#include "accounts/transferclients.h"
#include "store/keptconnection.h"
#include "transfer/popfetcher_p.h"
#include "transfer/smtpsender_p.h"

#include <QPointer>

namespace {

bool startPopTransfer(Account *account, const TransferClientRequest &request)
{
    auto *client = new POPFetcher(account, request.target);
    // The account is the context object, so the connection ends with it and the lambda cannot run
    // on a deleted account.
    QObject::connect(client, &POPFetcher::fetchComplete, account,
                     [account](Fetcher *c, bool more) { account->slotFetchComplete(c, more); });
    QObject::connect(client, &POPFetcher::fetchError, account,
                     [account](Fetcher *c, AccountFetchReason reason, const QString &text,
                               bool fatal) { account->slotFetchError(c, reason, text, fatal); });
    if (!client->fetch()) {
        client->deleteLater();
        return false;
    }
    return true;
}

bool startSmtpTransfer(Account *account, const TransferClientRequest &request)
{
    auto *client = new SMTPSender(account, request.outbox);
    QObject::connect(client, &SMTPSender::sendComplete, account,
                     [account](Fetcher *c, bool more) { account->slotFetchComplete(c, more); });
    QObject::connect(client, &SMTPSender::sendError, account,
                     [account](Fetcher *c, AccountFetchReason reason, const QString &text,
                               bool fatal) { account->slotFetchError(c, reason, text, fatal); });
    if (!client->send()) {
        // The client lives on until the event loop deletes it. Cutting its signals first keeps a
        // late one from reaching the account, which learns of the failure through the false
        // returned here.
        QObject::disconnect(client, nullptr, account, nullptr);
        client->deleteLater();
        return false;
    }
    return true;
}

class AccountPopClients final : public PopClients
{
public:
    // The session has no target group, and the caller starts it. The flag for more work is
    // dropped, since the end of a session only closes the client.
    Fetcher *makeSession(Account *account) override
    {
        auto *client = new POPFetcher(account, nullptr);
        QObject::connect(client, &POPFetcher::fetchComplete, account,
                         [account](Fetcher *c, bool) { account->slotCloseFetcher(c); });
        QObject::connect(
            client, &POPFetcher::fetchError, account,
            [account](Fetcher *c, AccountFetchReason reason, const QString &text, bool fatal) {
                account->slotCloseFetcherError(c, reason, text, fatal);
            });
        return client;
    }
};

} // namespace

PopClients &popClientsForAccounts()
{
    static AccountPopClients clients;
    return clients;
}

void registerMailClients()
{
    registerTransferClient(AccountType::POP3, startPopTransfer);
    registerTransferClient(AccountType::SMTP, startSmtpTransfer);

    setKeptSessionRoute(KeptSession::Pop, [](Account *account, Group *) -> KeptConnection * {
        if (!account || account->type() != AccountType::POP3)
            return nullptr;
        // The cast gives null both when the account has no session and when the session is not a
        // POPFetcher, so callers must expect null.
        return dynamic_cast<POPFetcher *>(account->popSession());
    });
}
