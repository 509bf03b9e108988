/*
 * Runs the user's transfer commands and opens the transfer status window and account logs.
 * Commands that start a transfer hold a UserTransferRequest in a named local, which lives until
 * the transfer call has returned; an unnamed temporary would end before that call.
 */
#include "app/mainwindow.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/transferscheduling.h"
#include "toolkit/settings/config.h"
#include "transfer/fetchercontrol.h"

// Every command here is the user's: a connection it cannot set up is told to the user.
void MainWindow::slotToolsFetch()
{
    if (Config::getBool(ConfigKey::OpenStatusOnClick))
        FetcherControl::showWindow(true, true);
    const UserTransferRequest request;
    autoTransfer(true);
}

void MainWindow::slotToolsFetchMail()
{
    const UserTransferRequest request;
    transferMail();
}

void MainWindow::slotToolsFetchNews()
{
    const UserTransferRequest request;
    transferNews();
}

void MainWindow::slotToolsSend()
{
    const UserTransferRequest request;
    transferSend();
}

void MainWindow::slotToolsRecv()
{
    const UserTransferRequest request;
    transferReceive();
}

void MainWindow::slotShowFetcherStatus()
{
    FetcherControl::showWindow(true, false);
}

void MainWindow::slotTransferLogSelected(int id)
{
    // The id comes from a menu entry, and one that matches no account is ignored.
    if (Account *account = findAccount(id))
        account->viewLog(this);
}

void MainWindow::slotTransferAccountSelected(int id)
{
    const UserTransferRequest request;
    if (Account *account = findAccount(id))
        account->transfer(true, true);
}
