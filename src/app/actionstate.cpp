/*
 * Turns a snapshot of the main window into on/off states for its commands and writes them to the
 * actions and widgets. The two target tests decide whether message commands follow the message
 * pane or the list. computeActionFlags() uses them while it goes through pane, tab and tree in
 * turn, and touches no widget itself. ActionStateWriter::apply() then resolves names through the
 * look-up, and skips a cached group whose value has not changed since the last call.
 */
#include "app/actionstate.h"

#include <QAction>
#include <QWidget>

// The pane wins when it has the focus, or when the list offers nothing to act on. With three rows
// selected in the tab and the focus elsewhere the answer is false; with no row selected it is
// true.
bool viewerIsTarget(const ActionContext &c)
{
    if (!c.hasPane || !c.paneHasMessage)
        return false;
    return c.paneFocus || !c.hasCurrentTab || c.tabSelected == 0;
}

// Selected rows are required, so an empty selection is never a target. Without tab focus this
// yields to the viewer: two rows selected and the focus in the pane give false.
bool listIsTarget(const ActionContext &c)
{
    if (!c.hasCurrentTab || c.tabSelected == 0)
        return false;
    return c.tabFocus || !viewerIsTarget(c);
}

ActionFlags computeActionFlags(const ActionContext &c)
{
    // Every flag starts false. The tab and tree parts below only raise flags, so a command stays
    // enabled when at least one part allows it. A later part that assigned a false value would
    // undo an earlier one.
    ActionFlags f;
    auto &g = f.cached;
    const bool viewerTarget = viewerIsTarget(c);
    const bool listTarget = listIsTarget(c);

    if (c.hasPane && c.paneHasMessage) {
        // Being able to cut implies being able to copy, so copy is asked about separately only
        // when cutting is not possible.
        if (c.paneCanCut)
            f.cut = f.copy = true;
        else if (c.paneCanCopy)
            f.copy = true;
        if (c.paneCanPaste)
            f.paste = true;
        f.edit = c.paneStoredMessage;
        f.rewrap = c.paneEditing;
        g[ActionFlags::ViewerMessage] = true;
        f.save = true;
        // Thread navigation counts only where message navigation is possible at all; otherwise
        // both stay off.
        if (c.paneNavigatesMessages) {
            g[ActionFlags::MessageNav] = true;
            g[ActionFlags::ThreadNav] = c.paneNavigatesThreads;
        }
        f.verify = c.paneSigned;
        if (c.paneFocus)
            g[ActionFlags::SelectAll] = true;
        g[ActionFlags::NewsOps] = c.paneNews;
        if (viewerTarget) {
            f.exportBatch = true;
            g[ActionFlags::Single] = true;
            g[ActionFlags::Respond] = true;
            if (c.paneHasGroup) {
                g[ActionFlags::Marks] = true;
                // Junk commands from the pane need a group that is neither IMAP nor a newsgroup.
                // The list applies the same test to its own group further down.
                if (!c.paneGroupImap && !c.paneGroupNewsgroup) {
                    g[ActionFlags::Junk] = true;
                    f.junkScore = true;
                }
            }
            if (c.paneNews)
                f.requestBody = true;
        }
    }

    if (c.hasCurrentTab && c.tabShowsGroup) {
        g[ActionFlags::GroupShown] = true;
        // A message list never cuts.
        if (c.tabCanCopy)
            f.copy = true;
        if (c.tabCanPaste)
            f.paste = true;
        // While the tree has the focus, catching up is decided by its selected groups below, so
        // tree focus without a selected group leaves the command off.
        if (!c.hasTree || !c.treeFocus)
            f.catchup = true;
        if (listTarget) {
            if (c.groupNewsgroup)
                f.requestBody = true;
            if (!c.groupImap && !c.groupNewsgroup)
                g[ActionFlags::Junk] = true;
            f.save = true;
            g[ActionFlags::Respond] = true;
            g[ActionFlags::Marks] = true;
            g[ActionFlags::Decode] = true;
            f.exportBatch = true;
            // Commands for one message need exactly one row. With three selected, Respond and
            // Marks are on while Single and the junk score are not raised here.
            if (c.tabSelected == 1) {
                g[ActionFlags::Single] = true;
                f.junkScore = true;
            }
        }
        // This stands outside the target test: one selected Outbox message is enough, even when
        // the pane has the focus.
        if (c.tabSelected == 1 && c.groupRawType == GroupType::Outbox)
            f.sendAccount = true;
        if (c.tabFocus)
            g[ActionFlags::SelectAll] = true;
    }

    if (c.hasTree) {
        // Repair and export need only a selection, whereas folder commands also need the tree's
        // focus.
        if (c.treeGroupsSelected > 0) {
            f.repair = true;
            f.exportBatch = true;
            if (c.treeFocus) {
                g[ActionFlags::FolderOps] = true;
                f.catchup = true;
            }
        }
        if (c.treeFocus) {
            // Rows include accounts and the root, so one selected account gives Properties but no
            // FolderOps.
            if (c.treeRowsSelected > 0)
                f.properties = true;
            g[ActionFlags::SelectAll] = true;
        }
    }
    return f;
}

const QStringList &cachedGroupMembers(ActionFlags::Cached group)
{
    // The rows are indexed by the Cached value, so their order must match the enum. A row missing
    // at the end would still compile and leave its group with an empty list.
    static const std::array<QStringList, ActionFlags::CachedCount> members = {
        QStringList{"SendCancel", "Supersede"},
        QStringList{"MarkRead", "ToggleRead", "ToggleFlagged", "MarkUnread", "MarkReplied",
                    "MarkUnreplied", "MarkJunk", "MarkNotJunk", "FlagMessage", "UnflagMessage",
                    "LockMessage", "LockAsUnread", "UnlockMessage", "ResetColour",
                    "DeleteMessage", "PermanentDelete", "UndeleteMessage", "MoveMessage"},
        QStringList{"Followup", "FollowupCC", "Reply", replyButtonKey, "ReplyAll", "Forward",
                    "ForwardAttachment", "ResendMail", "ResendNews", "Bounce",
                    respondTemplateKey, "CopyMessage", "DeriveFilter"},
        QStringList{"CorrectJunk", "JunkLearn", "JunkUnlearn", junkFilteringKey},
        QStringList{threadingButtonKey, "GroupIntoThreads", "GroupByDate", "GroupByNewsgroup",
                    "GroupBySender", "GroupByRecipient", "GroupByAccount", "GroupByGroup",
                    "ToggleAllMessages", "Refresh", "Expunge", columnsKey, "ExpandContract"},
        QStringList{"PreviousMessage", "NextMessage", "NextUnreadMessage"},
        QStringList{"PreviousThread", "NextThread", "SkipThread"},
        QStringList{"KillSubject", "KillSender", "KillDescendants", "DeriveList",
                    "DeriveContact", "DeriveSender"},
        QStringList{"UUDecode", "YDecode"},
        QStringList{"SelectAll", "ClearSelection"},
        QStringList{"RenameFolder", "DeleteFolder"},
        QStringList{"FindText", "ReplaceText", "FindNext", "ViewSource", "ShowImages",
                    "LaunchURL", "Rot13", "Print", "PrintPreview"},
    };
    return members[group];
}

ActionStateWriter::ActionStateWriter(ActionLookup lookup)
    : lookup(std::move(lookup))
{
    // Because of this, the first apply() writes just the groups that are false.
    cache.fill(true);
}

void ActionStateWriter::setEnabled(const QString &name, bool on) const
{
    // A name that resolves to null, or to an object of neither type, is passed over silently.
    QObject *target = lookup ? lookup(name) : nullptr;
    if (auto *action = qobject_cast<QAction *>(target))
        action->setEnabled(on);
    else if (auto *widget = qobject_cast<QWidget *>(target))
        widget->setEnabled(on);
}

void ActionStateWriter::apply(const ActionFlags &f, bool verifyAvailable)
{
    for (int i = 0; i < ActionFlags::CachedCount; ++i) {
        if (cache[i] == f.cached[i])
            continue;
        // The value is remembered even if the look-up finds no target, so an action that appears
        // later is not written until its group changes again.
        cache[i] = f.cached[i];
        for (const QString &name : cachedGroupMembers(ActionFlags::Cached(i)))
            setEnabled(name, f.cached[i]);
    }
    // These single states bypass the cache and are written on every call.
    setEnabled("Cut", f.cut);
    setEnabled("Copy", f.copy);
    setEnabled("Paste", f.paste);
    setEnabled("Save", f.save);
    setEnabled("Properties", f.properties);
    setEnabled("RewrapParagraph", f.rewrap);
    setEnabled("Catchup", f.catchup);
    setEnabled("EditMessage", f.edit);
    setEnabled("RequestBody", f.requestBody);
    setEnabled("JunkScore", f.junkScore);
    setEnabled("Repair", f.repair);
    setEnabled("RepairUndelete", f.repair);
    setEnabled("ExportBatch", f.exportBatch);
    setEnabled(sendAccountKey, f.sendAccount);
    if (verifyAvailable)
        setEnabled("VerifySig", f.verify);
}
