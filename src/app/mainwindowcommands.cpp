#include "app/mainwindow.h"

#include "app/globallogviewer_p.h"
#include "app/orvaneinfo.h"
#include "app/urlmanager_p.h"
#include "message/keyringwindow.h"
#include "toolkit/options/configdialog.h"

// No parent: Apply may replace this very window, which must not take the dialog with it.
void MainWindow::slotOptions() { ConfigDialog::showDialog(nullptr); }
void MainWindow::slotHelpAbout() { showAbout(this); }
void MainWindow::slotShowGlobalLog() { showGlobalLog(this); }
void MainWindow::slotShowKeyring() { showPGPManager(this); }
void MainWindow::slotDeferredURLs() { showURLManager(this); }
