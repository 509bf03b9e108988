// The Tools command that opens the templates window.
#include "app/mainwindow.h"

#include "app/appports.h"

void MainWindow::slotShowTemplates() { messageTemplates()->showTemplateManager(this); }
