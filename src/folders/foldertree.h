#pragma once

#include "app/panes.h"
#include "store/group.h"
#include "toolkit/options/silencedconfirmation.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/orvanelistviewitem.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

class Account;
class FolderTree;
class MessageList;

// Kinds of folder-tree rows.
enum class GroupListItemKind : int {
    Group = 0,
    LocalRoot = 1,
    NewsRoot = 2,
    ListsRoot = 3,
    AccountRoot = 4
};

// How a picker's tree is made.
struct FolderPickerSettings
{
    // One group at a time may be chosen.
    bool singleSelection = false;
    // Groups are shown and chosen by their stored names and types.
    bool rawNames = false;
};

// Which groups the tree lists.
enum class FolderListMode : int {
    UnreadOnly = 1, // the groups with unread or flagged messages, or marked to be listed
    All = 3,
};

// One row of the folder tree: a group, one of the three fixed roots or an account root.
// Texts, counts, icons and colours are read from the group when the view asks.
class GroupListItem : public OrvaneListViewItem
{
public:
    GroupListItem(FolderTree *tree, GroupListItemKind kind, const QString &text,
                  Account *account = nullptr);
    GroupListItem(FolderTree *tree, QTreeWidgetItem *parent, Group *group);
    ~GroupListItem() override;

    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;
    // The end of an in-place rename: the group takes the edited text as its new name.
    void okRename(int column) override;

    GroupListItemKind kind() const { return rowKind; }
    Group *group() const { return rowGroup; }
    Account *account() const { return rowAccount; }
    QString countText() const;
    QColor textColour() const;
    void countDescendants(int &total, int &unread, int &flagged) const;
    bool hasContent(bool includeSelf, bool unreadOnly) const;
    // Puts this row's group and every group below it back through addGroup.
    bool readdGroups();
    void forgetGroup() { rowGroup = nullptr; }

private:
    int rank() const;

    FolderTree *tree;
    GroupListItemKind rowKind;
    QPointer<Group> rowGroup;
    Account *rowAccount = nullptr;
};

// The tree widget inside the folder tree pane.
class FolderTreeView : public OrvaneListView
{
    Q_OBJECT

public:
    explicit FolderTreeView(FolderTree *owner);

    bool acceptsDrop(QDropEvent *event, QTreeWidgetItem *item) { return canAcceptDrop(event, item); }
    void dropOn(QDropEvent *event, QTreeWidgetItem *item) { handleDrop(event, item); }
    QDrag *dragObject(int &mode) { return makeDragObject(mode); }

signals:
    void returnPressed(QTreeWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool canAcceptDrop(QDropEvent *event, QTreeWidgetItem *item) override;
    void handleDrop(QDropEvent *event, QTreeWidgetItem *item) override;
    QDrag *makeDragObject(int &dragMode) override;

private:
    FolderTree *tree;
};

// The folder tree: the store's groups under "Local folders", the online IMAP account roots,
// "Mailing lists" and "Newsgroups", with their counts; the left pane of a main window or the
// list of a group picker.
class FolderTree : public GroupList
{
    Q_OBJECT

public:
    // The main-window tree.
    FolderTree(QWidget *parent, MainWindow *window);
    // The picker tree, restricted to the group types (empty: all).
    FolderTree(const QList<GroupType> &groupTypes, const FolderPickerSettings &settings, QWidget *parent);
    ~FolderTree() override;

    static const QList<FolderTree *> &allTrees();
    static void addGroupToAll(Group *group);
    static void addAccountToAll(Account *account);
    static void applyColoursToAll();

    // --- The pane interface ---
    int selectedCount(bool groups, bool accounts, bool roots) const override;
    Group *selectedGroup(bool expand) const override;
    void selectedGroups(QList<Group *> &groups) const override;
    void saveColumnWidths() override;
    bool hasFocusInside() const override;
    void createFolder() override { createFolder(nullptr, nullptr); }
    void editProperties() override;
    void showIMAPFolders() override;
    void selectAll(bool select) override;

    FolderTreeView *view() const { return list; }
    MessageList *viewer() const;
    MainWindow *ownerWindow() const { return window; }
    bool isPicker() const { return pickerMode; }
    bool showsRawNames() const { return rawNames; }
    FolderListMode mode() const { return listMode; }

    void fill();
    void toggleListMode() override;
    Group *nextGroup(Group *current, bool unreadOnly, bool skipCurrent);
    void openGroup(Group *group, ListDisplayMode displayMode, bool newWindow, bool focus, bool newTab);
    void selectGroups(const QList<Group *> &groups);
    void selectWhenAdded(Group *group, const QString &name, bool rename);
    void applyColours();
    bool acceptsGroup(Group *group) const;
    void addGroup(Group *group);
    GroupListItem *addGroupRow(Group *group);
    void addAccountRow(Account *account);
    void removeRow(GroupListItem *row);
    GroupListItem *rowOf(Group *group) const { return groupRows.value(group); }
    GroupListItem *rowOf(Account *account) const { return accountRows.value(account); }
    GroupListItem *localRootRow() const { return localRoot; }
    GroupListItem *newsRootRow() const { return newsRoot; }
    GroupListItem *listsRootRow() const { return listsRoot; }
    // Whether a group would have a row in the unread-only mode.
    static bool qualifies(const Group *group);

    // --- Commands on the selected rows ---
    Account *selectedAccount() const;
    void selectionSummary(bool &anyGroup, bool &anyImap, bool &anyNewsgroup, bool &anyFolder,
                          bool &anyMailingList) const;
    // Asks for a folder name and its parent (both null: from the first selected row).
    void createFolder(Group *parent, Account *account);
    void renameSelected() override;
    void renameInPlace(QTreeWidgetItem *row, const QString &text);
    void deleteSelected() override;
    void unsubscribeSelected();
    void markSelectedRead() override;
    void tidySelected();
    void synchroniseSelected();
    // Moves the selected groups under target (null: the top level).
    void moveSelectedGroups(Group *target);
    // The tree's context menu; row is the row under the mouse, or null.
    void slotShowMenu(QTreeWidgetItem *row, const QPoint &globalPosition);

signals:
    void groupDoubleClicked();

public slots:
    // The end of the create-folder picker: a local folder at once, an IMAP folder through
    // the server.
    void slotCreateFolder(const QString &name, Group *parent, Account *account);
    void slotGroupReparented(Group *group, Group *parent);
    void slotMessageAdded(Group *group, int number);
    void slotGroupDeleted(Group *group);
    void slotGroupUpdated(Group *group, int number);
    void slotGroupTypeUpdated(Group *group);
    void slotReturnPressed(QTreeWidgetItem *row);
    void slotDisplayGroup(QTreeWidgetItem *row);
    void slotDisplayGroupWindow(QTreeWidgetItem *row);
    void slotMiddleClicked(QTreeWidgetItem *row);
    void slotSelectionChanged();
    void slotAccountUpdated(Account *account);
    void slotAccountDeleted(Account *account);

private:
    friend class GroupListItem;
    friend class FolderTreeView;

    // The groups of the selected rows, in the view's order, closed branches included.
    QList<Group *> selectedGroupList() const;
    // The groups the user takes when asked once per group with "&All Selected"; the
    // confirmation, once silenced, takes them all unasked.
    // tickedNoSilences: a ticked box with a "no" answer also takes every later group unasked
    // (harmless only where the action can be undone, as marking read).
    QList<Group *> confirmEach(const QList<Group *> &groups, SilencedConfirmation confirmation,
                               const char *question, const char *yes, const char *no,
                               bool tickedNoSilences = false);
    // The new name of a renamed group: an IMAP folder stays where it is in its hierarchy.
    QString renamedInPlace(Group *group, const QString &text) const;

    void setUp(bool singleSelection);
    void clearRows();
    void rebuild();
    void selectRow(QTreeWidgetItem *row);
    void repaintRow(QTreeWidgetItem *row);
    // The row of a group waited for: made current, scrolled to, renamed in place when asked.
    void showArrivedRow(GroupListItem *row);
    bool canOpen(QTreeWidgetItem *row) const;

    FolderTreeView *list = nullptr;
    GroupListItem *localRoot = nullptr;
    GroupListItem *newsRoot = nullptr;
    GroupListItem *listsRoot = nullptr;
    QList<GroupType> groupTypes;
    FolderListMode listMode = FolderListMode::All;
    bool pickerMode = false;
    bool rawNames = false;
    bool clearing = false;
    // A type change schedules one rebuild; more changes before it runs join it.
    bool typeRebuildPending = false;
    Group *deletingGroup = nullptr;
    QPointer<Group> pendingGroup;
    QString pendingName;
    bool pendingRename = false;
    QHash<Group *, GroupListItem *> groupRows;
    QHash<Account *, GroupListItem *> accountRows;
};
