#pragma once

#include "folders/messagerows.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class MessageList;

// The rows of a message list as the view sees them: an index carries the row's number (see
// MessageRows), and every text is read from the row's summary when the view asks. The rows
// themselves come and go through the list, which tells the model how.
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
    using Row = MessageRows::Row;
    // A parent row and its children in a new order.
    struct Level
    {
        Row parent;
        const Row *rows;
        qsizetype count;
    };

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

    int topLevelCount() const;
    // The row of an index; noRow for an invalid one.
    Row rowAt(const QModelIndex &index) const;
    // Invalid for no row and for the root.
    QModelIndex indexOf(Row row, int column = 0) const;

    void setColumns(const QList<Column> &columns);
    // A fill's rows: with the model empty in one reset, else after the rows there.
    void install(const std::vector<Row> &topRows);
    // Every row under the top level out, and deleted.
    void clear();
    // Every row of the list out at once, the rows' table emptied by drop.
    void dropEveryRow(const std::function<void()> &drop);
    // parent noRow: the top level.
    void insertRow(Row parent, int position, Row row);
    void moveRow(Row row, Row parent, int position);
    // The rows out, one step for each run of neighbours, and deleted with the rows below them.
    void eraseRows(const QList<Row> &rows);
    // Each level's children in their new order; open rows, the selection and the current row
    // stay with their rows.
    void reorder(const std::vector<Level> &levels);

    // The row's texts or pictures changed. The view is told at the next turn of the event
    // loop, row by row for a few rows and once for all when many changed: the view finds
    // each changed row by a search through its rows. False when the row was already noted.
    bool noteChanged(Row row);
    // Many rows are about to change: the view is told once for all of them.
    void noteEveryRowChanged();
    void forgetRow(Row row);
    void flushChanges();

private:
    Row parentRow(const QModelIndex &parent) const;
    void queueFlush();

    MessageList *owner;
    QList<Column> headers;
    QSet<Row> changed;
    bool everyRowChanged = false;
    bool flushQueued = false;
};
