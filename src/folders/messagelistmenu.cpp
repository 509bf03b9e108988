/*
 * Builds the message list's context menu, runs it and carries out the chosen entry. An ordinary
 * entry holds a number as its action's data, and the switch after the popup turns that number into
 * a call. The items of the two folder submenus hold group ids instead, so a choice is looked for
 * in those submenus first and read as an entry number only when it is not there. What is enabled
 * or present depends on the clicked row, the selection, the shown group and the settings, read
 * before the menu opens.
 */
#include "folders/messagelist.h"

#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"

#include "app/mainwindow.h"
#include "store/foldermenu.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"

#include <QCoreApplication>
#include <QMenu>

namespace {

QString menuText(const char *text)
{
    // Texts are looked up under this context by their exact wording, ampersand included: an edited
    // literal shows untranslated until the translations follow.
    return QCoreApplication::translate("GroupViewer", text);
}

// The id is what slotShowMenu's switch reads back. It must be unique among the entries, though not
// in order, and an id without a case does nothing when chosen.
QAction *menuEntry(QMenu *menu, int id, const char *text, bool enabled)
{
    QAction *action = menu->addAction(menuText(text));
    action->setData(id);
    action->setEnabled(enabled);
    return action;
}

// A submenu of every group that can receive the selected messages: its items carry group ids,
// not the menu's own ids.
QMenu *folderSubmenu(QMenu *menu, const char *text, bool enabled)
{
    QMenu *folders = buildGroupMenu(nullptr, menu);
    folders->setTitle(menuText(text));
    folders->menuAction()->setEnabled(enabled && !folders->isEmpty());
    menu->addMenu(folders);
    return folders;
}

// Searches by the action itself, not its data, and goes down through nested submenus, so that a
// group id equal to an entry number cannot be taken for that entry.
bool holds(const QMenu *menu, const QAction *action)
{
    for (const QAction *item : menu->actions())
        if (item == action || (item->menu() && holds(item->menu(), action)))
            return true;
    return false;
}

} // namespace

void MessageList::slotShowMenu(GroupViewerItem *row, const QPoint &globalPosition)
{
    // This comes before the selection is counted: a click on an unselected row must enable the
    // entries that work on the selection.
    if (row && !row->isSelected())
        row->setSelected(true);
    const bool selected = list->selectedCount() > 0;
    // An outbox changes only the wording of entries 21 and 22; both wordings lead to the same
    // markLocked calls.
    const bool outbox = shownGroup && shownGroup->effectiveType(true) == GroupType::Outbox;
    const bool newsgroup = shownGroup && shownGroup->isNewsgroup();

    QMenu menu(this);
    menuEntry(&menu, 1, "Open &Message", row != nullptr);
    if (isVirtual() || isNewMailList())
        menuEntry(&menu, 2, "O&pen Group", row != nullptr);
    menu.addSeparator();
    menuEntry(&menu, 3, "&Select All", true);
    menuEntry(&menu, 4, "&Clear Selection", true);
    menu.addSeparator();
    menuEntry(&menu, 5, "&Reply by Mail", selected);
    menuEntry(&menu, 6, "Reply to &All", selected);
    menuEntry(&menu, 7, "&Followup to Newsgroup or Mailing List", selected);
    menuEntry(&menu, 8, "For&ward by Mail", selected);
    menuEntry(&menu, 9, "Forward as A&ttachment", selected);
    QMenu *other = menu.addMenu(menuText("&Other Send Operations"));
    // The submenu titles carry numbers too (14, 26 and 33), but the switch has no case for them.
    other->menuAction()->setData(14);
    other->menuAction()->setEnabled(selected);
    menuEntry(other, 10, "Followup and &CC to Sender", selected);
    other->addSeparator();
    menuEntry(other, 11, "Resend by &Mail", selected);
    menuEntry(other, 12, "Resend by &News", selected);
    other->addSeparator();
    menuEntry(other, 13, "&Bounce Message", selected);
    menu.addSeparator();
    menuEntry(&menu, 15, "Mar&k as Read", selected);
    menuEntry(&menu, 16, "Mark as &Unread", selected);
    menuEntry(&menu, 17, "F&lag Message", selected);
    menuEntry(&menu, 18, "Unfla&g Message", selected);
    QMenu *status = menu.addMenu(menuText("S&et Message Status"));
    status->menuAction()->setData(26);
    status->menuAction()->setEnabled(selected);
    menuEntry(status, 19, "Mark as &Replied", selected);
    menuEntry(status, 20, "Mark as &Unreplied", selected);
    status->addSeparator();
    menuEntry(status, 21, outbox ? "&Hold Message" : "&Lock Message", selected);
    menuEntry(status, 37, "L&ock as Unread", selected);
    menuEntry(status, 22, outbox ? "Relea&se Message" : "Unloc&k Message", selected);
    if (Config::getBool(ConfigKey::SupportIMAPJunkFlags)) {
        menuEntry(status, 23, "Mark Message as Junk", selected);
        menuEntry(status, 24, "Unmark Message as Junk", selected);
    }
    menuEntry(status, 25, "Reset &Colour", selected);
    menuEntry(&menu, 27, "Request &Body", newsgroup && selected);
    QMenu *junk = menu.addMenu(menuText("&Junk Mail Filtering"));
    junk->menuAction()->setData(33);
    junk->menuAction()->setEnabled(selected);
    menuEntry(junk, 30, "&Correct Junk Misclassification", selected);
    menuEntry(junk, 34, "Calculate Junk &Probability", list->selectedCount() == 1);
    menu.addSeparator();
    QMenu *moveTo = folderSubmenu(&menu, "Mo&ve To", selected);
    QMenu *copyTo = folderSubmenu(&menu, "Cop&y To", selected);
    menuEntry(&menu, 28, "&Delete", selected);
    menuEntry(&menu, 29, "U&ndelete", selected);

    QAction *chosen = execPopupMenu(&menu, globalPosition);
    if (!chosen)
        return;
    // This must stay ahead of the switch: a group whose id is 28 would otherwise be taken there
    // for Delete.
    for (QMenu *folders : {moveTo, copyTo}) {
        if (holds(folders, chosen)) {
            // The group is looked up by id after the menu has closed. If none is found nothing is
            // copied or moved, and the return still keeps the id from the switch.
            if (Group *target = findGroupById(chosen->data().toInt()))
                copyMessagesTo(target, folders == moveTo);
            return;
        }
    }
    GroupViewerItem *message = row;
    switch (chosen->data().toInt()) {
    case 1:
        if (message && !message->isHeader() && message->group())
            (new MainWindow(message->group(), message->number(), this))->show();
        break;
    case 2:
        if (message && message->group())
            (new MainWindow(message->group(), 0, this))->show();
        break;
    case 3: list->selectAll(); break;
    case 4: list->clearSelection(); break;
    // The argument is composeFromSelected's own numbering, not the menu's: entry 5 passes 7 and
    // entry 8 passes 11.
    case 5: composeFromSelected(7); break;
    case 6: composeFromSelected(8); break;
    case 7: composeFromSelected(9); break;
    case 8: composeFromSelected(11); break;
    case 9: forwardAsAttachment(); break;
    case 10: composeFromSelected(10); break;
    case 11: composeFromSelected(13); break;
    case 12: composeFromSelected(15); break;
    case 13: bounce(); break;
    case 15: markRead(true); break;
    case 16: markRead(false); break;
    case 17: markFlagged(true); break;
    case 18: markFlagged(false); break;
    case 19: markReplied(true); break;
    case 20: markReplied(false); break;
    case 21: markLocked(true); break;
    case 37: lockUnread(); break;
    case 22: markLocked(false); break;
    case 23: markJunk(true); break;
    case 24: markJunk(false); break;
    case 25: resetColour(); break;
    case 27: fetchBody(); break;
    case 30: correctJunk(); break;
    case 34: showJunkScore(); break;
    // Delete and undelete share one call, told apart by the first argument, as the mark entries
    // above are by their only one.
    case 28: deleteMessages(true, true); break;
    case 29: deleteMessages(false, true); break;
    default: break;
    }
}
