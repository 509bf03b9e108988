/*
 * Gives the accounts code access to the main window and its closing state, and passes changes in
 * the number of transfers to the window's online indicator.
 */
#include "app/appaccounthooks.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountevents.h"
#include "accounts/accountports.h"
#include "accounts/fetchererror.h"
#include "app/mainwindow.h"

namespace {

class MainWindowShell final : public AccountsShell
{
public:
    QWidget *mainWindow() override { return mainWindows().main(); }
    bool appClosing() override { return mainWindows().isClosing(); }
};

} // namespace

AccountsShell &mainWindowForAccounts()
{
    static MainWindowShell shell;
    return shell;
}

void installAppAccountHooks()
{
    // The listener outlives each call, so disconnecting it first leaves one connection however
    // often this is installed.
    static QObject listener;
    QObject::disconnect(&accountEvents(), nullptr, &listener, nullptr);
    QObject::connect(&accountEvents(), &AccountEvents::transfersChanged, &listener, [](int transfers) {
        // Transfers can change while there is no main window; the notice is then dropped.
        if (mainWindows().main())
            mainWindows().main()->updateOnlineIndicator(transfers);
    });
}
