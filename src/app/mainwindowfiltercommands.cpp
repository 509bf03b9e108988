// The Tools commands that open the filters, junk filter and mailing-list windows, the Help
// menu's users' list, and the Edit menu's search.
#include "app/mainwindow.h"

#include "app/appports.h"
#include "app/panes.h"

void MainWindow::slotToolsFilters() { filterWindows()->showFilterManager(this); }

void MainWindow::slotToolsJunk() { filterWindows()->showJunkManager(this); }

void MainWindow::slotToolsMailingLists() { filterWindows()->showListManager(this); }

void MainWindow::slotSubscribeOrvaneUsers() { filterWindows()->subscribeUsersList(); }

// The group the search starts with: the shown message's when the pane is the target, the
// current tab's when its list is, else the tree's first selected group.
void MainWindow::slotSearch()
{
    Group *group = nullptr;
    if (messagePane && viewerIsTarget())
        group = messagePane->group();
    else if (listIsTarget() && currentTab())
        group = currentTab()->group();
    else if (groupList)
        group = groupList->selectedGroup(false);
    filterWindows()->openSearch(group, this);
}
