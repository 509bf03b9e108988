// The command that opens the calendar window.
#include "app/mainwindow.h"

#include "app/appports.h"

void MainWindow::slotViewCalendar() { calendarWindowOpener()->showCalendar(); }
