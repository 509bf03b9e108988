/*
 * Finds, opens, fills, labels and closes the group tabs of a window. The widest path is showGroup:
 * it takes a tab that already shows the group, then an unlocked tab, and last calls openGroupTab,
 * which reuses a page without a group before it makes a new one. The tab widget is the state they
 * share; pages are looked up in it afresh on each call, and the lookups return null in a window
 * without it.
 */
#include "app/mainwindow.h"

#include "app/panes.h"
#include "store/group.h"
#include "toolkit/hqtabwidget.h"

#include <QTabBar>

GroupViewer *MainWindow::currentTab() const
{
    return groupTabs ? qobject_cast<GroupViewer *>(groupTabs->currentWidget()) : nullptr;
}

// A hit is more than a lookup: it makes the tab current and brings back the tab bar, which
// updateGroupTab hides for a tab without a group. A null group finds nothing, so a page without a
// group is never matched here.
GroupViewer *MainWindow::findGroupTab(Group *group)
{
    if (!groupTabs || !group)
        return nullptr;
    for (int i = 0; i < groupTabs->count(); ++i) {
        auto *page = qobject_cast<GroupViewer *>(groupTabs->widget(i));
        if (page && page->group() == group) {
            groupTabs->setCurrentIndex(i);
            groupTabs->tabBar()->show();
            return page;
        }
    }
    return nullptr;
}

GroupViewer *MainWindow::unlockedGroupTab() const
{
    if (!groupTabs)
        return nullptr;
    for (int i = 0; i < groupTabs->count(); ++i) {
        auto *page = qobject_cast<GroupViewer *>(groupTabs->widget(i));
        if (page && !page->isLocked())
            return page;
    }
    return nullptr;
}

GroupViewer *MainWindow::openGroupTab(Group *group, ListDisplayMode displayMode, bool locked)
{
    if (!groupTabs)
        return nullptr;
    // A tab already showing the group is returned as it is; displayMode and locked have no effect
    // on it.
    if (GroupViewer *found = findGroupTab(group))
        return found;
    GroupViewer *page = nullptr;
    for (int i = 0; i < groupTabs->count() && !page; ++i) {
        auto *candidate = qobject_cast<GroupViewer *>(groupTabs->widget(i));
        if (candidate && !candidate->group())
            page = candidate;
    }
    if (!page) {
        page = createGroupViewer(groupTabs, false, true, this, false, false);
        groupTabs->addTab(page, QString());
    }
    page->setLocked(locked);
    if (messagePane)
        page->setMessagePane(messagePane);
    page->setGroup(group, displayMode, false);
    return page;
}

GroupViewer *MainWindow::showGroup(Group *group, ListDisplayMode displayMode)
{
    if (!groupTabs)
        return nullptr;
    if (GroupViewer *found = findGroupTab(group)) {
        found->setFocus();
        return found;
    }
    GroupViewer *page = currentTab();
    // The current tab comes first. With tabs A (current, locked), B (locked) and C (unlocked), C
    // takes the group; were C locked too, openGroupTab would have to supply a page.
    if (!page || page->isLocked())
        page = unlockedGroupTab();
    if (page)
        page->setGroup(group, displayMode, false);
    else
        page = openGroupTab(group, displayMode, false);
    if (page)
        page->setFocus();
    return page;
}

void MainWindow::updateGroupTab(GroupViewer *tab, Group *group)
{
    if (!groupTabs || !tab)
        return;
    const int index = groupTabs->indexOf(tab);
    if (index < 0)
        return;
    if (!group) {
        groupTabs->setTabText(index, QString());
        groupTabs->setTabIcon(index, QIcon());
        groupTabs->tabBar()->hide();
        return;
    }
    // The label is the display name without its parents.
    groupTabs->setTabText(index, group->name(true, false));
    const QPixmap *icon = group->pixmap(18, false);
    groupTabs->setTabIcon(index, icon ? QIcon(*icon) : QIcon());
    groupTabs->tabBar()->show();
    groupTabs->setCurrentIndex(index);
}

void MainWindow::closeGroupTab()
{
    closeGroupTab(currentTab());
}

void MainWindow::closeGroupTab(GroupViewer *tab)
{
    if (!groupTabs || !tab || tab->isLocked())
        return;
    const int index = groupTabs->indexOf(tab);
    if (index < 0)
        return;
    if (groupTabs->count() == 1) {
        // Only a window of group tabs alone goes with its last tab; the program's main
        // window without a message pane keeps an empty tab instead of vanishing unsaved
        // while the program runs on without a window.
        if (messagePane || groupList)
            tab->setGroup(nullptr, ListDisplayMode::GroupDefault, false);
        else
            deleteLater();
        updateActions();
        return;
    }
    // removeTab() takes the page out without deleting it, so tab can still be compared with the
    // group list's current list, which must be moved to another page before the deletion.
    groupTabs->removeTab(index);
    if (groupList && groupList->currentList() == tab)
        groupList->setCurrentList(qobject_cast<GroupViewer *>(groupTabs->widget(0)));
    tab->deleteLater();
    updateActions();
}

void MainWindow::slotGroupViewerChanged(int index)
{
    // When the last page has gone the index is -1, widget() returns null, and the group list is
    // left without a current list.
    auto *page = groupTabs ? qobject_cast<GroupViewer *>(groupTabs->widget(index)) : nullptr;
    if (groupList)
        groupList->setCurrentList(page);
    if (page)
        page->updateStatus(page->group());
    updateActions();
}
