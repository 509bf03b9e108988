// The commands that open the Accounts window and the new-account wizard.
#include "app/mainwindow.h"

#include "accounts/accountports.h"
#include "accounts/accounttypes.h"
#include "app/appports.h"

void MainWindow::slotToolsAccounts() { accountWindows()->showAccountManager(this); }

void MainWindow::slotToolsNewAccount()
{
    accountCreation()->runAccountWizard(AccountType::POP3, this);
}
