/*
 * Presents the message list's row table to Qt's views as a tree. An index carries nothing but a
 * row id and its place; parents and children are read from the table on each call. Changes to the
 * shown structure are made between Qt's begin and end calls, because a view's places go stale if
 * the table changes under it unannounced. Changes to a row's content are only noted, then told
 * together by a flush queued on the event loop. Rows removed here go back to the list for deletion
 * once the view has been told.
 */
#include "folders/messagelistmodel.h"

#include "folders/groupvieweritem_p.h"
#include "folders/messagelist.h"

#include <QHash>

#include <algorithm>
#include <utility>

using Row = MessageRows::Row;

namespace {

// Beyond this many changed rows the view is told once that every row may have changed.
constexpr qsizetype rowsToldOneByOne = 32;

} // namespace

MessageListModel::MessageListModel(MessageList *list) : QAbstractItemModel(list), owner(list)
{
}

MessageListModel::~MessageListModel() = default;

Row MessageListModel::rowAt(const QModelIndex &index) const
{
    return index.isValid() ? Row(index.internalId()) : MessageRows::noRow;
}

// Qt's invalid parent means the top level, which the table keeps under modelRoot; rowAt alone
// would give noRow for it.
Row MessageListModel::parentRow(const QModelIndex &parent) const
{
    return parent.isValid() ? rowAt(parent) : MessageRows::modelRoot;
}

// Gives an invalid index for whatever the view does not hold: the two roots, a row without a
// parent and a row still in the fill. Callers rely on this, as an invalid index also stands for
// the top level. The place is looked up now, so the index holds only until the next change of
// structure.
QModelIndex MessageListModel::indexOf(Row row, int column) const
{
    const MessageRows &rows = owner->rowTable();
    if (row == MessageRows::noRow || row == MessageRows::modelRoot || row == MessageRows::fillRoot
        || rows.up(row) == MessageRows::noRow || rows.has(row, MessageRows::InFill))
        return QModelIndex();
    return createIndex(rows.placeOf(row), column, quintptr(row));
}

int MessageListModel::topLevelCount() const
{
    return owner->rowTable().childCount(MessageRows::modelRoot);
}

QModelIndex MessageListModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 has children, as Qt's views expect; rowCount and hasChildren keep to the same
    // rule.
    if (parent.column() > 0 || column < 0 || column >= headers.size())
        return QModelIndex();
    const Row above = parentRow(parent);
    const MessageRows &rows = owner->rowTable();
    if (row < 0 || row >= rows.childCount(above))
        return QModelIndex();
    return createIndex(row, column, quintptr(rows.childAt(above, row)));
}

QModelIndex MessageListModel::parent(const QModelIndex &child) const
{
    const Row row = rowAt(child);
    if (row == MessageRows::noRow)
        return QModelIndex();
    const MessageRows &rows = owner->rowTable();
    const Row up = rows.up(row);
    if (up == MessageRows::noRow || up == MessageRows::modelRoot || up == MessageRows::fillRoot)
        return QModelIndex();
    return createIndex(rows.placeOf(up), 0, quintptr(up));
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return owner->rowTable().childCount(parentRow(parent));
}

int MessageListModel::columnCount(const QModelIndex &) const
{
    return int(headers.size());
}

// Header rows and rows marked expandable show the expand mark without children too.
bool MessageListModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    // The view asks for every row it lays out: rows of a list that never nests are not read.
    if (parent.isValid() && !owner->rowsNest())
        return false;
    const MessageRows &rows = owner->rowTable();
    const Row row = parentRow(parent);
    return rows.childCount(row) > 0
        || (parent.isValid() && (rows.has(row, MessageRows::Expandable) || rows.has(row, MessageRows::HeaderBit)));
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    const Row row = rowAt(index);
    return row != MessageRows::noRow ? GroupViewerItem::dataOf(owner, row, index.column(), role)
                                     : QVariant();
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= headers.size())
        return QVariant();
    const Column &column = headers.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return column.text;
    case Qt::DecorationRole:
        // An empty QVariant, here and for the alignment, leaves the view to its own default.
        return column.icon.isNull() ? QVariant() : QVariant(column.icon);
    case Qt::TextAlignmentRole:
        return column.rightAligned ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// A list showing rows keeps what the view holds for them (open rows, the selection): the
// columns are added or taken at the end.
void MessageListModel::setColumns(const QList<Column> &columns)
{
    const int before = int(headers.size());
    const int after = int(columns.size());
    // With no rows there is nothing for the view to lose, so a plain reset will do.
    if (topLevelCount() == 0) {
        beginResetModel();
        headers = columns;
        endResetModel();
        return;
    }
    // Only the difference in count is announced: going from 5 columns to 7 inserts 5 and 6, going
    // back removes them. The columns before those may have changed as well, which is why the
    // headers and every row are announced afterwards.
    if (after > before) {
        beginInsertColumns(QModelIndex(), before, after - 1);
        headers = columns;
        endInsertColumns();
    } else if (after < before) {
        beginRemoveColumns(QModelIndex(), after, before - 1);
        headers = columns;
        endRemoveColumns();
    } else {
        headers = columns;
    }
    if (after > 0)
        emit headerDataChanged(Qt::Horizontal, 0, after - 1);
    everyRowChanged = true;
    // Called directly, so the view is told before this returns. A flush already queued will then
    // find nothing left to tell.
    flushChanges();
}

// Puts rows at the top level. An empty list takes them in one reset; otherwise they are appended,
// so that 3 rows added to 100 are announced as 100 to 102.
void MessageListModel::install(const std::vector<Row> &topRows)
{
    if (topRows.empty())
        return;
    MessageRows &rows = owner->rows;
    if (topLevelCount() == 0) {
        beginResetModel();
        rows.setChildren(MessageRows::modelRoot, topRows.data(), qsizetype(topRows.size()));
        endResetModel();
        return;
    }
    const int first = topLevelCount();
    beginInsertRows(QModelIndex(), first, first + int(topRows.size()) - 1);
    for (Row row : topRows)
        rows.insertChild(MessageRows::modelRoot, rows.childCount(MessageRows::modelRoot), row);
    endInsertRows();
}

// Empties the top level. The row ids are copied out first, since emptying the root would lose
// them, and the rows are deleted only after the reset has ended and the view has let go of its
// indexes. Pending change notes are dropped because they may name these rows.
void MessageListModel::clear()
{
    beginResetModel();
    MessageRows &rows = owner->rows;
    std::vector<Row> top;
    top.reserve(size_t(topLevelCount()));
    for (int i = 0; i < topLevelCount(); ++i)
        top.push_back(rows.childAt(MessageRows::modelRoot, i));
    rows.setChildren(MessageRows::modelRoot, nullptr, 0);
    for (Row row : top)
        rows.detach(row);
    changed.clear();
    everyRowChanged = false;
    endResetModel();
    owner->deleteRows(std::move(top));
}

// Runs the caller's own change of the table inside a reset, after which the view reads everything
// anew. Noted changes are dropped, since the rows they name may be gone.
void MessageListModel::dropEveryRow(const std::function<void()> &drop)
{
    beginResetModel();
    drop();
    changed.clear();
    everyRowChanged = false;
    endResetModel();
}

void MessageListModel::insertRow(Row parent, int position, Row row)
{
    const Row into = parent != MessageRows::noRow ? parent : MessageRows::modelRoot;
    beginInsertRows(indexOf(parent), position, position);
    owner->rows.insertChild(into, position, row);
    endInsertRows();
}

// The position is counted as before the move, as beginMoveRows expects: the row goes in front of
// the child now at that place.
void MessageListModel::moveRow(Row row, Row parent, int position)
{
    MessageRows &rows = owner->rows;
    const Row from = rows.up(row);
    const Row into = parent != MessageRows::noRow ? parent : MessageRows::modelRoot;
    const int source = rows.placeOf(row);
    // Qt refuses a move that would leave the row where it is or put it under itself; the table is
    // then left untouched.
    if (!beginMoveRows(indexOf(owner->parentRow(row)), source, source, indexOf(parent), position))
        return;
    rows.takeChild(from, source);
    // Taking the row out shifts the later places down by one: a move from 2 to 5 under the same
    // parent inserts at 4.
    if (from == into && position > source)
        --position;
    rows.insertChild(into, position, row);
    if (rows.childCount(from) == 0)
        rows.set(from, MessageRows::Expandable, false);
    endMoveRows();
}

void MessageListModel::eraseRows(const QList<Row> &gone)
{
    MessageRows &rows = owner->rows;
    // By parent, and there by place, each run of neighbours in one step from the last run
    // back, so that the places of the runs still to go stay as they are.
    QHash<Row, QList<int>> places;
    QList<Row> parents;
    for (Row row : gone) {
        if (row == MessageRows::noRow || rows.up(row) == MessageRows::noRow)
            continue;
        const Row up = rows.up(row);
        if (!places.contains(up))
            parents.append(up);
        places[up].append(rows.placeOf(row));
    }
    std::vector<Row> taken;
    for (Row above : std::as_const(parents)) {
        QList<int> &list = places[above];
        std::sort(list.begin(), list.end());
        // A row given twice would otherwise be taken twice, the second time removing a neighbour
        // that moved into its place.
        list.erase(std::unique(list.begin(), list.end()), list.end());
        const QModelIndex parentIndex = indexOf(above);
        qsizetype end = list.size();
        // With places 3, 5, 6 and 7, the run 5 to 7 goes first and then 3, each with its own
        // announcement.
        while (end > 0) {
            qsizetype start = end - 1;
            while (start > 0 && list.at(start - 1) == list.at(start) - 1)
                --start;
            const int first = list.at(start);
            const int last = list.at(end - 1);
            beginRemoveRows(parentIndex, first, last);
            for (int place = last; place >= first; --place)
                taken.push_back(rows.takeChild(above, place));
            endRemoveRows();
            end = start;
        }
        // The expand mark goes with the last child.
        if (rows.childCount(above) == 0)
            rows.set(above, MessageRows::Expandable, false);
    }
    owner->deleteRows(std::move(taken));
}

// Gives the parents their children in a new order while the view keeps its selection, current row
// and open rows. Those are persistent indexes, which hold places, so each is remembered by row id
// and made again from the new order.
void MessageListModel::reorder(const std::vector<Level> &levels)
{
    if (levels.empty())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal, because a view may make further persistent indexes in answer to it.
    const QModelIndexList before = persistentIndexList();
    QList<QPair<Row, int>> held;
    held.reserve(before.size());
    for (const QModelIndex &index : before)
        held.append({rowAt(index), index.column()});
    for (const Level &level : levels)
        owner->rows.setChildren(level.parent, level.rows, level.count);
    QModelIndexList after;
    after.reserve(held.size());
    for (const auto &[row, column] : std::as_const(held))
        after.append(indexOf(row, column));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Returns true when the call added something to tell, false when the row was already covered.
bool MessageListModel::noteChanged(Row row)
{
    if (everyRowChanged)
        return false;
    // With 32 rows noted, the next call turns them into one notice for the whole list, even if its
    // row is among them.
    if (changed.size() >= rowsToldOneByOne) {
        noteEveryRowChanged();
        return true;
    }
    if (changed.contains(row))
        return false;
    changed.insert(row);
    queueFlush();
    return true;
}

void MessageListModel::noteEveryRowChanged()
{
    everyRowChanged = true;
    changed.clear();
    queueFlush();
}

void MessageListModel::queueFlush()
{
    if (flushQueued)
        return;
    // However many changes are noted in one turn of the event loop, a single flush is queued for
    // them.
    flushQueued = true;
    QMetaObject::invokeMethod(this, &MessageListModel::flushChanges, Qt::QueuedConnection);
}

// A row being deleted must leave the notes, since flushChanges looks up each noted id in the
// table.
void MessageListModel::forgetRow(Row row)
{
    if (!changed.isEmpty())
        changed.remove(row);
}

void MessageListModel::flushChanges()
{
    // Cleared before any signal goes out, so that a change noted by a receiver queues a flush of
    // its own.
    flushQueued = false;
    const int lastColumn = columnCount() - 1;
    if (lastColumn < 0) {
        changed.clear();
        everyRowChanged = false;
        return;
    }
    if (everyRowChanged) {
        everyRowChanged = false;
        changed.clear();
        if (topLevelCount() > 0)
            emit dataChanged(index(0, 0), index(topLevelCount() - 1, lastColumn));
        return;
    }
    // The set is taken out first: a receiver that notes another row then fills a fresh set instead
    // of altering the one being walked.
    const QSet<Row> rows = std::exchange(changed, {});
    for (Row row : rows) {
        const QModelIndex first = indexOf(row);
        // A row noted while outside the view, such as one still in the fill, has no valid index
        // and is passed over.
        if (first.isValid())
            emit dataChanged(first, first.siblingAtColumn(lastColumn));
    }
}
