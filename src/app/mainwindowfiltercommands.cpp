// The Tools commands that open the filters, junk filter and mailing-list windows, the Help
// menu's users' list, and the Edit menu's search.
#include "app/mainwindow.h"

#include "app/mainwindowhooks.h"
#include "app/panes.h"

void MainWindow::slotToolsFilters()
{
    if (mainWindowHooks().showFilterManager)
        mainWindowHooks().showFilterManager(this);
}

void MainWindow::slotToolsJunk()
{
    if (mainWindowHooks().showJunkManager)
        mainWindowHooks().showJunkManager(this);
}

void MainWindow::slotToolsMailingLists()
{
    if (mainWindowHooks().showListManager)
        mainWindowHooks().showListManager(this);
}

void MainWindow::slotSubscribeOrvaneUsers()
{
    if (mainWindowHooks().subscribeUsersList)
        mainWindowHooks().subscribeUsersList();
}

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
    if (mainWindowHooks().openSearch)
        mainWindowHooks().openSearch(group, this);
}
