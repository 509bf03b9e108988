#pragma once

#include "folders/messagerows.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QVariant>

class Group;
class MessageList;
class Overview;

// A row of a message list: a message row showing one summary, or a header row grouping
// message rows under a caption. The list keeps its rows as numbers (MessageRows); this is a
// handle on one of them, made when a caller asks for the row and gone with the row, so that
// a list of a million messages holds handles only for the rows reasoned about one at a time.
// Rows keep no column strings: every text, icon and colour is read from the summary and the
// store when asked. The view holds which rows are open and selected.
class GroupViewerItem
{
public:
    // Bits of the state word.
    static constexpr quint32 ReadBit = MessageRows::ReadBit;
    static constexpr quint32 HeaderBit = MessageRows::HeaderBit;
    // The role the delegate reads for a message's own colour.
    static constexpr int OwnColourRole = Qt::UserRole + 1;

    GroupViewerItem(const GroupViewerItem &) = delete;
    GroupViewerItem &operator=(const GroupViewerItem &) = delete;

    // --- The tree, as the view's rows: a top-level row has no parent ---
    GroupViewerItem *parent() const;
    GroupViewerItem *child(int index) const;
    int childCount() const;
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
    void setExpandable(bool on);
    bool isExpandable() const;
    // Open: a closed row opens and is marked. Close: only a marked row closes, so closing
    // undoes only what opening did.
    void setOpenTree(bool open, bool recursive);
    void setOpenToRoot(bool open, bool skipSelf);
    bool isAutoOpened() const;

    QString text(int column) const;
    QVariant data(int column, int role) const;

    MessageList *listOwner() const { return viewer; }
    // The summary shown; for an entry of the group's summary table its handle.
    Overview *summary() const;
    const QString &headerCaption() const;
    int headerKey() const;
    quint32 stateWord() const;
    bool isHeader() const;
    bool lastSeenRead() const;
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

    MessageRows::Row rowId() const { return row; }

    // The same for a row of a list by its number, without a handle: the model, the sorts and
    // the walks read rows this way.
    using Row = MessageRows::Row;
    static QString columnTextOf(const MessageList *list, Row row, int kind, bool placeholders);
    static QString iconNameOf(const MessageList *list, Row row, int column, bool *locked);
    static QPixmap pixmapOf(const MessageList *list, Row row, int column);
    static QColor textColourOf(const MessageList *list, Row row);
    static QVariant dataOf(const MessageList *list, Row row, int column, int role);
    static int compareRows(const MessageList *list, Row a, Row b, int column, bool ascending);
    static int scoreOf(const MessageList *list, Row row);
    static void countThreadOf(const MessageList *list, Row row, int *total, int *unread, int *flagged);
    static bool hasUnreadOf(const MessageList *list, Row row, bool collapsed);
    static bool hasDeletedOf(const MessageList *list, Row row, bool collapsed);
    // The order of rows equal on every sort key: group, then message number.
    static quint64 tieKeyOf(const MessageList *list, Row row);

private:
    friend class MessageList;
    GroupViewerItem(MessageList *owner, MessageRows::Row id) : viewer(owner), row(id) {}
    ~GroupViewerItem() = default;

    MessageList *viewer;
    MessageRows::Row row;
};
