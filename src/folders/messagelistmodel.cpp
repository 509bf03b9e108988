#include "folders/messagelistmodel.h"

#include "folders/groupvieweritem.h"
#include "folders/messagelist.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

// Beyond this many changed rows the view is told once that every row may have changed.
constexpr qsizetype rowsToldOneByOne = 32;

} // namespace

MessageListModel::MessageListModel(MessageList *list)
    : QAbstractItemModel(list), owner(list), top(new GroupViewerItem(list))
{
}

MessageListModel::~MessageListModel()
{
    delete top;
}

GroupViewerItem *MessageListModel::rowAt(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<GroupViewerItem *>(index.internalPointer()) : nullptr;
}

GroupViewerItem *MessageListModel::parentRow(const QModelIndex &parent) const
{
    return parent.isValid() ? rowAt(parent) : top;
}

QModelIndex MessageListModel::indexOf(const GroupViewerItem *row, int column) const
{
    if (!row || row->isRoot() || !row->up)
        return QModelIndex();
    return createIndex(row->place(), column, const_cast<GroupViewerItem *>(row));
}

int MessageListModel::topLevelCount() const
{
    return top->childCount();
}

QModelIndex MessageListModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.column() > 0 || column < 0 || column >= headers.size())
        return QModelIndex();
    const GroupViewerItem *above = parentRow(parent);
    if (row < 0 || row >= above->childCount())
        return QModelIndex();
    return createIndex(row, column, above->rows.at(row));
}

QModelIndex MessageListModel::parent(const QModelIndex &child) const
{
    const GroupViewerItem *row = rowAt(child);
    if (!row || !row->up || row->up->isRoot())
        return QModelIndex();
    return createIndex(row->up->place(), 0, row->up);
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return parentRow(parent)->childCount();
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
    const GroupViewerItem *row = parentRow(parent);
    return row->childCount() > 0 || (parent.isValid() && (row->isExpandable() || row->isHeader()));
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    const GroupViewerItem *row = rowAt(index);
    return row ? row->data(index.column(), role) : QVariant();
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
    if (top->childCount() == 0) {
        beginResetModel();
        headers = columns;
        endResetModel();
        return;
    }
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
    flushChanges();
}

void MessageListModel::install(const QList<GroupViewerItem *> &topRows)
{
    if (topRows.isEmpty())
        return;
    if (top->childCount() == 0) {
        beginResetModel();
        top->rows = topRows;
        top->childrenCleared();
        top->childrenReordered();
        for (GroupViewerItem *row : topRows)
            row->up = top;
        endResetModel();
        return;
    }
    const int first = top->childCount();
    beginInsertRows(QModelIndex(), first, first + int(topRows.size()) - 1);
    for (GroupViewerItem *row : topRows)
        top->insertChild(top->childCount(), row);
    endInsertRows();
}

void MessageListModel::clear()
{
    beginResetModel();
    QList<GroupViewerItem *> rows = std::exchange(top->rows, {});
    for (GroupViewerItem *row : std::as_const(rows))
        row->up = nullptr;
    top->childrenCleared();
    changed.clear();
    everyRowChanged = false;
    endResetModel();
    GroupViewerItem::deleteRows(std::move(rows));
}

void MessageListModel::insertRow(GroupViewerItem *parent, int position, GroupViewerItem *row)
{
    GroupViewerItem *into = parent ? parent : top;
    beginInsertRows(indexOf(parent), position, position);
    into->insertChild(position, row);
    endInsertRows();
}

void MessageListModel::moveRow(GroupViewerItem *row, GroupViewerItem *parent, int position)
{
    GroupViewerItem *from = row->up;
    GroupViewerItem *into = parent ? parent : top;
    const int source = row->place();
    if (!beginMoveRows(indexOf(row->parent()), source, source, indexOf(parent), position))
        return;
    from->takeChild(source);
    if (from == into && position > source)
        --position;
    into->insertChild(position, row);
    if (from->childCount() == 0)
        from->setExpandable(false);
    endMoveRows();
}

void MessageListModel::eraseRows(const QList<GroupViewerItem *> &rows)
{
    // By parent, and there by place, each run of neighbours in one step from the last run
    // back, so that the places of the runs still to go stay as they are.
    QHash<GroupViewerItem *, QList<int>> places;
    QList<GroupViewerItem *> parents;
    for (GroupViewerItem *row : rows) {
        if (!row || !row->up)
            continue;
        if (!places.contains(row->up))
            parents.append(row->up);
        places[row->up].append(row->place());
    }
    QList<GroupViewerItem *> gone;
    for (GroupViewerItem *above : std::as_const(parents)) {
        QList<int> &list = places[above];
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        const QModelIndex parentIndex = indexOf(above);
        qsizetype end = list.size();
        while (end > 0) {
            qsizetype start = end - 1;
            while (start > 0 && list.at(start - 1) == list.at(start) - 1)
                --start;
            const int first = list.at(start);
            const int last = list.at(end - 1);
            beginRemoveRows(parentIndex, first, last);
            for (int place = last; place >= first; --place)
                gone.append(above->takeChild(place));
            endRemoveRows();
            end = start;
        }
        // The expand mark goes with the last child.
        if (above->childCount() == 0)
            above->setExpandable(false);
    }
    GroupViewerItem::deleteRows(std::move(gone));
}

void MessageListModel::reorder(const std::vector<Level> &levels)
{
    if (levels.empty())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QList<QPair<GroupViewerItem *, int>> held;
    held.reserve(before.size());
    for (const QModelIndex &index : before)
        held.append({rowAt(index), index.column()});
    for (const Level &level : levels) {
        level.first->rows = level.second;
        level.first->childrenReordered();
    }
    QModelIndexList after;
    after.reserve(held.size());
    for (const auto &[row, column] : std::as_const(held))
        after.append(indexOf(row, column));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool MessageListModel::noteChanged(GroupViewerItem *row)
{
    if (everyRowChanged)
        return false;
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
    flushQueued = true;
    QMetaObject::invokeMethod(this, &MessageListModel::flushChanges, Qt::QueuedConnection);
}

void MessageListModel::forgetRow(GroupViewerItem *row)
{
    if (!changed.isEmpty())
        changed.remove(row);
}

void MessageListModel::flushChanges()
{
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
        if (top->childCount() > 0)
            emit dataChanged(index(0, 0), index(top->childCount() - 1, lastColumn));
        return;
    }
    const QSet<GroupViewerItem *> rows = std::exchange(changed, {});
    for (GroupViewerItem *row : rows) {
        const QModelIndex first = indexOf(row);
        if (first.isValid())
            emit dataChanged(first, first.siblingAtColumn(lastColumn));
    }
}
