#include "app/mainwindow.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/transferscheduling.h"
#include "toolkit/settings/config.h"
#include "transfer/fetchercontrol.h"

void MainWindow::slotToolsFetch()
{
    if (Config::getBool(ConfigKey::OpenStatusOnClick))
        FetcherControl::showWindow(true, true);
    autoTransfer(true);
}

void MainWindow::slotToolsFetchMail() { transferMail(); }
void MainWindow::slotToolsFetchNews() { transferNews(); }
void MainWindow::slotToolsSend() { transferSend(); }
void MainWindow::slotToolsRecv() { transferReceive(); }

void MainWindow::slotShowFetcherStatus()
{
    FetcherControl::showWindow(true, false);
}

void MainWindow::slotTransferLogSelected(int id)
{
    if (Account *account = findAccount(id))
        account->viewLog(this);
}

void MainWindow::slotTransferAccountSelected(int id)
{
    if (Account *account = findAccount(id))
        account->transfer(true, true);
}
