/*
 * Builds the main window and fills it from the settings; a second function refreshes its status
 * line and online indicator. Both reach the window through mainWindows(), so the new one is
 * registered there before a group is opened in it.
 */
#include "app/createmainwindow.h"

#include "app/mainwindow.h"
#include "store/grouplist.h"
#include "toolkit/settings/config.h"

void createMainWindow()
{
    // Deleted rather than closed: the window being replaced neither asks nor saves.
    delete mainWindows().main();
    mainWindows().setMain(new MainWindow());
    mainWindows().main()->show();

    const QLinkedList<int> tabIds = Config::getIntList(ConfigKey::GroupTabs);
    const bool separate = Config::getBool(ConfigKey::SeparateWindows);
    // Saved tabs count only without separate windows; with them the list is ignored and the
    // automatic group is tried instead. Saved ids whose group is gone are skipped.
    if (!tabIds.isEmpty() && !separate) {
        for (int id : tabIds)
            if (Group *group = findGroupById(id))
                mainWindows().main()->openGroupTab(group, ListDisplayMode::GroupDefault, true);
        if (Group *first = findGroupById(tabIds.first()))
            mainWindows().main()->findGroupTab(first);
    } else if (Config::getBool(ConfigKey::AutoDisplayInbox)) {
        Group *group = findGroupById(Config::getInt(ConfigKey::AutoOpenGroup));
        // An id that finds no group falls back to the inbox; if that is missing too, no group is
        // opened.
        if (!group)
            group = groupStore().inbox();
        if (group) {
            if (separate)
                (new MainWindow(group, 0, nullptr, ListDisplayMode::GroupDefault))->show();
            else
                mainWindows().main()->showGroup(group, ListDisplayMode::GroupDefault);
        }
    }
    mainWindows().main()->updateActions();
}

void refreshStatusAndOnlineState()
{
    if (!mainWindows().main())
        return;
    mainWindows().main()->setStatus(QString(), false, false);
    mainWindows().main()->refreshOnlineState(false);
}
