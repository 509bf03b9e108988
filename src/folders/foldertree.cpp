/*
 * Shows groups and accounts as a tree of rows, either as a window's folder pane or, in picker
 * mode, as a one-column chooser, and keeps the rows in step with the store. Groups come in through
 * addGroup, which filters them and has addGroupRow build missing parents first; removing a row
 * first re-adds the groups below it. The maps groupRows and accountRows lead from a group or
 * account to its row, and rows enter and leave them by themselves. A list shared by all trees lets
 * static functions reach each open one. Clicks, keys and drops end in the opening functions, which
 * choose between list, tab and window.
 */
#include "folders/foldertree.h"

#include "folders/messagedrops.h"
#include "folders/messagelist.h"
#include "folders/groupvieweritem_p.h"
#include "folders/grouplistview.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "app/mainwindow.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "toolkit/hqaction.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A tree enters at the end of setUp and leaves in its destructor, so the functions that go through
// this list meet trees whose view and rows already exist.
QList<FolderTree *> &folderTrees()
{
    static QList<FolderTree *> trees;
    return trees;
}

// The translation context is fixed as GroupList; tr() would look the texts up under the class's
// own name instead.
QString treeText(const char *text)
{
    return QCoreApplication::translate("GroupList", text);
}

// Only the low 24 bits of the stored number count, and the colour comes out opaque. A stored -1,
// for example, becomes 0xffffff, which is white.
QColor treeColour(ConfigKey key)
{
    return QColor::fromRgb(QRgb(quint32(Config::getInt(key)) & 0xffffffu));
}

// The type alone marks a drag of groups, and its data is empty. The groups are read from the
// source tree's selection at the drop.
const char groupListFormat[] = "x-orvane/grouplist";

} // namespace

// --- Rows ------------------------------------------------------------------------------------

GroupListItem::GroupListItem(FolderTree *owner, GroupListItemKind kind, const QString &text,
                             Account *account)
    : OrvaneListViewItem(owner->list, text), tree(owner), rowKind(kind), rowAccount(account)
{
    // The fixed headings have no account and stay out of the map.
    if (account)
        tree->accountRows.insert(account, this);
}

GroupListItem::GroupListItem(FolderTree *owner, QTreeWidgetItem *parent, Group *group)
    : OrvaneListViewItem(parent), tree(owner), rowKind(GroupListItemKind::Group), rowGroup(group)
{
    tree->groupRows.insert(group, this);
}

// A row takes itself out of whatever still points to it, so that a row deleted singly leaves no
// dangling pointer in its tree.
GroupListItem::~GroupListItem()
{
    // clearRows resets the maps and headings in one go once all the rows are gone.
    if (tree->clearing)
        return;
    // The entry may already belong to a newer row for the same group, which must keep it.
    if (rowGroup && tree->groupRows.value(rowGroup) == this)
        tree->groupRows.remove(rowGroup);
    if (rowAccount && tree->accountRows.value(rowAccount) == this)
        tree->accountRows.remove(rowAccount);
    if (tree->newsRoot == this)
        tree->newsRoot = nullptr;
    if (tree->listsRoot == this)
        tree->listsRoot = nullptr;
    if (tree->localRoot == this)
        tree->localRoot = nullptr;
}

// Orders the rows under one parent by kind: groups come before any heading, then local folders,
// accounts, mailing lists and newsgroups. Only the order of the numbers matters, not their
// distance.
int GroupListItem::rank() const
{
    switch (rowKind) {
    case GroupListItemKind::LocalRoot: return 1;
    case GroupListItemKind::AccountRoot: return 2;
    case GroupListItemKind::ListsRoot: return 3;
    case GroupListItemKind::NewsRoot: return 5;
    case GroupListItemKind::Group:
        return 0;
    }
    return 0;
}

bool GroupListItem::operator<(const QTreeWidgetItem &item) const
{
    // The cast relies on the view holding no other kind of item.
    const auto &other = static_cast<const GroupListItem &>(item);
    const QTreeWidget *view = treeWidget() ? treeWidget() : other.treeWidget();
    // Sorting by the count column calls no row smaller than another, so it gives the rows no order
    // by their numbers.
    if (view && view->sortColumn() != 0)
        return false;
    if (rank() != other.rank())
        return rank() < other.rank();
    if (rowGroup && other.rowGroup)
        return compareGroups(rowGroup, other.rowGroup, tree->rawNames) < 0;
    // Headings of equal rank, such as two accounts, count as equal whatever their names.
    return false;
}

// Adds to the caller's numbers instead of setting them, so the caller chooses whether the row's
// own group is included. It walks rows, not the store: a child group without a row, as in the
// unread-only mode, is not counted.
void GroupListItem::countDescendants(int &total, int &unread, int &flagged) const
{
    for (int i = 0; i < childCount(); ++i) {
        const auto *row = static_cast<const GroupListItem *>(child(i));
        if (Group *g = row->group()) {
            total += g->messageCount;
            unread += g->unreadCount;
            flagged += g->flaggedCount;
            row->countDescendants(total, unread, flagged);
        }
    }
}

// Builds the count column. With 3 unread of 40, 2 flagged, new arrivals and children counted in,
// the steps give "3/40", "[3/40]", "[3/40] (2)" and at last "[3/40] (2)*". Headings and groups
// flagged NewSubscription show nothing.
QString GroupListItem::countText() const
{
    if (!rowGroup || rowGroup->hasFlag(GroupFlag::NewSubscription))
        return QString();
    // Copies, because countDescendants adds to them and the group's own counts must stay as they
    // are.
    int total = rowGroup->messageCount;
    int unread = rowGroup->unreadCount;
    int flagged = rowGroup->flaggedCount;
    const bool children = rowGroup->hasFlag(GroupFlag::CountChildren);
    if (children)
        countDescendants(total, unread, flagged);
    QString text = QStringLiteral("%1/%2").arg(unread).arg(total);
    if (rowGroup->hasFlag(GroupFlag::NewArrivals))
        text = QLatin1Char('[') + text + QLatin1Char(']');
    if (flagged)
        text += QStringLiteral(" (%1)").arg(flagged);
    if (children)
        text += QLatin1Char('*');
    return text;
}

QColor GroupListItem::textColour() const
{
    QColor colour = treeColour(ConfigKey::WindowTextColour);
    // Either setting turns fading on, and this one also picks the configured colour over the
    // computed one.
    const bool specific = Config::getBool(ConfigKey::FadeReadSpecific);
    if (tree->pickerMode || !rowGroup || !(specific || Config::getBool(ConfigKey::FadeRead)))
        return colour;
    int unread = rowGroup->unreadCount;
    // A collapsed row speaks for the rows it hides. With none unread itself and 4 unread in a
    // child, it keeps the full colour while collapsed and fades once expanded.
    if (!isExpanded()) {
        int total = 0, flagged = 0;
        countDescendants(total, unread, flagged);
    }
    if (unread != 0)
        return colour;
    return specific ? treeColour(ConfigKey::ReadFadeColour) : GroupViewerItem::fadedColour(colour);
}

// Texts, counts and colours are worked out at each request instead of being stored, so a repaint
// is enough to show a changed group or account.
QVariant GroupListItem::data(int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0) {
            if (rowGroup && role == Qt::DisplayRole)
                return rowGroup->name(!tree->rawNames, false);
            if (rowKind == GroupListItemKind::AccountRoot && rowAccount) {
                QString text = treeText("Folders on ") + rowAccount->name();
                const bool disabled = rowAccount->isDisabled();
                if (disabled)
                    text += treeText(" (offline)");
                return text;
            }
            return OrvaneListViewItem::data(column, role);
        }
        if (column == 1)
            return countText();
        return QString();
    case Qt::DecorationRole:
        if (column != 0)
            return QVariant();
        if (rowGroup) {
            const QPixmap *icon = rowGroup->pixmap(18, tree->rawNames);
            return icon ? QVariant(*icon) : QVariant();
        }
        return *getPixmap(QStringLiteral("newsbatch"), QSize(18, 18));
    case Qt::ForegroundRole:
        return textColour();
    default:
        return OrvaneListViewItem::data(column, role);
    }
}

// Tells whether the row, or any row below it, gives a reason to be shown. includeSelf applies to
// the first row alone, as the rows below are asked with true. unreadOnly drops the ListIfAllRead
// rule, but flagged messages still count. A fully read group of 5 messages with ListIfAllRead
// therefore answers true for (true, false) and false for (true, true), if nothing below it has
// content.
bool GroupListItem::hasContent(bool includeSelf, bool unreadOnly) const
{
    if (includeSelf && rowGroup) {
        if (rowGroup->unreadCount || rowGroup->flaggedCount)
            return true;
        if (!unreadOnly && rowGroup->hasFlag(GroupFlag::ListIfAllRead)
            && !(rowGroup->hasFlag(GroupFlag::HideIfEmpty) && rowGroup->messageCount == 0))
            return true;
    }
    for (int i = 0; i < childCount(); ++i)
        if (static_cast<const GroupListItem *>(child(i))->hasContent(true, unreadOnly))
            return true;
    return false;
}

// Gives the group of this row and those below it new rows, leaving the old rows without groups for
// the caller to delete. The parent goes first, so its children find the new row to hang from. As
// this goes through addGroup, a group that the filters now refuse gets no new row.
bool GroupListItem::readdGroups()
{
    if (Group *g = rowGroup) {
        // The map entry must go first, or addGroupRow would find this old row and return it.
        if (tree->groupRows.value(g) == this)
            tree->groupRows.remove(g);
        rowGroup = nullptr;
        tree->addGroup(g);
    }
    for (int i = 0; i < childCount(); ++i)
        static_cast<GroupListItem *>(child(i))->readdGroups();
    return true;
}

// --- The tree widget ----------------------------------------------------------------------------

FolderTreeView::FolderTreeView(FolderTree *owner) : OrvaneListView(owner), tree(owner) {}

void FolderTreeView::keyPressEvent(QKeyEvent *event)
{
    // Space opens the next group with unread messages, beginning with the selected group itself.
    // The key is used up even when none is found, so the base view does not act on it.
    if (event->key() == Qt::Key_Space) {
        auto *first = static_cast<GroupListItem *>(selectedItem(false));
        if (Group *next = tree->nextGroup(first ? first->group() : nullptr, true, false))
            tree->openGroup(next, ListDisplayMode::UnreadOrFlagged, false, true, false);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The signal carries the current row, which need not be a selected one.
        if (QTreeWidgetItem *item = currentItem())
            emit returnPressed(item);
        event->accept();
        return;
    }
    OrvaneListView::keyPressEvent(event);
}

void FolderTreeView::focusInEvent(QFocusEvent *event)
{
    // Pickers have no owner window and so no actions to update.
    if (MainWindow *window = tree->ownerWindow())
        window->updateActions();
    OrvaneListView::focusInEvent(event);
}

void FolderTreeView::focusOutEvent(QFocusEvent *event)
{
    if (MainWindow *window = tree->ownerWindow()) {
        // When the focus goes to a menu, the actions keep the state they had while the tree was
        // focused, since the menu is about to act for it.
        if (!focusGoesToMenu(QApplication::focusWidget()))
            window->updateActions();
    }
    OrvaneListView::focusOutEvent(event);
}

bool FolderTreeView::canAcceptDrop(QDropEvent *event, QTreeWidgetItem *item)
{
    if (tree->pickerMode || !item)
        return false;
    const Qt::DropAction action = event->dropAction();
    if (action != Qt::CopyAction && action != Qt::MoveAction)
        return false;
    const QMimeData *data = event->mimeData();
    // Dragged groups may land on any row, headings included. Messages and files, checked below,
    // need a group that is not an outbox.
    if (data->hasFormat(QLatin1String(groupListFormat)))
        return true;
    Group *g = static_cast<GroupListItem *>(item)->group();
    if (!g || g->type == GroupType::Outbox)
        return false;
    return data->hasFormat(QStringLiteral("x-orvane/message-list"))
        || data->hasFormat(QStringLiteral("text/uri-list"))
        || data->hasFormat(QStringLiteral("message/rfc822"));
}

// Formats are tried from the program's own message list to the general ones, so a drag that
// carries several is handled once, by the first that fits. Dragged groups come last and are the
// one kind that needs no target group: on a heading, moveSelectedGroups is handed null.
void FolderTreeView::handleDrop(QDropEvent *event, QTreeWidgetItem *item)
{
    if (!item)
        return;
    Group *g = static_cast<GroupListItem *>(item)->group();
    const QMimeData *data = event->mimeData();
    if (g && data->hasFormat(QStringLiteral("x-orvane/message-list")))
        dropMessageList(event, g, this);
    else if (g && data->hasFormat(QStringLiteral("text/uri-list")))
        dropMessageFiles(event, g);
    else if (g && data->hasFormat(QStringLiteral("message/rfc822")))
        dropRawMessage(event, g);
    else if (data->hasFormat(QLatin1String(groupListFormat))) {
        // The groups dragged are the selection of the tree the drag started in.
        for (auto *widget = qobject_cast<QWidget *>(event->source()); widget;
             widget = widget->parentWidget()) {
            // The drag's source is the view inside the tree, so the walk climbs the parents to the
            // tree. For a drag from another program the source is null and nothing is moved.
            if (auto *sourceTree = qobject_cast<FolderTree *>(widget)) {
                sourceTree->moveSelectedGroups(g);
                break;
            }
        }
    }
}

QDrag *FolderTreeView::makeDragObject(int &dragMode)
{
    dragMode = 2;
    const QList<QTreeWidgetItem *> selected = selectedItems();
    // The first selected row with a group gives the icon, however many are dragged. A selection of
    // nothing but headings and accounts starts no drag.
    GroupListItem *first = nullptr;
    for (QTreeWidgetItem *item : selected) {
        auto *row = static_cast<GroupListItem *>(item);
        if (row->group()) {
            first = row;
            break;
        }
    }
    if (!first)
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QLatin1String(groupListFormat), QByteArray());
    // The drag object belongs to the view and takes over the mime data.
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    if (const QPixmap *icon = first->group()->pixmap(18, tree->rawNames))
        drag->setPixmap(*icon);
    return drag;
}

// --- The tree ------------------------------------------------------------------------------------

const QList<FolderTree *> &FolderTree::allTrees()
{
    return folderTrees();
}

FolderTree::FolderTree(QWidget *parent, MainWindow *owner) : GroupList(parent, owner)
{
    setUp(false);
}

// A picker passes no owner window, so whatever concerns titles, actions or panes is skipped by the
// checks on window. The types limit which groups get rows.
FolderTree::FolderTree(const QList<GroupType> &types, const FolderPickerSettings &settings, QWidget *parent)
    : GroupList(parent, nullptr), groupTypes(types), pickerMode(true), rawNames(settings.rawNames)
{
    setUp(settings.singleSelection);
}

FolderTree::~FolderTree()
{
    // The base destructor would move the focus off the view once this tree is gone, and the
    // view's focus-out handler reads the tree. It must not reach the window either: a tree
    // goes with its window, whose own destructor has run by then.
    window = nullptr;
    if (list && list->hasFocus())
        list->clearFocus();
    // Row destructors read the tree's maps. Left to the base destructor, which deletes the view,
    // they would run after those maps are gone.
    clearRows();
    folderTrees().removeAll(this);
}

// Builds the view, then fills it, and only then enters the tree in the shared list. pickerMode and
// groupTypes must be set before the call, since columns, connections and rows depend on them.
void FolderTree::setUp(bool singleSelection)
{
    setFrameStyle(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list = new FolderTreeView(this);
    list->setAccessibleName(tr("Folder tree"));
    layout->addWidget(list);
    setFocusProxy(list);

    // A picker shows read groups too, whatever the setting says.
    listMode = pickerMode || !Config::getBool(ConfigKey::HideReadGroups) ? FolderListMode::All
                                                                         : FolderListMode::UnreadOnly;
    if (pickerMode) {
        list->setColumnCount(1);
        list->setHeaderLabels({treeText("Group")});
        list->setColumnWidth(0, 250);
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { emit groupDoubleClicked(); });
    } else {
        QLinkedList<int> widths = Config::getIntList(ConfigKey::GroupListWidths);
        // Pads a short or empty stored list so that both reads below are valid. A single stored
        // 180 gives columns of 180 and 50.
        while (widths.size() < 2)
            widths.append(50);
        list->setColumnCount(2);
        list->setHeaderLabels({treeText("Group"), treeText("Messages")});
        list->setColumnWidth(0, widths.first());
        list->setColumnWidth(1, *std::next(widths.begin()));
        connect(list, &QTreeWidget::itemSelectionChanged, this, &FolderTree::slotSelectionChanged);
        connect(list, &FolderTreeView::returnPressed, this, &FolderTree::slotReturnPressed);
        connect(list, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem *row, int) { slotDisplayGroupWindow(row); });
        connect(list, &OrvaneListView::middleClicked, this, &FolderTree::slotMiddleClicked);
        connect(list, &OrvaneListView::contextMenuRequested, this,
                [this](QTreeWidgetItem *row, const QPoint &position, int) { slotShowMenu(row, position); });
        connect(list, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem *row, int) { slotDisplayGroup(row); });
        list->setDropsEnabled(true);
        list->setMiddleClickEnabled(true);
    }
    list->setRootIsDecorated(true);
    list->header()->setSortIndicatorShown(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setSelectionMode(singleSelection ? QAbstractItemView::SingleSelection
                                           : QAbstractItemView::ExtendedSelection);
    // From here on the view keeps its rows in order by GroupListItem's comparison, so the code
    // that adds rows need not look for a position.
    list->setSortingEnabled(true);
    list->sortByColumn(0, Qt::AscendingOrder);
    fill();
    typeRebuildPending = false;
    folderTrees().append(this);
    applyColours();
}

// Null when the window's current list is not a message list, which the opening functions take as
// having no pane to show a group in.
MessageList *FolderTree::viewer() const
{
    return qobject_cast<MessageList *>(currentList());
}

// Row pointers held from before this call are invalid afterwards. The connections to groups and
// accounts stay, so filling again must not connect a second time.
void FolderTree::clearRows()
{
    clearing = true;
    list->clear();
    clearing = false;
    groupRows.clear();
    accountRows.clear();
    localRoot = newsRoot = listsRoot = nullptr;
}

// A group passes only if its own type and those of all its ancestors are listed. In a picker for
// folders alone, a folder under a mailbox is refused, since it could not be shown in its place. An
// empty type list accepts everything.
bool FolderTree::acceptsGroup(Group *g) const
{
    if (groupTypes.isEmpty())
        return true;
    // The depth bound stops a damaged parent chain that loops.
    for (int depth = 0; g && depth < 1000; ++depth) {
        if (!groupTypes.contains(g->effectiveType(rawNames)))
            return false;
        g = findGroupById(g->parentId);
    }
    return true;
}

// The rule of the unread-only mode. Unread or flagged messages are enough; a fully read group
// needs ListIfAllRead and, if HideIfEmpty is set as well, at least one message.
bool FolderTree::qualifies(const Group *g)
{
    return g->unreadCount != 0 || g->flaggedCount != 0
        || (g->hasFlag(GroupFlag::ListIfAllRead)
            && !(g->hasFlag(GroupFlag::HideIfEmpty) && g->messageCount == 0));
}

// Expects a tree without rows, as setUp or clearRows leaves it. Accounts come before groups,
// because an IMAP group without a parent row hangs from its account's row and would get no row at
// all if that were missing.
void FolderTree::fill()
{
    localRoot = new GroupListItem(this, GroupListItemKind::LocalRoot, treeText("Local folders"));
    localRoot->setExpanded(true);
    newsRoot = nullptr;
    listsRoot = nullptr;
    if (groupTypes.isEmpty() || groupTypes.contains(GroupType::IMAPInbox)
        || groupTypes.contains(GroupType::IMAPFolder)) {
        for (Account *account : accountIterator(false))
            if (account->isOnlineIMAP())
                addAccountRow(account);
    }
    const GroupPtrList groups = groupIterator(true);
    for (Group *g : groups)
        addGroup(g);
    if (!pickerMode && window) {
        window->setWindowTitle(listMode == FolderListMode::All
                                   ? treeText("%1 (All groups)").arg(appName())
                                   : treeText("%1 (Unread groups)").arg(appName()));
        if (hQAction *toggle = window->action(QStringLiteral("ToggleAllGroups"))) {
            // The mark merely follows listMode here, so its signals are held back.
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(listMode == FolderListMode::All);
        }
    }
}

void FolderTree::addAccountRow(Account *account)
{
    if (!account || accountRows.contains(account))
        return;
    // The text stays empty because data() composes it from the account, with its offline note.
    auto *row = new GroupListItem(this, GroupListItemKind::AccountRoot, QString(), account);
    row->setExpanded(true);
    // Unique, since the connections of an earlier fill survive clearRows.
    connect(account, &Account::accountUpdated, this, &FolderTree::slotAccountUpdated,
            Qt::UniqueConnection);
    connect(account, &Account::accountDeleted, this, &FolderTree::slotAccountDeleted,
            Qt::UniqueConnection);
}

// The way in for groups, from fill, the store's notices and re-added rows alike. A null group, the
// group being deleted and refused types are dropped.
void FolderTree::addGroup(Group *g)
{
    if (!g || g == deletingGroup || !acceptsGroup(g))
        return;
    // Connected before the list mode is checked: a hidden group must still be heard, so that
    // slotGroupUpdated can give it a row once something unread arrives.
    connect(g, &Group::groupUpdated, this, &FolderTree::slotGroupUpdated, Qt::UniqueConnection);
    connect(g, &Group::groupTypeUpdated, this, &FolderTree::slotGroupTypeUpdated,
            Qt::UniqueConnection);
    if (listMode != FolderListMode::All && !qualifies(g))
        return;
    GroupListItem *row = addGroupRow(g);
    if (!row)
        return;
    // Completes selectWhenAdded. The wait ends with the first match, so a later group does not
    // take the selection.
    if (pendingGroup && pendingGroup == g) {
        pendingGroup = nullptr;
        showArrivedRow(row);
    }
    if (g->isImap() && !pendingName.isEmpty() && g->name(false, false) == pendingName) {
        pendingName.clear();
        showArrivedRow(row);
    }
}

// Returns the group's row, making it and any missing rows above it. It does not look at the list
// mode, so a parent with nothing unread still appears when a child needs it. Null means that no
// place was found.
GroupListItem *FolderTree::addGroupRow(Group *g)
{
    if (GroupListItem *existing = groupRows.value(g))
        return existing;
    Group *parent = findGroupById(g->parentId);
    // A group that names itself as parent, or whose parent is being deleted, is placed as if it
    // had none.
    if (parent == g || parent == deletingGroup)
        parent = nullptr;
    // Counts the nested calls and ends the climb at 1000, should a damaged parent chain loop.
    static int depth = 0;
    if (parent && acceptsGroup(parent) && depth < 1000) {
        ++depth;
        addGroupRow(parent);
        --depth;
    }
    GroupListItem *parentRow = nullptr;
    // An IMAP group nests only under a parent of the same account; otherwise it goes to its own
    // account's row.
    if (parent && (!g->isImap() || parent->account() == g->account()))
        parentRow = groupRows.value(parent);

    QTreeWidgetItem *root = nullptr;
    switch (g->effectiveType(rawNames)) {
    case GroupType::Inbox: case GroupType::Mailbox: case GroupType::Outbox:
    case GroupType::SentMail: case GroupType::SentNews: case GroupType::WasteBasket:
    case GroupType::Drafts: case GroupType::Folder: case GroupType::JunkFolder:
        root = localRoot;
        break;
    case GroupType::IMAPInbox: case GroupType::IMAPFolder:
        root = accountRows.value(g->account());
        break;
    case GroupType::MailingListFolder:
        // This heading and the newsgroup one are made when the first group needs them directly, so
        // a group nested under another row does not bring up an empty heading.
        if (!parentRow && !listsRoot) {
            listsRoot = new GroupListItem(this, GroupListItemKind::ListsRoot, treeText("Mailing lists"));
            listsRoot->setExpanded(true);
        }
        root = listsRoot;
        break;
    case GroupType::Newsgroup:
        if (!parentRow && !newsRoot) {
            newsRoot = new GroupListItem(this, GroupListItemKind::NewsRoot, treeText("Newsgroups"));
            newsRoot->setExpanded(true);
        }
        root = newsRoot;
        break;
    // These types have no heading of their own and are shown only beneath a parent that has a row.
    case GroupType::None: case GroupType::Feed:
        break;
    }
    QTreeWidgetItem *chosen = parentRow ? parentRow : root;
    if (!chosen)
        return nullptr;
    if (pickerMode || g->flaggedCount || g->unreadCount)
        static_cast<GroupListItem *>(chosen)->setOpenToRoot(true, false);
    auto *row = new GroupListItem(this, chosen, g);
    // Without this flag the view refuses to edit the name, also when showArrivedRow asks for it.
    if (g->canBeRenamed())
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    // Unlike the two connections in addGroup, these three are needed only while the group has a
    // row, and removeRow cuts them again.
    connect(g, &Group::groupDeleted, this, &FolderTree::slotGroupDeleted, Qt::UniqueConnection);
    connect(g, &Group::groupReparented, this, &FolderTree::slotGroupReparented,
            Qt::UniqueConnection);
    connect(g, qOverload<Group *, int>(&Group::messageAdded), this, &FolderTree::slotMessageAdded,
            Qt::UniqueConnection);
    return row;
}

// Removes one row but keeps the groups below it that still exist. groupUpdated and
// groupTypeUpdated stay connected, so that a group hidden for being read can return.
void FolderTree::removeRow(GroupListItem *row)
{
    if (Account *account = row->account()) {
        disconnect(account, nullptr, this, nullptr);
    } else if (Group *g = row->group()) {
        disconnect(g, &Group::groupDeleted, this, &FolderTree::slotGroupDeleted);
        disconnect(g, &Group::groupReparented, this, &FolderTree::slotGroupReparented);
        disconnect(g, qOverload<Group *, int>(&Group::messageAdded), this,
                   &FolderTree::slotMessageAdded);
    }
    // Groups still alive below the row find their places again before it goes.
    const int children = row->childCount();
    // Copied out first, since adding an account's groups again can put new rows under this very
    // row while the loop runs.
    QList<GroupListItem *> below;
    for (int i = 0; i < children; ++i)
        below << static_cast<GroupListItem *>(row->child(i));
    if (Group *g = row->group()) {
        // The row must be forgotten before its children are placed, or they would find it as their
        // parent row and be deleted with it.
        groupRows.remove(g);
        row->forgetGroup();
    }
    for (GroupListItem *child : std::as_const(below))
        child->readdGroups();
    // Takes with it the rows still below, as a tree item owns its children.
    delete row;
}

// Starts from nothing, so the selection and the open or closed state of rows are not carried over.
void FolderTree::rebuild()
{
    clearRows();
    fill();
}

// Changes this tree alone and stores nothing; a new tree starts from the HideReadGroups setting
// again.
void FolderTree::toggleListMode()
{
    listMode = listMode == FolderListMode::All ? FolderListMode::UnreadOnly : FolderListMode::All;
    rebuild();
}

void FolderTree::applyColours()
{
    QPalette palette = list->viewport()->palette();
    palette.setColor(list->viewport()->foregroundRole(), treeColour(ConfigKey::WindowTextColour));
    palette.setColor(list->viewport()->backgroundRole(), treeColour(ConfigKey::GListColourBG));
    list->viewport()->setPalette(palette);
}

void FolderTree::addGroupToAll(Group *g)
{
    for (FolderTree *tree : std::as_const(folderTrees()))
        tree->addGroup(g);
}

void FolderTree::addAccountToAll(Account *account)
{
    // The same test as in fill, so a tree gets the same accounts whether it was open at the time
    // or is built later.
    if (!account || !account->isOnlineIMAP())
        return;
    for (FolderTree *tree : std::as_const(folderTrees()))
        tree->addAccountRow(account);
}

void FolderTree::applyColoursToAll()
{
    for (FolderTree *tree : std::as_const(folderTrees()))
        tree->applyColours();
}

void FolderTree::saveColumnWidths()
{
    // A picker has one column and must not overwrite the pair stored for the folder pane.
    if (pickerMode)
        return;
    QLinkedList<int> widths;
    widths << list->columnWidth(0) << list->columnWidth(1);
    Config::setIntList(ConfigKey::GroupListWidths, widths);
}

bool FolderTree::hasFocusInside() const
{
    return GroupList::hasFocusInside();
}

// With no flag set, it counts whatever is selected. For two groups, one account and one heading,
// (true, false, false) gives 2, (false, true, true) gives 2, and all false gives 4.
int FolderTree::selectedCount(bool groups, bool accounts, bool roots) const
{
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (!groups && !accounts && !roots)
        return int(selected.size());
    int count = 0;
    for (QTreeWidgetItem *item : selected) {
        auto *row = static_cast<GroupListItem *>(item);
        if ((groups && row->group()) || (accounts && row->kind() == GroupListItemKind::AccountRoot)
            || (roots && !row->group() && row->kind() != GroupListItemKind::AccountRoot))
            ++count;
    }
    return count;
}

// Null when nothing is selected, and also for a heading or an account row.
Group *FolderTree::selectedGroup(bool) const
{
    auto *row = static_cast<GroupListItem *>(list->selectedItem(false));
    return row ? row->group() : nullptr;
}

// Appends to the list it is given without clearing it, and leaves out headings and accounts.
void FolderTree::selectedGroups(QList<Group *> &groups) const
{
    for (QTreeWidgetItemIterator it(list, QTreeWidgetItemIterator::Selected); *it; ++it)
        if (Group *g = static_cast<GroupListItem *>(*it)->group())
            groups << g;
}

// Adds to the selection instead of replacing it. Groups without a row are skipped, and the rows
// above each selected one are opened so that it can be seen.
void FolderTree::selectGroups(const QList<Group *> &groups)
{
    for (Group *g : groups) {
        GroupListItem *row = groupRows.value(g);
        if (!row)
            continue;
        row->setSelected(true);
        for (QTreeWidgetItem *above = row->parent(); above; above = above->parent())
            above->setExpanded(true);
        list->scrollToItem(row);
    }
}

// Selects a group now or when its row arrives. With a row present it acts at once; a known group
// without one waits in pendingGroup; a name with no group yet waits in pendingName until addGroup
// meets an IMAP group of that name.
void FolderTree::selectWhenAdded(Group *g, const QString &name, bool rename)
{
    // Set first, because showArrivedRow reads it and may run before this method returns.
    pendingRename = rename;
    QString waitingName = name;
    if (!g && !name.isEmpty()) {
        g = findOrCreateGroup(name, GroupType::IMAPFolder, nullptr, false);
        if (g)
            waitingName.clear();
    }
    // One arrival is awaited at a time: a new call replaces what an earlier one was waiting for.
    pendingGroup = nullptr;
    if (g) {
        // A group made before the call already has its row: the store adds rows as it makes
        // groups.
        if (GroupListItem *row = groupRows.value(g))
            showArrivedRow(row);
        else
            pendingGroup = g;
    }
    pendingName = waitingName;
}

void FolderTree::showArrivedRow(GroupListItem *row)
{
    list->setCurrentItem(row);
    list->scrollToItem(row);
    if (pendingRename)
        list->editItem(row, 0);
}

void FolderTree::repaintRow(QTreeWidgetItem *row)
{
    // As in the message lists: a row's rectangle costs a linear search of the view.
    Q_UNUSED(row);
    if (list->isVisible())
        list->viewport()->update();
}

// --- Store and account signals ------------------------------------------------------------------

void FolderTree::slotMessageAdded(Group *g, int number)
{
    GroupListItem *row = groupRows.value(g);
    // The row can be missing in the unread-only mode, as connections outlive a rebuild that hid
    // the group.
    if (row && !indexIsRead(g, number))
        row->setOpenToRoot(true, true);
}

// Besides repainting, this is where the unread-only mode adds and drops rows as the counts change.
void FolderTree::slotGroupUpdated(Group *g, int)
{
    GroupListItem *row = groupRows.value(g);
    if (listMode == FolderListMode::UnreadOnly && !row) {
        // A group open in a message list gets its row even when it has nothing unread.
        if (qualifies(g) || MessageList::isShowing(g))
            addGroupRow(g);
        return;
    }
    if (listMode == FolderListMode::UnreadOnly && row && !qualifies(g)) {
        // A fully read group keeps its row while a row below has content or a message list shows
        // it, so it does not vanish while being read.
        if (!row->hasContent(false, false) && !MessageList::isShowing(g)) {
            removeRow(row);
            return;
        }
    }
    // Goes up to the top, since counts and colours of the rows above may include this group. Each
    // row with nothing unread or flagged below it is closed on the way.
    for (QTreeWidgetItem *item = row; item; item = item->parent()) {
        auto *each = static_cast<GroupListItem *>(item);
        if (!each->hasContent(false, true))
            each->setOpenTree(false, false);
        repaintRow(each);
    }
}

// Moves the group with everything below it by making new rows and deleting the old ones.
// addGroupRow looks the place up by parentId, so the group must already carry its new parent when
// the signal comes.
void FolderTree::slotGroupReparented(Group *g, Group *newParent)
{
    GroupListItem *row = groupRows.value(g);
    if (!row)
        return;
    auto *parentRow = static_cast<GroupListItem *>(row->parent());
    // Nothing to do if the row already lies under the new parent or, without a new parent,
    // directly under a heading or account.
    if (newParent ? (parentRow && parentRow->group() == newParent)
                  : (!parentRow || !parentRow->group()))
        return;
    row->readdGroups();
    delete row;
}

void FolderTree::slotGroupDeleted(Group *g)
{
    // The group still exists while it is announced: rows re-added below it must not bring
    // its row back.
    Group *previous = deletingGroup;
    // The earlier value is put back at the end, so a deletion announced within another does not
    // lift the outer one's block.
    deletingGroup = g;
    if (GroupListItem *row = groupRows.value(g))
        removeRow(row);
    deletingGroup = previous;
}

void FolderTree::slotAccountDeleted(Account *account)
{
    if (GroupListItem *row = accountRows.value(account))
        removeRow(row);
}

void FolderTree::slotAccountUpdated(Account *account)
{
    if (GroupListItem *row = accountRows.value(account))
        repaintRow(row);
}

// The type decides both whether a group is accepted and which heading it goes under, so the whole
// tree is built again. Waiting for the event loop turns a run of changes into one rebuild and
// keeps rows from being deleted while the signal is still being delivered.
void FolderTree::slotGroupTypeUpdated(Group *g)
{
    if (!groupRows.contains(g) || typeRebuildPending)
        return;
    typeRebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the rebuild, so that a change made during it can ask for another.
        typeRebuildPending = false;
        rebuild();
    });
}

// --- Opening --------------------------------------------------------------------------------------

bool FolderTree::canOpen(QTreeWidgetItem *item) const
{
    auto *row = static_cast<GroupListItem *>(item);
    return row && row->group() && !row->group()->hasFlag(GroupFlag::NewSubscription);
}

// Uses a window of its own when asked to, or when there is no pane to show the group in; otherwise
// a tab or list of the owner window. A place that already shows the group is reused as it is,
// without applying displayMode.
void FolderTree::openGroup(Group *g, ListDisplayMode displayMode, bool newWindow, bool focus,
                           bool newTab)
{
    MessageList *list = viewer();
    QWidget *used = nullptr;
    if (!list || newWindow || !window) {
        if (QWidget *shown = MessageList::windowForGroup(g)) {
            // Raising alone would not bring back a minimised window.
            if (shown->isMinimized())
                shown->showNormal();
            shown->raise();
            used = shown;
        } else {
            auto *groupWindow = new MainWindow(g, 0, nullptr, displayMode);
            groupWindow->show();
            used = groupWindow;
        }
    } else {
        GroupViewer *tab = window->findGroupTab(g);
        if (!tab) {
            // A locked list keeps its group, so another tab that is free to change is sought; if
            // there is none, a new tab is opened.
            GroupViewer *target = list->isLocked() ? window->unlockedGroupTab() : list;
            if (newTab || !target) {
                tab = window->openGroupTab(g, displayMode, false);
            } else {
                target->setGroup(g, displayMode, false);
                tab = target;
            }
        }
        used = tab;
    }
    if (focus && used)
        used->setFocus();
}

// A single click shows the group in the pane and asks for no focus, so the keyboard stays with the
// tree. Rows at the top level and groups that already have a tab are left alone.
void FolderTree::slotDisplayGroup(QTreeWidgetItem *item)
{
    MessageList *list = viewer();
    if (!list || !window || !item || !item->parent() || !canOpen(item))
        return;
    Group *g = static_cast<GroupListItem *>(item)->group();
    if (window->findGroupTab(g))
        return;
    GroupViewer *target = list->isLocked() ? window->unlockedGroupTab() : list;
    if (target)
        target->setGroup(g, ListDisplayMode::UnreadOrFlagged, false);
    else
        window->openGroupTab(g, ListDisplayMode::UnreadOrFlagged, false);
}

// A middle click gives the group its own tab and does not replace the group now shown. The tab,
// found or new, gets the focus.
void FolderTree::slotMiddleClicked(QTreeWidgetItem *item)
{
    if (!viewer() || !window || !item || !item->parent() || !canOpen(item))
        return;
    Group *g = static_cast<GroupListItem *>(item)->group();
    GroupViewer *tab = window->findGroupTab(g);
    if (!tab)
        tab = window->openGroupTab(g, ListDisplayMode::UnreadOrFlagged, false);
    if (tab)
        tab->setFocus();
}

void FolderTree::slotDisplayGroupWindow(QTreeWidgetItem *item)
{
    // With a pane present, the first click of the pair has already shown the group there, and the
    // setting suppresses the extra window.
    if (viewer() && Config::getBool(ConfigKey::IgnoreDoubleClicks))
        return;
    if (item && canOpen(item))
        openGroup(static_cast<GroupListItem *>(item)->group(), ListDisplayMode::UnreadOrFlagged, true,
                  false, false);
}

void FolderTree::slotReturnPressed(QTreeWidgetItem *item)
{
    // With a pane, Return acts like a single click; without one, it opens a window.
    if (viewer())
        slotDisplayGroup(item);
    else if (item && canOpen(item))
        openGroup(static_cast<GroupListItem *>(item)->group(), ListDisplayMode::UnreadOrFlagged, true,
                  false, false);
}

void FolderTree::slotSelectionChanged()
{
    if (window)
        window->updateActions();
}

// Makes this the one selected row. It must not be null, and its whole top-level tree is opened
// first so that the row can be scrolled to.
void FolderTree::selectRow(QTreeWidgetItem *row)
{
    QTreeWidgetItem *top = row;
    while (top->parent())
        top = top->parent();
    static_cast<GroupListItem *>(top)->setOpenTree(true, true);
    list->clearSelection();
    list->setCurrentItem(row);
    row->setSelected(true);
    list->scrollToItem(row);
}

// Finds the next group in display order, going on from the bottom to the top, then selects its row
// and returns the group. It gives null, with the selection unchanged, after a full round without a
// match.
Group *FolderTree::nextGroup(Group *current, bool unreadOnly, bool skipCurrent)
{
    auto eligible = [unreadOnly](QTreeWidgetItem *item) {
        Group *g = item ? static_cast<GroupListItem *>(item)->group() : nullptr;
        return g && !g->hasFlag(GroupFlag::NewSubscription) && g->isReadingGroup()
            && (!unreadOnly || g->unreadCount != 0);
    };
    auto topOf = [](QTreeWidgetItem *item) {
        while (item && item->parent())
            item = item->parent();
        return static_cast<GroupListItem *>(item);
    };
    QTreeWidgetItem *start = current ? groupRows.value(current) : nullptr;
    if (start && skipCurrent)
        start = list->itemBelow(start);
    // In the unread-only search the starting row itself is a candidate; otherwise the search
    // begins with the row below it.
    if (start && eligible(start) && unreadOnly) {
        selectRow(start);
        return static_cast<GroupListItem *>(start)->group();
    }
    // Reached without a current group, for a group that has no row, and when the row to skip was
    // the last one.
    if (!start)
        start = list->topLevelItem(0);
    if (!start)
        return nullptr;
    QTreeWidgetItem *p = start;
    // Each row is visited at most twice on one round of the tree.
    int guard = 2 * int(groupRows.size() + accountRows.size()) + 16;
    // A limit as well as the test for the starting row, as trees opened and closed on the way
    // change which rows are visible. With 30 groups and 2 accounts it allows 2 * 32 + 16 = 80
    // steps.
    while (guard-- > 0) {
        // itemBelow passes over rows inside closed trees, so the tree must be open before it is
        // asked.
        topOf(p)->setOpenTree(true, true);
        QTreeWidgetItem *next = list->itemBelow(p);
        if (!next)
            next = list->topLevelItem(0);
        if (!next)
            return nullptr;
        // On leaving a top-level tree in which nothing was found, it is closed again.
        if (topOf(next) != topOf(p))
            topOf(p)->setOpenTree(false, true);
        if (eligible(next)) {
            selectRow(next);
            return static_cast<GroupListItem *>(next)->group();
        }
        // Tested after eligible, so the starting row gets its turn at the end of the round.
        if (next == start)
            return nullptr;
        p = next;
    }
    return nullptr;
}
