// The Tools command that opens the templates window.
#include "app/mainwindow.h"

#include "app/mainwindowhooks.h"

void MainWindow::slotShowTemplates()
{
    if (mainWindowHooks().showTemplateManager)
        mainWindowHooks().showTemplateManager(this);
}
