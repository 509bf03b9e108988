// The Tools commands that open the identities window and the new-identity wizard.
#include "app/mainwindow.h"

#include "app/mainwindowhooks.h"

void MainWindow::slotToolsIdentities()
{
    if (mainWindowHooks().showIdentityManager)
        mainWindowHooks().showIdentityManager(this);
}

void MainWindow::slotToolsNewIdentity()
{
    if (mainWindowHooks().createIdentity)
        mainWindowHooks().createIdentity(this);
}
