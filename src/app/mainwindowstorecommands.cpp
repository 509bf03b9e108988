// The Edit and Tools menu commands that look after the message store as a whole.
#include "app/mainwindow.h"

#include "app/panes.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/idrebuild.h"
#include "store/lostgroups.h"
#include "store/tidy.h"
#include "toolkit/msgbox.h"

void MainWindow::slotEmptyWasteBasket()
{
    if (!groupStore().wasteBasket())
        return;
    // Cannot be silenced: what goes is gone for good.
    if (!MsgBox::confirm(this, tr("Please confirm that you want to\nempty the waste basket."),
                         tr("&Empty Waste Basket"), tr("Cancel"), 2))
        return;
    // Deleting the waste basket empties it and keeps the group.
    groupStore().wasteBasket()->deleteGroup(false, false);
}

// Forced: the user asks for it on a day the daily tidy may already have run.
void MainWindow::slotToolsTidy() { tidyAllGroups(true); }

void MainWindow::slotRepairGroups()
{
    if (groupList)
        groupList->repairSelected(false);
}

void MainWindow::slotRepairUndeleteGroups()
{
    if (groupList)
        groupList->repairSelected(true);
}

// Under the folder selected in the tree, or at the top when none is.
void MainWindow::slotCreateFolder()
{
    if (groupList)
        groupList->createFolder();
}

// Both act on the tree only while it has the focus: a selection left in an unfocused tree is
// not what the user is looking at.
void MainWindow::slotRenameFolder()
{
    if (groupList && groupList->hasFocusInside())
        groupList->renameSelected();
}

void MainWindow::slotDeleteFolder()
{
    if (groupList && groupList->hasFocusInside())
        groupList->deleteSelected();
}

void MainWindow::slotScanGroups() { scanForLostGroups(); }
void MainWindow::slotRebuildIDIndex() { rebuildIdDatabase(); }
