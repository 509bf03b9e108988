#include "app/appaccounthooks.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountshooks.h"
#include "app/mainwindow.h"

void installAppAccountHooks()
{
    AccountsHooks &accounts = accountsHooks();
    accounts.updateOnlineIndicator = [](int transfers) {
        if (mainWindow)
            mainWindow->updateOnlineIndicator(transfers);
    };
    accounts.mainWindow = []() -> QWidget * { return mainWindow.data(); };
    accounts.appClosing = [] { return appClosing; };
}
