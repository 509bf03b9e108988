// The command that opens the calendar window.
#include "app/mainwindow.h"

#include "app/mainwindowhooks.h"

void MainWindow::slotViewCalendar()
{
    if (mainWindowHooks().showCalendar)
        mainWindowHooks().showCalendar();
}
