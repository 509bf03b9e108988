// The Message menu's commands: each runs the pane's operation when the pane is the target,
// else the current tab's on its selected messages.
#include "app/mainwindow.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountlookups.h"
#include "accounts/accounttypes.h"
#include "app/panes.h"
#include "message/message.h"
#include "store/group.h"

#include <QMenu>

namespace {

// The compose modes of the responses.
enum : int {
    // These numbers are handed as plain ints to MsgViewer::respond and
    // GroupViewer::composeFromSelected, so each must keep its value; the run has a gap, as 14 is
    // left out.
    ReplyMode = 7,
    ReplyAllMode = 8,
    FollowupMode = 9,
    FollowupAndMailMode = 10,
    ForwardMode = 11,
    ForwardAsAttachmentMode = 12,
    ResendMailMode = 13,
    ResendNewsMode = 15,
};

} // namespace

// Serves the responses that differ only in their mode. onTarget runs at most one of the two
// commands, so either the pane responds or the list composes from its selection; with neither as
// the target nothing happens.
void MainWindow::respondCommand(int mode)
{
    onTarget([mode](MsgViewer *pane) { pane->respond(mode); },
             [mode](GroupViewer *list) { list->composeFromSelected(mode); });
}

void MainWindow::slotReply() { respondCommand(ReplyMode); }
void MainWindow::slotReplyAll() { respondCommand(ReplyAllMode); }
void MainWindow::slotFollowup() { respondCommand(FollowupMode); }
void MainWindow::slotFollowupCC() { respondCommand(FollowupAndMailMode); }
void MainWindow::slotForward() { respondCommand(ForwardMode); }
void MainWindow::slotResendMail() { respondCommand(ResendMailMode); }
void MainWindow::slotResendNews() { respondCommand(ResendNewsMode); }

// Several selected messages go as attachments of one new mail.
void MainWindow::slotForwardAttachment()
{
    // This response does not go through respondCommand: the pane takes a mode as for the others,
    // but the list has an operation of its own for it in place of composeFromSelected.
    onTarget([](MsgViewer *pane) { pane->respond(ForwardAsAttachmentMode); },
             [](GroupViewer *list) { list->forwardAsAttachment(); });
}

void MainWindow::slotBounce()
{
    onTarget([](MsgViewer *pane) { pane->bounce(); }, [](GroupViewer *list) { list->bounce(); });
}

// Cancelling and superseding go through onPaneMessage, so they act on the message in the pane even
// while the list is the target, and do nothing when the pane is missing or empty.
void MainWindow::slotCancelMessage() { onPaneMessage([](MsgViewer *pane) { pane->cancelMessage(); }); }

void MainWindow::slotSupersedeMessage()
{
    onPaneMessage([](MsgViewer *pane) { pane->supersedeMessage(); });
}

// Templates travel by name, as for new messages; "No templates defined" carries none.
void MainWindow::slotRespondTemplateSelected(const QString &name)
{
    if (name.isEmpty())
        return;
    onTarget([name](MsgViewer *pane) { pane->respondWithTemplate(name); },
             [name](GroupViewer *list) { list->respondWithTemplate(name); });
}

// --- Message status ---
void MainWindow::slotMarkRead()
{
    // Commands with a fixed outcome pass the state they want, so choosing one twice asks for the
    // same state twice. The toggles pass none and leave the new value to the pane or the list.
    onTarget([](MsgViewer *pane) { pane->setRead(true); }, [](GroupViewer *list) { list->markRead(true); });
}

void MainWindow::slotMarkUnread()
{
    onTarget([](MsgViewer *pane) { pane->setRead(false); },
             [](GroupViewer *list) { list->markRead(false); });
}

void MainWindow::slotToggleMarkRead()
{
    onTarget([](MsgViewer *pane) { pane->toggleRead(); }, [](GroupViewer *list) { list->toggleMarkRead(); });
}

void MainWindow::slotMarkFlagged()
{
    onTarget([](MsgViewer *pane) { pane->setFlagged(true); },
             [](GroupViewer *list) { list->markFlagged(true); });
}

void MainWindow::slotMarkUnflagged()
{
    onTarget([](MsgViewer *pane) { pane->setFlagged(false); },
             [](GroupViewer *list) { list->markFlagged(false); });
}

void MainWindow::slotToggleMarkFlag()
{
    onTarget([](MsgViewer *pane) { pane->toggleFlagged(); },
             [](GroupViewer *list) { list->toggleMarkFlag(); });
}

void MainWindow::slotMarkReplied()
{
    onTarget([](MsgViewer *pane) { pane->setReplied(true); },
             [](GroupViewer *list) { list->markReplied(true); });
}

void MainWindow::slotMarkUnreplied()
{
    onTarget([](MsgViewer *pane) { pane->setReplied(false); },
             [](GroupViewer *list) { list->markReplied(false); });
}

void MainWindow::slotMarkLocked()
{
    onTarget([](MsgViewer *pane) { pane->setLocked(true); },
             [](GroupViewer *list) { list->markLocked(true); });
}

void MainWindow::slotMarkUnlocked()
{
    onTarget([](MsgViewer *pane) { pane->setLocked(false); },
             [](GroupViewer *list) { list->markLocked(false); });
}

void MainWindow::slotLockUnread()
{
    onTarget(
        [](MsgViewer *pane) {
            // For the pane the command goes to the group, with the message's number. The group can
            // be null, and then nothing is locked.
            if (Group *group = pane->group())
                group->lockUnread(pane->messageNumber());
        },
        [](GroupViewer *list) { list->lockUnread(); });
}

void MainWindow::slotMarkJunk()
{
    onTarget([](MsgViewer *pane) { pane->setJunk(true); }, [](GroupViewer *list) { list->markJunk(true); });
}

void MainWindow::slotMarkNotJunk()
{
    onTarget([](MsgViewer *pane) { pane->setJunk(false); },
             [](GroupViewer *list) { list->markJunk(false); });
}

// Works on the current tab whichever pane is the target; without a tab nothing happens.
void MainWindow::slotResetColour() { onCurrentTab([](GroupViewer *list) { list->resetColour(); }); }

// The focused tree's selection, of whatever rows, before the current tab.
void MainWindow::slotCatchup()
{
    // All three tests must hold for the tree to take the command. With the tree focused and two
    // rows selected, those rows are marked and the tab is left alone; with the tree focused but no
    // row selected, control falls through to the current tab.
    if (groupList && groupList->hasFocusInside() && groupList->selectedCount(false, false, false) > 0) {
        groupList->markSelectedRead();
        return;
    }
    onCurrentTab([](GroupViewer *list) { list->markAllRead(); });
}

// --- Other message commands ---
void MainWindow::slotUUDecode() { onCurrentTab([](GroupViewer *list) { list->uuDecode(); }); }
// Decoding goes to the current tab and ignores the target, while the three commands after it need
// a message in the pane.
void MainWindow::slotYDecode() { onCurrentTab([](GroupViewer *list) { list->yDecode(); }); }
void MainWindow::slotRot13() { onPaneMessage([](MsgViewer *pane) { pane->rot13(); }); }
void MainWindow::slotEditMessage() { onPaneMessage([](MsgViewer *pane) { pane->editMessage(); }); }
void MainWindow::slotVerifySig() { onPaneMessage([](MsgViewer *pane) { pane->verifySignature(); }); }

void MainWindow::slotFetchBody()
{
    onTarget([](MsgViewer *pane) { pane->fetchBody(); }, [](GroupViewer *list) { list->fetchBody(); });
}

// --- Utilities ---
void MainWindow::slotDeriveFilter()
{
    onTarget([](MsgViewer *pane) { pane->deriveFilter(); }, [](GroupViewer *list) { list->deriveFilter(); });
}

void MainWindow::slotDeriveList()
{
    onTarget([](MsgViewer *pane) { pane->deriveList(); }, [](GroupViewer *list) { list->deriveList(); });
}

void MainWindow::slotDeriveContact()
{
    onTarget([](MsgViewer *pane) { pane->deriveContact(); },
             [](GroupViewer *list) { list->deriveContact(); });
}

void MainWindow::slotDeriveSender()
{
    onTarget([](MsgViewer *pane) { pane->deriveSender(); }, [](GroupViewer *list) { list->deriveSender(); });
}

void MainWindow::slotKillSender()
{
    onTarget([](MsgViewer *pane) { pane->killSender(); }, [](GroupViewer *list) { list->killSender(); });
}

void MainWindow::slotKillSubject()
{
    onTarget([](MsgViewer *pane) { pane->killSubject(); }, [](GroupViewer *list) { list->killSubject(); });
}

void MainWindow::slotKillDescendants()
{
    onTarget([](MsgViewer *pane) { pane->killDescendants(); },
             [](GroupViewer *list) { list->killDescendants(); });
}

void MainWindow::slotSpamCorrect()
{
    onTarget([](MsgViewer *pane) { pane->correctJunk(); }, [](GroupViewer *list) { list->correctJunk(); });
}

void MainWindow::slotSpamLearn()
{
    // One flag tells learning from unlearning: true here, false in slotSpamUnlearn. The pane and
    // the list name the operation differently but receive the same value.
    onTarget([](MsgViewer *pane) { pane->trainJunk(true); },
             [](GroupViewer *list) { list->learnJunk(true); });
}

void MainWindow::slotSpamUnlearn()
{
    onTarget([](MsgViewer *pane) { pane->trainJunk(false); },
             [](GroupViewer *list) { list->learnJunk(false); });
}

void MainWindow::slotSpamScore()
{
    onTarget([](MsgViewer *pane) { pane->showJunkProbability(); },
             [](GroupViewer *list) { list->showJunkScore(); });
}

// Only one selected message tells which kind of account may send it; otherwise the submenu
// keeps what it held.
void MainWindow::slotAboutToShowSendAccountMenu()
{
    GroupViewer *tab = currentTab();
    Message message;
    // selectedMessage both fills the message and says whether there was one to use, so the message
    // is read only after it succeeds.
    if (!tab || !tab->selectedMessage(message))
        return;
    // Emptied before it is filled again, because entries chosen for an earlier message may be of
    // the wrong account type for this one.
    sendAccountMenu->clear();
    // A news message offers news accounts; any other message offers SMTP ones.
    buildAccountMenu(sendAccountMenu, message.isNews() ? AccountType::News : AccountType::SMTP, false,
                     nullptr, false);
}

void MainWindow::slotSendAccountSelected(int id)
{
    // The slot receives only an id, so the account is looked up when the item is chosen. If the id
    // finds no account, or there is no tab, no sending account is set.
    Account *account = findAccount(id);
    GroupViewer *tab = currentTab();
    if (account && tab)
        tab->setSendAccount(account);
}
