#pragma once

#include <QCollatorSortKey>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>

class Group;
class MessageList;
class Overview;

// A row of a message list: a message row showing one summary, or a header row grouping
// message rows under a caption. Rows keep no column strings: every text, icon and colour is
// read from the summary and the store when the view asks. A row owns the rows below it; the
// list's model shows the rows, and the view holds which of them are open and selected.
class GroupViewerItem
{
public:
    // Bits of the state word.
    static constexpr quint32 ReadBit = 0x1;
    static constexpr quint32 HeaderBit = 0x2;
    // The role the delegate reads for a message's own colour.
    static constexpr int OwnColourRole = Qt::UserRole + 1;

    // A header row.
    GroupViewerItem(MessageList *viewer, const QString &caption, int key, const QPixmap &icon);
    // A message row.
    GroupViewerItem(MessageList *viewer, Overview *message);
    // Takes the rows below apart deepest first: a thread may be thousands of replies deep.
    ~GroupViewerItem();
    GroupViewerItem(const GroupViewerItem &) = delete;
    GroupViewerItem &operator=(const GroupViewerItem &) = delete;

    // --- The tree, as the view's rows: a top-level row has no parent ---
    GroupViewerItem *parent() const;
    GroupViewerItem *child(int index) const;
    int childCount() const { return int(rows.size()); }
    int indexOfChild(const GroupViewerItem *child) const;
    // The row's place among its siblings.
    int place() const;
    GroupViewerItem *topLevelItem();

    // --- What the view holds for the row ---
    bool isExpanded() const;
    void setExpanded(bool expand);
    bool isSelected() const;
    void setSelected(bool select);
    bool isFirstColumnSpanned() const;
    // Shows the expand mark whether or not the row has children.
    void setExpandable(bool on) { expandable = on; }
    bool isExpandable() const { return expandable; }
    // Open: a closed row opens and is marked. Close: only a marked row closes, so closing
    // undoes only what opening did.
    void setOpenTree(bool open, bool recursive);
    void setOpenToRoot(bool open, bool skipSelf);
    bool isAutoOpened() const { return autoOpened; }

    QString text(int column) const;
    QVariant data(int column, int role) const;

    MessageList *listOwner() const { return viewer; }
    Overview *summary() const { return message; }
    const QString &headerCaption() const { return caption; }
    int headerKey() const { return key; }
    quint32 stateWord() const { return state; }
    bool isHeader() const { return (state & HeaderBit) != 0; }
    bool lastSeenRead() const { return (state & ReadBit) != 0; }
    void setLastSeenRead(bool read);

    Group *group() const;
    int number() const;

    QString columnText(int kind, bool placeholders) const;
    QPixmap pixmap(int column) const;
    // The name of the picture a column shows, empty for none; locked receives whether the
    // status picture carries the lock.
    QString iconName(int column, bool *locked = nullptr) const;
    // The colour of the row's text; invalid for the view's own.
    QColor textColour() const;
    int compare(const GroupViewerItem &other, int column, bool ascending) const;
    // The row's place at the top level, counting the rows of a fill not yet shown after the
    // shown ones; -1 for a child row.
    int topLevelIndex() const;

    int score() const;
    void countThread(int *total, int *unread, int *flagged) const;
    bool hasUnread(bool collapsed) const;
    bool hasDeleted(bool collapsed) const;

    // The status picture of a message by its state.
    static QString statusIconName(bool flagged, bool attachments, bool replied, bool read);
    // The faded form of a text colour.
    static QColor fadedColour(const QColor &colour);

private:
    friend class MessageList;
    friend class MessageListModel;

    struct SortValue
    {
        qint64 number = 0;
        qint64 second = 0;
        std::optional<QCollatorSortKey> text;
    };
    const SortValue &sortValue(int position) const;
    // The order of rows equal on every sort key: group, then message number.
    quint64 tieKey() const;
    void registerMessage();
    // An invisible row holding the top level.
    explicit GroupViewerItem(MessageList *viewer);
    static constexpr int noneStale = 0x7fffffff;
    bool isRoot() const { return root; }

    // The rows below, kept with each one's place: insertChild and takeChild renumber the
    // places lazily, so that a batch of changes renumbers once.
    void insertChild(int index, GroupViewerItem *child);
    GroupViewerItem *takeChild(int index);
    void renumberChildren() const;
    // The children were put in another order, or all replaced.
    void childrenReordered();
    void childrenCleared();
    void noteMoveInside(int index);
    static constexpr int nearbyMoves = 64;
    // Whether the row is one of a fill's not yet in the model.
    bool isDetached() const;
    static void deleteRows(QList<GroupViewerItem *> rows);

    MessageList *viewer = nullptr;
    Overview *message = nullptr;
    QString caption;
    int key = 0;
    quint32 state = 0;
    // A standalone summary (search, new mail, history) goes with its row.
    bool ownsMessage = false;
    bool root = false;
    bool expandable = false;
    bool autoOpened = false;
    // The open state asked for before the row was in the model.
    bool openWanted = false;
    // Listed among the top-level rows of its subject.
    bool inSubjectIndex = false;
    // Shown while a large group opens, until the fill's own rows take its place: no look-up
    // of the list's rows finds it.
    bool firstScreen = false;
    QPixmap headerIcon;

    GroupViewerItem *up = nullptr;
    QList<GroupViewerItem *> rows;
    // This row's place is stamp - up->stampBase; the places of children from renumberFrom on
    // may be stale, each by at most staleMoves places (the children put or taken inside the
    // list since it was numbered). Taking or putting a child at the front moves stampBase
    // instead.
    mutable int stamp = 0;
    int stampBase = 0;
    mutable int renumberFrom = noneStale;
    mutable int staleMoves = 0;
    // The fill that made the row, to tell a fill's rows from the model's.
    quint32 fillSerial = 0;

    mutable quint32 sortGeneration = 0;
    mutable bool sortFlagged = false;
    mutable std::array<SortValue, 3> sortValues;
};
