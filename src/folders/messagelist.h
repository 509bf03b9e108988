#pragma once

#include "app/panes.h"
#include "folders/messagerows.h"
#include "folders/rowsummary.h"
#include "store/group.h"
#include "message/messageref.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class GroupListView;
class GroupViewerItem;
class MessageListModel;
struct KeyedLevel;
struct KeyWalk;
struct SortWalk;
struct SortedLevels;
struct FillSortSteps;
struct FillBuild;
class QTimer;
class Account;
class Message;
class QMimeData;
class QPoint;
class QPixmap;

// What a message list shows: one group at a time, or one of the virtual sets.
enum class MessageListContents { Group, SearchResults, NewMail, History };

// How a message list is made.
struct MessageListSettings
{
    MessageListContents contents = MessageListContents::Group;
    // The list is a page of the window's group tabs.
    bool inTab = false;
    MainWindow *window = nullptr;
};

// The message list of one group or of a virtual set (search results, newly arrived mail, the
// viewed-message history): rows flat, threaded or under header rows, sorted on up to three
// keys. The window's group tabs, the search, the new-mail notifier and the history dialog
// each hold one.
class MessageList : public GroupViewer
{
    Q_OBJECT

public:
    explicit MessageList(QWidget *parent, const MessageListSettings &settings = {});
    ~MessageList() override;

    // Every message list, oldest first.
    static const QList<MessageList *> &allLists();

    // --- The pane interface ---
    Group *group() const override { return shownGroup; }
    bool setGroup(Group *group, ListDisplayMode displayMode, bool force) override;
    int selectedCount() const override;
    void updateStatus(Group *group) override;
    void addMessage(Overview *message) override { addMessage(message, true); }
    void clear() override;
    bool hasFocusInside() const override;
    bool canCopy() const override;
    bool canPaste() const override;
    void exportMessages() override;

    // --- Filling and viewing ---
    // One row for a message (several under several headers); null ends a fill.
    void addMessage(Overview *message, bool live);
    // The store gave up a sliced open of the group this list waits for.
    void openFailed(Group *group);
    // A sliced open of the group this list waits for has read its Index: the rows that will
    // head the list once it is filled are shown now, when the index alone orders them
    // (sorted by a date, number or size, flat, no grouping), as the fill will.
    void showFirstScreen(Group *group);
    // Whether the rows of a group opening in slices are still to come (the store's open, the
    // making of the rows or their sort is under way).
    bool isWaitingForRows() const { return awaitingOpen; }
    // Fills the list from the shown group's summary table, in the display mode: at once, or
    // from the event loop while the list waits for a group opening in slices. The store's
    // fills of a list come here.
    void fillFromSummaries(ListDisplayMode mode);
    // The table entries a slice of the making of a fill's rows takes at most; 0 restores the
    // default.
    static void setBuildBudgetForTesting(int entries);
    // The rows a slice of a fill's sort takes at most, and the length of its sorted runs;
    // 0 restores the default.
    static void setFillSortSliceForTesting(int rows);
    void refresh() override;
    void setColumns(const QString &columnString);
    void setGrouping(int value) override;
    void setThreaded(bool on) override;
    void toggleGroupMode() override;
    void toggleExpandThreads() override;
    void setSortingEnabled(bool enable);
    void setProgressTotal(int steps);
    void setProgress(int step);
    void resetProgress();
    void applyColours();
    static void applyColoursToAll();
    static QWidget *windowForGroup(Group *group);
    static bool isShowing(Group *group);

    // The column header menu's commands.
    void selectColumns() override;
    void saveColumnSettings() override;
    void resetColumnSettings() override;
    // The column and sort strings as they would be stored.
    QString columnString() const;
    QString sortString() const;
    void storeColumnSettings(Group *target) const;

    // --- Rows ---
    GroupListView *listView() const { return list; }
    MessageListModel *rowModel() const { return model; }
    // The first row of the message (list order) after the given row, else from the top;
    // ordinary lists compare the number only.
    GroupViewerItem *findRow(Group *group, int number, GroupViewerItem *after = nullptr) const;
    // Every row of the message, in no particular order.
    QList<GroupViewerItem *> rowsOf(Group *group, int number) const;
    GroupViewerItem *firstRowOf(Group *group, int number) const;
    GroupViewerItem *rowFor(const Overview *message) const;
    void selectRow(GroupViewerItem *row);
    GroupViewerItem *firstSelectedRow() const;
    MessageRefList selectedMessages(bool firstOnly) const;
    // The first top-level row whose subject compares equal, in list order; null when none.
    GroupViewerItem *findSubjectThread(const QString &subject) const;
    void removeRow(GroupViewerItem *row);
    // The sort keys as letters, 0 for an unused place.
    const char *sortKeyLetters() const { return sortKeys; }
    void setSortKeys(const QString &keys);
    // Sorts once on the column; the sort-key stepping of a header click runs before.
    void sortOnColumn(int column, bool ascending);
    // Whether a comes before b among siblings in the order of the sort in force, as the
    // rows' own comparison gives it.
    bool sortsBefore(const GroupViewerItem &a, const GroupViewerItem &b) const;
    void headerClicked(int column);
    int sortColumn() const { return sortedColumn; }
    bool sortAscending() const { return sortedAscending; }

    int statusColumn() const;
    int columnKind(int column) const;
    int columnOfKind(int kind) const;
    int listColumnCount() const { return int(columns.size()); }

    // Rows in the order the list shows them, open rows only: the row below and above (null at
    // the end), the first and the last shown.
    GroupViewerItem *rowBelow(const GroupViewerItem *row) const;
    GroupViewerItem *rowAbove(const GroupViewerItem *row) const;
    GroupViewerItem *firstRow() const;
    GroupViewerItem *lastShownRow() const;
    // Whether a comes before b in list order, open or closed.
    static bool comesBefore(const GroupViewerItem *a, const GroupViewerItem *b);
    // Every row, in list order whether open or not.
    void forEachRow(const std::function<void(GroupViewerItem *)> &visit) const;
    // Whether rows can have rows below them (threads or header rows).
    bool rowsNest() const { return shownGroup && (threaded || grouping != 0); }

    // --- The rows as numbers (MessageRows), for the model, the view and the handles ---
    const MessageRows &rowTable() const { return rows; }
    // Memory the rows hold (records, child lists, the row of each table entry), for the benches.
    qint64 heldRowBytes() const
    {
        return rows.heldBytes() + qint64(rowOfEntry.capacity() * sizeof(Row));
    }
    // The handle of a row, made on first use and kept while the row lives; null for none.
    GroupViewerItem *item(MessageRows::Row row) const;
    static MessageRows::Row rowOf(const GroupViewerItem *item);
    RowSummary summaryOf(MessageRows::Row row) const;
    bool isHeaderRow(MessageRows::Row row) const { return rows.has(row, MessageRows::HeaderBit); }
    const QString &headerCaptionOf(MessageRows::Row row) const;
    int headerKeyOf(MessageRows::Row row) const;
    QPixmap headerIconOf(MessageRows::Row row) const;
    // The row above, noRow for a top-level row (of the model or of a fill).
    MessageRows::Row parentRow(MessageRows::Row row) const;
    bool isRowExpanded(MessageRows::Row row) const;
    void setRowExpanded(MessageRows::Row row, bool expand);
    bool isRowSelected(MessageRows::Row row) const;
    // Every row's handle-free walks: list order, the rows below and above as shown.
    void forEachRowId(const std::function<void(MessageRows::Row)> &visit) const;
    MessageRows::Row rowIdBelow(MessageRows::Row row) const;
    MessageRows::Row rowIdAbove(MessageRows::Row row) const;
    MessageRows::Row lastShownRowId() const;
    bool rowComesBefore(MessageRows::Row a, MessageRows::Row b) const;
    MessageRows::Row topLevelOf(MessageRows::Row row) const;
    int topLevelIndexOf(MessageRows::Row row) const;
    MessageRows::Row firstRowIdOf(Group *group, int number) const;
    QList<MessageRows::Row> rowIdsOf(Group *group, int number) const;
    MessageRows::Row findRowId(Group *group, int number, MessageRows::Row after = MessageRows::noRow) const;
    void selectRowId(MessageRows::Row row);
    // Opens or closes a row's subtree, or its ancestors, with the navigation's mark.
    void setOpenTree(MessageRows::Row row, bool open, bool recursive);
    void setOpenToRoot(MessageRows::Row row, bool open, bool skipSelf);

    // --- Commands on the selected messages ---
    // The mark family: each walks the selected messages in list order and stops at the
    // first the store refuses (false then).
    bool markRead(bool value) override;
    bool markReplied(bool value) override;
    bool markFlagged(bool value) override;
    bool markLocked(bool value) override;
    bool markJunk(bool value) override;
    bool lockUnread() override;
    bool markDealtWith(bool value);
    bool resetColour() override;
    // Only in the outbox; the shown group's raw type in every case.
    GroupType setSendAccount(Account *account) override;
    void toggleMarkRead() override;
    void toggleMarkFlag() override;
    void markAllRead() override;
    void deleteMessages(bool del, bool useWasteBasket) override;
    int deletedRowCount() const;
    void expunge() override;
    bool copyMessagesTo(Group *target, bool move) override;
    // Selects every row of the messages still listed.
    void reselectRows(const MessageRefList &messages);
    // A current row that goes hands the current on and scrolls to it, a layout of the whole
    // list each time: before the messages' rows go, the current moves to a row that stays.
    void moveCurrentOffRows(const MessageRefList &messages);
    bool canCut() const { return false; }
    void selectAll(bool select) override;
    void copy() override;
    void paste() override;
    void setDeadline();
    // The one selected message, read and parsed; false unless exactly one row is selected
    // and its message could be read.
    bool selectedMessage(Message &out) const override;

    // Junk filter, deriving, bounce and body requests of the selection.
    void correctJunk() override;
    void learnJunk(bool learn) override;
    void showJunkScore() override;
    void deriveList() override;
    void deriveSender() override;
    void deriveContact() override;
    void killSender() override;
    void killSubject() override;
    void killDescendants() override;
    void deriveFilter() override;
    void bounce() override;
    void fetchBody() override;
    // Collecting the selected articles' uuencoded or yEnc data, body by body.
    void uuDecode() override;
    void yDecode() override;
    // Compose windows on the selection.
    void composeFromSelected(int mode) override;
    void respondWithTemplate(const QString &templateName) override;
    void forwardAsAttachment() override;
    // The list's context menu; row is the row under the mouse, or null.
    void slotShowMenu(GroupViewerItem *row, const QPoint &globalPosition);

    // --- Store notifications ---
    static void messageUpdated(Group *group, int number);
    static void messageRemoved(Group *group, int number);
    // While one lives, the rows of removed messages leave flat lists together when the last
    // one ends, in a step for each run of neighbours: a command on many messages would
    // otherwise take its rows out one by one. The rows are gone for the list at once.
    class RemovalBatch
    {
    public:
        RemovalBatch();
        ~RemovalBatch();
        RemovalBatch(const RemovalBatch &) = delete;
        RemovalBatch &operator=(const RemovalBatch &) = delete;
    };

    // --- Navigation ---
    bool nextMessage(Group *&group, int &number, bool unreadOnly);
    bool nextThread(Group *&group, int &number, bool unreadOnly, bool markSkippedRead);
    bool previousMessage(Group *&group, int &number);
    bool previousThread(Group *&group, int &number);
    void selectMessage(Group *group, int number);
    MessageList *nextGroup(bool unreadOnly, bool skipCurrent);

    // --- State the rows and the tree read ---
    bool isVirtual() const { return searchResults || newMail || historyList; }
    bool isSearchResults() const { return searchResults; }
    bool isHistory() const { return historyList; }
    bool isThreaded() const { return threaded; }
    int groupingMode() const { return grouping; }
    ListDisplayMode mode() const { return displayMode; }
    bool isExpanded() const { return expanded; }
    int listedCount() const { return messageCount; }
    int listedUnread() const { return unreadCount; }
    MainWindow *ownerWindow() const { return window; }
    GroupViewerItem *flaggedHeaderRow() const { return item(flaggedHeader); }
    quint32 currentSortGeneration() const { return sortGeneration; }
    // The PromoteFlagged setting as read when the current ordering began.
    bool sortPromotesFlagged() const { return promoteFlagged; }

signals:
    void statusUpdated();
    void groupViewerDestroyed(GroupViewer *viewer);
    void groupViewerChangedGroup(GroupViewer *viewer, Group *group);

public slots:
    void slotSelectionChanged();
    void slotDisplayMessage(GroupViewerItem *row);
    void slotDisplayMessageWindow(GroupViewerItem *row);
    void slotReturnPressed(GroupViewerItem *row);
    void slotMessageAdded(Group *group, Overview *message);
    void slotGroupCleared(Group *group);
    void slotGroupDeleted(Group *group);
    void slotGroupColumnsChanged(Group *group);
    void slotUUDecodeMessageFetched(Group *group, int number, const Message &message);
    void slotYDecodeMessageFetched(Group *group, int number, const Message &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class GroupViewerItem;
    friend class MessageListModel;

    using Row = MessageRows::Row;
    static constexpr Row noRow = MessageRows::noRow;

    // The selected messages in list order, each once.
    MessageRefList commandTargets() const;
    bool forEachSelected(const std::function<bool(Group *, int)> &action);
    // A command changing many messages refreshes the list once, not a row at a time.
    void refreshOnceFor(qsizetype messages);

    void connectGroup(Group *group);
    void disconnectGroup(Group *group);
    void clearRows();
    // A fill from the store makes its rows outside the model (addMessage while filling), reads
    // each row's sort keys once (keyLevels), sorts them (sortLevels) and puts them into the
    // model in one reset (installFill): a view told of each row as it comes does work per row
    // that grows with the rows it already holds. Each step is a function of its own, so that
    // a fill can be taken in slices.
    bool fillFromStore(const std::function<bool()> &fill);
    void endOfFill();
    // A large group opens in slices: the list stays in its fill until the store hands the
    // last summary (or gives up), and rows stored meanwhile join the fill.
    bool openShownGroup();
    void stopAwaitingOpen();
    // The group's sort order as the list's sort keys, with the column and direction it
    // names; false when it has none.
    bool readGroupSort(int *column, bool *ascending);
    // The numbers that head the list in the sort noted, read from the index alone; those of
    // a threaded list's heads with replies under them also go into withReplies.
    QList<int> firstScreenNumbers(Group *group, int kind, QSet<int> *withReplies) const;
    // The first screen's rows go, the fill's take their place; the current and selected
    // messages stay so.
    void replaceFirstScreen(const std::vector<Row> &topRows);
    void dropFirstScreenRow(Group *group, int number);
    void releaseGroup(Group *group);
    bool isFillRow(Row row) const;
    // Each level of rows below root with more than one row, each row's keys read once.
    std::unique_ptr<KeyWalk> keyLevels(Row root) const;
    // A bounded piece of keyLevels or sortLevels (a negative budget: all of it); true when
    // the walk is done.
    bool keyLevelsStep(KeyWalk &walk, qsizetype budget) const;
    bool sortLevelsStep(SortWalk &walk, qsizetype budget) const;
    // After a sliced open the fill is sorted from the event loop too; rows joining or leaving
    // the fill meanwhile start the sort again.
    void sortFillInSlices();
    void startFillSort(int restarts);
    void sortFillSlice();
    void applySortedOrders(const SortedLevels &sorted);
    void cancelFillSort();
    // What is left of a fill once it is sorted: its rows into the model, the list's state.
    void finishFill(bool sortedBeforeShowing);
    // The levels in the order of the sort in force, as the rows' own comparison gives it.
    SortedLevels sortLevels(KeyWalk &keys) const;
    void installFill();
    // The sort state of a sort on the column, without sorting.
    void noteSort(int column, bool ascending);
    // A new row into the list: a fill's rows outside the model, other rows at their place.
    void placeRow(Row parent, Row row, bool live);
    int sortedPlace(Row parent, Row row) const;
    bool rowSortsBefore(Row a, Row b) const;
    void removeRows(const QList<Row> &gone);
    void removeRowId(Row row);
    // A removed message's row that leaves the model at the end of the removal batch; from now
    // on no look-up finds it and it shows nothing of a summary the store may free.
    void setAside(Row row);
    static int removalBatchDepth;
    QList<Row> rowsSetAside;
    void refill();
    QList<Row> parentRowsFor(const RowSummary &message, bool live);
    Row threadParentFor(const RowSummary &message);
    Row findSubjectThreadId(const QString &subject) const;
    QList<Row> headerRowsFor(const RowSummary &message, bool live);
    Row headerRowByKey(int key, const QString &caption, const QString &icon, bool live);
    Row headerRowByCaption(const QString &caption, const QString &icon, bool live);
    Row newHeaderRow(const QString &caption, int key, const QPixmap &icon, bool live);
    void repaintWithAncestors(Row row);
    void followFlaggedState(Group *group, int number);
    int sortedPlaceAmongSiblings(Row row) const;
    void regroupMessage(Overview *summary, Group *group, int number);
    quint64 rowKey(Group *group, int number) const;
    Row currentRowFor(Group *group, int number) const;
    Row rowIdFor(const Overview *message) const;
    // The row's summary reference for a message handed to the list: an entry of the shown
    // group's table, or one of the list's own.
    Row makeMessageRow(Overview *message, quint32 ownSlot);
    Row makeEntryRow(SummaryTable::Index entry, bool read);
    // Frees a row and the rows below it, deepest first: a thread may be thousands of replies
    // deep.
    void deleteRows(std::vector<Row> top);
    void forgetRow(Row row);

    // Bookkeeping of the rows, kept as they are made and go.
    void rowMade(Row row);
    void rowGone(Row row);
    void topLevelRowMade(Row row);
    void topLevelRowGone(Row row);
    void buildSubjectIndex() const;
    quint64 subjectKeyOf(Row row) const;

    // The fill of a list from its group's summary table (messagelistbuild.cpp): the rows'
    // parents worked out over the table's entries, a threaded list's first screen, then the
    // rows, a slice of work at a time when the group opened in slices.
    bool buildStep(qsizetype budget);
    void buildSlice();
    void cancelBuild();
    void takeQueuedChanges();
    bool makeRows(qsizetype budget);
    bool makeRowsInOrder(qsizetype budget);
    void addEntry(SummaryTable::Index entry);
    Row parentRowOfEntry(SummaryTable::Index entry) const;
    void showThreadedFirstScreen();

    // The decode collections: the bodies so far and the articles still to come.
    struct DecodeCollection
    {
        QByteArray buffer;
        QList<QPair<QPointer<Group>, int>> queue;
    };
    void startDecode(DecodeCollection &collection, bool yEnc);
    void requestNextArticle(DecodeCollection &collection, bool yEnc);
    void collectArticle(DecodeCollection &collection, bool yEnc, Group *group, int number,
                        const Message &message);
    DecodeCollection uuCollection;
    DecodeCollection yCollection;

    QPointer<Group> shownGroup;
    QList<int> columns;
    bool expanded = false;
    Row flaggedHeader = noRow;
    MessageRows rows;
    mutable QHash<Row, GroupViewerItem *> handles;
    // The summaries the list holds of its own, by slot (one for each message handed over,
    // whatever rows show it), and the free slots.
    struct OwnSummary
    {
        Overview *summary = nullptr;
        quint32 rows = 0;
        bool owned = false;
    };
    std::vector<OwnSummary> ownSummaries;
    std::vector<quint32> freeOwnSlots;
    quint32 ownSlotFor(Overview *message);
    void releaseOwnSlot(quint32 slot);
    QHash<const Overview *, Row> rowByOwnSummary;
    // The header rows' captions, keys and pictures, by slot.
    struct HeaderInfo
    {
        QString caption;
        int key = 0;
        QPixmap icon;
    };
    std::vector<HeaderInfo> headerInfos;
    std::vector<quint32> freeHeaderSlots;
    // The shown group's table entry to its first row; (group id, number) to the first row of a
    // message of the list's own; both to the further rows of a message (one under several
    // headers). Ordinary lists key by number alone.
    std::vector<Row> rowOfEntry;
    QHash<quint64, Row> firstOwnRowByNumber;
    QHash<quint64, QList<Row>> moreRowsByNumber;
    // The top-level message rows of a threaded list by the hash of their subject's normal
    // form, made when a row arriving live first asks for them.
    mutable QMultiHash<quint64, Row> topRowsBySubject;
    mutable bool subjectIndexBuilt = false;
    // The first screen's rows by number while it shows, and whether rows now made are its.
    QHash<int, Row> firstScreenRows;
    bool makingFirstScreen = false;
    bool searchResults = false;
    bool newMail = false;
    bool threaded = false;
    bool historyList = false;
    bool clearing = false;
    bool filling = false;
    bool awaitingOpen = false;
    // Whether this list holds one of the shown group's opens, to give back when it leaves.
    bool holdsOpen = false;
    // The group repaired after a sliced open of it failed, so that a second failure is shown,
    // not repaired again.
    Group *repairedGroup = nullptr;
    std::unique_ptr<FillSortSteps> fillSort;
    QTimer *fillSortTimer = nullptr;
    std::unique_ptr<FillBuild> build;
    QTimer *buildTimer = nullptr;
    // Counts the rows joining and leaving a fill.
    quint64 fillChanges = 0;
    MessageListModel *model = nullptr;
    ListDisplayMode displayMode = ListDisplayMode::GroupDefault;
    int grouping = 0;
    QHash<QString, Row> headersByCaption;
    QHash<int, Row> headersByKey;
    GroupListView *list = nullptr;
    int savedSortColumn = -1;
    int messageCount = 0;
    int unreadCount = 0;
    char sortKeys[4] = {0, 0, 0, 0};
    // The sort last applied; -1 for insertion order.
    int sortedColumn = -1;
    bool sortedAscending = true;
    quint32 sortGeneration = 1;
    bool promoteFlagged = false;
    // The fill made from the table noted the group's order when it began.
    bool sortChosenByBuild = false;
};

// The normal form of a subject under compareSubjects: simplified, lower case, one leading
// "re:" removed; reply receives whether it was removed.
QString subjectNormalForm(const QString &subject, bool *reply = nullptr);

// Copies or moves the messages of drag or clipboard data ("x-orvane/message-list") into the
// target. With move a locked message ends it before anything is copied.
void pasteMessages(const QMimeData *data, Group *target, bool move, QWidget *parent);

// The Space key of a message list: on to the next unread message, into the next group with
// unread messages when the list has none left.
void readOnWithSpace(MessageList *list);
