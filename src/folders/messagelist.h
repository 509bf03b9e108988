#pragma once

#include "app/panes.h"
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
struct FillSortSteps;
class QTimer;
class Account;
class Message;
class QMimeData;
class QPoint;
class QPixmap;

// The message list of one group or of a virtual set (search results, newly arrived mail, the
// viewed-message history): rows flat, threaded or under header rows, sorted on up to three
// keys. The window's group tabs, the search, the new-mail notifier and the history dialog
// each hold one.
class MessageList : public GroupViewer
{
    Q_OBJECT

public:
    MessageList(QWidget *parent, bool searchResults, bool inTab, MainWindow *window,
                bool newMailList, bool history);
    ~MessageList() override;

    // Every message list, oldest first.
    static const QList<MessageList *> &allLists();

    // --- The pane interface ---
    Group *group() const override { return shownGroup; }
    bool setGroup(Group *group, int displayMode, bool force) override;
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
    // Whether the rows of a group opening in slices are still to come (the store's open or
    // the sort of its rows is under way).
    bool isWaitingForRows() const { return awaitingOpen; }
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
    GroupViewerItem *rowFor(const Overview *message) const { return rowsByMessage.value(message); }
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
    int setSendAccount(Account *account) override;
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
    int mode() const { return displayMode; }
    bool isExpanded() const { return expanded; }
    int listedCount() const { return messageCount; }
    int listedUnread() const { return unreadCount; }
    MainWindow *ownerWindow() const { return window; }
    GroupViewerItem *flaggedHeaderRow() const { return flaggedHeader; }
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
    // The numbers that head the list in the sort noted, read from the index alone.
    QList<int> firstScreenNumbers(Group *group, int kind) const;
    // The first screen's rows go, the fill's take their place; the current and selected
    // messages stay so.
    void replaceFirstScreen(const QList<GroupViewerItem *> &rows);
    void dropFirstScreenRow(Group *group, int number);
    void releaseGroup(Group *group);
    bool isFillRow(const GroupViewerItem *row) const;
    // Each level of rows below root with more than one row, each row's keys read once.
    std::vector<KeyedLevel> keyLevels(GroupViewerItem *root) const;
    // A bounded piece of keyLevels or sortLevels (a negative budget: all of it); true when
    // the walk is done.
    bool keyLevelsStep(KeyWalk &walk, qsizetype budget) const;
    bool sortLevelsStep(SortWalk &walk, qsizetype budget) const;
    // After a sliced open the fill is sorted from the event loop too; rows joining or leaving
    // the fill meanwhile start the sort again.
    void sortFillInSlices();
    void startFillSort(int restarts);
    void sortFillSlice();
    void applySortedOrders(std::vector<std::pair<GroupViewerItem *, QList<GroupViewerItem *>>> &orders);
    void cancelFillSort();
    // What is left of a fill once it is sorted: its rows into the model, the list's state.
    void finishFill(bool sortedBeforeShowing);
    // The levels in the order of the sort in force, as the rows' own comparison gives it.
    std::vector<std::pair<GroupViewerItem *, QList<GroupViewerItem *>>>
    sortLevels(std::vector<KeyedLevel> &levels) const;
    void installFill();
    // The sort state of a sort on the column, without sorting.
    void noteSort(int column, bool ascending);
    // A new row into the list: a fill's rows outside the model, other rows at their place.
    void placeRow(GroupViewerItem *parent, GroupViewerItem *row, bool live);
    int sortedPlace(const GroupViewerItem *parent, const GroupViewerItem *row) const;
    void removeRows(const QList<GroupViewerItem *> &rows);
    // A removed message's row that leaves the model at the end of the removal batch; from now
    // on no look-up finds it and it shows nothing of a summary the store may free.
    void setAside(GroupViewerItem *row);
    static int removalBatchDepth;
    QList<GroupViewerItem *> rowsSetAside;
    void refill();
    QList<GroupViewerItem *> parentRowsFor(Overview *message, bool live);
    GroupViewerItem *threadParentFor(Overview *message);
    QList<GroupViewerItem *> headerRowsFor(Overview *message, bool live);
    GroupViewerItem *headerRowByKey(int key, const QString &caption, const QString &icon, bool live);
    GroupViewerItem *headerRowByCaption(const QString &caption, const QString &icon, bool live);
    GroupViewerItem *newHeaderRow(const QString &caption, int key, const QPixmap &icon, bool live);
    void repaintWithAncestors(GroupViewerItem *row);
    void followFlaggedState(Group *group, int number);
    int sortedPlaceAmongSiblings(const GroupViewerItem *row) const;
    void regroupMessage(Overview *summary, Group *group, int number);
    quint64 rowKey(Group *group, int number) const;
    GroupViewerItem *currentRowFor(Group *group, int number) const;

    // Bookkeeping of the rows, kept by the rows' constructors and destructors.
    void rowMade(GroupViewerItem *row);
    void rowGone(GroupViewerItem *row);
    void topLevelRowMade(GroupViewerItem *row);
    void topLevelRowGone(GroupViewerItem *row);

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
    GroupViewerItem *flaggedHeader = nullptr;
    QHash<const Overview *, GroupViewerItem *> rowsByMessage;
    // (group id, number) to the message's first row, and to its further rows (a message under
    // several headers); ordinary lists key by number alone. Most messages have one row, and a
    // list for each would cost an allocation a message.
    QHash<quint64, GroupViewerItem *> firstRowByNumber;
    QHash<quint64, QList<GroupViewerItem *>> moreRowsByNumber;
    // The compareSubjects normal form to the top-level message rows of that subject; threaded
    // lists only, the others never look a thread up.
    QHash<QString, QList<GroupViewerItem *>> topRowsBySubject;
    // The first screen's rows by number while it shows, and whether rows now made are its.
    QHash<int, GroupViewerItem *> firstScreenRows;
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
    // Counts the rows joining and leaving a fill.
    quint64 fillChanges = 0;
    quint32 fillSerial = 0;
    MessageListModel *model = nullptr;
    // Above the top-level rows of the fill under way.
    std::unique_ptr<GroupViewerItem> fillRoot;
    int displayMode = 0;
    int grouping = 0;
    QHash<QString, GroupViewerItem *> headersByCaption;
    QHash<int, GroupViewerItem *> headersByKey;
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
