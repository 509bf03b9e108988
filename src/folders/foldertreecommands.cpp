/*
 * Carries out the folder tree's commands on the rows the user has selected, and builds the context
 * menu that starts them. Most commands first copy the selection into a list of groups, drop those
 * they do not apply to, ask for confirmation where needed and then call the group, its account or
 * the filters. Creating a folder takes two steps: a picker is shown, and its signal later delivers
 * the name and parent. For IMAP, a folder's place is part of its raw name, so renaming and moving
 * both build a full path, while local groups are moved by changing their parent. Deleting and
 * unsubscribing stop before any change when a filter still refers to an affected group.
 */
#include "folders/foldertree.h"

#include "accounts/disableconfirmation.h"
#include "folders/folderports.h"
#include "folders/groupeditor.h"
#include "folders/grouppicker.h"
#include "folders/messagelist.h"
#include "folders/subswindow_p.h"

#include "accounts/account.h"
#include "accounts/transferscheduling.h"

#include "app/mainwindow.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptree.h"
#include "store/keptconnection.h"
#include "store/storeports.h"
#include "toolkit/msgbox.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/onlinestate.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTreeWidgetItemIterator>

namespace {

QString commandTreeText(const char *text)
{
    return QCoreApplication::translate("GroupList", text);
}

// Accepts null, so callers can pass the account of a row that may have none.
bool onlineImapAccount(const Account *account)
{
    return account && account->isOnlineIMAP();
}

} // namespace

// Gives the commands a list of groups instead of a walk over rows, so their loops do not depend on
// tree rows that may change while groups are renamed or deleted.
QList<Group *> FolderTree::selectedGroupList() const
{
    QList<Group *> groups;
    selectedGroups(groups);
    return groups;
}

// Returns the account of the first selected account root in tree order. A selected group does not
// count, even if it belongs to an account.
Account *FolderTree::selectedAccount() const
{
    for (QTreeWidgetItemIterator it(list, QTreeWidgetItemIterator::Selected); *it; ++it) {
        auto *row = static_cast<GroupListItem *>(*it);
        if (row->kind() == GroupListItemKind::AccountRoot)
            return row->account();
    }
    return nullptr;
}

void FolderTree::selectionSummary(bool &anyGroup, bool &anyImap, bool &anyNewsgroup,
                                  bool &anyFolder, bool &anyMailingList) const
{
    // All five flags are reset first, so the caller may pass uninitialised variables.
    anyGroup = anyImap = anyNewsgroup = anyFolder = anyMailingList = false;
    for (QTreeWidgetItemIterator it(list, QTreeWidgetItemIterator::Selected); *it; ++it) {
        auto *row = static_cast<GroupListItem *>(*it);
        if (Group *g = row->group()) {
            anyGroup = true;
            anyMailingList = anyMailingList || g->isMailingList(false);
            anyImap = anyImap || g->isImap();
            anyNewsgroup = anyNewsgroup || g->isNewsgroup();
            anyFolder = anyFolder || g->isFolder();
        } else if (row->kind() == GroupListItemKind::AccountRoot && onlineImapAccount(row->account())) {
            // An account root sets anyImap without setting anyGroup. The menu relies on this:
            // anyImap with no anyGroup means that account roots are selected and no groups.
            anyImap = true;
        }
    }
}

// Asks about the groups in order and returns those to act on; nothing is done to them here. With
// A, B and C selected, "yes" to A and "All Selected" at B returns all three after two questions.
// "No" to A, then "yes" to B and C, returns B and C.
QList<Group *> FolderTree::confirmEach(const QList<Group *> &groups, SilencedConfirmation confirmation,
                                       const char *question, const char *yes, const char *no,
                                       bool tickedNoSilences)
{
    QList<Group *> taken;
    // Read once, before the loop. Silencing the confirmation halfway therefore affects later
    // commands, while the rest of this run follows askRest alone.
    bool askRest = !isConfirmationSilenced(confirmation);
    for (Group *g : groups) {
        if (!askRest) {
            taken << g;
            continue;
        }
        bool ticked = false;
        // The answers count from 1 in button order: 1 is yes, 2 is "All Selected", and anything
        // else leaves the group out.
        const int answer = MsgBox::choose(this, commandTreeText(question).arg(g->name(!rawNames, false)),
                                          commandTreeText(yes), commandTreeText("&All Selected"), commandTreeText(no),
                                          commandTreeText("Don't ask me this again"), &ticked, 3);
        if (ticked)
            disableConfirmation(confirmation);
        // A ticked box with a "no" keeps asking about the rest of this run: silencing would
        // delete or unsubscribe every remaining group unasked.
        if (answer == 1 || answer == 2) {
            // A plain "yes" takes this group and asks again for the next. "All Selected", or "yes"
            // with the box ticked, takes the remaining groups without asking.
            taken << g;
            if (answer == 2 || ticked)
                askRest = false;
        } else if (ticked && tickedNoSilences) {
            askRest = false;
        }
    }
    return taken;
}

// --- Create --------------------------------------------------------------------------------

namespace {

// Finds the group to preselect in the picker when only an account is known: the account's own
// inbox for online IMAP, the store's inbox for other accounts. Null means that the picker opens
// with nothing preselected.
Group *createTargetGroup(Account *account)
{
    if (!account)
        return nullptr;
    if (onlineImapAccount(account)) {
        const int id = accountIdOf(account);
        for (Group *g : groupIterator(false))
            if (g->type == GroupType::IMAPInbox && g->accountId == id)
                return g;
        return nullptr;
    }
    return groupStore().inbox();
}

} // namespace

void FolderTree::createFolder(Group *parent, Account *account)
{
    // With neither argument given, the first selected row decides and the loop ends there. A group
    // row supplies both parent and account; one of the fixed roots supplies neither.
    if (!parent && !account) {
        for (QTreeWidgetItemIterator it(list, QTreeWidgetItemIterator::Selected); *it; ++it) {
            auto *row = static_cast<GroupListItem *>(*it);
            parent = row->group();
            account = parent ? parent->account() : row->account();
            break;
        }
    }
    // A known parent wins over the account, whose inbox is looked up only as a fallback.
    Group *preselected = parent ? parent : createTargetGroup(account);
    // The picker is shown without waiting for it, so this method returns before a name exists. The
    // choice arrives in slotCreateFolder, and the window deletes itself when closed.
    auto *picker = new GroupPicker(preselected ? QList<Group *>{preselected} : QList<Group *>(),
                                   {.mode = GroupPickerMode::CreateFolder}, this,
                                   Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                       | Qt::WindowCloseButtonHint);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &GroupPicker::groupSelected, this, &FolderTree::slotCreateFolder);
    picker->show();
}

void FolderTree::slotCreateFolder(const QString &name, Group *parent, Account *account)
{
    if (name.isEmpty())
        return;
    // A null account also counts as local here, so past this branch the account is known to be
    // non-null.
    if (!onlineImapAccount(account)) {
        auto *group = new Group(name, GroupType::Folder, parent);
        selectWhenAdded(group, QString(), false);
        return;
    }
    // The folder has to be made on the server, so nothing is attempted while offline or with the
    // account disabled.
    if (!isOnline() || (account && account->isDisabled()))
        return;
    // The server needs the full path: parent "Work", delimiter "/" and name "Bills" give
    // "Work/Bills". Without an IMAP parent in the same account the name is sent unchanged.
    QString folderName = name;
    if (parent && parent->isImap() && parent->account() == account) {
        folderName = parent->rawName + account->hierarchyDelimiter() + name;
    }
    KeptConnection *session = keptConnection(account, nullptr, KeptSession::Imap);
    if (!session || !session->createFolder(folderName))
        return;
    // No group is at hand yet for the new folder, so the tree is told to wait for its full name.
    // The local branch passes the group itself.
    selectWhenAdded(nullptr, folderName, false);
}

// --- Rename --------------------------------------------------------------------------------

QString FolderTree::renamedInPlace(Group *g, const QString &text) const
{
    // Keeps everything up to and including the last delimiter and replaces only the final part.
    // With "/" as delimiter, "Work/2023/Bills" renamed to "Invoices" has its last delimiter at
    // index 9, so the first 10 characters stay and the result is "Work/2023/Invoices". Local
    // groups, and names with no delimiter in them, take the text as typed.
    if (!g->isImap() || !g->account())
        return text;
    const QString delimiter = g->account()->hierarchyDelimiter();
    if (delimiter.isEmpty())
        return text;
    const qsizetype last = g->rawName.lastIndexOf(delimiter);
    if (last < 0)
        return text;
    return g->rawName.left(last + delimiter.size()) + text;
}

void FolderTree::renameSelected()
{
    // Prompts separately for each group that can be renamed. An empty answer skips just that
    // group, but a rename that fails ends the whole run.
    for (Group *g : selectedGroupList()) {
        if (!g->canBeRenamed())
            continue;
        const QString start = g->name(true, false);
        const QString answer =
            promptText(this, commandTreeText("Rename Folder"), commandTreeText("Rename to"), start);
        if (answer.isEmpty())
            continue;
        if (!g->rename(renamedInPlace(g, answer), false, false))
            return;
    }
}

// Applies the text from the row's editor under the same rules as the prompt: empty text, a row
// without a group or a group that cannot be renamed changes nothing.
void FolderTree::renameInPlace(QTreeWidgetItem *item, const QString &text)
{
    auto *row = static_cast<GroupListItem *>(item);
    Group *g = row ? row->group() : nullptr;
    if (!g || !g->canBeRenamed() || text.isEmpty())
        return;
    g->rename(renamedInPlace(g, text), false, false);
}

// --- Move ----------------------------------------------------------------------------------

void FolderTree::moveSelectedGroups(Group *target)
{
    // Nested selections are dropped before the list is read, so that a folder selected together
    // with its parent moves along with it instead of being moved separately.
    list->deselectNestedItems();
    const QList<Group *> groups = selectedGroupList();
    // A group cannot go below itself or one of its own descendants, as that would make a loop in
    // the tree. The whole selection is checked before the first move, so one bad group leaves all
    // of them in place.
    for (Group *g : groups)
        if (g == target || (target && target->isDescendantOf(g)))
            return;
    for (Group *g : groups) {
        if (g == target)
            continue;
        // An IMAP folder is moved by renaming it on its account, as its path determines its
        // parent. IMAP groups that cannot be renamed fall through to the plain reparenting below.
        if (g->isImap() && g->canBeRenamed() && g->account()) {
            const QString delimiter = g->account()->hierarchyDelimiter();
            QString newName;
            if (target) {
                // The target must be an IMAP folder of the same account and not the inbox, in
                // whatever letter case. A group that fails this is skipped and the others still
                // move.
                if (!target->isImap() || target->account() != g->account()
                    || target->rawName.toLower() == QLatin1String("inbox"))
                    continue;
                newName = target->rawName + delimiter + afterLast(g->name(true, false), delimiter);
            } else {
                // Moving to the top level keeps just the last part of the path: "Work/Bills"
                // becomes "Bills". Without a delimiter there is no path to cut, so the raw name is
                // used whole.
                newName = delimiter.isEmpty() ? g->rawName : afterLast(g->rawName, delimiter);
            }
            if (!g->rename(newName, false, false))
                return;
            continue;
        }
        // Groups that reach this point can go below a local target or to the top level, but are
        // left where they are when the target is an IMAP folder.
        if (!target || !target->isImap())
            g->setParentGroup(target);
    }
}

// --- Delete, unsubscribe, mark read, tidy, synchronise -------------------------------------

void FolderTree::deleteSelected()
{
    const QList<Group *> groups = selectedGroupList();
    // Runs over the complete selection before any question or deletion, so a single group used by
    // a filter cancels the command for all of them. This includes groups whose type would not be
    // deleted anyway.
    for (Group *g : groups) {
        const QString filter = groupFilters()->filterReferringTo(g);
        if (!filter.isEmpty()) {
            showMessageTo(this, MessageInformation, "%s",
                          commandTreeText("Group '%1' is referenced by filter '%2' and cannot be deleted")
                              .arg(g->name(!rawNames, false), filter)
                              .toUtf8()
                              .constData());
            return;
        }
    }
    QList<Group *> deletable;
    for (Group *g : groups) {
        const GroupType type = g->effectiveType(rawNames);
        if (type == GroupType::Folder || type == GroupType::IMAPFolder || type == GroupType::Mailbox)
            deletable << g;
    }
    // The confirmed groups are held through QPointer, because deleting one may destroy another
    // that is still in the list. Such an entry then reads as null and is passed over below.
    const QList<QPointer<Group>> taken = [&] {
        QList<QPointer<Group>> guarded;
        for (Group *g : confirmEach(deletable, SilencedConfirmation::DeleteFolder,
                                    "Please confirm that you wish to delete the folder '%1'.", "&Delete",
                                    "Do&n't Delete"))
            guarded << g;
        return guarded;
    }();
    for (const QPointer<Group> &g : taken)
        if (g)
            g->deleteGroup(true, false);
}

void FolderTree::unsubscribeSelected()
{
    // Three kinds qualify: IMAP groups with an account, newsgroups and mailing-list folders. Other
    // selected groups are dropped without a message.
    QList<Group *> qualifying;
    for (Group *g : selectedGroupList()) {
        if ((g->isImap() && g->account()) || g->effectiveType(rawNames) == GroupType::Newsgroup
            || g->isMailingList(false))
            qualifying << g;
    }
    // A group a filter uses cannot go, as in the delete; a mailing-list folder stays when its
    // list is left, so a filter may keep using it.
    for (Group *g : std::as_const(qualifying)) {
        if (g->isMailingList(false))
            continue;
        const QString filter = groupFilters()->filterReferringTo(g);
        if (!filter.isEmpty()) {
            showMessageTo(this, MessageInformation, "%s",
                          commandTreeText("Group '%1' is referenced by filter '%2' and cannot be unsubscribed")
                              .arg(g->name(!rawNames, false), filter)
                              .toUtf8()
                              .constData());
            return;
        }
    }
    QList<QPointer<Group>> taken;
    for (Group *g : confirmEach(qualifying, SilencedConfirmation::UnsubscribeFolder,
                                "Please confirm that you wish to unsubscribe from group '%1'.",
                                "&Unsubscribe", "&Don't Unsubscribe"))
        taken << g;
    bool imap = false;
    for (const QPointer<Group> &g : std::as_const(taken)) {
        if (!g)
            continue;
        // The mailing-list test has to come first: an IMAP folder that holds a mailing list leaves
        // the list and is not deleted.
        if (g->isMailingList(false)) {
            groupFilters()->unsubscribeMailingList(g);
        } else if (g->isImap() && g->account()) {
            imap = true;
            g->deleteGroup(false, true);
        } else {
            g->deleteGroup(false, false);
        }
    }
    // Done once after the loop, and only if an IMAP group was removed, instead of after each
    // group.
    if (imap)
        reparentIMAPGroups(false);
}

void FolderTree::markSelectedRead()
{
    QList<Group *> groups;
    // Groups flagged as new subscriptions are removed before the questions, so the user is not
    // asked about a group that would be left alone.
    for (Group *g : selectedGroupList())
        if (!g->hasFlag(GroupFlag::NewSubscription))
            groups << g;
    for (Group *g :
         confirmEach(groups, SilencedConfirmation::MarkRead,
                     "Please confirm that you wish to mark all messages as read in group '%1'.",
                     "&Mark Read", "&Don't Mark Read", true))
        g->markAllRead(false);
}

void FolderTree::tidySelected()
{
    // Runs without confirmation and stops at the first group whose tidy reports failure; groups
    // already tidied stay so.
    for (Group *g : selectedGroupList()) {
        if (g->hasFlag(GroupFlag::NewSubscription))
            continue;
        if (!g->tidy())
            return;
    }
}

void FolderTree::synchroniseSelected()
{
    for (QTreeWidgetItemIterator it(list, QTreeWidgetItemIterator::Selected); *it; ++it) {
        auto *row = static_cast<GroupListItem *>(*it);
        // Works on online IMAP account roots alone. Selected groups are ignored, which matches the
        // menu entry being enabled only when no group is selected.
        if (row->kind() == GroupListItemKind::AccountRoot && !row->group()
            && onlineImapAccount(row->account())) {
            // Not used by name, but it must stay in scope until transfer returns, so keep it
            // declared ahead of that call.
            const UserTransferRequest request;
            row->account()->transfer(true, true);
        }
    }
}

void GroupListItem::okRename(int column)
{
    // Reads the item's own stored text through the base class. GroupListItem::data would answer
    // with the group's present name, and the edit would be lost. It must be read before the stored
    // value is cleared.
    const QString text = QTreeWidgetItem::data(column, Qt::EditRole).toString();
    // The row shows the group's name again; the edited text was only the editor's.
    QTreeWidgetItem::setData(column, Qt::EditRole, QVariant());
    tree->renameInPlace(this, text);
}

// --- Context menu --------------------------------------------------------------------------

void FolderTree::slotShowMenu(QTreeWidgetItem *item, const QPoint &globalPosition)
{
    if (pickerMode)
        return;
    auto *row = static_cast<GroupListItem *>(item);
    // Done before the counts and flags below are taken, so that they include the row under the
    // mouse.
    if (row && !row->isSelected())
        row->setSelected(true);
    const int selected = selectedCount(false, false, false);
    bool anyGroup, anyImap, anyNewsgroup, anyFolder, anyMailingList;
    selectionSummary(anyGroup, anyImap, anyNewsgroup, anyFolder, anyMailingList);
    // Two sources feed the menu from here on. Search, create, online and the IMAP subscriptions
    // use the clicked row, while opening, renaming, deleting, unsubscribing and marking read act
    // on the selection.
    Group *clickedGroup = row ? row->group() : nullptr;
    Account *clickedAccount = row && row->kind() == GroupListItemKind::AccountRoot
                                  && onlineImapAccount(row->account())
                              ? row->account() : nullptr;
    const bool clickedImap = clickedAccount || (clickedGroup && clickedGroup->isImap());
    const bool clickedRenameable = clickedGroup && clickedGroup->canBeRenamed();
    const bool clickedRoot = row && (row->kind() == GroupListItemKind::NewsRoot
                                     || row->kind() == GroupListItemKind::ListsRoot);

    QMenu menu(this);
    auto add = [&menu](const char *text, bool enabled) {
        QAction *action = menu.addAction(commandTreeText(text));
        action->setEnabled(enabled);
        return action;
    };
    QAction *asWindow = add("Open &Group as Window", anyGroup && selected == 1);
    QAction *asTab = add("Open Group as &Tab", viewer() && anyGroup && selected == 1);
    menu.addSeparator();
    QAction *search = add("&Search Messages...", anyGroup);
    QAction *create = add("&Create Folder...", true);
    QAction *rename = add("&Rename Folder...", selected == 1 && clickedRenameable);
    menu.addSeparator();
    // Decides both the label and, later, the account passed to the subscriptions window. When it
    // is true, either clickedAccount or clickedGroup is set, so the choice between them below
    // cannot meet two nulls.
    const bool imapSubscriptions = selected == 1 && clickedImap;
    QAction *subscriptions = add(imapSubscriptions ? "IMAP Folder Su&bscription..."
                                                   : "Newsgroup Su&bscription...", true);
    QAction *synchronise = add("S&ynchronise", anyImap && !anyGroup);
    QAction *online = add("&Online", anyImap && !anyGroup);
    online->setCheckable(true);
    online->setChecked(!(clickedAccount && clickedAccount->isDisabled()));
    menu.addSeparator();
    QAction *emptyWaste = add("&Empty Waste Basket", true);
    QAction *unsubscribe = add("&Unsubscribe", anyImap || anyNewsgroup || anyMailingList);
    QAction *remove = add("&Delete Folder", anyFolder);
    QAction *markRead = add("&Mark All Messages as Read", anyGroup);
    menu.addSeparator();
    QAction *properties = add("&Properties...", selected > 0 && (clickedImap || anyGroup || clickedRoot));

    // Saved before the menu runs, because choosing a checkable action toggles it. Reading the
    // state afterwards would give the opposite value.
    const bool onlineShown = online->isChecked();
    QAction *chosen = execPopupMenu(&menu, globalPosition);
    if (!chosen)
        return;
    if (chosen == asWindow || chosen == asTab) {
        for (Group *g : selectedGroupList())
            openGroup(g, ListDisplayMode::UnreadOrFlagged, chosen == asWindow, false, chosen == asTab);
    } else if (chosen == search) {
        filterCommands()->openSearch(clickedGroup, this);
    } else if (chosen == create) {
        // When the click was on neither a group nor an online IMAP root, both arguments are null
        // and createFolder falls back to the first selected row.
        createFolder(clickedGroup, clickedAccount);
    } else if (chosen == rename) {
        renameSelected();
    } else if (chosen == subscriptions) {
        SubsWindow::showSubscriptions(imapSubscriptions ? (clickedAccount ? clickedAccount
                                                                          : clickedGroup->account())
                                                        : nullptr,
                                      this);
    } else if (chosen == synchronise) {
        synchroniseSelected();
    } else if (chosen == online) {
        // A checked entry takes the account offline, an unchecked one brings it back.
        if (clickedAccount)
            clickedAccount->setFlag(AccountFlag::Disabled, onlineShown);
    } else if (chosen == emptyWaste) {
        if (window)
            window->slotEmptyWasteBasket();
    } else if (chosen == unsubscribe) {
        unsubscribeSelected();
    } else if (chosen == remove) {
        deleteSelected();
    } else if (chosen == markRead) {
        markSelectedRead();
    } else if (chosen == properties) {
        editProperties();
    }
}

void FolderTree::editProperties()
{
    // Two groups or more share one window; otherwise each account row opens its editor
    // and the group its own properties.
    const QList<Group *> groups = selectedGroupList();
    // Account editors open here even with no group selected, and for accounts of any type. Two
    // account roots and one group give two account editors followed by the group's properties.
    if (groups.size() < 2) {
        for (QTreeWidgetItemIterator it(list, QTreeWidgetItemIterator::Selected); *it; ++it) {
            auto *selectedRow = static_cast<GroupListItem *>(*it);
            if (selectedRow->kind() == GroupListItemKind::AccountRoot && selectedRow->account())
                accountEditing()->editAccount(selectedRow->account(), this);
        }
    }
    if (!groups.isEmpty())
        GroupEditor::editProperties(groups, this);
}

// The subscriptions of the first selected row's IMAP account, when that account is online.
void FolderTree::showIMAPFolders()
{
    // A selected account root takes precedence over a selected group, wherever the two stand in
    // the tree. A group that is not IMAP yields no account, and then no window opens.
    Account *account = selectedAccount();
    if (!account) {
        if (Group *group = selectedGroup(false))
            account = group->isImap() ? group->account() : nullptr;
    }
    if (account && onlineImapAccount(account))
        SubsWindow::showSubscriptions(account, this);
}

void FolderTree::selectAll(bool select)
{
    if (select)
        list->selectAll();
    else
        list->clearSelection();
}
