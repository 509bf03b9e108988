/*
 * Decides whether a window may close, and handles the mouse on its tab bar. closeEvent puts its
 * questions first and saves the layout only once none of them has kept the window open.
 * eventFilter finds the page under the mouse and switches to it, closes it, opens its group in a
 * new window or calls showTabMenu. From that menu the GroupTabs setting is written, through
 * saveGroupTabs or directly with an empty list.
 */
#include "app/mainwindow.h"

#include "app/appports.h"
#include "app/mainwindowevents.h"
#include "app/panes.h"
#include "store/group.h"
#include "toolkit/hqpopupmenu.h"
#include "toolkit/hqtabwidget.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/passevents.h"
#include "transfer/fetcher.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTabBar>

// The questions are for windows with a group list; one without goes straight to saving and
// closing. Each refusal ignores the event and returns, so the later questions are not asked and no
// settings are written.
void MainWindow::closeEvent(QCloseEvent *event)
{
    if (groupList) {
        if (messageComposing()->openComposeWindowCount() > 0
            && !MsgBox::confirm(this,
                                tr("You are currently editing outgoing messages.\nPlease confirm "
                                   "that you wish to close\nthese messages without sending them."),
                                tr("Discard Messages and &Exit"), tr("&Don't Exit"), 2)) {
            event->ignore();
            return;
        }
        if (Fetcher::busyCount() > 0) {
            // Set before asking, so no account starts a transfer while the user decides.
            mainWindows().setClosing(true);
            if (!MsgBox::confirm(this,
                                 tr("There are transfers currently in progress.\nPlease confirm "
                                    "that you wish to abort\nthese transfers."),
                                 tr("Abort Transfers and &Exit"), tr("&Don't Exit"), 2)) {
                // The user stays, so the flag set before the question is taken back; left on, it
                // would go on holding up new transfers.
                mainWindows().setClosing(false);
                event->ignore();
                return;
            }
        }
        // The other parts' questions, asked after the two above.
        bool keepOpen = false;
        // keepOpen is a local read right after the emit, so listeners must be connected directly;
        // a queued one would write through the pointer too late.
        emit mainWindowEvents().closing(this, &keepOpen);
        if (keepOpen) {
            event->ignore();
            return;
        }
    }
    saveWindowSettings();
    event->accept();
    if (servingPassEvents() && testAttribute(Qt::WA_DeleteOnClose)) {
        // Closed from an event a store pass serves (a quit during the tidy's compaction):
        // deleted at the pass's next turn, the window would be gone under the frames below.
        setAttribute(Qt::WA_DeleteOnClose, false);
        deleteAfterPassEvents(this);
    }
    // Closing another window leaves the program running; only the main one ends it.
    if (mainWindows().main() == this)
        QCoreApplication::quit();
}

// Locks each tab that shows a group and stores the group ids in tab order, replacing the former
// list. Tabs showing groups 5, none and 9 give the list 5, 9. With no such tab the list is stored
// empty, but without a tab widget the setting is left alone.
void MainWindow::saveGroupTabs()
{
    if (!groupTabs)
        return;
    QLinkedList<int> ids;
    for (int i = 0; i < groupTabs->count(); ++i) {
        auto *page = qobject_cast<GroupViewer *>(groupTabs->widget(i));
        if (!page || !page->group())
            continue;
        page->setLocked(true);
        // The ids "GroupTabs" keeps for the locked tabs of the next start.
        ids.append(page->group()->id);
    }
    Config::setIntList(ConfigKey::GroupTabs, ids);
}

// Returning true keeps the event from the tab bar, so the clicks handled here replace its own
// response; false lets it through.
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (!groupTabs || watched != groupTabs->tabBar())
        return false;
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
    if (!press && !doubleClick)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    // The mouse position is relative to the tab bar, the widget being watched, and is passed on
    // unconverted. A null page means there is no group viewer at that spot.
    auto *page = qobject_cast<GroupViewer *>(groupTabs->widgetAt(mouse->position().toPoint()));
    if (!page)
        return false;

    // Qt delivers a plain press before the double click, so the switch below has already brought
    // this tab to the front. A page without a group opens no window, yet the event is still
    // consumed.
    if (doubleClick) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (Group *group = page->group()) {
            auto *window = new MainWindow(group, 0, nullptr, ListDisplayMode::GroupDefault);
            window->show();
        }
        return true;
    }

    switch (mouse->button()) {
    case Qt::LeftButton:
        groupTabs->setCurrentWidget(page);
        page->setFocus();
        return true;
    case Qt::RightButton:
        showTabMenu(page);
        return true;
    case Qt::MiddleButton:
        if (groupTabs->count() > 0)
            closeGroupTab(page);
        return true;
    default:
        return false;
    }
}

void MainWindow::showTabMenu(GroupViewer *page)
{
    hQPopupMenu menu(this);
    // Text after the \t is only shown in the menu's shortcut column; it binds no key.
    QAction *close = menu.addAction(tr("&Close\tCtrl+W"));
    close->setEnabled(!page->isLocked() && groupTabs->count() > 0);
    QAction *lock = menu.addAction(tr("&Lock Tab"));
    lock->setCheckable(true);
    lock->setChecked(page->isLocked());
    menu.addSeparator();
    QAction *save = menu.addAction(tr("&Save Tabs"));
    QAction *clear = menu.addAction(tr("C&lear Saved Tabs"));

    // The page may go while the menu is open (a tab closed from elsewhere).
    QPointer<GroupViewer> guarded(page);
    // The entries have no handlers of their own: the chosen action comes back and is compared
    // below, and null means the menu was dismissed. The lock entry flips the state the page has by
    // then, not the tick drawn earlier.
    QAction *chosen = execPopupMenu(&menu, QCursor::pos());
    if (!chosen || !guarded)
        return;
    if (chosen == close)
        closeGroupTab(page);
    else if (chosen == lock)
        page->setLocked(!page->isLocked());
    else if (chosen == save)
        saveGroupTabs();
    else if (chosen == clear)
        Config::setIntList(ConfigKey::GroupTabs, QLinkedList<int>());
}
