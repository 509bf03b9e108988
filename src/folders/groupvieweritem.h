#pragma once

#include "toolkit/orvanelistviewitem.h"

#include <QCollatorSortKey>
#include <QString>

#include <optional>
#include <vector>

class Group;
class MessageList;
class Overview;

// A row of a message list: a message row showing one summary, or a header row grouping
// message rows under a caption. Rows keep no column strings; every text, icon and colour is
// read from the summary and the store when the view asks.
class GroupViewerItem : public OrvaneListViewItem
{
public:
    // Bits of the state word.
    static constexpr quint32 ReadBit = 0x1;
    static constexpr quint32 HeaderBit = 0x2;
    // The role the delegate reads for a message's own colour.
    static constexpr int OwnColourRole = Qt::UserRole + 1;

    // A header row at the top level.
    GroupViewerItem(MessageList *viewer, const QString &caption, int key, const QPixmap &icon);
    // A message row at the top level or under parent.
    GroupViewerItem(MessageList *viewer, Overview *message);
    GroupViewerItem(QTreeWidgetItem *parent, MessageList *viewer, Overview *message);
    ~GroupViewerItem() override;

    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;

    MessageList *listOwner() const { return viewer; }
    Overview *summary() const { return message; }
    const QString &headerCaption() const { return caption; }
    int headerKey() const { return key; }
    bool isHeader() const { return (stateWord() & HeaderBit) != 0; }
    bool lastSeenRead() const { return (stateWord() & ReadBit) != 0; }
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
    // The row's place at the top level, counting the detached rows of a fill after the
    // attached ones; -1 for a child row.
    int topLevelIndex() const;

    int score() const;
    void countThread(int *total, int *unread, int *flagged) const;
    bool hasUnread(bool collapsed) const;
    bool hasDeleted(bool collapsed) const;

    // A new row for the same summary under parent (top level when null), this row's
    // children copied below it; false when the row has no summary.
    bool copyInto(QTreeWidgetItem *parent);

    // The status picture of a message by its state.
    static QString statusIconName(bool flagged, bool attachments, bool replied, bool read);
    // The faded form of a text colour.
    static QColor fadedColour(const QColor &colour);

private:
    friend class MessageList;

    struct SortValue
    {
        qint64 number = 0;
        qint64 second = 0;
        std::optional<QCollatorSortKey> text;
    };
    const SortValue &sortValue(int position) const;
    void registerMessage();

    static QTreeWidget *viewForNewTopRow(MessageList *owner);
    void keepIfDetached();

    MessageList *viewer = nullptr;
    Overview *message = nullptr;
    // The row's place among the detached rows of a fill, -1 when attached.
    int detachedSlot = -1;
    QString caption;
    int key = 0;
    // A standalone summary (search, new mail, history) goes with its row.
    bool ownsMessage = false;
    QPixmap headerIcon;
    mutable quint32 sortGeneration = 0;
    mutable bool sortFlagged = false;
    // The row's place among its siblings in a sort worked out before the view's sort runs.
    mutable int sortRank = 0;
    mutable std::vector<SortValue> sortValues;
};
