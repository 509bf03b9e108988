#include "folders/messagelist.h"

#include "folders/folderhooks.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem.h"
#include "folders/messagecolumns.h"

#include "app/mainwindow.h"
#include "message/addresses.h"
#include "message/shownnames.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/overview.h"
#include "store/grouprepair.h"
#include "store/storehooks.h"
#include "message/headerfields.h"
#include "toolkit/hqaction.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/clock.h"
#include "toolkit/waitcursor.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace {

QList<MessageList *> &messageLists()
{
    static QList<MessageList *> lists;
    return lists;
}

QString listText(const char *text)
{
    return QCoreApplication::translate("GroupViewer", text);
}

QPixmap headerPixmap(const QString &name)
{
    return *getPixmap(name, QSize(18, 18));
}

QColor colourSetting(ConfigKey key)
{
    return QColor::fromRgb(QRgb(quint32(Config::getInt(key)) & 0xffffffu));
}

} // namespace

const QList<MessageList *> &MessageList::allLists()
{
    return messageLists();
}

MessageList::MessageList(QWidget *parent, bool searchResultsFlag, bool inTabFlag,
                         MainWindow *owner, bool newMailFlag, bool historyFlag)
    : GroupViewer(parent, searchResultsFlag, inTabFlag, owner, newMailFlag, historyFlag),
      searchResults(searchResultsFlag), newMail(newMailFlag), historyList(historyFlag)
{
    setFrameStyle(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list = new GroupListView(this);
    layout->addWidget(list);
    // Rows never move on a data change: every sort is asked for explicitly.
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    list->header()->installEventFilter(this);
    list->header()->viewport()->installEventFilter(this);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformRowHeights(true);
    setFocusProxy(list);

    connect(list->header(), &QHeaderView::sectionClicked, this, &MessageList::headerClicked);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &MessageList::slotSelectionChanged);
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *row, int) { slotDisplayMessageWindow(row); });
    connect(list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *row, int) { slotDisplayMessage(row); });
    connect(list, &GroupListView::returnPressed, this, &MessageList::slotReturnPressed);
    connect(list, &OrvaneListView::contextMenuRequested, this,
            [this](QTreeWidgetItem *row, const QPoint &position, int) { slotShowMenu(row, position); });

    if (searchResults || historyList) {
        list->setColumnCount(4);
        list->setHeaderLabels({listText("Subject"), listText("From"), listText("Sent"),
                               listText("Group")});
        columns = {MessageColumnKind::Subject, MessageColumnKind::From, MessageColumnKind::Sent,
                   MessageColumnKind::GroupColumn};
        for (int i = 0; i < 4; ++i)
            list->setColumnWidth(i, 100);
        list->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        list->header()->setSectionResizeMode(QHeaderView::Stretch);
        sortKeys[0] = 'D';
        sortedColumn = 2;
        list->header()->setSortIndicator(2, Qt::AscendingOrder);
        list->setRootIsDecorated(false);
    } else if (newMail) {
        list->setColumnCount(2);
        list->setHeaderLabels({listText("Subject"), listText("From")});
        columns = {MessageColumnKind::Subject, MessageColumnKind::From};
        list->setColumnWidth(0, 200);
        list->setColumnWidth(1, 100);
        list->header()->setStretchLastSection(true);
        sortKeys[0] = 'S';
        sortedColumn = 0;
        list->header()->setSortIndicator(0, Qt::AscendingOrder);
        list->setRootIsDecorated(false);
    } else {
        list->setColumnCount(3);
        list->setHeaderLabels({listText("Subject"), listText("From"), listText("Sent")});
        columns = {MessageColumnKind::Subject, MessageColumnKind::From, MessageColumnKind::Sent};
        list->setColumnWidth(0, 250);
        list->setColumnWidth(1, 150);
        list->setColumnWidth(2, 150);
        list->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        list->header()->setStretchLastSection(false);
        list->setRootIsDecorated(true);
        list->header()->hide();
    }

    messageLists().append(this);
    applyColours();
}

MessageList::~MessageList()
{
    clearRows();
    if (shownGroup) {
        disconnectGroup(shownGroup);
        shownGroup->close();
    }
    emit groupViewerDestroyed(this);
    messageLists().removeAll(this);
}

// --- Group and fill -----------------------------------------------------------------------

void MessageList::connectGroup(Group *g)
{
    connect(g, &Group::groupDeleted, this, &MessageList::slotGroupDeleted, Qt::UniqueConnection);
    connect(g, qOverload<Group *, Overview *>(&Group::messageAdded), this,
            &MessageList::slotMessageAdded, Qt::UniqueConnection);
    connect(g, &Group::groupCleared, this, &MessageList::slotGroupCleared, Qt::UniqueConnection);
    connect(g, &Group::groupColumnsChanged, this, &MessageList::slotGroupColumnsChanged,
            Qt::UniqueConnection);
}

void MessageList::disconnectGroup(Group *g)
{
    disconnect(g, nullptr, this, nullptr);
}

void MessageList::clearRows()
{
    clearing = true;
    list->clear();
    const QList<QTreeWidgetItem *> detached = std::exchange(detachedRows, {});
    qDeleteAll(detached);
    clearing = false;
    rowsByMessage.clear();
    rowsByNumber.clear();
    topRowsBySubject.clear();
    headersByCaption.clear();
    headersByKey.clear();
    flaggedHeader = nullptr;
    messageCount = 0;
    unreadCount = 0;
}

void MessageList::clear()
{
    clearRows();
}

bool MessageList::setGroup(Group *g, int mode, bool force)
{
    if (!force && g == shownGroup)
        return true;
    Group *old = shownGroup;
    if (old)
        disconnectGroup(old);
    if (g != old) {
        emit groupViewerChangedGroup(this, g);
        if (g) {
            threaded = g->hasFlag(GroupFlag::Threads);
            grouping = groupingForLetter(g->grouping);
        }
        if (Config::getBool(ConfigKey::ClearPanes) && messagePane())
            messagePane()->openMessage(nullptr, 0, false, this, false, true, false);
    }
    shownGroup = g;
    clearRows();
    if (old)
        old->close();
    setSortingEnabled(false);
    sortedColumn = -1;

    if (!g)
        updateStatus(nullptr);
    if (isInTab() && window)
        window->updateGroupTab(this, g);

    bool result = true;
    if (g) {
        setColumns(g->columns());
        list->setRootIsDecorated(threaded || grouping != 0);
        list->header()->show();
        expanded = Config::getBool(ConfigKey::ExpandThreadsByDefault);
        if (force) {
            displayMode = mode;
        } else if (g->hasFlag(GroupFlag::ShowReadAndUnread)) {
            displayMode = 3;
        } else {
            displayMode = mode == 0 ? 1 : mode;
            if (displayMode == 1 && g->unreadCount == 0 && g->flaggedCount == 0)
                displayMode = 3;
        }
        connectGroup(g);
        bool opened = fillFromStore([this, g] { return g->open(this, displayMode); });
        if (!opened && g->hasFlag(GroupFlag::NeedsRepair)) {
            repairDamagedGroups();
            opened = shownGroup == g
                && fillFromStore([this, g] { return g->open(this, displayMode); });
        }
        result = opened;
        if (opened) {
            updateStatus(g);
            if (window) {
                if (!isInTab()) {
                    const QString name = g->name(true, Config::getBool(ConfigKey::FullFolderNames));
                    window->setWindowTitle(name + listText(" - %1").arg(appName()));
                }
                window->updateActions();
                window->updateLockActions(g->effectiveType(true) == GroupType::Outbox);
            }
            if (old)
                old->notifyUpdated(0);
        }
    } else {
        list->header()->hide();
    }
    if (!result)
        return false;
    if (shownGroup)
        shownGroup->notifyUpdated(0);
    else if (old)
        old->notifyUpdated(0);
    return true;
}

void MessageList::setColumns(const QString &columnString)
{
    const QStringList tokens = splitColumnString(columnString);
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    list->setColumnCount(int(tokens.size()));
    columns.clear();
    auto *headerRow = new QTreeWidgetItem;
    for (int i = 0; i < tokens.size(); ++i) {
        QString header;
        int width = 0;
        QPixmap icon;
        const int kind = parseColumnToken(tokens.at(i), &header, &width, &icon);
        columns.append(kind);
        headerRow->setText(i, header);
        if (!icon.isNull())
            headerRow->setIcon(i, QIcon(icon));
        if (isRightAligned(kind))
            headerRow->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    list->setHeaderItem(headerRow);
    list->header()->setStretchLastSection(false);
    for (int i = 0; i < tokens.size(); ++i) {
        int width = 0;
        parseColumnToken(tokens.at(i), nullptr, &width, nullptr);
        list->setColumnWidth(i, width);
    }
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
}

int MessageList::columnKind(int column) const
{
    return column >= 0 && column < columns.size() ? columns.at(column) : 0;
}

int MessageList::columnOfKind(int kind) const
{
    return int(columns.indexOf(kind));
}

int MessageList::statusColumn() const
{
    for (int i = 0; i < columns.size(); ++i)
        if (!isIconColumn(columns.at(i)))
            return i;
    return -1;
}

bool MessageList::fillFromStore(const std::function<bool()> &fill)
{
    const bool outer = !filling;
    filling = true;
    const bool result = fill();
    if (outer) {
        filling = false;
        // A fill cut short still shows what it made.
        attachDetachedRows();
    }
    return result;
}

void MessageList::keepDetached(GroupViewerItem *row)
{
    detachedRows.append(row);
}

void MessageList::attachDetachedRows()
{
    const bool wasFilling = std::exchange(filling, false);
    QList<QTreeWidgetItem *> rows = std::exchange(detachedRows, {});
    rows.removeAll(nullptr);
    for (QTreeWidgetItem *row : std::as_const(rows))
        static_cast<GroupViewerItem *>(row)->detachedSlot = -1;
    if (!rows.isEmpty()) {
        const int first = list->topLevelItemCount();
        list->addTopLevelItems(rows);
        // What a detached row could not tell the view: header rows span the row and stay
        // open, and with threads expanded every row with replies is open. Rows are reached
        // by model index: finding an item's index searches its siblings.
        QAbstractItemModel *model = list->model();
        for (int i = first; i < first + int(rows.size()); ++i) {
            if (!static_cast<GroupViewerItem *>(rows.at(i - first))->isHeader())
                continue;
            list->setFirstColumnSpanned(i, QModelIndex(), true);
            list->setExpanded(model->index(i, 0), true);
        }
        if (threaded && expanded) {
            QList<QModelIndex> parents;
            for (int i = first; i < first + int(rows.size()); ++i)
                if (rows.at(i - first)->childCount() > 0)
                    parents.append(model->index(i, 0));
            while (!parents.isEmpty()) {
                const QModelIndex parent = parents.takeLast();
                list->setExpanded(parent, true);
                const int count = model->rowCount(parent);
                for (int i = 0; i < count; ++i) {
                    const QModelIndex child = model->index(i, 0, parent);
                    if (model->rowCount(child) > 0)
                        parents.append(child);
                }
            }
        }
    }
    filling = wasFilling;
}

void MessageList::endOfFill()
{
    // A fill from the store into an empty view is sorted before its rows reach the view.
    const bool sortDetached = filling && list->topLevelItemCount() == 0;
    if (!sortDetached || !shownGroup)
        attachDetachedRows();
    if (!shownGroup)
        return;
    QString letters = shownGroup->columns();
    letters.remove(QRegularExpression(QStringLiteral("[0-9]")));
    const QString sortString = shownGroup->sortOrder();
    if (!sortString.isEmpty()) {
        const QChar first = sortString.at(0);
        const qsizetype position = letters.indexOf(first.toUpper());
        const int column = position < 0 ? 0 : int(position);
        for (int i = 0; i < 3 && i < sortString.size(); ++i)
            sortKeys[i] = char(sortString.at(i).toLatin1());
        if (sortDetached) {
            noteSort(column, first.isUpper());
            detachedRows.removeAll(nullptr);
            sortRowList(detachedRows);
            for (QTreeWidgetItem *row : std::as_const(detachedRows))
                sortDetachedTree(row);
            for (qsizetype i = 0; i < detachedRows.size(); ++i)
                static_cast<GroupViewerItem *>(detachedRows.at(i))->detachedSlot = int(i);
        } else {
            sortOnColumn(column, first.isUpper());
        }
    }
    if (sortDetached) {
        attachDetachedRows();
        if (sortedColumn >= 0)
            list->header()->setSortIndicator(sortedColumn, sortedAscending ? Qt::AscendingOrder
                                                                           : Qt::DescendingOrder);
    }
    if (window) {
        window->updateGroupingActions(grouping, threaded);
        if (hQAction *toggle = window->action(QStringLiteral("ToggleAllMessages"))) {
            const QSignalBlocker blocker(toggle);
            toggle->setChecked(displayMode == 3);
        }
    }
    updateStatus(shownGroup);
}

void MessageList::addMessage(Overview *message, bool live)
{
    if (!message) {
        endOfFill();
        return;
    }
    if (searchResults && findRow(message->group, message->number)) {
        if (message->standalone)
            delete message;
        return;
    }

    const QList<GroupViewerItem *> parents = parentRowsFor(message);
    QList<GroupViewerItem *> made;
    if (parents.isEmpty()) {
        made << new GroupViewerItem(this, message);
    } else {
        for (GroupViewerItem *parent : parents) {
            // Setting the policy again would tell the view of a change, and the view
            // answers that by laying out every row.
            if (parent->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
                parent->setExpandable(true);
            // A detached header is opened when the fill's rows are attached.
            if (expanded && !(filling && parent->isHeader()))
                parent->setOpenToRoot(true, false);
            made << new GroupViewerItem(parent, this, message);
            if (live)
                repaintRow(parent);
        }
    }
    // With a sort in force a live row takes its place among its siblings; a fill is sorted
    // once at its end.
    if (sortedColumn >= 0 && (live || isVirtual())) {
        promoteFlagged = Config::getBool(ConfigKey::PromoteFlagged);
        for (GroupViewerItem *row : std::as_const(made)) {
            QTreeWidgetItem *parent = row->parent();
            const int count = parent ? parent->childCount() : list->topLevelItemCount();
            int low = 0, high = count - 1;
            while (low < high) {
                const int middle = (low + high) / 2;
                QTreeWidgetItem *sibling = parent ? parent->child(middle) : list->topLevelItem(middle);
                if (*static_cast<GroupViewerItem *>(sibling) < *row)
                    low = middle + 1;
                else
                    high = middle;
            }
            if (low < count - 1) {
                if (parent) {
                    parent->takeChild(count - 1);
                    parent->insertChild(low, row);
                } else {
                    list->takeTopLevelItem(count - 1);
                    list->insertTopLevelItem(low, row);
                }
            }
        }
    }
    ++messageCount;
    if (!indexIsRead(message->group, message->number))
        ++unreadCount;
}

QList<GroupViewerItem *> MessageList::parentRowsFor(Overview *message)
{
    if (!shownGroup)
        return {};
    if (threaded) {
        if (GroupViewerItem *parent = threadParentFor(message))
            return {parent};
        return {};
    }
    if (grouping == MessageGrouping::None)
        return {};
    if (Config::getBool(ConfigKey::PromoteFlagged)
        && indexIsFlagged(message->group, message->number)) {
        if (!flaggedHeader)
            flaggedHeader = new GroupViewerItem(this, listText("Flagged Messages"), -1,
                                                headerPixmap(QStringLiteral("flaggedletter")));
        flaggedHeader->setExpanded(true);
        return {flaggedHeader};
    }
    return headerRowsFor(message);
}

GroupViewerItem *MessageList::threadParentFor(Overview *message)
{
    if (message->parent) {
        if (Config::getBool(ConfigKey::SubjectNewThread)
            && compareSubjects(message->subject, message->parent->subject) != 0)
            return findSubjectThread(message->subject);
        for (Overview *above = message->parent; above; above = above->parent)
            if (GroupViewerItem *row = rowsByMessage.value(above))
                return row;
    }
    return findSubjectThread(message->subject);
}

GroupViewerItem *MessageList::findSubjectThread(const QString &subject) const
{
    const auto found = topRowsBySubject.constFind(subjectNormalForm(subject));
    if (found == topRowsBySubject.constEnd())
        return nullptr;
    GroupViewerItem *best = nullptr;
    int bestIndex = -1;
    for (GroupViewerItem *row : *found) {
        if (compareSubjects(row->summary()->subject, subject) != 0)
            continue;
        if (found->size() == 1)
            return row;
        const int index = row->topLevelIndex();
        if (!best || index < bestIndex) {
            best = row;
            bestIndex = index;
        }
    }
    return best;
}

GroupViewerItem *MessageList::headerRowByKey(int key, const QString &caption, const QString &icon)
{
    GroupViewerItem *row = headersByKey.value(key);
    if (!row)
        row = new GroupViewerItem(this, caption, key, headerPixmap(icon));
    row->setExpanded(true);
    return row;
}

GroupViewerItem *MessageList::headerRowByCaption(const QString &caption, const QString &icon)
{
    GroupViewerItem *row = headersByCaption.value(caption);
    if (!row)
        row = new GroupViewerItem(this, caption, 0, headerPixmap(icon));
    row->setExpanded(true);
    return row;
}

QList<GroupViewerItem *> MessageList::headerRowsFor(Overview *message)
{
    const QString contact = QStringLiteral("contact");
    switch (grouping) {
    case MessageGrouping::Date: {
        const QDateTime now = currentDateTime();
        const int days = int(message->received.daysTo(now));
        const int bucket = dateBucket(days);
        return {headerRowByKey(bucket, dateBucketCaption(bucket, now), QStringLiteral("clock"))};
    }
    case MessageGrouping::Sender: {
        QString caption = shownName(message->from.simplified());
        if (caption.isEmpty())
            caption = listText("[no sender]");
        return {headerRowByCaption(caption, contact)};
    }
    case MessageGrouping::Recipient: {
        const QStringList entries = splitAddressList(message->to);
        if (entries.isEmpty())
            return {headerRowByCaption(listText("[no recipients]"), contact)};
        QList<GroupViewerItem *> rows;
        const FolderHooks &hooks = folderHooks();
        for (const QString &entry : entries) {
            const QString address = extractAddress(entry);
            QString caption = hooks.mailingListNameForAddress
                                  ? hooks.mailingListNameForAddress(address) : QString();
            QString icon = QStringLiteral("list");
            if (caption.isEmpty()) {
                icon = contact;
                if (hooks.contactNameForAddress)
                    caption = hooks.contactNameForAddress(address);
                if (caption.isEmpty())
                    caption = shownName(entry);
            }
            GroupViewerItem *row = headerRowByCaption(caption, icon);
            if (!rows.contains(row))
                rows << row;
        }
        return rows;
    }
    case MessageGrouping::Newsgroup: {
        const QString icon = QStringLiteral("newsgroup");
        QList<GroupViewerItem *> rows;
        const QStringList names = message->newsgroups.split(QLatin1Char(','));
        for (const QString &name : names) {
            const QString trimmed = name.trimmed();
            if (trimmed.isEmpty())
                continue;
            GroupViewerItem *row = headerRowByCaption(trimmed, icon);
            if (!rows.contains(row))
                rows << row;
        }
        if (rows.isEmpty())
            rows << headerRowByCaption(listText("[no newsgroups]"), icon);
        return rows;
    }
    case MessageGrouping::Account: {
        Account *account = message->group ? accountFor(indexAccountId(message->group, message->number))
                                          : nullptr;
        const StoreHooks &store = storeHooks();
        const int id = account ? accountIdOf(account) : 0;
        if (!account)
            return {headerRowByKey(0, listText("[no account]"), QStringLiteral("blankgroup"))};
        GroupViewerItem *row = headersByKey.value(id);
        if (!row) {
            const QPixmap icon = folderHooks().accountPixmap ? folderHooks().accountPixmap(account, 18)
                                                             : QPixmap();
            row = new GroupViewerItem(this, store.accountName ? store.accountName(account) : QString(),
                                      id, icon);
        }
        row->setExpanded(true);
        return {row};
    }
    case MessageGrouping::Group: {
        Group *g = message->group;
        if (!g)
            return {headerRowByKey(0, listText("[no group]"), QStringLiteral("blankgroup"))};
        GroupViewerItem *row = headersByKey.value(g->id);
        if (!row) {
            const QPixmap *icon = g->pixmap(18, true);
            row = new GroupViewerItem(this, g->name(false, false), g->id, icon ? *icon : QPixmap());
        }
        row->setExpanded(true);
        return {row};
    }
    default:
        return {};
    }
}

// --- View commands --------------------------------------------------------------------------

void MessageList::refill()
{
    clearRows();
    setSortingEnabled(false);
    sortedColumn = -1;
    if (Group *g = shownGroup)
        fillFromStore([this, g] {
            g->fillViewer(this, displayMode);
            return true;
        });
}

void MessageList::setGrouping(int value)
{
    GroupViewerItem *first = firstSelectedRow();
    Group *rememberedGroup = first ? first->group() : nullptr;
    const int rememberedNumber = first ? first->number() : 0;
    if (!shownGroup)
        return;
    const bool newThreaded = value == MessageGrouping::Threads;
    const int newGrouping = newThreaded ? grouping : value;
    if (newThreaded == threaded && newGrouping == grouping)
        return;
    threaded = newThreaded;
    grouping = newGrouping;
    {
        WaitCursor busy;
        list->setRootIsDecorated(threaded || grouping != 0);
        refill();
    }
    selectRow(findRow(rememberedGroup, rememberedNumber));
}

void MessageList::setThreaded(bool on)
{
    if (on == threaded)
        return;
    setGrouping(on ? MessageGrouping::Threads : grouping);
}

void MessageList::toggleGroupMode()
{
    int mode;
    if (displayMode == 1 || displayMode == 2)
        mode = 3;
    else if (displayMode == 3)
        mode = 1;
    else
        return;
    setGroup(shownGroup, mode, true);
}

void MessageList::toggleExpandThreads()
{
    if (!threaded && grouping == 0)
        return;
    expanded = !expanded;
    if (expanded)
        list->expandAll();
    else
        list->collapseAll();
}

void MessageList::refresh()
{
    if (shownGroup)
        refill();
}

void MessageList::setSortingEnabled(bool enable)
{
    if (!enable) {
        savedSortColumn = sortedColumn;
        sortedColumn = -1;
        return;
    }
    if (savedSortColumn >= 0)
        sortOnColumn(savedSortColumn, true);
}

void MessageList::setSortKeys(const QString &keys)
{
    for (int i = 0; i < 3; ++i)
        sortKeys[i] = i < keys.size() ? char(keys.at(i).toLatin1()) : 0;
}

void MessageList::noteSort(int column, bool ascending)
{
    sortedColumn = column;
    sortedAscending = ascending;
    ++sortGeneration;
    promoteFlagged = Config::getBool(ConfigKey::PromoteFlagged);
}

void MessageList::sortOnColumn(int column, bool ascending)
{
    noteSort(column, ascending);
    // The view's sort reaches every row many times: it compares ranks worked out on
    // precomputed keys.
    QList<QTreeWidgetItem *> top;
    const int count = list->topLevelItemCount();
    top.reserve(count);
    for (int i = 0; i < count; ++i)
        top.append(list->topLevelItem(i));
    rankRows(top);
    rankedSort = true;
    list->sortItems(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    rankedSort = false;
    list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (QTreeWidgetItem *current = list->currentItem())
        list->scrollToItem(current);
}

void MessageList::headerClicked(int column)
{
    const bool ascending = column == sortedColumn ? !sortedAscending : true;
    const char letter = columnLetter(columnKind(column), ascending);
    if (letter && sortKeys[0] != letter) {
        if (QChar::toUpper(uint(uchar(sortKeys[0]))) == QChar::toUpper(uint(uchar(letter)))) {
            sortKeys[0] = letter;
        } else {
            if (QChar::toUpper(uint(uchar(sortKeys[1]))) == QChar::toUpper(uint(uchar(letter))))
                sortKeys[1] = 0;
            sortKeys[2] = sortKeys[1];
            sortKeys[1] = sortKeys[0];
            sortKeys[0] = letter;
        }
    }
    sortOnColumn(column, ascending);
}

// --- Status, progress, colours ---------------------------------------------------------------

void MessageList::updateStatus(Group *g)
{
    emit statusUpdated();
    if (!window)
        return;
    if (!g) {
        window->setStatus(QString(), false, true);
        return;
    }
    if (messageCount == 0)
        window->setStatus(listText("0 messages"), false, false);
    else if (messageCount == 1)
        window->setStatus(listText("1 message, %1 unread").arg(unreadCount), false, true);
    else
        window->setStatus(listText("%1 messages, %2 unread").arg(messageCount).arg(unreadCount),
                          false, true);
}

void MessageList::setProgressTotal(int steps)
{
    if (window)
        window->setProgressTotal(steps);
}

void MessageList::setProgress(int step)
{
    if (window)
        window->setProgress(step);
}

void MessageList::resetProgress()
{
    if (window)
        window->resetProgress();
}

void MessageList::applyColours()
{
    if (isVirtual())
        return;
    QPalette palette = list->viewport()->palette();
    palette.setColor(list->viewport()->foregroundRole(), colourSetting(ConfigKey::WindowTextColour));
    palette.setColor(list->viewport()->backgroundRole(), colourSetting(ConfigKey::GViewColourBG));
    list->viewport()->setPalette(palette);
}

void MessageList::applyColoursToAll()
{
    for (MessageList *each : std::as_const(messageLists()))
        each->applyColours();
}

QWidget *MessageList::windowForGroup(Group *g)
{
    for (MessageList *each : std::as_const(messageLists()))
        if (each->shownGroup == g && !each->isInTab() && each->window)
            return each->window;
    return nullptr;
}

bool MessageList::isShowing(Group *g)
{
    for (MessageList *each : std::as_const(messageLists()))
        if (each->shownGroup == g)
            return true;
    return false;
}

int MessageList::selectedCount() const
{
    return list->selectedCount();
}

bool MessageList::hasFocusInside() const
{
    return GroupViewer::hasFocusInside();
}

// Asked on every selection change: any selected message row will do, so Select All on a long
// list costs no walk of its rows.
bool MessageList::canCopy() const
{
    return list->anySelectedItem([](QTreeWidgetItem *item) {
        auto *row = static_cast<GroupViewerItem *>(item);
        return !row->isHeader() && row->number() != 0 && row->group();
    });
}

// --- Column settings ---------------------------------------------------------------------------

QString MessageList::columnString() const
{
    QString text;
    for (int i = 0; i < columns.size(); ++i) {
        const char letter = columnLetter(columns.at(i), true);
        if (!letter)
            continue;
        text += QLatin1Char(letter);
        text += QString::number(list->columnWidth(i));
    }
    return text;
}

QString MessageList::sortString() const
{
    QString text;
    for (int i = 0; i < 3; ++i)
        if (sortKeys[i])
            text += QLatin1Char(sortKeys[i]);
    return text;
}

void MessageList::storeColumnSettings(Group *target) const
{
    target->columnString = columnString();
    target->sortString = sortString();
}

void MessageList::selectColumns()
{
    if (shownGroup && folderHooks().showDisplayProperties)
        folderHooks().showDisplayProperties(shownGroup, this);
}

void MessageList::saveColumnSettings()
{
    if (!shownGroup || !folderHooks().pickGroups)
        return;
    const QList<Group *> chosen = folderHooks().pickGroups(shownGroup, this);
    if (chosen.isEmpty())
        return;
    for (Group *target : chosen)
        storeColumnSettings(target);
    groupsDirty = true;
}

void MessageList::resetColumnSettings()
{
    if (!shownGroup || !folderHooks().pickGroups)
        return;
    const QList<Group *> chosen = folderHooks().pickGroups(shownGroup, this);
    if (chosen.isEmpty())
        return;
    for (Group *target : chosen) {
        target->columnString.clear();
        target->sortString.clear();
    }
    groupsDirty = true;
    for (Group *target : chosen)
        emit target->groupColumnsChanged(target);
}

bool MessageList::eventFilter(QObject *watched, QEvent *event)
{
    const bool onHeader = watched == list->header() || watched == list->header()->viewport();
    if (onHeader && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        if (shownGroup) {
            QMenu menu(this);
            QAction *select = menu.addAction(listText("Select &Columns..."));
            QAction *save = menu.addAction(listText("&Save Column Settings..."));
            QAction *reset = menu.addAction(listText("&Reset Column Settings..."));
            QAction *chosen = menu.exec(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            if (chosen == select)
                selectColumns();
            else if (chosen == save)
                saveColumnSettings();
            else if (chosen == reset)
                resetColumnSettings();
        }
        return true;
    }
    if (onHeader && event->type() == QEvent::ContextMenu)
        return true;
    return GroupViewer::eventFilter(watched, event);
}
