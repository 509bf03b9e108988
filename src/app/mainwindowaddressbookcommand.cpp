// The command that opens the address book.
#include "app/mainwindow.h"

#include "app/appports.h"

void MainWindow::slotToolsAddressBook() { addressBookWindow()->showAddressBook(this); }
