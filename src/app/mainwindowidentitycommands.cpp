// The Tools commands that open the identities window and the new-identity wizard.
#include "app/mainwindow.h"

#include "app/appports.h"

void MainWindow::slotToolsIdentities() { identityWindows()->showIdentityManager(this); }

void MainWindow::slotToolsNewIdentity() { identityWindows()->createIdentity(this); }
