// The commands that open the Accounts window and the new-account wizard.
#include "app/mainwindow.h"

#include "accounts/accountshooks.h"
#include "accounts/accounttypes.h"
#include "app/mainwindowhooks.h"

void MainWindow::slotToolsAccounts()
{
    if (mainWindowHooks().showAccountManager)
        mainWindowHooks().showAccountManager(this);
}

void MainWindow::slotToolsNewAccount()
{
    if (accountsHooks().runAccountWizard)
        accountsHooks().runAccountWizard(AccountPOP3, this);
}
