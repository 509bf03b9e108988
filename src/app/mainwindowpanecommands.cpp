// The File, Edit, View and Go commands that act on the message pane, the current tab or
// the folder tree.
#include "app/mainwindow.h"

#include "app/panes.h"
#include "toolkit/hqaction.h"

#include <QAction>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolBar>

bool MainWindow::paneHoldsMessage() const
{
    return messagePane && messagePane->hasMessage();
}

bool MainWindow::paneCanNavigate() const
{
    return messagePane && messagePane->canNavigateMessages();
}

// Runs one command at most, and does so before returning. The viewer is tested first; when it is
// the target but there is no pane, the list is not tried instead. Either function may be empty,
// and then its target does nothing.
void MainWindow::onTarget(const std::function<void(MsgViewer *)> &paneCommand,
                          const std::function<void(GroupViewer *)> &listCommand)
{
    if (viewerIsTarget()) {
        if (messagePane && paneCommand)
            paneCommand(messagePane);
    } else if (listIsTarget()) {
        if (GroupViewer *tab = currentTab(); tab && listCommand)
            listCommand(tab);
    }
}

// Ignores the target and the focus. The function is not tested here, so it must be callable:
// invoking an empty std::function throws.
void MainWindow::onCurrentTab(const std::function<void(GroupViewer *)> &command)
{
    if (GroupViewer *tab = currentTab())
        command(tab);
}

// Needs a message in the pane, not the focus or the target, so it also works while the list is in
// use.
void MainWindow::onPaneMessage(const std::function<void(MsgViewer *)> &command)
{
    if (paneHoldsMessage())
        command(messagePane);
}

// --- File ---
void MainWindow::slotFileSave()
{
    // Saving asks only for a pane, not for a message in it, unlike printing, which goes through
    // onPaneMessage.
    if (messagePane)
        messagePane->save();
}

void MainWindow::slotPrint() { onPaneMessage([](MsgViewer *pane) { pane->print(); }); }
void MainWindow::slotPrintPreview() { onPaneMessage([](MsgViewer *pane) { pane->printPreview(); }); }

// --- Edit ---
// A message list never cuts.
void MainWindow::slotEditCut()
{
    if (messagePane && messagePane->canCut())
        messagePane->cut();
}

void MainWindow::slotEditCopy()
{
    GroupViewer *tab = currentTab();
    // Being able to copy decides, with no test of the focus here: the tab is asked first and the
    // pane only when the tab cannot, so one command does not copy from both. Pasting follows the
    // same order.
    if (tab && tab->canCopy())
        tab->copy();
    else if (messagePane && messagePane->canCopy())
        messagePane->copy();
}

void MainWindow::slotEditPaste()
{
    GroupViewer *tab = currentTab();
    if (tab && tab->canPaste())
        tab->paste();
    else if (messagePane && messagePane->canPaste())
        messagePane->paste();
}

// The pane that has the focus, tree first.
void MainWindow::selectAllInFocus(bool select)
{
    GroupViewer *tab = currentTab();
    // The first of the three that has the focus takes the command; with the focus elsewhere
    // nothing is selected or cleared.
    if (groupList && groupList->hasFocusInside())
        groupList->selectAll(select);
    else if (tab && tab->hasFocusInside())
        tab->selectAll(select);
    else if (messagePane && messagePane->hasFocusInside())
        messagePane->selectAll(select);
}

void MainWindow::slotSelectAll() { selectAllInFocus(true); }
void MainWindow::slotClearSelection() { selectAllInFocus(false); }

// The flag tells a first search from a repeated one: false here, true in slotFindAgain.
void MainWindow::slotFindText() { onPaneMessage([](MsgViewer *pane) { pane->find(false); }); }
void MainWindow::slotFindAgain() { onPaneMessage([](MsgViewer *pane) { pane->find(true); }); }
void MainWindow::slotReplace() { onPaneMessage([](MsgViewer *pane) { pane->replace(); }); }

void MainWindow::slotWrapText()
{
    if (messagePane)
        messagePane->rewrapParagraph();
}

void MainWindow::slotDeleteMessage()
{
    // The three delete commands share two flags. The first is true to delete and false to
    // undelete; the second is false only for a permanent delete. Deleting therefore passes true,
    // true; deleting permanently true, false; undeleting false, true.
    onTarget([](MsgViewer *pane) { pane->deleteMessage(true, true); },
             [](GroupViewer *list) { list->deleteMessages(true, true); });
}

void MainWindow::slotPermanentDelete()
{
    onTarget([](MsgViewer *pane) { pane->deleteMessage(true, false); },
             [](GroupViewer *list) { list->deleteMessages(true, false); });
}

void MainWindow::slotUndeleteMessage()
{
    onTarget([](MsgViewer *pane) { pane->deleteMessage(false, true); },
             [](GroupViewer *list) { list->deleteMessages(false, true); });
}

void MainWindow::slotExpunge() { onCurrentTab([](GroupViewer *list) { list->expunge(); }); }
void MainWindow::slotLaunchURL() { onPaneMessage([](MsgViewer *pane) { pane->launchURL(); }); }

// --- View ---
void MainWindow::slotMainToolbarToggled(bool on)
{
    if (mainToolBar)
        mainToolBar->setVisible(on);
}

void MainWindow::slotGroupToolbarToggled(bool on)
{
    if (groupToolBar)
        groupToolBar->setVisible(on);
}

void MainWindow::slotMessageToolbarToggled(bool on)
{
    if (messageToolBar)
        messageToolBar->setVisible(on);
}

// The marks follow the bars without toggling them again.
void MainWindow::slotAboutToShowToolBarMenu()
{
    const QList<QPair<const char *, QToolBar *>> toggles = {{"MainToolbar", mainToolBar},
                                                            {"GroupToolbar", groupToolBar},
                                                            {"MessageToolbar", messageToolBar}};
    for (const auto &[name, bar] : toggles) {
        QAction *toggle = action(QString::fromLatin1(name));
        if (!toggle || !bar)
            continue;
        // Lasts for one pass of the loop, so setting the mark is silent while later clicks are
        // still signalled.
        const QSignalBlocker blocker(toggle);
        // isVisibleTo asks whether the bar would show if this window did, so a bar does not count
        // as switched off just because the window itself is hidden.
        toggle->setChecked(bar->isVisibleTo(this));
    }
}

void MainWindow::slotStatusBarToggled(bool on) { statusBar()->setVisible(on); }

void MainWindow::slotToggleGroupMode() { onCurrentTab([](GroupViewer *list) { list->toggleGroupMode(); }); }

void MainWindow::slotChangeGrouping(QAction *chosen)
{
    // A name's position is the code given to setGrouping, so the order must match the codes the
    // list expects: GroupByDate, third in the array, gives 2. Inserting a name in the middle would
    // shift the codes of those after it.
    static const char *const codes[] = {"NoGrouping",       "GroupIntoThreads", "GroupByDate",
                                        "GroupBySender",    "GroupByRecipient", "GroupByNewsgroup",
                                        "GroupByAccount",   "GroupByGroup"};
    for (int code = 0; code < int(std::size(codes)); ++code) {
        // Actions are compared by identity. The null test keeps a null choice from matching a name
        // for which action returns null.
        if (chosen && chosen == action(QString::fromLatin1(codes[code]))) {
            onCurrentTab([code](GroupViewer *list) { list->setGrouping(code); });
            return;
        }
    }
}

void MainWindow::slotToggleExpandThreads()
{
    onCurrentTab([](GroupViewer *list) { list->toggleExpandThreads(); });
}

void MainWindow::slotToggleThreading()
{
    // The button's check is the state wanted for the list. A window without the button counts as
    // off.
    const bool on = threadingButton && threadingButton->isChecked();
    onCurrentTab([on](GroupViewer *list) { list->setThreaded(on); });
}

void MainWindow::slotSelectColumns() { onCurrentTab([](GroupViewer *list) { list->selectColumns(); }); }

void MainWindow::slotSaveColumnSettings()
{
    onCurrentTab([](GroupViewer *list) { list->saveColumnSettings(); });
}

void MainWindow::slotResetColumnSettings()
{
    onCurrentTab([](GroupViewer *list) { list->resetColumnSettings(); });
}

void MainWindow::slotRefresh() { onCurrentTab([](GroupViewer *list) { list->refresh(); }); }
void MainWindow::slotViewSource() { onPaneMessage([](MsgViewer *pane) { pane->viewSource(false); }); }
void MainWindow::slotViewImages() { onPaneMessage([](MsgViewer *pane) { pane->viewImages(); }); }

// --- Go: the thread commands need no threaded list, only a list to move along ---
void MainWindow::goCommand(const std::function<void(MsgViewer *)> &command)
{
    // Asks whether the pane can navigate, which is a separate question from whether it holds a
    // message.
    if (paneCanNavigate())
        command(messagePane);
}

void MainWindow::slotPreviousMessage() { goCommand([](MsgViewer *pane) { pane->previousMessage(); }); }
void MainWindow::slotNextMessage() { goCommand([](MsgViewer *pane) { pane->nextMessage(false); }); }
// The flag set to true limits the step to unread messages; slotNextMessage passes false for a
// plain step.
void MainWindow::slotNextUnreadMessage() { goCommand([](MsgViewer *pane) { pane->nextMessage(true); }); }
void MainWindow::slotPreviousThread() { goCommand([](MsgViewer *pane) { pane->previousThread(); }); }
void MainWindow::slotNextThread() { goCommand([](MsgViewer *pane) { pane->nextThread(false); }); }
void MainWindow::slotSkipThread() { goCommand([](MsgViewer *pane) { pane->nextThread(true); }); }
