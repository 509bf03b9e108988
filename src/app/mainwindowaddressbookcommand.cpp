// The command that opens the address book.
#include "app/mainwindow.h"

#include "app/mainwindowhooks.h"

void MainWindow::slotToolsAddressBook()
{
    if (mainWindowHooks().showAddressBook)
        mainWindowHooks().showAddressBook(this);
}
