/*
 * Carries out the subscription window's commands. They take the selected, current or typed name,
 * find the matching store group by that name, and create, flag or delete it. Subscribing means
 * that a group exists in the store, so a lookup without creation doubles as the test for being
 * subscribed. Changes to groups are followed by a repaint of the lists and a reparenting of the
 * IMAP groups. Catching up and resetting work on the lists of available groups instead, and must
 * empty the lines in memory as well as the visible trees.
 */
#include "folders/subswindow_p.h"

#include "accounts/account.h"
#include "accounts/accountgrouplists.h"
#include "accounts/accountlist.h"
#include "accounts/accountnewssessions.h"
#include "accounts/disableconfirmation.h"
#include "folders/folderports.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptree.h"
#include "toolkit/msgbox.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Uses the class's own translation context from a free function. A text without a translation
// comes back unchanged.
QString subsCommandText(const char *text)
{
    return QCoreApplication::translate("SubsWindow", text);
}

} // namespace

Group *SubsWindow::groupOf(const SubsWindowItem *entry, bool create) const
{
    // A folder is looked up within its account, while a newsgroup is looked up with no account
    // because one window serves all news accounts. Callers must expect null, above all when create
    // is false.
    if (account)
        return findOrCreateGroup(entry->fullName, GroupType::IMAPFolder, account, create);
    return findOrCreateGroup(entry->fullName, GroupType::Newsgroup, nullptr, create);
}

QList<SubsWindowItem *> SubsWindow::selectedEntries() const
{
    // Only the visible tab counts. If its page is not a tree, the cast gives null and nothing is
    // selected.
    auto *list = qobject_cast<QTreeWidget *>(tabs->currentWidget());
    QList<SubsWindowItem *> entries;
    if (!list)
        return entries;
    for (QTreeWidgetItemIterator it(list, QTreeWidgetItemIterator::Selected); *it; ++it) {
        auto *entry = static_cast<SubsWindowItem *>(*it);
        // In the news window a hierarchy node names no newsgroup, so it is dropped. A folder
        // window keeps it, as such a node can be subscribed.
        if (!account && !entry->listed)
            continue;
        entries << entry;
    }
    return entries;
}

void SubsWindow::markSubscribed(SubsWindowItem *entry, Group *group)
{
    if (!entry->listed)
        group->setFlag(GroupFlag::NewSubscription, true);
    // The lists as read carry no status: a status the group already knows (its Moderated
    // flag) is kept, and only an entry whose status is known passes it on.
    if (entry->statusFlags & GroupFlag::StatusKnown) {
        // With StatusKnown set, bit 0x2 decides the flag both ways: present sets Moderated, absent
        // clears it. Without StatusKnown neither flag of the group is touched.
        group->setFlag(GroupFlag::Moderated, entry->statusFlags & 0x2);
        group->setFlag(GroupFlag::StatusKnown, true);
    }
}

void SubsWindow::slotSubscribe()
{
    bool any = false;
    for (SubsWindowItem *entry : selectedEntries()) {
        // An entry that is already subscribed gives back its existing group, which then merely has
        // its flags set again.
        Group *group = groupOf(entry, true);
        if (!group)
            continue;
        any = true;
        markSubscribed(entry, group);
    }
    repaintLists();
    if (any)
        reparentIMAPGroups(true);
}

bool SubsWindow::filterRefuses(Group *group)
{
    // An empty name means that no filter refers to the group, so it may go.
    const QString filter = groupFilters()->filterReferringTo(group);
    if (filter.isEmpty())
        return false;
    // The text is passed as an argument to "%s" so that a percent sign in a group or filter name
    // is not read as a format. Both names go into one arg() call, which keeps a "%2" inside the
    // group name from being replaced.
    showMessageTo(this, MessageInformation, "%s",
                  subsCommandText("Group '%1' is referenced by filter '%2' and cannot be unsubscribed")
                      .arg(group->name(true, false), filter)
                      .toUtf8()
                      .constData());
    return true;
}

void SubsWindow::unsubscribe(Group *group)
{
    group->deleteGroup(false, account != nullptr);
}

void SubsWindow::slotUnsubscribe()
{
    // Read once before the loop; a box ticked during the run takes effect through askNoMore
    // instead.
    bool silenced = isConfirmationSilenced(SilencedConfirmation::UnsubscribeFolder);
    bool askNoMore = false;
    bool any = false;
    // The groups are collected before any is deleted, because deleting one can take tree entries
    // with it. QPointer turns null if a group goes away before its turn, and the loop then skips
    // it.
    QList<QPointer<Group>> targets;
    for (SubsWindowItem *entry : selectedEntries())
        if (Group *group = groupOf(entry, false))
            targets << QPointer<Group>(group);
    for (const QPointer<Group> &group : std::as_const(targets)) {
        if (!group)
            continue;
        if (filterRefuses(group))
            return;
        if (!silenced && !askNoMore) {
            bool ticked = false;
            // Answer 1 removes this group and 2 removes it and all that follow. With three groups
            // selected, answering 1 and then 2 removes the third without a question.
            const int answer = MsgBox::choose(
                this,
                subsCommandText("Please confirm that you wish to unsubscribe from group '%1'.")
                    .arg(group->name(true, false)),
                subsCommandText("&Unsubscribe"), subsCommandText("&All Selected"),
                subsCommandText("&Don't Unsubscribe"), subsCommandText("Don't ask me this again"), &ticked, 3);
            if (ticked)
                disableConfirmation(SilencedConfirmation::UnsubscribeFolder);
            // A ticked box with "no" keeps asking in this run: silencing it would unsubscribe
            // every remaining group, with its messages, unasked.
            if (answer == 2 || (ticked && answer == 1))
                askNoMore = true;
            // Any other answer keeps this group only; the loop goes on to the next.
            if (answer != 1 && answer != 2)
                continue;
        }
        unsubscribe(group);
        any = true;
    }
    repaintLists();
    if (any)
        reparentIMAPGroups(true);
}

void SubsWindow::slotToggleSubscribe(QTreeWidgetItem *item)
{
    auto *entry = static_cast<SubsWindowItem *>(item);
    if (!entry || (!account && !entry->listed))
        return;
    // Read before anything is deleted, since the entry itself may be gone by the time the lists
    // are repainted.
    const bool inSubscribedList = entry->treeWidget() == subscribedList;
    bool reparent = false;
    // A group that exists is unsubscribed, and one that does not is created in the else branch. A
    // group used by a filter stays as it is.
    if (Group *group = groupOf(entry, false)) {
        if (filterRefuses(group))
            return;
        const bool newsgroup = group->isNewsgroup();
        // Newsgroups and folders are silenced separately, so switching off one question leaves the
        // other in place.
        const SilencedConfirmation confirmation = newsgroup ? SilencedConfirmation::UnsubscribeNewsgroup
                                                            : SilencedConfirmation::UnsubscribeFolder;
        if (isConfirmationSilenced(confirmation)) {
            unsubscribe(group);
        } else {
            const QString name = group->name(true, false);
            const QString question =
                newsgroup ? subsCommandText("Please confirm that you wish to unsubscribe\nfrom newsgroup '%1'.\n\n"
                                            "This will delete the newsgroup and all messages\nstored inside it.")
                                .arg(name)
                          : subsCommandText("Please confirm that you wish to unsubscribe\nfrom group '%1'.").arg(name);
            bool ticked = false;
            const bool yes = MsgBox::confirmWithCheck(this, question, subsCommandText("&Unsubscribe"),
                                                      subsCommandText("&Don't Unsubscribe"),
                                                      subsCommandText("Don't ask me this again"), &ticked, 2);
            if (ticked)
                disableConfirmation(confirmation);
            if (!yes)
                return;
            // The entry of the Subscribed list goes with its group.
            if (inSubscribedList)
                entry = nullptr;
            unsubscribe(group);
            reparent = true;
        }
    } else if (Group *created = groupOf(entry, true)) {
        markSubscribed(entry, created);
        reparent = true;
    }
    if (!inSubscribedList)
        repaintLists();
    if (reparent)
        reparentIMAPGroups(true);
}

void SubsWindow::slotCurrentChanged(QTreeWidgetItem *item)
{
    auto *entry = static_cast<SubsWindowItem *>(item);
    // No current entry empties the field, whereas a hierarchy node in the news window leaves the
    // earlier text standing.
    if (!entry) {
        addEdit->clear();
        return;
    }
    if (!account && !entry->listed)
        return;
    addEdit->setText(entry->fullName);
}

void SubsWindow::slotAddGroup()
{
    // Surrounding blanks would otherwise become part of the group's name. A blank field does
    // nothing, and a name already known just finds its group.
    const QString name = addEdit->text().trimmed();
    if (name.isEmpty())
        return;
    if (account)
        findOrCreateGroup(name, GroupType::IMAPFolder, account, true);
    else
        findOrCreateGroup(name, GroupType::Newsgroup, nullptr, true);
}

void SubsWindow::slotShowClicked()
{
    fillLists(filterEdit->text(), false);
}

void SubsWindow::slotCatchup()
{
    if (account)
        return;
    QString path = QStringLiteral("NewNewsgroups");
    // Failing here or at the removal below returns before the lines in memory are cleared, so the
    // new groups stay visible. A file that does not exist counts as removed.
    if (!configPath(path, false))
        return;
    if (QFile::exists(path) && !QFile::remove(path)) {
        showMessageTo(this, MessageWarning, "%s",
                      subsCommandText("Unable to delete new groups file").toUtf8().constData());
        return;
    }
    deleteNewGroupsFiles(AccountType::News);
    // The lines and their folded copies go together with the tree, or the next filtering could
    // bring the entries back.
    newLines.clear();
    foldedNew.clear();
    if (newList)
        newList->clear();
}

void SubsWindow::slotReset()
{
    // Without a news account there is nothing to fetch from, so the present lists are kept.
    if (!account && !hasNewsAccount())
        return;
    allLines.clear();
    newLines.clear();
    // Runs after both lists are emptied so that the folded copies become empty too.
    foldLines();
    allList->clear();
    if (newList)
        newList->clear();
    if (account)
        filterEdit->clear();
    if (account)
        account->resetGroupList(true);
    else
        refetchGroupLists(AccountType::News);
    // The window takes no input once the fetch has been requested, and this slot does not enable
    // it again.
    setEnabled(false);
}

void SubsWindow::accept()
{
    // Bypasses QDialog::accept(), so the accepted() signal is not sent.
    close();
}

void SubsWindow::slotGroupDeleted(Group *group)
{
    // Deleting a top-level item takes it out of the tree and moves the later ones up. Counting
    // down means that only items already checked change their index.
    for (int i = subscribedList->topLevelItemCount() - 1; i >= 0; --i) {
        auto *entry = static_cast<SubsWindowItem *>(subscribedList->topLevelItem(i));
        if (entry->fullName == group->rawName)
            delete entry;
    }
}
