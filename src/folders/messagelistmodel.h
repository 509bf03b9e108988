#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>
#include <vector>

class GroupViewerItem;
class MessageList;

// The rows of a message list as the view sees them. Every text is read from the rows when the
// view asks; the rows themselves come and go through the list, which tells the model how.
class MessageListModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString text;
        QIcon icon;
        bool rightAligned = false;
    };
    // A parent row and its children in a new order.
    using Level = std::pair<GroupViewerItem *, QList<GroupViewerItem *>>;

    explicit MessageListModel(MessageList *owner);
    ~MessageListModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The invisible row above the top level.
    GroupViewerItem *root() const { return top; }
    int topLevelCount() const;
    GroupViewerItem *rowAt(const QModelIndex &index) const;
    // Invalid for no row and for the root.
    QModelIndex indexOf(const GroupViewerItem *row, int column = 0) const;

    void setColumns(const QList<Column> &columns);
    // A fill's rows: with the model empty in one reset, else after the rows there.
    void install(const QList<GroupViewerItem *> &topRows);
    // Every row out, and deleted.
    void clear();
    // parent null: the top level.
    void insertRow(GroupViewerItem *parent, int position, GroupViewerItem *row);
    void moveRow(GroupViewerItem *row, GroupViewerItem *parent, int position);
    // The rows out, one step for each run of neighbours, and deleted with the rows below them.
    void eraseRows(const QList<GroupViewerItem *> &rows);
    // Each level's children in their new order; open rows, the selection and the current row
    // stay with their rows.
    void reorder(const std::vector<Level> &levels);

    // The row's texts or pictures changed. The view is told at the next turn of the event
    // loop, row by row for a few rows and once for all when many changed: the view finds
    // each changed row by a search through its rows. False when the row was already noted.
    bool noteChanged(GroupViewerItem *row);
    // Many rows are about to change: the view is told once for all of them.
    void noteEveryRowChanged();
    void forgetRow(GroupViewerItem *row);
    void flushChanges();

private:
    GroupViewerItem *parentRow(const QModelIndex &parent) const;
    void queueFlush();

    MessageList *owner;
    GroupViewerItem *top;
    QList<Column> headers;
    QSet<GroupViewerItem *> changed;
    bool everyRowChanged = false;
    bool flushQueued = false;
};
