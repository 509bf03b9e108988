// The main window's commands that start new messages, pick a target group or open windows
// of the folder subsystem, and the manual.
#include "app/mainwindow.h"

#include "app/appports.h"
#include "app/panes.h"
#include "message/message.h"
#include "store/grouptypes.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/platform/systemfolders.h"
#include "toolkit/util/showmessage.h"

// Tries the tab, the pane and the tree in that order and uses the first that has the focus. The
// tab and the pane give at most one group, the tree may give several, and without focus in one of
// them the list is empty. A focused tab that has no group also gives an empty list, since the
// later branches are then not tried.
QList<Group *> MainWindow::focusGroups() const
{
    QList<Group *> groups;
    GroupViewer *tab = currentTab();
    if (tab && tab->hasFocusInside()) {
        if (Group *group = tab->group())
            groups.append(group);
    } else if (messagePane && messagePane->hasMessage() && messagePane->hasFocusInside()) {
        if (Group *group = messagePane->group())
            groups.append(group);
    } else if (groupList && groupList->hasFocusInside()) {
        groupList->selectedGroups(groups);
        // Keeps the promise of the branches above that callers get no null groups.
        groups.removeAll(nullptr);
    }
    return groups;
}

void MainWindow::slotSendMail()
{
    messageComposing()->openSendWindow(1, nullptr, nullptr, focusGroups(), this);
}

void MainWindow::slotPostNews()
{
    GroupViewer *tab = currentTab();
    Group *group = nullptr;
    QList<Group *> preselected;
    // A focused tab or pane supplies one group for the third argument; the tree supplies a list
    // for the fourth. focusGroups is called only after the first two tests have failed, so it
    // takes its own tree branch.
    if (tab && tab->hasFocusInside())
        group = tab->group();
    else if (messagePane && messagePane->hasMessage() && messagePane->hasFocusInside())
        group = messagePane->group();
    else if (groupList && groupList->hasFocusInside())
        preselected = focusGroups();
    messageComposing()->openSendWindow(6, nullptr, group, preselected, this);
}

// The template travels by name: the item's text is the name with its ampersands doubled,
// and a platform theme may add accelerators of its own. "No templates defined" has none.
void MainWindow::slotSendTemplateSelected(const QString &name)
{
    if (name.isEmpty())
        return;
    const QList<Group *> groups = focusGroups();
    Message message;
    if (!messageTemplates()->newMessageFromTemplate(name, &message))
        return;
    // The message is a local variable, so its address is good only until this slot returns.
    messageComposing()->openSendWindow(4, &message, nullptr, groups, this);
}

void MainWindow::copyOrMoveMessages(bool move)
{
    // Ends before the picker is shown when the window has neither tabs nor a pane to take messages
    // from.
    if (!groupTabs && !messagePane)
        return;
    // The outbox holds only what is about to be sent.
    QList<GroupType> types = messageGroupTypes();
    types.removeAll(GroupType::Outbox);
    Group *target = folderWindows()->pickGroup(types, move ? tr("Move Messages") : tr("Copy Messages"), this);
    if (!target)
        return;
    // The source is decided after the picker has returned, and the list is tested first. If the
    // list is the target but there is no tab, nothing is copied or moved.
    if (listIsTarget()) {
        if (GroupViewer *tab = currentTab())
            tab->copyMessagesTo(target, move);
    } else if (viewerIsTarget() && messagePane) {
        messagePane->copyMessage(target, move);
    }
}

void MainWindow::slotCopyMessage() { copyOrMoveMessages(false); }
void MainWindow::slotMoveMessage() { copyOrMoveMessages(true); }

void MainWindow::slotShowHistory()
{
    folderWindows()->showHistory(this);
}

void MainWindow::slotSubscription()
{
    folderWindows()->showSubscriptions(this);
}

void MainWindow::slotEditGroupProperties()
{
    if (groupList)
        groupList->editProperties();
}

void MainWindow::slotIMAPFolders()
{
    if (groupList)
        groupList->showIMAPFolders();
}

void MainWindow::slotToggleListMode()
{
    if (groupList)
        groupList->toggleListMode();
}

void MainWindow::slotUserManual()
{
    const QString path = installPath(QStringLiteral("Manual.pdf"));
    // An empty path is not passed to shellOpen, and both failures end in the same message. The
    // translated text goes in as an argument, so a percent sign in it is not read as a format.
    if (path.isEmpty() || !shellOpen(path))
        showMessage(2, "%s", qPrintable(tr("Unable to open manual")));
}
