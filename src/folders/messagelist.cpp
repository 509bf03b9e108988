/*
 * Shows the messages of one group, or a set of search results, new mail or viewed messages, as
 * rows that can be threaded or gathered under headers. Changing the group drops the old rows,
 * gives back the old group and opens the new one; each summary handed over is then matched to its
 * parent rows and placed. During a fill, rows collect below a separate fill root and reach the
 * model in one step, while other arrivals go into the model directly. An open can also end later,
 * from the event loop, and until then awaitingOpen and filling stay set.
 */
#include "folders/messagelist.h"

#include "folders/folderports.h"
#include "folders/groupeditor.h"
#include "folders/grouplistview.h"
#include "folders/grouppicker.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagecolumns.h"
#include "folders/messagelistbuild.h"
#include "folders/messagelistmodel.h"
#include "folders/messagelistsort.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "app/mainwindow.h"
#include "message/addresses.h"
#include "message/shownnames.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/overview.h"
#include "store/grouprepair.h"
#include "store/storeports.h"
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
#include <QItemSelectionModel>
#include <QMenu>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace {

// Created on first use. A list joins at the end of its constructor and leaves in its destructor,
// so loops over this list meet only lists that are fully built.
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

// Only the low 24 bits count, as red, green and blue: 0x12ffcc00 and 0x00ffcc00 give the same
// colour.
QColor colourSetting(ConfigKey key)
{
    return QColor::fromRgb(QRgb(quint32(Config::getInt(key)) & 0xffffffu));
}

// The fixed columns of the virtual lists and of an ordinary list before its first group.
QList<MessageListModel::Column> namedColumns(const QStringList &texts, int rightAligned)
{
    // rightAligned is the index of the one column aligned right; -1 matches no index, so every
    // column stays left.
    QList<MessageListModel::Column> headers;
    for (qsizetype i = 0; i < texts.size(); ++i)
        headers.append({texts.at(i), QIcon(), i == rightAligned});
    return headers;
}

} // namespace

const QList<MessageList *> &MessageList::allLists()
{
    return messageLists();
}

// The kind of contents decides the first columns. An ordinary list gets three stand-by columns
// under a hidden header; setGroup replaces them with the group's own and shows the header.
MessageList::MessageList(QWidget *parent, const MessageListSettings &settings)
    : GroupViewer(parent, settings.contents == MessageListContents::SearchResults, settings.inTab,
                  settings.window, settings.contents == MessageListContents::NewMail,
                  settings.contents == MessageListContents::History),
      searchResults(settings.contents == MessageListContents::SearchResults),
      newMail(settings.contents == MessageListContents::NewMail),
      historyList(settings.contents == MessageListContents::History)
{
    setFrameStyle(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    model = new MessageListModel(this);
    list = new GroupListView(this, model);
    list->setAccessibleName(tr("Message list"));
    layout->addWidget(list);
    // Rows never move on a data change: every sort is asked for explicitly.
    list->setSortingEnabled(false);
    list->header()->setSectionsClickable(true);
    list->header()->setSortIndicatorShown(true);
    list->header()->installEventFilter(this);
    // A scroll area gets its mouse events on the viewport, so the header alone would not be enough
    // for eventFilter to see a right press.
    list->header()->viewport()->installEventFilter(this);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformRowHeights(true);
    setFocusProxy(list);

    connect(list->header(), &QHeaderView::sectionClicked, this, &MessageList::headerClicked);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MessageList::slotSelectionChanged);
    connect(list, &GroupListView::rowDoubleClicked, this, &MessageList::slotDisplayMessageWindow);
    connect(list, &GroupListView::rowClicked, this, &MessageList::slotDisplayMessage);
    connect(list, &GroupListView::returnPressed, this, &MessageList::slotReturnPressed);
    connect(list, &GroupListView::contextMenuRequested, this,
            [this](GroupViewerItem *row, const QPoint &position, int) { slotShowMenu(row, position); });

    if (searchResults || historyList) {
        columns = {MessageColumnKind::Subject, MessageColumnKind::From, MessageColumnKind::Sent,
                   MessageColumnKind::GroupColumn};
        model->setColumns(namedColumns({listText("Subject"), listText("From"), listText("Sent"),
                                        listText("Group")}, 2));
        for (int i = 0; i < 4; ++i)
            list->setColumnWidth(i, 100);
        list->header()->setSectionResizeMode(QHeaderView::Stretch);
        // The same sort is recorded twice, as the letter of the column and as its position, here 2
        // for Sent. The two have to agree, because headerClicked compares a click with both. Upper
        // case stands for ascending.
        sortKeys[0] = 'D';
        sortedColumn = 2;
        list->header()->setSortIndicator(2, Qt::AscendingOrder);
        list->setRootIsDecorated(false);
    } else if (newMail) {
        columns = {MessageColumnKind::Subject, MessageColumnKind::From};
        model->setColumns(namedColumns({listText("Subject"), listText("From")}, -1));
        list->setColumnWidth(0, 200);
        list->setColumnWidth(1, 100);
        list->header()->setStretchLastSection(true);
        sortKeys[0] = 'S';
        sortedColumn = 0;
        list->header()->setSortIndicator(0, Qt::AscendingOrder);
        list->setRootIsDecorated(false);
    } else {
        columns = {MessageColumnKind::Subject, MessageColumnKind::From, MessageColumnKind::Sent};
        model->setColumns(namedColumns({listText("Subject"), listText("From"), listText("Sent")}, 2));
        list->setColumnWidth(0, 250);
        list->setColumnWidth(1, 150);
        list->setColumnWidth(2, 150);
        list->header()->setStretchLastSection(false);
        list->setRootIsDecorated(true);
        list->header()->hide();
    }

    messageLists().append(this);
    applyColours();
}

// The rows go while the group is still held, then the group is disconnected and closed. clearRows
// leaves the handles of the two roots, and these are deleted last, after the view.
MessageList::~MessageList()
{
    stopAwaitingOpen();
    clearRows();
    if (shownGroup) {
        disconnectGroup(shownGroup);
        releaseGroup(shownGroup);
    }
    emit groupViewerDestroyed(this);
    messageLists().removeAll(this);
    // The view asks its list on focus changes, and the widgets' own teardown moves the focus
    // after this list is gone.
    list->header()->removeEventFilter(this);
    list->header()->viewport()->removeEventFilter(this);
    // The member is null before the view's own destructor starts, so an event arriving during its
    // teardown finds no list; eventFilter tests for that.
    delete std::exchange(list, nullptr);
    for (GroupViewerItem *handle : std::as_const(handles))
        delete handle;
    handles.clear();
}

// --- Group and fill -----------------------------------------------------------------------

void MessageList::connectGroup(Group *g)
{
    // Unique connections keep a repeated call from delivering a signal twice. They work with
    // member functions but not with lambdas, so these slots must stay members.
    connect(g, &Group::groupDeleted, this, &MessageList::slotGroupDeleted, Qt::UniqueConnection);
    connect(g, qOverload<Group *, Overview *>(&Group::messageAdded), this,
            &MessageList::slotMessageAdded, Qt::UniqueConnection);
    connect(g, &Group::groupCleared, this, &MessageList::slotGroupCleared, Qt::UniqueConnection);
    connect(g, &Group::groupColumnsChanged, this, &MessageList::slotGroupColumnsChanged,
            Qt::UniqueConnection);
}

void MessageList::disconnectGroup(Group *g)
{
    // With no signal or slot named, this cuts every connection from the group to this list, so it
    // need not be kept in step with connectGroup.
    disconnect(g, nullptr, this, nullptr);
}

// Leaves no rows, zero counts and empty look-ups, but keeps the shown group, the hold on it and
// the columns. The look-ups hold row numbers, which mean nothing after rows.clear(), so any new
// look-up by row has to be emptied here too.
void MessageList::clearRows()
{
    // The rows a sort under way reads are about to go, and with them the fill it was to end:
    // the list must not go on waiting for it (rows arriving later would join a fill never
    // shown).
    if (fillSort || build)
        stopAwaitingOpen();
    // Every row goes at once: no look-up needs keeping up on the way.
    model->dropEveryRow([this] {
        // The two roots outlast the rows, and so do their handles. Other handles are deleted here,
        // so a GroupViewerItem pointer kept from before this call must not be used after it.
        for (auto it = handles.begin(); it != handles.end();) {
            if (it.key() == MessageRows::modelRoot || it.key() == MessageRows::fillRoot) {
                ++it;
                continue;
            }
            delete it.value();
            it = handles.erase(it);
        }
        // addMessage gives the rows of one message a single slot, so going by slots deletes a
        // summary once even if it was shown under several headers. A summary not marked as owned
        // is left to its holder.
        for (const OwnSummary &own : ownSummaries)
            if (own.owned)
                delete own.summary;
        ownSummaries.clear();
        freeOwnSlots.clear();
        rows.clear();
    });
    rowsSetAside.clear();
    firstScreenRows.clear();
    rowOfEntry = {};
    rowByOwnSummary.clear();
    firstOwnRowByNumber.clear();
    moreRowsByNumber.clear();
    topRowsBySubject.clear();
    subjectIndexBuilt = false;
    headersByCaption.clear();
    headersByKey.clear();
    headerInfos.clear();
    freeHeaderSlots.clear();
    flaggedHeader = noRow;
    messageCount = 0;
    unreadCount = 0;
}

void MessageList::clear()
{
    clearRows();
}

// Calls off an open that was to end from the event loop. Clearing filling matters: with it set,
// later rows would collect below the fill root and wait for an end that does not come. With no
// open pending this does nothing.
void MessageList::stopAwaitingOpen()
{
    if (!awaitingOpen)
        return;
    cancelFillSort();
    awaitingOpen = false;
    filling = false;
}

void MessageList::releaseGroup(Group *group)
{
    // The flag is cleared before close is called, so one hold is given back once, and after a
    // failed open nothing is closed.
    if (!std::exchange(holdsOpen, false))
        return;
    // Naming the list tells a sliced open under way to stop handing it summaries.
    group->close(this);
}

// Switches the list to g, or to no group when g is null. Without force, asking for the group
// already shown returns true at once; with force it is closed and opened again and mode is taken
// as given. False means that g could not be opened, even after a repair. True can also mean that
// the rows are still on their way.
bool MessageList::setGroup(Group *g, ListDisplayMode mode, bool force)
{
    if (!force && g == shownGroup)
        return true;
    Group *old = shownGroup;
    if (old)
        disconnectGroup(old);
    // Threading and grouping are read from the group only when the group really changes, so a
    // forced reopening keeps what was chosen in this list. Clearing repairedGroup allows
    // openFailed one repair for the new group.
    if (g != old) {
        emit groupViewerChangedGroup(this, g);
        repairedGroup = nullptr;
        if (g) {
            threaded = g->hasFlag(GroupFlag::Threads);
            grouping = groupingForLetter(g->grouping);
        }
        if (Config::getBool(ConfigKey::ClearPanes) && messagePane())
            messagePane()->openMessage(nullptr, 0, false, this, false, true, false);
    }
    shownGroup = g;
    // The order counts: the pending open is called off, then the rows go, and only then is the old
    // group released, so no row refers to summaries of a group the list has let go.
    stopAwaitingOpen();
    clearRows();
    if (old)
        releaseGroup(old);
    // The old sort column is a position among columns that are about to be replaced, so no sort is
    // in force while the new rows arrive.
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
            displayMode = ListDisplayMode::EveryMessage;
        } else {
            // GroupDefault means unread or flagged messages here. In a group of 200 messages with
            // none unread and none flagged that list would be empty, so every message is shown
            // instead.
            displayMode = mode == ListDisplayMode::GroupDefault ? ListDisplayMode::UnreadOrFlagged : mode;
            if (displayMode == ListDisplayMode::UnreadOrFlagged && g->unreadCount == 0
                && g->flaggedCount == 0)
                displayMode = ListDisplayMode::EveryMessage;
        }
        connectGroup(g);
        bool opened = openShownGroup();
        // One repair and one more try. shownGroup is read again after the repair, so the second
        // open happens only if g is still the group shown.
        if (!opened && g->hasFlag(GroupFlag::NeedsRepair)) {
            repairDamagedGroups();
            opened = shownGroup == g && openShownGroup();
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

// Replaces the columns with those of a string such as "S250F150D". The kinds, headers and widths
// grow together, one entry for each token, so a column number of the view indexes all three; a
// token with an unknown letter keeps its place as kind 0.
void MessageList::setColumns(const QString &columnString)
{
    const QStringList tokens = splitColumnString(columnString);
    // A stretched section takes its size from the header and ignores a width set for it, so the
    // mode changes before the widths are applied.
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
    columns.clear();
    QList<MessageListModel::Column> headers;
    QList<int> widths;
    for (const QString &token : tokens) {
        QString header;
        int width = 0;
        QPixmap icon;
        const int kind = parseColumnToken(token, &header, &width, &icon);
        columns.append(kind);
        widths.append(width);
        headers.append({header, icon.isNull() ? QIcon() : QIcon(icon), isRightAligned(kind)});
    }
    model->setColumns(headers);
    list->header()->setStretchLastSection(false);
    for (qsizetype i = 0; i < widths.size(); ++i)
        list->setColumnWidth(int(i), widths.at(i));
    list->header()->setSectionResizeMode(QHeaderView::Interactive);
}

// A column number out of range gives kind 0, the kind without a letter.
int MessageList::columnKind(int column) const
{
    return column >= 0 && column < columns.size() ? columns.at(column) : 0;
}

int MessageList::columnOfKind(int kind) const
{
    return int(columns.indexOf(kind));
}

// The first column that is not a picture column: for the columns of "Q28L28S250" that is 2. With
// picture columns alone, or no columns, the result is -1.
int MessageList::statusColumn() const
{
    for (int i = 0; i < columns.size(); ++i)
        if (!isIconColumn(columns.at(i)))
            return i;
    return -1;
}

// filling is set before the open, because rows can arrive while open is still running and must
// collect below the fill root. When the open goes on in the background, this returns true with
// filling still set. Otherwise the rows made so far are installed here, whether or not the open
// succeeded.
bool MessageList::openShownGroup()
{
    Group *g = shownGroup;
    filling = true;
    holdsOpen = g->open(this, displayMode);
    if (holdsOpen && (g->isOpening() || build)) {
        // The rows come from the event loop, the last one followed by the end of the fill.
        awaitingOpen = true;
        return true;
    }
    installFill();
    filling = false;
    return holdsOpen;
}

// Ends a wait that came to nothing; a failure of another group, or one nobody waits for, is
// ignored. A damaged group is repaired and opened again, and repairedGroup remembers it, so a
// second failure ends with the status text instead of another repair. setGroup forgets it when the
// group changes.
void MessageList::openFailed(Group *group)
{
    if (group != shownGroup || !awaitingOpen)
        return;
    stopAwaitingOpen();
    // The failed open gave back the list's hold on the group itself.
    holdsOpen = false;
    clearRows();
    if (group->hasFlag(GroupFlag::NeedsRepair) && repairedGroup != group) {
        repairedGroup = group;
        repairDamagedGroups();
        if (shownGroup == group && openShownGroup())
            return;
    }
    updateStatus(shownGroup);
}

// A call made while a fill is already running only runs its function and passes on the result. The
// rows are installed once, by the outermost call, which is the one that set filling.
bool MessageList::fillFromStore(const std::function<bool()> &fill)
{
    const bool outer = !filling;
    if (outer)
        filling = true;
    const bool result = fill();
    if (outer) {
        // A fill cut short still shows what it made.
        installFill();
        filling = false;
    }
    return result;
}

bool MessageList::isFillRow(Row row) const
{
    return filling && rows.has(row, MessageRows::InFill);
}

// Puts a new row below parent, or at the top level for noRow. A row of the fill is appended
// without the model knowing. If the parent is already in the model, the row goes through insertRow
// even during a fill, since the view has to be told of it.
void MessageList::placeRow(Row parent, Row row, bool live)
{
    if (filling && (parent == noRow || isFillRow(parent))) {
        ++fillChanges;
        rows.set(row, MessageRows::InFill, true);
        const Row into = parent != noRow ? parent : MessageRows::fillRoot;
        rows.insertChild(into, rows.childCount(into), row);
    } else {
        // With a sort in force a live row takes its place among its siblings; a fill is
        // sorted once at its end.
        int position = parent != noRow ? rows.childCount(parent) : model->topLevelCount();
        if (sortedColumn >= 0 && (live || isVirtual())) {
            // Read again before the search, as noteSort does before a full sort, so that the place
            // is found under the current setting.
            promoteFlagged = Config::getBool(ConfigKey::PromoteFlagged);
            position = sortedPlace(parent, row);
        }
        model->insertRow(parent, position, row);
        // The caption belongs to the first column, which may be a narrow icon column: it
        // runs on across the row.
        if (isHeaderRow(row))
            list->setFirstColumnSpanned(rows.placeOf(row), QModelIndex(), true);
    }
    if (parent == noRow && !isHeaderRow(row) && threaded)
        topLevelRowMade(row);
}

// Two rows that compare equal give false both ways round, which sortedPlace relies on. For
// descending order the rows change places in the call. With no sort in force the first column is
// compared.
bool MessageList::rowSortsBefore(Row a, Row b) const
{
    const int column = sortedColumn < 0 ? 0 : sortedColumn;
    return sortedAscending ? GroupViewerItem::compareRows(this, a, b, column, true) < 0
                           : GroupViewerItem::compareRows(this, b, a, column, false) < 0;
}

// A binary search for the first sibling that sorts after the row, so the siblings must already be
// in order. Among 10, 20, 20, 30 a new 20 is compared with the second 20, then with 30, and gets
// place 3, after its equals.
int MessageList::sortedPlace(Row parent, Row row) const
{
    const Row into = parent != noRow ? parent : MessageRows::modelRoot;
    int low = 0;
    int high = rows.childCount(into);
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (rowSortsBefore(row, rows.childAt(into, middle)))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// What a row of a fill could not tell the view on its way in: header rows span the row and
// stay open, and with threads expanded every row with replies is open. Rows are opened
// before any is spanned: spanning lays the rows out, and a row opened after that is laid out
// again on its own.
void MessageList::installFill()
{
    const int count = rows.childCount(MessageRows::fillRoot);
    if (count == 0)
        return;
    // The top rows are copied out before the fill root is emptied, because the root's child list
    // is the only record of them until the model takes them.
    std::vector<Row> top;
    top.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        top.push_back(rows.childAt(MessageRows::fillRoot, i));
    rows.setChildren(MessageRows::fillRoot, nullptr, 0);
    std::vector<Row> open;
    std::vector<Row> pending(top.cbegin(), top.cend());
    // Visits the rows with a stack of its own instead of recursion, so a very deep thread needs no
    // deep calls. Rows to be opened are only noted here, since the view can expand a row only once
    // the model has it.
    while (!pending.empty()) {
        const Row row = pending.back();
        pending.pop_back();
        if (rows.has(row, MessageRows::OpenWanted))
            open.push_back(row);
        rows.set(row, MessageRows::OpenWanted, false);
        // From here on the rows are the model's.
        rows.set(row, MessageRows::InFill, false);
        for (int i = 0; i < rows.childCount(row); ++i)
            pending.push_back(rows.childAt(row, i));
    }
    rows.compactIfSparse();
    if (!firstScreenRows.isEmpty())
        replaceFirstScreen(top);
    else
        model->install(top);
    for (Row row : open)
        list->setExpanded(model->indexOf(row), true);
    for (Row row : top)
        if (isHeaderRow(row))
            list->setFirstColumnSpanned(rows.placeOf(row), QModelIndex(), true);
}

// Makes the row or rows of one summary; null marks the end of the fill. live marks a message
// arriving in a list already shown. The message gets a row under each parent found but is counted
// once: grouped by recipient, a message to two people makes two rows and adds 1 to messageCount.
void MessageList::addMessage(Overview *message, bool live)
{
    // A list still making its rows from the table takes what comes meanwhile once they are
    // made.
    if (build && message) {
        build->queueArrival(message);
        return;
    }
    if (!message) {
        endOfFill();
        return;
    }
    // Search results show a message once, told by group and number. A standalone summary was
    // handed over for good, so a repeated one is deleted here; any other is left alone.
    if (searchResults && findRowId(message->group, message->number) != noRow) {
        if (message->standalone)
            delete message;
        return;
    }
    if (isVirtual() && message->group)
        connect(message->group, &Group::groupDeleted, this, &MessageList::slotGroupDeleted,
                Qt::UniqueConnection);

    // A summary from the shown group's own table is referred to by its table index and takes no
    // slot, which 0xffffffff marks. In a virtual list table is null, so each summary there gets a
    // slot.
    SummaryTable *table = shownGroup && !isVirtual() ? shownGroup->summaries.get() : nullptr;
    const bool entry = table && message->summaryTable == table && table->indexOf(message) != SummaryTable::none;
    const quint32 slot = entry ? 0xffffffffu : ownSlotFor(message);
    const RowSummary summary = entry ? RowSummary(table, message->tableEntry) : RowSummary(message);
    const QList<Row> parents = parentRowsFor(summary, live);
    if (parents.isEmpty()) {
        placeRow(noRow, makeMessageRow(message, slot), live);
    } else {
        for (Row parent : parents) {
            rows.set(parent, MessageRows::Expandable, true);
            // A header of the fill is opened when the fill's rows reach the model.
            if (expanded && !(filling && isHeaderRow(parent)))
                setOpenToRoot(parent, true, false);
            placeRow(parent, makeMessageRow(message, slot), live);
            if (live && !isFillRow(parent))
                model->noteChanged(parent);
        }
    }
    ++messageCount;
    if (!indexIsRead(message->group, message->number))
        ++unreadCount;
}

// An empty result means the top level. Threading goes before grouping, so the header for flagged
// messages appears only in a list that is grouped and not threaded. Without a shown group the rows
// stay flat.
QList<MessageRows::Row> MessageList::parentRowsFor(const RowSummary &message, bool live)
{
    if (!shownGroup)
        return {};
    if (threaded) {
        if (const Row parent = threadParentFor(message); parent != noRow)
            return {parent};
        return {};
    }
    if (grouping == MessageGrouping::None)
        return {};
    if (Config::getBool(ConfigKey::PromoteFlagged)
        && indexIsFlagged(message.group(), message.number())) {
        // Made with the first flagged message and used for those after it; clearRows resets it
        // together with the rows.
        if (flaggedHeader == noRow)
            flaggedHeader = newHeaderRow(listText("Flagged Messages"), -1,
                                         headerPixmap(QStringLiteral("flaggedletter")), live);
        setRowExpanded(flaggedHeader, true);
        return {flaggedHeader};
    }
    return headerRowsFor(message, live);
}

// Finds the row a message goes below: the nearest ancestor that has a row, else a thread with the
// same subject, else noRow. If 3 answers 2, 2 answers 1 and 2 has no row, 3 goes below 1. With
// SubjectNewThread on, a message whose subject differs from its parent's skips its ancestors and
// is matched by subject alone.
MessageRows::Row MessageList::threadParentFor(const RowSummary &message)
{
    const bool subjectNewThread = Config::getBool(ConfigKey::SubjectNewThread);
    const QString subject = message.subject();
    if (SummaryTable *table = message.summaryTable()) {
        // An entry of the shown group's table: its parents are entries too.
        const SummaryTable::Index parent = table->parent(message.tableEntry());
        if (parent != SummaryTable::none) {
            if (subjectNewThread && compareSubjects(subject, table->subject(parent)) != 0)
                return findSubjectThreadId(subject);
            // Limits the climb to as many steps as the table has entries, so parent links that
            // form a ring cannot keep it going for ever. rowOfEntry may be shorter than the table,
            // and an index past its end counts as having no row.
            qsizetype guard = table->size();
            for (SummaryTable::Index above = parent; above != SummaryTable::none && guard-- > 0;
                 above = table->parent(above))
                if (above < rowOfEntry.size() && rowOfEntry[above] != noRow)
                    return rowOfEntry[above];
        }
        return findSubjectThreadId(subject);
    }
    const Overview *own = message.overview();
    if (own && own->parent) {
        if (subjectNewThread && compareSubjects(own->subject, own->parent->subject) != 0)
            return findSubjectThreadId(subject);
        for (const Overview *above = own->parent; above; above = above->parent)
            if (const Row row = rowIdFor(above); row != noRow)
                return row;
    }
    return findSubjectThreadId(subject);
}

// The hash only narrows the search: different subjects can share one, so compareSubjects confirms
// each candidate. Of several threads with the subject the one nearest the top is taken, so
// candidates at places 7 and 2 give the one at 2.
MessageRows::Row MessageList::findSubjectThreadId(const QString &subject) const
{
    buildSubjectIndex();
    const quint64 key = qHash(subjectNormalForm(subject));
    Row best = noRow;
    int bestIndex = -1;
    for (auto it = topRowsBySubject.constFind(key); it != topRowsBySubject.cend() && it.key() == key; ++it) {
        const Row row = it.value();
        if (compareSubjects(summaryOf(row).subject(), subject) != 0)
            continue;
        const int index = topLevelIndexOf(row);
        if (best == noRow || index < bestIndex) {
            best = row;
            bestIndex = index;
        }
    }
    return best;
}

GroupViewerItem *MessageList::findSubjectThread(const QString &subject) const
{
    return item(findSubjectThreadId(subject));
}

// Caption and icon matter only when the header is made. An existing header is opened too, so one
// that was closed by hand opens again when a message arrives below it.
MessageRows::Row MessageList::headerRowByKey(int key, const QString &caption, const QString &icon,
                                             bool live)
{
    Row row = headersByKey.value(key, noRow);
    if (row == noRow)
        row = newHeaderRow(caption, key, headerPixmap(icon), live);
    setRowExpanded(row, true);
    return row;
}

// The caption is the whole identity here: two senders with the same shown name share a header,
// though their addresses differ.
MessageRows::Row MessageList::headerRowByCaption(const QString &caption, const QString &icon,
                                                 bool live)
{
    Row row = headersByCaption.value(caption, noRow);
    if (row == noRow)
        row = newHeaderRow(caption, 0, headerPixmap(icon), live);
    setRowExpanded(row, true);
    return row;
}

// Gives the headers for one message under the current grouping and makes the ones still lacking.
// Recipients and newsgroups can give several, the other groupings give one. Except for dates, a
// missing value leads to a bracketed caption such as "[no sender]", so the message still has a
// header to go below.
QList<MessageRows::Row> MessageList::headerRowsFor(const RowSummary &message, bool live)
{
    const QString contact = QStringLiteral("contact");
    switch (grouping) {
    case MessageGrouping::Date: {
        const QDateTime now = currentDateTime();
        // daysTo counts the midnights between the two times, not spans of 24 hours: a message
        // received at 23:50 is one day old at 00:10 and comes under Yesterday.
        const int days = int(message.received().daysTo(now));
        const int bucket = dateBucket(days);
        return {headerRowByKey(bucket, dateBucketCaption(bucket, now), QStringLiteral("clock"), live)};
    }
    case MessageGrouping::Sender: {
        QString caption = shownName(message.from().simplified());
        if (caption.isEmpty())
            caption = listText("[no sender]");
        return {headerRowByCaption(caption, contact, live)};
    }
    case MessageGrouping::Recipient: {
        const QStringList entries = splitAddressList(message.to());
        if (entries.isEmpty())
            return {headerRowByCaption(listText("[no recipients]"), contact, live)};
        QList<Row> found;
        // The caption is sought as a mailing list, then as a contact, and last taken from the
        // entry itself. Two entries can lead to the same header, and the check on found keeps the
        // message from getting two rows there.
        for (const QString &entry : entries) {
            const QString address = extractAddress(entry);
            QString caption = groupFilters()->mailingListNameForAddress(address);
            QString icon = QStringLiteral("list");
            if (caption.isEmpty()) {
                icon = contact;
                caption = listContacts()->contactNameForAddress(address);
                if (caption.isEmpty())
                    caption = shownName(entry);
            }
            const Row row = headerRowByCaption(caption, icon, live);
            if (!found.contains(row))
                found << row;
        }
        return found;
    }
    case MessageGrouping::Newsgroup: {
        const QString icon = QStringLiteral("newsgroup");
        QList<Row> found;
        // Empty parts and repeats are dropped: "a.b, ,a.b" gives the single header a.b.
        const QStringList names = message.newsgroups().split(QLatin1Char(','));
        for (const QString &name : names) {
            const QString trimmed = name.trimmed();
            if (trimmed.isEmpty())
                continue;
            const Row row = headerRowByCaption(trimmed, icon, live);
            if (!found.contains(row))
                found << row;
        }
        if (found.isEmpty())
            found << headerRowByCaption(listText("[no newsgroups]"), icon, live);
        return found;
    }
    case MessageGrouping::Account: {
        // Both an id of 0 and an id for which findAccount gives nothing come under "[no account]",
        // whose key is 0; real accounts use their id, which is above 0.
        const int accountId = message.group() ? indexAccountId(message.group(), message.number()) : 0;
        Account *account = accountId > 0 ? findAccount(accountId) : nullptr;
        const int id = account ? account->id() : 0;
        if (!account)
            return {headerRowByKey(0, listText("[no account]"), QStringLiteral("blankgroup"), live)};
        Row row = headersByKey.value(id, noRow);
        if (row == noRow) {
            const QPixmap icon = account->pixmap(QSize(18, 18));
            row = newHeaderRow(account->name(), id, icon, live);
        }
        setRowExpanded(row, true);
        return {row};
    }
    case MessageGrouping::Group: {
        Group *g = message.group();
        if (!g)
            return {headerRowByKey(0, listText("[no group]"), QStringLiteral("blankgroup"), live)};
        Row row = headersByKey.value(g->id, noRow);
        if (row == noRow) {
            const QPixmap *icon = g->pixmap(18, true);
            row = newHeaderRow(g->name(false, false), g->id, icon ? *icon : QPixmap(), live);
        }
        setRowExpanded(row, true);
        return {row};
    }
    default:
        return {};
    }
}

// --- View commands --------------------------------------------------------------------------

void MessageList::refill()
{
    // A list waiting for a sliced open takes the whole group now instead.
    stopAwaitingOpen();
    // The group stays open and connected; only its rows are made again, under the current
    // threading, grouping and display mode.
    clearRows();
    setSortingEnabled(false);
    sortedColumn = -1;
    if (Group *g = shownGroup)
        fillFromStore([this, g] {
            g->fillViewer(this, displayMode);
            return true;
        });
}

// Takes a MessageGrouping code. Threads sets the threaded flag and leaves grouping alone: from
// date grouping, 2, the code 1 gives a threaded list that still remembers 2, and
// setThreaded(false) passes that 2 back to return to the date headers.
void MessageList::setGrouping(int value)
{
    // Kept as group and number, because refill deletes the handle that first points to. The
    // message is looked up again among the new rows.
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

// Changes between every message and the unread or flagged ones; EveryMessageForNow counts as the
// reduced list and leads to the full one. In another mode nothing happens. force is needed because
// the group stays the same, and it makes setGroup take the mode as given.
void MessageList::toggleGroupMode()
{
    ListDisplayMode mode;
    if (displayMode == ListDisplayMode::UnreadOrFlagged
        || displayMode == ListDisplayMode::EveryMessageForNow)
        mode = ListDisplayMode::EveryMessage;
    else if (displayMode == ListDisplayMode::EveryMessage)
        mode = ListDisplayMode::UnreadOrFlagged;
    else
        return;
    setGroup(shownGroup, mode, true);
}

// A flat list leaves the flag as it is. The flag also governs later rows: while it is set,
// addMessage opens the parents of what it adds.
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

// Turning sorting off sets the column aside and moves no row; further rows then go last among
// their siblings. Turning it on sorts by the saved column in ascending order, and does nothing if
// none was saved.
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

// "Ds" gives D, s and 0, meaning D ascending, then s descending, then no third key. Letters after
// the third are dropped.
void MessageList::setSortKeys(const QString &keys)
{
    for (int i = 0; i < 3; ++i)
        sortKeys[i] = i < keys.size() ? char(keys.at(i).toLatin1()) : 0;
}

// Records the sort without moving a row; reordering is left to the caller. From here on
// sortedPlace follows the new column and direction.
void MessageList::noteSort(int column, bool ascending)
{
    sortedColumn = column;
    sortedAscending = ascending;
    ++sortGeneration;
    promoteFlagged = Config::getBool(ConfigKey::PromoteFlagged);
}

// noteSort has to come first: keyLevels is given no column, so it depends on the sort recorded.
// The model takes the new order in one step, and the view then scrolls to the current row, which
// may have moved far away.
void MessageList::sortOnColumn(int column, bool ascending)
{
    noteSort(column, ascending);
    const std::unique_ptr<KeyWalk> keys = keyLevels(MessageRows::modelRoot);
    const SortedLevels sorted = sortLevels(*keys);
    model->reorder(sorted.levels());
    list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    if (list->currentIndex().isValid())
        list->scrollTo(list->currentIndex());
}

// A click on the sorted column turns its direction, and any other column starts ascending. The
// clicked column becomes the first key and the older ones move down: from S, D, F a click on F
// gives F, S, D. A column without a letter is sorted but leaves the keys alone.
void MessageList::headerClicked(int column)
{
    const bool ascending = column == sortedColumn ? !sortedAscending : true;
    const char letter = columnLetter(columnKind(column), ascending);
    if (letter && sortKeys[0] != letter) {
        // The same column in the other direction changes only the case of the first key, S to s;
        // the second and third keys stay.
        if (QChar::toUpper(uint(uchar(sortKeys[0]))) == QChar::toUpper(uint(uchar(letter)))) {
            sortKeys[0] = letter;
        } else {
            // Keeps a column from standing among the keys twice: from S and D a click on D gives D
            // and S, where without this step it would give D, S and D.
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
    // Sent even when the list has no window to write to. The counts below are the list's own, so
    // with only unread messages listed they cover those and not the whole group; g merely tells
    // whether there is a group at all.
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
    // A list without a window reports no progress; the same holds for the two methods after this
    // one.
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
    // Virtual lists keep the palette they were created with, so the colour settings affect
    // ordinary lists only.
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

// Lists in tabs are passed over, so this can give null for a group although isShowing is true for
// it.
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
    return list->anySelectedRow([this](Row row) {
        // Header rows do not count, nor do rows without a message number or a group.
        const RowSummary summary = summaryOf(row);
        return !isHeaderRow(row) && summary.number() != 0 && summary.group();
    });
}

// --- Column settings ---------------------------------------------------------------------------

QString MessageList::columnString() const
{
    // Writes what setColumns reads, with the widths as they are now: Subject pulled to 300 and
    // From at 150 give "S300F150". A column of kind 0 is left out, but i still counts it, so each
    // width stays with its own letter.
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

// Unused keys are skipped, so D, s and 0 give "Ds", which setSortKeys turns back into the same
// three keys.
QString MessageList::sortString() const
{
    QString text;
    for (int i = 0; i < 3; ++i)
        if (sortKeys[i])
            text += QLatin1Char(sortKeys[i]);
    return text;
}

// Changes only the group object. The caller marks the store as changed, once for all its targets.
void MessageList::storeColumnSettings(Group *target) const
{
    target->columnString = columnString();
    target->sortString = sortString();
}

void MessageList::selectColumns()
{
    if (shownGroup)
        GroupEditor::showDisplayPage(shownGroup, this);
}

namespace {

// The groups the column settings go to, the shown one preselected; empty when cancelled.
QList<Group *> pickColumnGroups(Group *preselected, QWidget *parent)
{
    // chosen stays empty unless the dialog is accepted, so callers treat cancelling and picking
    // nothing alike.
    GroupPicker picker({preselected}, {}, parent);
    QList<Group *> chosen;
    if (picker.exec() == QDialog::Accepted)
        picker.selectedGroups(chosen);
    return chosen;
}

} // namespace

// Copies this list's columns, widths and sort keys to each picked group, which need not include
// the one shown. Nothing is marked as changed when no group was picked.
void MessageList::saveColumnSettings()
{
    if (!shownGroup)
        return;
    const QList<Group *> chosen = pickColumnGroups(shownGroup, this);
    if (chosen.isEmpty())
        return;
    for (Group *target : chosen)
        storeColumnSettings(target);
    groupStore().setDirty(true);
}

void MessageList::resetColumnSettings()
{
    if (!shownGroup)
        return;
    const QList<Group *> chosen = pickColumnGroups(shownGroup, this);
    if (chosen.isEmpty())
        return;
    for (Group *target : chosen) {
        target->columnString.clear();
        target->sortString.clear();
    }
    groupStore().setDirty(true);
    // The signals go out in a second loop, after every target is cleared and the store is marked,
    // so a slot that looks at several of the groups does not meet a half-finished reset.
    for (Group *target : chosen)
        emit target->groupColumnsChanged(target);
}

// Turns a right press on the column header into the column menu and passes other events to the
// base class. list is tested first, because the destructor sets it to null before the view goes.
bool MessageList::eventFilter(QObject *watched, QEvent *event)
{
    const bool onHeader = list && (watched == list->header() || watched == list->header()->viewport());
    if (onHeader && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        if (shownGroup) {
            QMenu menu(this);
            QAction *select = menu.addAction(listText("Select &Columns..."));
            QAction *save = menu.addAction(listText("&Save Column Settings..."));
            QAction *reset = menu.addAction(listText("&Reset Column Settings..."));
            // exec gives null when the menu is dismissed, which matches none of the three actions.
            QAction *chosen = menu.exec(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            if (chosen == select)
                selectColumns();
            else if (chosen == save)
                saveColumnSettings();
            else if (chosen == reset)
                resetColumnSettings();
        }
        // The press ends here even when there is no group and so no menu, which keeps the header
        // from acting on it.
        return true;
    }
    // A right click can bring a context menu event as well; it is consumed so that it does not
    // travel on to the widgets around the header.
    if (onHeader && event->type() == QEvent::ContextMenu)
        return true;
    return GroupViewer::eventFilter(watched, event);
}
