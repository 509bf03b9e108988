#include "transfer/transferregistration.h"

#include "accounts/account.h"
#include "accounts/accountevents.h"
#include "accounts/accountshooks.h"
#include "transfer/fetcher.h"
#include "transfer/fetchercontrol.h"
#include "transfer/fetchererrorlist.h"
#include "toolkit/util/shellhooks.h"

void installTransferHooks()
{
    AccountsHooks &hooks = accountsHooks();
    hooks.isIdle = [](Fetcher *client) { return client && client->isIdle(); };
    hooks.quit = [](Fetcher *client) {
        if (client)
            client->quit();
    };
    hooks.release = [](Fetcher *client, Account *account) {
        QObject::disconnect(client, nullptr, account, nullptr);
        client->deleteLater();
    };
    hooks.failedAtConnectionSetup = [](Fetcher *client) {
        return client && client->failedAtConnectionSetup();
    };
    hooks.addAccountStatus = [](Account *account, const QString &text) -> FetcherStatus * {
        FetcherControl *control = FetcherControl::instance();
        return control ? control->addStatus(account, text) : nullptr;
    };
    hooks.deleteStatus = [](FetcherStatus *row) { delete row; };

    // A test that installs again replaces this registration's listener, so that each error
    // is listed once.
    static QObject listener;
    QObject::disconnect(&accountEvents(), nullptr, &listener, nullptr);
    QObject::connect(&accountEvents(), &AccountEvents::transferErrorAdded, &listener,
                     [](const FetcherError &error) {
                         if (FetcherErrorList *list = FetcherErrorList::instance())
                             list->addError(error);
                     });
}

void registerTransferShellHooks(ShellHooks &hooks)
{
    installTransferHooks();
    hooks.setStartStep(StartStep::TransferStatus, QStringLiteral("transfer status"), [] {
        FetcherControl::createInstance(nullptr);
        return true;
    });
}
