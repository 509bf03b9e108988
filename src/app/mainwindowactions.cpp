/*
 * Gathers what the message pane, the current tab and the group tree show and have selected into
 * one ActionContext, and sets the window's commands by it. updateActions takes a snapshot,
 * computes flags from it and hands them to the action writer. viewerIsTarget and listIsTarget
 * judge a snapshot of the same kind, so a command that asks them goes by the same facts as the
 * enabled states. Two narrower updates reword the lock commands and tick the grouping in force.
 */
#include "app/mainwindow.h"

#include "app/panes.h"
#include "message/pgp.h"
#include "store/group.h"
#include "store/grouptypes.h"
#include "toolkit/hqaction.h"

#include <QActionGroup>
#include <QMetaObject>
#include <QSignalBlocker>

// Reads the panes anew at each call and keeps nothing. A pane the window lacks leaves its fields
// at the defaults of ActionContext, so hasPane, hasCurrentTab and hasTree tell "nothing selected"
// from "no such pane".
ActionContext MainWindow::actionContext() const
{
    ActionContext c;
    if (messagePane) {
        c.hasPane = true;
        c.paneHasMessage = messagePane->hasMessage();
        c.paneFocus = messagePane->hasFocusInside();
        c.paneCanCut = messagePane->canCut();
        c.paneCanCopy = messagePane->canCopy();
        c.paneCanPaste = messagePane->canPaste();
        c.paneStoredMessage = messagePane->hasStoredMessage();
        c.paneEditing = messagePane->isEditing();
        c.paneNavigatesMessages = messagePane->canNavigateMessages();
        c.paneNavigatesThreads = messagePane->canNavigateThreads();
        c.paneSigned = messagePane->messageIsSigned();
        c.paneNews = messagePane->messageIsNews();
        // A pane can be without a group. paneHasGroup tells that case from a group that is neither
        // IMAP nor a newsgroup, where both of the flags below it are false too.
        if (const Group *group = messagePane->group()) {
            c.paneHasGroup = true;
            c.paneGroupImap = group->isImap();
            c.paneGroupNewsgroup = group->isNewsgroup();
        }
    }
    if (const GroupViewer *tab = currentTab()) {
        c.hasCurrentTab = true;
        c.tabFocus = tab->hasFocusInside();
        c.tabSelected = tab->selectedCount();
        // Focus and selection count are read for any tab, but copy, paste and the type of the
        // group only for a tab that shows one.
        if (const Group *group = tab->group()) {
            c.tabShowsGroup = true;
            c.tabCanCopy = tab->canCopy();
            c.tabCanPaste = tab->canPaste();
            c.groupImap = group->isImap();
            c.groupNewsgroup = group->isNewsgroup();
            c.groupRawType = group->effectiveType(true);
        }
    }
    if (groupList) {
        c.hasTree = true;
        c.treeFocus = groupList->hasFocusInside();
        c.treeGroupsSelected = groupList->selectedCount(true, false, false);
        c.treeRowsSelected = groupList->selectedCount(true, true, true);
    }
    return c;
}

bool MainWindow::viewerIsTarget() const
{
    // The leading :: is needed: the plain name would find this member, which takes no argument,
    // and the call would not compile.
    return ::viewerIsTarget(actionContext());
}

bool MainWindow::listIsTarget() const
{
    return ::listIsTarget(actionContext());
}

// The submenu entries and tool buttons go by the keys of the action-state table; the rest
// are named actions. A command whose slot the window lacks is not built yet and keeps the
// disabled state it was given, so the look-up does not hand it out.
QObject *MainWindow::actionStateTarget(const QString &name) const
{
    QObject *target = nullptr;
    if (name == QLatin1String(respondTemplateKey))
        target = respondTemplateItem;
    else if (name == QLatin1String(junkFilteringKey))
        target = junkFilteringItem;
    else if (name == QLatin1String(sendAccountKey))
        target = sendAccountItem;
    else if (name == QLatin1String(columnsKey))
        target = columnsItem;
    else if (name == QLatin1String(replyButtonKey))
        target = replyButton.data();
    else if (name == QLatin1String(threadingButtonKey))
        target = threadingButton.data();
    else
        target = action(name);
    if (!target)
        return nullptr;
    // indexOfSlot compares normalized signatures, so the property's text is normalized first. A
    // target without a "slot" property yields an empty array and is returned unchecked.
    const QByteArray slot = target->property("slot").toByteArray();
    if (!slot.isEmpty()
        && metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot.constData())) < 0)
        return nullptr;
    return target;
}

void MainWindow::updateActions()
{
    // A call that comes during teardown asks no pane and leaves lastActionFlags as they were.
    if (tearingDown)
        return;
    // The flags are stored before they are applied, so lastActionFlags holds the new set while the
    // writer runs. PGP goes in separately, and a null driver counts as not available.
    lastActionFlags = computeActionFlags(actionContext());
    PGP *driver = pgp();
    actionWriter.apply(lastActionFlags, driver && driver->isAvailable());
}

// Gives the same two actions other wording in the outbox: "LockMessage" reads "&Hold Message"
// there and "&Lock Message" elsewhere. The action names are the same in both tables, so a look-up
// by name is unaffected.
void MainWindow::updateLockActions(bool outbox)
{
    struct Texts
    {
        const char *name;
        const char *text;
        const char *menuText;
        const char *tip;
    };
    // QT_TR_NOOP only marks the literals for translation. The tr() calls in the loop translate
    // them at each update, so the tables can be static.
    static const Texts outboxTexts[] = {
        {"LockMessage", QT_TR_NOOP("Hold Message"), QT_TR_NOOP("&Hold Message"),
         QT_TR_NOOP("Hold the selected messages to prevent them from being sent")},
        {"UnlockMessage", QT_TR_NOOP("Release Message"), QT_TR_NOOP("Relea&se Message"),
         QT_TR_NOOP("Release the selected messages")},
    };
    static const Texts otherTexts[] = {
        {"LockMessage", QT_TR_NOOP("Lock Message"), QT_TR_NOOP("&Lock Message"),
         QT_TR_NOOP("Lock the selected messages to prevent them from being deleted")},
        {"UnlockMessage", QT_TR_NOOP("Unlock Message"), QT_TR_NOOP("Unloc&k Message"),
         QT_TR_NOOP("Unlock the selected messages")},
    };
    // The choice between the tables compiles only while both have the same number of rows; a row
    // added to one needs its partner in the other.
    for (const Texts &texts : outbox ? outboxTexts : otherTexts) {
        hQAction *target = action(QLatin1String(texts.name));
        if (!target)
            continue;
        target->setIconText(tr(texts.text));
        target->setText(tr(texts.menuText));
        target->setStatusTip(tr(texts.tip));
    }
}

void MainWindow::updateGroupingActions(int grouping, bool threaded)
{
    // The button mirrors the list's grouping; its toggle handler is for the user's clicks,
    // and running it here would set the grouping the list has just reported back on it.
    if (threadingButton) {
        const QSignalBlocker blocker(threadingButton.data());
        threadingButton->setChecked(threaded);
    }
    // Threading wins over the grouping number: 2 ticks "GroupByDate" when threaded is false, but
    // "GroupIntoThreads" when it is true. A number without a case, such as 1, leaves name null and
    // the ticks as they were.
    const char *name = nullptr;
    if (threaded) {
        name = "GroupIntoThreads";
    } else {
        switch (grouping) {
        case 0:
            name = "NoGrouping";
            break;
        case 2:
            name = "GroupByDate";
            break;
        case 3:
            name = "GroupBySender";
            break;
        case 4:
            name = "GroupByRecipient";
            break;
        case 5:
            name = "GroupByNewsgroup";
            break;
        case 6:
            name = "GroupByAccount";
            break;
        case 7:
            name = "GroupByGroup";
            break;
        default:
            break;
        }
    }
    if (!name)
        return;
    if (hQAction *target = action(QLatin1String(name)))
        target->setChecked(true);
}
