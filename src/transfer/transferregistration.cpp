/*
 * Joins the account code to the running transfer clients and windows. Two adapters without state
 * of their own pass the accounts' requests on to Fetcher and FetcherControl, and a listener hands
 * transfer errors to the error list. registerTransferLifecycle connects that listener at once, but
 * the FetcherControl instance is made only when the TransferStatus start step runs.
 */
#include "transfer/transferregistration.h"

#include "accounts/account.h"
#include "accounts/accountevents.h"
#include "accounts/accountports.h"
#include "transfer/fetcher.h"
#include "transfer/fetchercontrol.h"
#include "transfer/fetchererrorlist.h"
#include "toolkit/util/lifecycle.h"

namespace {

class AccountClientControl final : public TransferClientControl
{
public:
    bool isIdle(Fetcher *client) override { return client && client->isIdle(); }
    void quit(Fetcher *client) override
    {
        if (client)
            client->quit();
    }
    // Needs a client that is not null, unlike the other calls here. Only its connections to this
    // account are cut; deleteLater leaves the deletion to the event loop, so a slot that the
    // client's own signal started can still return into it.
    void release(Fetcher *client, Account *account) override
    {
        QObject::disconnect(client, nullptr, account, nullptr);
        client->deleteLater();
    }
    bool failedAtConnectionSetup(Fetcher *client) override
    {
        return client && client->failedAtConnectionSetup();
    }
};

class StatusWindowRows final : public TransferStatusRows
{
public:
    // Null when there is no FetcherControl instance, so a caller must be ready to go on without a
    // row.
    FetcherStatus *addAccountStatus(Account *account, const QString &text) override
    {
        FetcherControl *control = FetcherControl::instance();
        return control ? control->addStatus(account, text) : nullptr;
    }
    void deleteStatus(FetcherStatus *row) override { delete row; }
};

} // namespace

TransferClientControl &clientControlForAccounts()
{
    static AccountClientControl control;
    return control;
}

TransferStatusRows &statusRowsForAccounts()
{
    static StatusWindowRows rows;
    return rows;
}

void installTransferHooks()
{
    // A test that installs again replaces this registration's listener, so that each error
    // is listed once.
    static QObject listener;
    QObject::disconnect(&accountEvents(), nullptr, &listener, nullptr);
    // The list is looked up again for each error, so no pointer to a closed window is kept; an
    // error that arrives while there is no list is not shown.
    QObject::connect(&accountEvents(), &AccountEvents::transferErrorAdded, &listener,
                     [](const FetcherError &error) {
                         if (FetcherErrorList *list = FetcherErrorList::instance())
                             list->addError(error);
                     });
}

void registerTransferLifecycle(Lifecycle &hooks)
{
    installTransferHooks();
    hooks.setStartStep(StartStep::TransferStatus, QStringLiteral("transfer status"), [] {
        FetcherControl::createInstance(nullptr);
        return true;
    });
}
