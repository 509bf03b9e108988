#include "app/createmainwindow.h"

#include "app/mainwindow.h"
#include "store/grouplist.h"
#include "toolkit/settings/config.h"

void createMainWindow()
{
    // Deleted rather than closed: the window being replaced neither asks nor saves.
    delete mainWindow.data();
    mainWindow = new MainWindow();
    mainWindow->show();

    const QLinkedList<int> tabIds = Config::getIntList(ConfigKey::GroupTabs);
    const bool separate = Config::getBool(ConfigKey::SeparateWindows);
    if (!tabIds.isEmpty() && !separate) {
        for (int id : tabIds)
            if (Group *group = findGroupById(id))
                mainWindow->openGroupTab(group, ListDisplayMode::GroupDefault, true);
        if (Group *first = findGroupById(tabIds.first()))
            mainWindow->findGroupTab(first);
    } else if (Config::getBool(ConfigKey::AutoDisplayInbox)) {
        Group *group = findGroupById(Config::getInt(ConfigKey::AutoOpenGroup));
        if (!group)
            group = inboxGroup;
        if (group) {
            if (separate)
                (new MainWindow(group, 0, nullptr, ListDisplayMode::GroupDefault))->show();
            else
                mainWindow->showGroup(group, ListDisplayMode::GroupDefault);
        }
    }
    mainWindow->updateActions();
}

void refreshStatusAndOnlineState()
{
    if (!mainWindow)
        return;
    mainWindow->setStatus(QString(), false, false);
    mainWindow->refreshOnlineState(false);
}
