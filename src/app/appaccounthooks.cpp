#include "app/appaccounthooks.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountevents.h"
#include "accounts/accountshooks.h"
#include "app/mainwindow.h"

void installAppAccountHooks()
{
    AccountsHooks &accounts = accountsHooks();
    accounts.mainWindow = []() -> QWidget * { return mainWindow.data(); };
    accounts.appClosing = [] { return appClosing; };
    static QObject listener;
    QObject::disconnect(&accountEvents(), nullptr, &listener, nullptr);
    QObject::connect(&accountEvents(), &AccountEvents::transfersChanged, &listener, [](int transfers) {
        if (mainWindow)
            mainWindow->updateOnlineIndicator(transfers);
    });
}
