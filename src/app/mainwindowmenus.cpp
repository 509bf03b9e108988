/*
 * Builds the main window's menus, with their submenus and toolbar-only actions, from static tables
 * of rows. Each top-level builder makes a popup and passes a table to addRows, which drops the
 * rows whose pane need the window does not meet and turns the others into separators, actions
 * (addCommand) or child menus (submenu, which calls addRows again for nested tables). Slots are
 * given as text and looked up in the window's meta-object at run time, so a command whose slot is
 * not found comes out disabled. Template, log and account submenus start empty and are refilled
 * when they open, through menu pointers that submenu stores in the window.
 */
#include "app/mainwindow.h"

#include "accounts/accountlookups.h"
#include "app/appports.h"
#include "app/mainwindowevents.h"
#include "app/updatecheck_p.h"
#include "toolkit/hqaction.h"
#include "toolkit/hqpopupmenu.h"
#include "toolkit/images.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/onlinestate.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenuBar>
#include <QMetaMethod>
#include <QSignalBlocker>

// One entry of a menu: a command, a separator, a submenu or an action that belongs to no
// menu and serves the toolbars only.
struct MainWindow::MenuRow
{
    // Command and ToolbarOnly both go through addCommand and get an action with its slot
    // connected; the kind then decides whether that action is also put into the menu.
    enum Kind { Command, Separator, Submenu, ToolbarOnly };
    // Bits to be combined with |, so a toolbar row with all three set holds 1 + 2 + 4 = 7. Toggles
    // picks the signal: with it the slot hears toggled(bool), including changes made by code;
    // without it the slot hears triggered(), which setChecked does not emit. The rows that set
    // Checked or Toggles also set Checkable, without which an action never emits toggled.
    enum Flags { Plain = 0, Checkable = 1, Checked = 2, Toggles = 4 };

    // The helper functions below fill a row by position, so a field added or moved here must be
    // matched in each of their return statements.
    Kind kind = Command;
    // The row keeps bare pointers and owns no text. The tables pass string literals, which live as
    // long as the program; a pointer into a temporary string would dangle.
    const char *name = nullptr; // action name; for a submenu its key
    // Untranslated source text, ampersand included. It is translated when the action or submenu is
    // made, and a %1 in it then becomes the program's name.
    const char *text = nullptr;
    const char *icon = nullptr;
    // Zero for rows without a code. Case matters: 'R' is Reply and 'r' is ReplyAll. No two rows in
    // these tables share a non-zero code, so check them all before giving a new row one.
    char code = 0;
    // Null in separators and submenus, and in grouping rows, whose action group makes one
    // connection for all of them.
    const char *slot = nullptr; // normalised slot signature
    const char *tip = nullptr;
    // A row whose need is not met is left out altogether, not greyed out, so its action does not
    // exist in that window and a lookup by name has to allow for that.
    PaneNeed when = PaneNeed::Always;
    int flags = Plain;
};

namespace {

using Row = MainWindow::MenuRow;

// The form with an icon and a code. A row may have an icon and no code (Cut passes 0), or neither
// (NoGrouping passes nullptr and 0). The literal 0 could also pass for a null tip in the shorter
// form, but the next argument, a slot or null where that form wants a PaneNeed, rules it out.
Row cmd(const char *name, const char *text, const char *icon, char code, const char *slot,
        const char *tip, PaneNeed when = PaneNeed::Always, int flags = Row::Plain)
{
    return {Row::Command, name, text, icon, code, slot, tip, when, flags};
}

// The form without icon and code: the third argument here is the slot, where the longer form has
// the icon. When giving such a row an icon, add the code as well, even if it is 0, to reach the
// other overload.
Row cmd(const char *name, const char *text, const char *slot, const char *tip,
        PaneNeed when = PaneNeed::Always, int flags = Row::Plain)
{
    return {Row::Command, name, text, nullptr, 0, slot, tip, when, flags};
}

// Takes no pane need, so these actions are made in whichever window the table is used for. Their
// place in the table still matters, because it fixes when the action is created relative to its
// neighbours.
Row toolbarOnly(const char *name, const char *text, const char *icon, char code, const char *slot,
                const char *tip)
{
    return {Row::ToolbarOnly, name, text, icon, code, slot, tip, PaneNeed::Always, Row::Plain};
}

// A separator has its own need so that it can go together with the rows it sets off. In statusRows
// the line before MarkJunk carries JunkFlags like the two rows after it, so all three appear or
// vanish together and no double line is left behind.
Row sep(PaneNeed when = PaneNeed::Always)
{
    return {Row::Separator, nullptr, nullptr, nullptr, 0, nullptr, nullptr, when, Row::Plain};
}

// The key is stored in the name field and has to match one of the branches in submenu; a key that
// matches none gives an entry with a title and an empty menu.
Row sub(const char *key, const char *text, PaneNeed when = PaneNeed::Always)
{
    return {Row::Submenu, key, text, nullptr, 0, nullptr, nullptr, when, Row::Plain};
}

// Translates in the "MainWindow" context, the one that tr() uses inside the class. The name goes
// in after translation, so a translator can put %1 wherever the sentence needs it.
QString translated(const char *text)
{
    QString result = QCoreApplication::translate("MainWindow", text);
    // Calling arg() on text without a place marker makes Qt print a warning, and most of the texts
    // have none, hence the test first.
    if (result.contains(QLatin1String("%1")))
        result = result.arg(appName());
    return result;
}

// Like the other tables, this list is built on the first call and then shared by all windows, so
// the reference stays valid and nothing particular to one window may go into it. Exit and Close
// show how one table serves different windows: they have opposite needs, Tree and NoTree, and both
// call close(), a slot inherited from QWidget.
const QList<Row> &fileRows()
{
    static const QList<Row> rows = {
        sub("New", "&New"),
        cmd("OpenMessage", "&Open...", "slotFileOpen()", "Open a message file from disk"),
        sep(PaneNeed::TreeOrTabs),
        cmd("ImportBatch", "&Import Messages...", "slotImportBatch()",
            "Import a set of messages stored as batch files", PaneNeed::Tree),
        cmd("ExportBatch", "&Export Messages...", "slotExport()",
            "Export selected groups/messages to a file", PaneNeed::TreeOrTabs),
        sep(PaneNeed::Pane),
        cmd("Save", "&Save...", "filesave", 'S', "slotFileSave()", "Save the current message",
            PaneNeed::Pane),
        cmd("Print", "&Print...", "printer", 'P', "slotPrint()", "Print the current message",
            PaneNeed::Pane),
        cmd("PrintPreview", "Print Pre&view...", "slotPrintPreview()",
            "Display a preview of how the current message will appear when printed",
            PaneNeed::Pane),
        sep(),
        cmd("Properties", "P&roperties...", "slotEditGroupProperties()",
            "Edit the properties of the selected items"),
        sep(),
        cmd("WorkOffline", "&Work Offline", "slotWorkOffline(bool)",
            "Work offline, with no connection attempts made to accounts, or online", PaneNeed::Tree,
            Row::Checkable | Row::Toggles),
        cmd("Exit", "E&xit", "close()", "Exit %1, closing all windows", PaneNeed::Tree),
        cmd("Close", "Close", "close()", "Close this window", PaneNeed::NoTree),
    };
    return rows;
}

// Both separators need Tree, as do the rows after them. Where that need is not met, the menu ends
// cleanly after the mail, template and news entries.
const QList<Row> &newRows()
{
    static const QList<Row> rows = {
        cmd("SendMail", "&Mail Message", "sendmail", 'M', "slotSendMail()",
            "Create a new outgoing mail message"),
        sub("SendTemplate", "Mail Message using &Template"),
        cmd("PostNews", "&News or Mailing List Message", "postnews", 'N', "slotPostNews()",
            "Create a new outgoing news or mailing list posting"),
        sep(PaneNeed::Tree),
        cmd("CreateFolder", "&Folder...", "createfolder", 'c', "slotCreateFolder()",
            "Create a new folder", PaneNeed::Tree),
        sep(PaneNeed::Tree),
        cmd("CreateAccount", "&Account...", "slotToolsNewAccount()", "Create a new account",
            PaneNeed::Tree),
        cmd("CreateIdentity", "&Identity...", "slotToolsNewIdentity()", "Create a new identity",
            PaneNeed::Tree),
    };
    return rows;
}

// Rows here mix several needs, so a row added at the edge of a block should take the need of the
// separator next to it, or the line may remain with nothing on one side.
const QList<Row> &editRows()
{
    static const QList<Row> rows = {
        cmd("Cut", "Cu&t", "editcut", 0, "slotEditCut()",
            "Cut the current selection to the clipboard", PaneNeed::Pane),
        cmd("Copy", "&Copy", "editcopy", 0, "slotEditCopy()",
            "Copy the current selection to the clipboard", PaneNeed::TabsOrPane),
        cmd("Paste", "&Paste", "editpaste", 0, "slotEditPaste()",
            "Paste the current clipboard contents", PaneNeed::TabsOrPane),
        cmd("SelectAll", "Select &All", "slotSelectAll()",
            "Select all items or text in the currently active pane"),
        cmd("ClearSelection", "Cl&ear Selection", "slotClearSelection()",
            "Clear the selection in the currently active pane"),
        sep(PaneNeed::TabsOrPane),
        cmd("MoveMessage", "Mo&ve Messages...", "filemsg", 'V', "slotMoveMessage()",
            "Move the selected messages to another group", PaneNeed::TabsOrPane),
        cmd("CopyMessage", "Copy &Messages...", "copymsg", 'C', "slotCopyMessage()",
            "Copy the selected messages to another group", PaneNeed::TabsOrPane),
        sep(),
        cmd("Search", "&Search Messages...", "search", 's', "slotSearch()",
            "Search groups for messages matching certain criteria"),
        cmd("FindText", "&Find Text...", "slotFindText()",
            "Find a piece of text within the current message", PaneNeed::Pane),
        cmd("FindNext", "Find &Next", "slotFindAgain()",
            "Find the next occurrence of the entered text within the current message",
            PaneNeed::Pane),
        cmd("ReplaceText", "Replace Text...", "slotReplace()",
            "Find and replace a piece of text within the current message", PaneNeed::Pane),
        sep(PaneNeed::Pane),
        cmd("RewrapParagraph", "Re&wrap Paragraph", "slotWrapText()",
            "Manually reformat the current paragraph", PaneNeed::Pane),
        sep(),
        cmd("RenameFolder", "&Rename Folder...", "slotRenameFolder()", "Rename the selected folders",
            PaneNeed::Tree),
        cmd("DeleteFolder", "Delete F&older", "slotDeleteFolder()", "Delete the selected folders",
            PaneNeed::Tree),
        sep(PaneNeed::Tree),
        cmd("DeleteMessage", "&Delete Message", "deletemsg", 'D', "slotDeleteMessage()",
            "Delete the selected messages", PaneNeed::TabsOrPane),
        cmd("PermanentDelete", "Permanently Delete Messa&ge", "slotPermanentDelete()",
            "Delete the selected messages without first moving them to the waste basket",
            PaneNeed::TabsOrPane),
        cmd("UndeleteMessage", "&Undelete Message", "slotUndeleteMessage()",
            "Unmark the selected messages for deletion", PaneNeed::TabsOrPane),
        cmd("Expunge", "E&xpunge Deleted Messages", "slotExpunge()",
            "Permanently remove all messages marked for deletion", PaneNeed::Tabs),
        cmd("EmptyWaste", "Empt&y Waste Basket", "slotEmptyWasteBasket()",
            "Permanently remove all messages currently stored in the waste basket", PaneNeed::Tree),
        sep(PaneNeed::Pane),
        cmd("LaunchURL", "&Launch URL...", "slotLaunchURL()", "Launch the selected text as a URL",
            PaneNeed::Pane),
    };
    return rows;
}

// StatusBar has Toggles, so its slot receives the new state. ToggleAllGroups, ToggleAllMessages
// and ViewSource are checkable without it: their slots take no argument and run when the user
// picks the entry, and code can set the check mark to match the current state without setting off
// the command.
const QList<Row> &viewRows()
{
    static const QList<Row> rows = {
        sub("Toolbars", "Tool&bars"),
        cmd("StatusBar", "&Status Bar", "slotStatusBarToggled(bool)", "Show or hide the status bar",
            PaneNeed::Always, Row::Checkable | Row::Checked | Row::Toggles),
        sep(),
        cmd("TransferStatus", "&Transfer Status", "slotShowFetcherStatus()",
            "Show the status of all current message transfers", PaneNeed::Tree),
        cmd("GlobalLog", "Global &Log", "slotShowGlobalLog()",
            "Show the status of all current message transfers", PaneNeed::Tree),
        sub("TransferLogs", "Trans&fer Logs", PaneNeed::Tree),
        sep(PaneNeed::Tree),
        cmd("ToggleAllGroups", "Show &Unread/All Groups", "listmode", 'L', "slotToggleListMode()",
            "Show all groups or only those containing unread messages", PaneNeed::Tree,
            Row::Checkable),
        cmd("ToggleAllMessages", "Show Unread/&All Messages", "togglereadmode", 'G',
            "slotToggleGroupMode()", "Show all messages or only unread messages", PaneNeed::Tabs,
            Row::Checkable),
        sub("Grouping", "Message Gr&ouping", PaneNeed::Tabs),
        sub("Columns", "&Columns", PaneNeed::Tabs),
        cmd("Refresh", "Refres&h", "slotRefresh()",
            "Refresh the group display, removing messages that should no longer be displayed",
            PaneNeed::Tabs),
        sep(PaneNeed::PaneAndTreeOrTabs),
        cmd("ViewSource", "Message S&ource", "viewsource", 'O', "slotViewSource()",
            "View message source", PaneNeed::Pane, Row::Checkable),
        cmd("ShowImages", "Show &Images", "slotViewImages()",
            "Show any disabled images in the current message", PaneNeed::Pane),
    };
    return rows;
}

// The three toolbar entries start checked, and submenu also connects the opening of this menu to
// slotAboutToShowToolBarMenu. MessageToolbar alone depends on a Pane.
const QList<Row> &toolbarRows()
{
    static const QList<Row> rows = {
        cmd("MainToolbar", "&Main Toolbar", "slotMainToolbarToggled(bool)",
            "Show or hide the main toolbar", PaneNeed::Always,
            Row::Checkable | Row::Checked | Row::Toggles),
        cmd("GroupToolbar", "&Group Toolbar", "slotGroupToolbarToggled(bool)",
            "Show or hide the group toolbar", PaneNeed::Always,
            Row::Checkable | Row::Checked | Row::Toggles),
        cmd("MessageToolbar", "M&essage Toolbar", "slotMessageToolbarToggled(bool)",
            "Show or hide the message toolbar", PaneNeed::Pane,
            Row::Checkable | Row::Checked | Row::Toggles),
        sep(),
        cmd("CustomizeToolbars", "Customi&ze...", "slotCustomize()", "Customize toolbars"),
    };
    return rows;
}

// The grouping actions belong to their exclusive action group and connect nothing themselves.
const QList<Row> &groupingRows()
{
    static const QList<Row> rows = {
        cmd("NoGrouping", "N&o Grouping", nullptr, 0, nullptr,
            "Don't perform any grouping of messages", PaneNeed::Always, Row::Checkable),
        cmd("GroupIntoThreads", "Group Into &Threads", "thread", 'T', nullptr,
            "Thread messages into conversations", PaneNeed::Always, Row::Checkable),
        sep(),
        cmd("GroupByDate", "Group By &Date", nullptr, 0, nullptr, "Group messages by date",
            PaneNeed::Always, Row::Checkable),
        cmd("GroupBySender", "Group By &Sender", nullptr, 0, nullptr, "Group messages by sender",
            PaneNeed::Always, Row::Checkable),
        cmd("GroupByRecipient", "Group By &Recipient", nullptr, 0, nullptr,
            "Group messages by recipient", PaneNeed::Always, Row::Checkable),
        cmd("GroupByNewsgroup", "Group By &Newsgroup", nullptr, 0, nullptr,
            "Group messages by newsgroup", PaneNeed::Always, Row::Checkable),
        cmd("GroupByAccount", "Group By &Account", nullptr, 0, nullptr,
            "Group messages by account", PaneNeed::Always, Row::Checkable),
        cmd("GroupByGroup", "Group By &Group", nullptr, 0, nullptr, "Group messages by group",
            PaneNeed::Always, Row::Checkable),
    };
    return rows;
}

// No row states a need because the Columns entry in viewRows already asks for Tabs; without Tabs
// this table is not read for the window at all.
const QList<Row> &columnRows()
{
    static const QList<Row> rows = {
        cmd("SelectColumns", "Select &Columns...", "slotSelectColumns()",
            "Change the columns that are displayed for the current group"),
        cmd("SaveColumns", "&Save Column Settings...", "slotSaveColumnSettings()",
            "Apply the current column settings to a selection of groups"),
        cmd("ResetColumns", "&Reset Column Settings...", "slotResetColumnSettings()",
            "Reset the column settings to their defaults for a selection of groups"),
    };
    return rows;
}

// The last separator needs TreeAndPane because the rows above it need Pane and MessageHistory
// below it needs Tree. With only one of the two, one side of the line is gone, and a separator
// with either need alone could end up first or last in the menu.
const QList<Row> &goRows()
{
    static const QList<Row> rows = {
        cmd("PreviousMessage", "&Previous Message", "backwards", '<', "slotPreviousMessage()",
            "Go to the previous message in the group", PaneNeed::Pane),
        cmd("NextMessage", "&Next Message", "forwards", '>', "slotNextMessage()",
            "Go to the next message in the group", PaneNeed::Pane),
        cmd("NextUnreadMessage", "Next &Unread Message", "slotNextUnreadMessage()",
            "Go to the next message in the group that hasn't been read yet", PaneNeed::Pane),
        sep(PaneNeed::Pane),
        cmd("PreviousThread", "P&revious Thread", "prevthread", 'p', "slotPreviousThread()",
            "Go to the first message in the previous thread", PaneNeed::Pane),
        cmd("NextThread", "Ne&xt Thread", "nextthread", 'n', "slotNextThread()",
            "Go to the first message in the next thread", PaneNeed::Pane),
        cmd("SkipThread", "S&kip Current Thread", "slotSkipThread()",
            "Mark the current thread as read and move on to the next one", PaneNeed::Pane),
        sep(PaneNeed::TreeAndPane),
        cmd("MessageHistory", "Re&open Message...", "slotShowHistory()",
            "Display a list of messages you've recently viewed", PaneNeed::Tree),
    };
    return rows;
}

// The menu offers reading and flagging as pairs of one-way commands, while the toolbars get a
// single action that switches between both states. Those two toolbarOnly rows stand beside their
// pairs to keep the creation order in step with the menu.
const QList<Row> &messageRows()
{
    static const QList<Row> rows = {
        cmd("Reply", "&Reply by Mail", "reply", 'R', "slotReply()",
            "Compose a reply to this message and send it by mail"),
        cmd("ReplyAll", "Reply to &All", "replyall", 'r', "slotReplyAll()",
            "Compose a reply to this message and send it by mail to all who received the original"),
        cmd("Followup", "&Followup to Newsgroup or Mailing List", "followup", 'F', "slotFollowup()",
            "Compose a followup to this message and post it to the newsgroup or mailing list"),
        cmd("Forward", "For&ward by Mail", "forward", 'f', "slotForward()",
            "Forward a copy of this message to somebody else"),
        cmd("ForwardAttachment", "Forward as A&ttachment", "slotForwardAttachment()",
            "Compose a new message, including this message in full as an attachment"),
        sub("OtherSend", "&Other Send Operations"),
        sep(),
        cmd("MarkRead", "Mar&k as Read", "slotMarkRead()", "Mark the selected messages as read"),
        cmd("MarkUnread", "Mark as &Unread", "slotMarkUnread()",
            "Mark the selected messages as unread"),
        toolbarOnly("ToggleRead", "Toggle Read/Unread", "markread", 'U', "slotToggleMarkRead()",
                    "Toggle the selected messages between read and unread"),
        cmd("FlagMessage", "&Flag Message", "slotMarkFlagged()",
            "Flag the selected messages for further attention"),
        cmd("UnflagMessage", "Unfla&g Message", "slotMarkUnflagged()",
            "Unflag the selected messages"),
        toolbarOnly("ToggleFlagged", "Toggle Flagged/Unflagged", "markflag", 'g',
                    "slotToggleMarkFlag()",
                    "Toggle the selected messages between flagged and unflagged"),
        sub("Status", "S&et Message Status"),
        sep(PaneNeed::Pane),
        cmd("UUDecode", "UU&Decode Messages", "slotUUDecode()",
            "Join the selected messages together and uudecode them", PaneNeed::Pane),
        cmd("YDecode", "&YDecode Messages", "slotYDecode()",
            "Join the selected messages together and ydecode them", PaneNeed::Pane),
        cmd("Rot13", "Apply Rot&13", "slotRot13()",
            "Apply Rot13 transformation to the currently displayed message", PaneNeed::Pane),
        sep(PaneNeed::Pane),
        cmd("EditMessage", "Ed&it Message", "editmsg", 'E', "slotEditMessage()",
            "Make the current message editable so that changes can be made", PaneNeed::Pane,
            Row::Checkable),
        cmd("RequestBody", "Request &Body", "slotFetchBody()",
            "Request that the body of this message is downloaded on the next fetch",
            PaneNeed::Pane),
        cmd("VerifySig", "&Verify Signature", "slotVerifySig()",
            "Verify the signature attached to this message for authenticity", PaneNeed::Pane),
        cmd("CorrectJunk", "Correct &Junk Misclassification", "slotSpamCorrect()",
            "Mark a message as junk or an incorrectly junked message as not junk"),
        sub("Utilities", "Uti&lities"),
    };
    return rows;
}

const QList<Row> &otherSendRows()
{
    static const QList<Row> rows = {
        cmd("FollowupCC", "Followup and &CC to Sender", "slotFollowupCC()",
            "Compose a followup to this message then post it to the newsgroup and send a copy to "
            "the sender by mail"),
        sep(),
        cmd("ResendMail", "Resend by &Mail", "slotResendMail()",
            "Compose a new mail message, using this one as a starting point"),
        cmd("ResendNews", "Resend by &News", "slotResendNews()",
            "Compose a new news posting, using this one as a starting point"),
        sep(),
        cmd("Bounce", "&Bounce Message...", "bounce", 'b', "slotBounce()",
            "Forward (bounce) an exact copy of the message to somebody else"),
        sep(),
        cmd("SendCancel", "Send Cance&l Message", "slotCancelMessage()",
            "Send a message cancelling one of your news postings"),
        cmd("Supersede", "&Supersede Message", "slotSupersedeMessage()",
            "Send a message superseding one of your news postings"),
        sep(),
        sub("RespondTemplate", "Respond using &Template"),
    };
    return rows;
}

const QList<Row> &statusRows()
{
    static const QList<Row> rows = {
        cmd("Catchup", "Mark &All as Read", "catchup", 'u', "slotCatchup()",
            "Mark all the message in the group as read", PaneNeed::Tabs),
        cmd("MarkReplied", "Mark as &Replied", "slotMarkReplied()",
            "Mark the selected messages as replied"),
        cmd("MarkUnreplied", "Mark as &Unreplied", "slotMarkUnreplied()",
            "Mark the selected messages as unreplied"),
        sep(),
        cmd("LockMessage", "&Lock Message", "slotMarkLocked()",
            "Lock the selected messages to prevent them from being deleted"),
        cmd("LockAsUnread", "L&ock as Unread", "slotLockUnread()",
            "Lock the selected messages to prevent them from being deleted or marked as read"),
        cmd("UnlockMessage", "Unloc&k Message", "slotMarkUnlocked()",
            "Unlock the selected messages"),
        sep(PaneNeed::JunkFlags),
        cmd("MarkJunk", "Mark as Junk", "slotMarkJunk()", "Mark the selected messages as junk",
            PaneNeed::JunkFlags),
        cmd("MarkNotJunk", "Unmark as Junk", "slotMarkNotJunk()",
            "Unmark the selected messages as junk", PaneNeed::JunkFlags),
        sep(),
        cmd("ResetColour", "Reset &Colour", "slotResetColour()",
            "Remove any colouring applied to the selected messages by filters"),
    };
    return rows;
}

// The two submenus at the end are filled in different ways: Junk from a table when the window's
// menus are built, SendAccount afresh each time it opens.
const QList<Row> &utilityRows()
{
    static const QList<Row> rows = {
        cmd("DeriveFilter", "Create &Filter from Messages...", "slotDeriveFilter()",
            "Create a filter capable of identifying the selected messages"),
        cmd("DeriveList", "Create Mailing &List from Message...", "slotDeriveList()",
            "Create a mailing list based on this message"),
        sep(),
        cmd("DeriveContact", "Add Sender to Address &Book...", "slotDeriveContact()",
            "Add the sender of this message to your address book"),
        cmd("DeriveSender", "Add Sender to A&pproved Sender List...", "slotDeriveSender()",
            "Add the sender of this message to the list of senders you don't want to junk filter"),
        sep(),
        cmd("KillSender", "Add &Kill Rule for this Sender...", "slotKillSender()",
            "Automatically mark all future messages from this sender as read"),
        cmd("KillSubject", "Add Kill Rule for this &Subject...", "slotKillSubject()",
            "Automatically mark all future messages with this subject as read"),
        cmd("KillDescendants", "Add Kill Rule for &Descendants...", "slotKillDescendants()",
            "Automatically mark all future messages replying to this one (and their replies) as "
            "read"),
        sep(),
        sub("Junk", "&Junk Mail Filtering"),
        sub("SendAccount", "Change Send &Account"),
    };
    return rows;
}

const QList<Row> &junkRows()
{
    static const QList<Row> rows = {
        cmd("JunkLearn", "&Learn Message", "slotSpamLearn()",
            "Learn the selected messages for adaptive (Bayesian) junk mail filtering"),
        cmd("JunkUnlearn", "&Unlearn Message", "slotSpamUnlearn()",
            "Unlearn the selected messages for adaptive (Bayesian) junk mail filtering"),
        sep(),
        cmd("JunkScore", "Calculate Junk &Probability", "slotSpamScore()",
            "Calculate the probability that the selected message is junk"),
    };
    return rows;
}

// Identities here and CreateIdentity in newRows reach their slots by name alone. Renaming
// slotToolsIdentities or slotToolsNewIdentity without changing these strings still compiles, and
// the only sign is a disabled entry. The same holds for every other slot named in the tables.
const QList<Row> &toolsRows()
{
    static const QList<Row> rows = {
        sub("SendReceive", "&Send and Receive"),
        sep(),
        cmd("Calendar", "&Calendar", "calendar", 'd', "slotViewCalendar()", "Display your calendar"),
        cmd("AddressBook", "Address Boo&k...", "addrbook", 'A', "slotToolsAddressBook()",
            "Display your address book"),
        cmd("Keyring", "Key&ring...", "slotShowKeyring()", "Display your keyring"),
        sep(),
        cmd("IMAPSubscription", "IMA&P Folder Subscription...", "slotIMAPFolders()",
            "Alter subscription to IMAP folders"),
        cmd("NewsgroupSubscription", "Newsgroup Su&bscription...", "subscribe", 'B',
            "slotSubscription()", "Alter subscription to newsgroups"),
        sep(),
        sub("Database", "&Database Maintenance"),
        sep(),
        cmd("Accounts", "&Accounts...", "slotToolsAccounts()", "Configure accounts"),
        cmd("Filters", "&Filters...", "slotToolsFilters()", "Configure filters"),
        cmd("Identities", "&Identities...", "slotToolsIdentities()", "Configure identities"),
        cmd("JunkFiltering", "&Junk Mail Filtering...", "slotToolsJunk()",
            "Configure automatic filtering of junk mail"),
        cmd("Shortcuts", "Keyboard S&hortcuts...", "slotEditShortcuts()",
            "Configure keyboard shortcuts"),
        cmd("MailingLists", "Mailing &Lists...", "slotToolsMailingLists()",
            "Configure mailing lists"),
        cmd("Templates", "Te&mplates...", "slotShowTemplates()", "Show saved templates"),
        cmd("URLs", "&URLs...", "slotDeferredURLs()", "Show saved URLs"),
        sep(),
        cmd("Options", "&Options...", "slotOptions()", "Configure %1"),
    };
    return rows;
}

const QList<Row> &sendReceiveRows()
{
    static const QList<Row> rows = {
        cmd("TransferAll", "Send and Receive &All", "transfer", 't', "slotToolsFetch()",
            "Fetch new messages and send any waiting outgoing messages"),
        sep(),
        cmd("TransferMail", "Send and Receive &Mail", "slotToolsFetchMail()",
            "Fetch new mail and send any waiting mail"),
        cmd("TransferNews", "Send and Receive &News", "slotToolsFetchNews()",
            "Fetch new news and send any waiting news"),
        sep(),
        cmd("SendAll", "&Send All", "slotToolsSend()", "Send any waiting messages"),
        cmd("ReceiveAll", "&Receive All", "slotToolsRecv()", "Fetch new messages"),
        sep(),
        sub("TransferAccount", "Accoun&t"),
    };
    return rows;
}

const QList<Row> &databaseRows()
{
    static const QList<Row> rows = {
        cmd("Tidy", "&Tidy Old Messages", "slotToolsTidy()", "Automatically tidy old messages"),
        sep(),
        cmd("Repair", "Repair Groups", "slotRepairGroups()",
            "Check selected groups for corruption and repair them"),
        cmd("RepairUndelete", "Repair Groups (Undelete)", "slotRepairUndeleteGroups()",
            "Check selected groups for corruption and repair them, undeleting all messages"),
        cmd("ScanLostGroups", "Scan for Lost &Groups", "slotScanGroups()",
            "Scan database for groups that exist but aren't being displayed"),
        cmd("RebuildIDIndex", "Rebuild Message &ID Index", "slotRebuildIDIndex()",
            "Rebuild the message ID index"),
    };
    return rows;
}

// The texts and tips with %1 get the program's name in translated(), but the action names are
// fixed identifiers and do not pass through it.
const QList<Row> &helpRows()
{
    static const QList<Row> rows = {
        cmd("UserManual", "User &Manual", "slotUserManual()", "View the online user menual"),
        cmd("CheckUpdates", "Check for &Updates", "slotCheckUpdates()",
            "Check if a newer version of %1 is available"),
        cmd("SubscribeOrvaneUsers", "&Subscribe to the %1 Users List",
            "slotSubscribeOrvaneUsers()", "Set up and subscribe to the mailing list of %1 users"),
        sep(),
        cmd("AboutOrvane", "About %1...", "slotHelpAbout()", "Display information about %1"),
    };
    return rows;
}

} // namespace

// Connects a signal, given as the SIGNAL() macro writes it, to a slot of this window given as
// plain text. The result is false when the signature is null, when the window and its base classes
// have no such slot, or when Qt refuses the pair, as it does if the slot wants more arguments than
// the signal sends. Callers use it to disable what would do nothing.
bool MainWindow::connectCommand(QObject *sender, const char *signal, const char *slotSignature)
{
    if (!slotSignature)
        return false;
    // Normalising strips needless spaces and the like, so "slotWorkOffline( bool )" would be found
    // as "slotWorkOffline(bool)". The meta-object lookup compares signatures exactly.
    const QByteArray normalised = QMetaObject::normalizedSignature(slotSignature);
    // Looking the slot up first turns an unknown name into a plain false, without the warning that
    // connect() would print at run time.
    if (metaObject()->indexOfSlot(normalised.constData()) < 0)
        return false;
    // The string form of SLOT(): a method code followed by the signature.
    const QByteArray slotName = QByteArray::number(QSLOT_CODE) + normalised;
    // For "slotPrint()" the string passed is "1slotPrint()", since QSLOT_CODE is 1. The signal
    // needs no such step because SIGNAL() has already put its own code in front.
    return bool(connect(sender, signal, this, slotName.constData()));
}

// Creates the action for one row and returns it. The owner decides about the connection: when it
// is the window, the row's slot is connected here; when it is an action group, the caller must
// connect the group, and the action stays enabled although its slot is null.
hQAction *MainWindow::addCommand(QMenu *menu, const MenuRow &row, QObject *owner)
{
    const QIcon icon = row.icon ? getIcon(QString::fromLatin1(row.icon)) : QIcon();
    hQAction *created = createAction(QString::fromLatin1(row.name), row.code, icon,
                                     translated(row.text), owner, row.flags & MenuRow::Checkable);
    created->setStatusTip(translated(row.tip));
    // The check mark is set before the signal is connected below. In the other order, building a
    // menu would emit toggled(true) into the slots of the rows that start checked, such as
    // slotStatusBarToggled, while the window is still being put together.
    if (row.flags & MenuRow::Checked)
        created->setChecked(true);
    // The slot and icon names stay readable on the action as dynamic properties. A null pointer
    // becomes a null byte array, so rows without a slot or icon need no special case.
    created->setProperty("slot", QByteArray(row.slot));
    created->setProperty("image", QByteArray(row.icon));
    if (owner == this) {
        const bool toggles = row.flags & MenuRow::Toggles;
        const char *signal = toggles ? SIGNAL(toggled(bool)) : SIGNAL(triggered());
        // The action is kept even when its slot is not found, so the menu layout and the lookup by
        // name stay the same and the user sees a greyed entry instead of one that does nothing.
        if (!connectCommand(created, signal, row.slot))
            created->setEnabled(false);
    }
    // The menu is null for grouping rows, which submenu adds itself. A ToolbarOnly row arrives
    // with a menu too, so the test of its kind is what keeps it out.
    if (menu && row.kind == MenuRow::Command)
        menu->addAction(created);
    return created;
}

// Appends to what the menu already holds, so a menu can be put together from several calls. The
// list may be a temporary, as for ExpandContract, because nothing keeps a reference to a row after
// the call.
void MainWindow::addRows(QMenu *menu, const QList<MenuRow> &rows)
{
    for (const MenuRow &row : rows) {
        // The need is tested once, while the menu is being built. If the answer changes later,
        // menus already built keep the rows they have.
        if (!has(row.when))
            continue;
        switch (row.kind) {
        case MenuRow::Separator:
            menu->addSeparator();
            break;
        case MenuRow::Submenu: {
            // The child menu is filled before the loop moves on, so actions are created depth
            // first. In the File menu New is the first row, so SendMail and PostNews exist before
            // OpenMessage, although they sit one level deeper.
            QMenu *child = submenu(menu, row.name);
            child->setTitle(translated(row.text));
            menu->addMenu(child);
            break;
        }
        case MenuRow::Command:
        case MenuRow::ToolbarOnly:
            addCommand(menu, row, this);
            break;
        }
    }
}

// Builds the submenu of that key, its actions included, in menu order so that the toolbar
// codes come out in creation order.
QMenu *MainWindow::submenu(QMenu *parent, const char *key)
{
    auto *menu = new hQPopupMenu(parent);
    const QByteArray name(key);
    // The key "New" gives the object name "NewMenu", which does not change with the language as
    // the title does.
    menu->setObjectName(QString::fromLatin1(name + "Menu"));
    if (name == "New") {
        addRows(menu, newRows());
    } else if (name == "SendTemplate") {
        sendTemplateMenu = menu;
        // A QMenu has its menuAction from construction on, so the entry can be stored and even
        // disabled here, before addRows sets the title and adds the menu to its parent. Disabling
        // this action greys the whole submenu entry.
        sendTemplateItem = menu->menuAction();
        connectBuilderMenu(menu, "slotAboutToShowSendTemplateMenu()",
                           "slotSendTemplateSelected(QString)", sendTemplateItem);
    } else if (name == "Toolbars") {
        addRows(menu, toolbarRows());
        // The result is not used: without that slot the menu still opens, with its check marks as
        // they were last set.
        connectCommand(menu, SIGNAL(aboutToShow()), "slotAboutToShowToolBarMenu()");
    } else if (name == "TransferLogs") {
        transferLogMenu = menu;
        transferLogItem = menu->menuAction();
        connectBuilderMenu(menu, "slotAboutToShowTransferLogMenu()",
                           "slotTransferLogSelected(int)", transferLogItem);
    } else if (name == "Grouping") {
        groupingMenu = menu;
        // The group belongs to the window and owns the choice: being exclusive, it unchecks the
        // previous grouping when another is checked.
        groupingGroup = new QActionGroup(this);
        groupingGroup->setExclusive(true);
        // This loop does not go through addRows, so the pane need of a grouping row is not looked
        // at. All of them are Always, and the Grouping entry itself already asks for Tabs.
        for (const MenuRow &row : groupingRows()) {
            if (row.kind == MenuRow::Separator)
                menu->addSeparator();
            else
                menu->addAction(addCommand(nullptr, row, groupingGroup));
        }
        // One connection serves all groupings, and the slot learns from its QAction argument which
        // one was picked. Disabling the group disables every action in it.
        if (!connectCommand(groupingGroup, SIGNAL(triggered(QAction*)),
                            "slotChangeGrouping(QAction*)"))
            groupingGroup->setEnabled(false);
        menu->addSeparator();
        // ExpandContract is a one-off command, not a choice among groupings, so it goes through
        // addRows with the window as owner. Inside the exclusive group it would also reach
        // slotChangeGrouping.
        addRows(menu, {cmd("ExpandContract", "E&xpand/Contract Groupings",
                           "slotToggleExpandThreads()",
                           "Expand/contract all the groupings in the current group")});
    } else if (name == "Columns") {
        columnsItem = menu->menuAction();
        addRows(menu, columnRows());
    } else if (name == "OtherSend") {
        addRows(menu, otherSendRows());
    } else if (name == "RespondTemplate") {
        respondTemplateMenu = menu;
        respondTemplateItem = menu->menuAction();
        connectBuilderMenu(menu, "slotAboutToShowRespondTemplateMenu()",
                           "slotRespondTemplateSelected(QString)", respondTemplateItem);
    } else if (name == "Status") {
        addRows(menu, statusRows());
    } else if (name == "Utilities") {
        addRows(menu, utilityRows());
    } else if (name == "Junk") {
        junkFilteringItem = menu->menuAction();
        addRows(menu, junkRows());
    } else if (name == "SendAccount") {
        sendAccountMenu = menu;
        sendAccountItem = menu->menuAction();
        connectBuilderMenu(menu, "slotAboutToShowSendAccountMenu()",
                           "slotSendAccountSelected(int)", sendAccountItem);
    } else if (name == "SendReceive") {
        addRows(menu, sendReceiveRows());
    } else if (name == "TransferAccount") {
        transferAccountMenu = menu;
        // Of this submenu the window keeps only the menu pointer, for refilling; the entry is
        // passed on just so that it can be disabled.
        connectBuilderMenu(menu, "slotAboutToShowTransferAccountMenu()",
                           "slotTransferAccountSelected(int)", menu->menuAction());
    } else if (name == "Database") {
        addRows(menu, databaseRows());
    }
    return menu;
}

// A menu filled by another part when it is about to show. Its items carry their id (an
// account id) or their name (a template's: its text may not read back as the name) as
// data; choosing one calls the window's selection slot with it, by the slot's argument
// type. Without that slot the entry stays disabled.
void MainWindow::connectBuilderMenu(QMenu *menu, const char *aboutToShowSlot,
                                    const char *selectedSlot, QAction *entry)
{
    // The result is ignored, since the entry's enabled state rests on the selection slot alone,
    // checked below.
    connectCommand(menu, SIGNAL(aboutToShow()), aboutToShowSlot);
    const QByteArray selected = QMetaObject::normalizedSignature(selectedSlot);
    // Recorded before the check, so the entry carries its slot name even when it ends up disabled.
    entry->setProperty("slot", selected);
    if (metaObject()->indexOfSlot(selected.constData()) < 0) {
        entry->setEnabled(false);
        return;
    }
    // invokeMethod wants the bare name, so "slotSendAccountSelected(int)" is cut at the bracket to
    // "slotSendAccountSelected".
    const QByteArray method = selected.left(selected.indexOf('('));
    // There are just two cases: a signature ending in (QString) gets the item's data as text, and
    // any other is called with an int. A slot with a different argument type would pass the lookup
    // above and then fail at each click.
    const bool byName = selected.endsWith("(QString)");
    // One connection on the menu outlives the items, which are replaced each time it opens. The
    // method name and the flag are captured by value because the click comes long after this
    // function has returned. An item without data reaches the slot as an empty string or as 0, so
    // whatever fills the menu must set the data.
    connect(menu, &QMenu::triggered, this, [this, method, byName](QAction *item) {
        if (byName)
            QMetaObject::invokeMethod(this, method.constData(), Q_ARG(QString, item->data().toString()));
        else
            QMetaObject::invokeMethod(this, method.constData(), Q_ARG(int, item->data().toInt()));
    });
}

// Entries other parts add to a menu of the menu bar, keyed by its untranslated title.
static void runMenuFillers(QMenu *menu, const char *title, QWidget *window)
{
    // The key keeps its ampersand, as in "&File", and a listener has to compare with exactly that.
    // The signal goes out after the window's own rows are in, so an entry appended by a directly
    // connected listener lands below them. One that connects after the window was built gets
    // nothing for that window's menus.
    emit mainWindowEvents().menuBuilt(QString::fromLatin1(title), menu, window);
}

void MainWindow::createFileMenu()
{
    auto *menu = new hQPopupMenu(this);
    menu->setTitle(tr("&File"));
    addRows(menu, fileRows());
    runMenuFillers(menu, "&File", this);
    // The check mark mirrors the state; only the user's toggle may store it through
    // slotWorkOffline, or a passing loss of connection would become a choice to stay offline.
    if (hQAction *offline = action(QStringLiteral("WorkOffline"))) {
        const QSignalBlocker blocker(offline);
        // Ticked means offline, hence the negation. This has to follow addRows, which creates the
        // action. The WorkOffline row needs Tree, so the surrounding test covers windows built
        // without it. The blocker ends with this block, and later clicks reach the slot as usual.
        offline->setChecked(!isOnline());
    }
    menuBar()->addMenu(menu);
}

// The steps are those of the other builders: translated title, table rows, entries of other parts,
// then the menu bar. The title and the key given to runMenuFillers are the same literal, and the
// two must be changed together. The order in which the builders are called is the order of the
// menus on the bar.
void MainWindow::createEditMenu()
{
    auto *menu = new hQPopupMenu(this);
    menu->setTitle(tr("&Edit"));
    addRows(menu, editRows());
    runMenuFillers(menu, "&Edit", this);
    menuBar()->addMenu(menu);
}

// Building this menu is what sets groupingMenu, groupingGroup, columnsItem and the transfer log
// pointers, and only if the needs of their rows are met. Code that uses these members has to allow
// for windows where this did not happen.
void MainWindow::createViewMenu()
{
    auto *menu = new hQPopupMenu(this);
    menu->setTitle(tr("&View"));
    addRows(menu, viewRows());
    runMenuFillers(menu, "&View", this);
    menuBar()->addMenu(menu);
}

void MainWindow::createGoMenu()
{
    auto *menu = new hQPopupMenu(this);
    menu->setTitle(tr("&Go"));
    addRows(menu, goRows());
    runMenuFillers(menu, "&Go", this);
    menuBar()->addMenu(menu);
}

// The pointers for the respond-template and send-account submenus are set two levels down from
// here, by way of OtherSend and Utilities.
void MainWindow::createMessageMenu()
{
    auto *menu = new hQPopupMenu(this);
    menu->setTitle(tr("&Message"));
    addRows(menu, messageRows());
    runMenuFillers(menu, "&Message", this);
    menuBar()->addMenu(menu);
}

void MainWindow::createToolsMenu()
{
    auto *menu = new hQPopupMenu(this);
    menu->setTitle(tr("&Tools"));
    addRows(menu, toolsRows());
    runMenuFillers(menu, "&Tools", this);
    menuBar()->addMenu(menu);
}

void MainWindow::createHelpMenu()
{
    auto *menu = new hQPopupMenu(this);
    menu->setTitle(tr("&Help"));
    addRows(menu, helpRows());
    runMenuFillers(menu, "&Help", this);
    // The separator goes on the menu bar itself and sets Help apart in styles that show it. A menu
    // created after this one would land on the Help side of it.
    menuBar()->addSeparator();
    menuBar()->addMenu(menu);
}

void MainWindow::slotCheckUpdates()
{
    checkForUpdates(true);
}

// Runs each time the submenu is about to open. Clearing first keeps entries from piling up, and
// refilling on the spot means templates added or removed since the last time are reflected. A
// choice comes back through connectBuilderMenu as the name stored in the item's data.
void MainWindow::slotAboutToShowSendTemplateMenu()
{
    sendTemplateMenu->clear();
    messageTemplates()->fillTemplatesMenu(sendTemplateMenu);
}

// Uses the same filler as the menu for new messages. What differs is the slot that submenu
// attached to each menu, so a template picked here goes to slotRespondTemplateSelected.
void MainWindow::slotAboutToShowRespondTemplateMenu()
{
    respondTemplateMenu->clear();
    messageTemplates()->fillTemplatesMenu(respondTemplateMenu);
}

// Rebuilt at each opening. The chosen item's data is handed to slotTransferLogSelected as an int,
// so the items need a number there, not only a text.
void MainWindow::slotAboutToShowTransferLogMenu()
{
    transferLogMenu->clear();
    buildLogMenu(transferLogMenu, nullptr);
}

// Refilled at each opening, so the accounts listed are current when the user sees them. The choice
// goes to slotTransferAccountSelected as the int in the item's data, and an item without data
// would arrive there as account 0.
void MainWindow::slotAboutToShowTransferAccountMenu()
{
    transferAccountMenu->clear();
    buildAccountMenu(transferAccountMenu, AccountType::None, false, nullptr, false);
}
