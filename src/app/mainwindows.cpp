/*
 * Gives the program one shared MainWindows and reads and sets its three tracked windows, held as
 * QPointers, so a deleted window reads back as null.
 */
#include "app/mainwindows.h"

#include "app/mainwindow.h"

MainWindow *MainWindows::main() const { return mainWindow.data(); }
void MainWindows::setMain(MainWindow *window) { mainWindow = window; }
MainWindow *MainWindows::lastGroupWindow() const { return groupWindow.data(); }
void MainWindows::setLastGroupWindow(MainWindow *window) { groupWindow = window; }
MainWindow *MainWindows::lastMessageWindow() const { return messageWindow.data(); }
void MainWindows::setLastMessageWindow(MainWindow *window) { messageWindow = window; }

MainWindows &mainWindows()
{
    // Built on the first call, then shared by every caller.
    static MainWindows windows;
    return windows;
}
