#include "app/appaccounthooks.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountlookups.h"
#include "accounts/accountevents.h"
#include "accounts/accountports.h"
#include "accounts/fetchererror.h"
#include "app/mainwindow.h"
#include "app/mainwindowhooks.h"
#include "transfer/fetcher.h"
#include "transfer/fetchercontrol.h"

namespace {

class MainWindowShell final : public AccountsShell
{
public:
    QWidget *mainWindow() override { return ::mainWindow.data(); }
    bool appClosing() override { return ::appClosing; }
};

} // namespace

AccountsShell &mainWindowForAccounts()
{
    static MainWindowShell shell;
    return shell;
}

void installAppAccountHooks()
{
    static QObject listener;
    QObject::disconnect(&accountEvents(), nullptr, &listener, nullptr);
    QObject::connect(&accountEvents(), &AccountEvents::transfersChanged, &listener, [](int transfers) {
        if (mainWindow)
            mainWindow->updateOnlineIndicator(transfers);
    });

    MainWindowHooks &window = mainWindowHooks();
    window.busyTransferCount = [] { return Fetcher::busyCount(); };
    window.fillTransferLogMenu = [](QMenu *menu) { buildLogMenu(menu, nullptr); };
    window.fillSendAccountMenu = [](QMenu *menu, int accountType) {
        buildAccountMenu(menu, accountType, false, nullptr, false);
    };
    window.fillTransferAccountMenu = [](QMenu *menu) {
        buildAccountMenu(menu, 0, false, nullptr, false);
    };
    window.abortAllTransfers = [] { abortAllTransfers(); };
    window.hasFetcherErrors = [] { return hasFetcherErrors(); };
    window.showFetcherWindow = [](bool show, bool automatic) {
        FetcherControl::showWindow(show, automatic);
    };
}
