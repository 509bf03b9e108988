#include "toolkit/orvanelistview.h"

#include "toolkit/greyselectiondelegate.h"
#include "toolkit/orvanelistviewitem.h"

#include <algorithm>

#include <QApplication>
#include <QHash>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

bool isPlainDropAction(Qt::DropAction action)
{
    return action == Qt::CopyAction || action == Qt::LinkAction || action == Qt::MoveAction;
}

// The rows from the root down to the index, for comparing positions in tree order.
QList<int> treePath(QModelIndex index)
{
    QList<int> path;
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

// The selected rows (column 0), read from the selection's ranges: selectedRows() asks every
// range about every row, which grows with the square of the number of selected rows.
QModelIndexList selectedRowIndexes(const QItemSelectionModel *selection)
{
    QModelIndexList rows;
    QSet<QPair<QModelIndex, int>> seen;
    const QItemSelection ranges = selection->selection();
    for (const QItemSelectionRange &range : ranges) {
        if (range.left() != 0)
            continue;
        const QModelIndex parent = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (ranges.size() > 1) {
                const QPair<QModelIndex, int> key(parent, row);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
            }
            rows.append(range.model()->index(row, 0, parent));
        }
    }
    return rows;
}

} // namespace

OrvaneListView::OrvaneListView(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QTreeWidget(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
    if (flags)
        setWindowFlags(flags);
    setItemDelegate(new GreySelectionDelegate(this));
    // Drags and branch opening are this class's own; Qt's would run alongside them.
    setDragEnabled(false);
    setAutoExpandDelay(-1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The header paints whether each column is wholly selected, and asking walks every row:
    // after Select All each repaint of the header cost as much as the selection itself. Rows
    // are what is selected here and the header never shows columns as selected, so it gets
    // an empty selection of its own.
    header()->setSelectionModel(new QItemSelectionModel(model(), header()));
    autoOpenTimer = new QTimer(this);
    autoOpenTimer->setSingleShot(false);
    connect(autoOpenTimer, &QTimer::timeout, this, &OrvaneListView::slotAutoOpenTimeout);
}

void OrvaneListView::setDropsEnabled(bool enabled)
{
    dragAndDrop = enabled;
    setAcceptDrops(enabled);
    viewport()->setAcceptDrops(enabled);
}

// Counted from the selection's ranges rather than row by row: every selection change asks,
// and Select All on a long list is one range. Overlapping ranges of one parent count once.
int OrvaneListView::selectedCount() const
{
    QHash<QModelIndex, QList<QPair<int, int>>> spans;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        if (range.left() == 0)
            spans[range.parent()].append({range.top(), range.bottom()});
    qsizetype count = 0;
    for (QList<QPair<int, int>> &rows : spans) {
        std::sort(rows.begin(), rows.end());
        int end = -1;
        for (const auto &[top, bottom] : std::as_const(rows)) {
            const int from = std::max(top, end + 1);
            if (bottom >= from)
                count += bottom - from + 1;
            end = std::max(end, bottom);
        }
    }
    return int(count);
}

bool OrvaneListView::anySelectedItem(const std::function<bool(QTreeWidgetItem *)> &accepts) const
{
    const QItemSelection ranges = selectionModel()->selection();
    for (const QItemSelectionRange &range : ranges) {
        if (range.left() != 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (QTreeWidgetItem *item = itemFromIndex(range.model()->index(row, 0, range.parent()));
                item && accepts(item))
                return true;
    }
    return false;
}

QTreeWidgetItem *OrvaneListView::selectedItem(bool requireSingle) const
{
    const QModelIndexList rows = selectedRowIndexes(selectionModel());
    if (rows.isEmpty() || (requireSingle && rows.size() != 1))
        return nullptr;
    QModelIndex first = rows.first();
    QList<int> firstPath = treePath(first);
    for (const QModelIndex &row : rows) {
        QList<int> path = treePath(row);
        if (path < firstPath) {
            first = row;
            firstPath = std::move(path);
        }
    }
    return itemFromIndex(first);
}

void OrvaneListView::deselectNestedItems()
{
    QItemSelectionModel *selection = selectionModel();
    QList<QTreeWidgetItem *> nested;
    for (const QModelIndex &row : selectedRowIndexes(selection)) {
        for (QModelIndex above = row.parent(); above.isValid(); above = above.parent()) {
            if (selection->isSelected(above)) {
                nested.append(itemFromIndex(row));
                break;
            }
        }
    }
    for (QTreeWidgetItem *item : nested)
        item->setSelected(false);
    if (!nested.isEmpty())
        viewport()->update();
}

void OrvaneListView::setSorting(int column, bool ascending)
{
    QTreeWidgetItem *noted = selectedItem(false);
    if (column < 0) {
        setSortingEnabled(false);
    } else {
        header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        setSortingEnabled(true);
    }
    if (noted)
        scrollToItem(noted);
}

void OrvaneListView::setRenameEnabled(int column, bool enabled)
{
    if (enabled)
        renameColumns.insert(column);
    else
        renameColumns.remove(column);
}

bool OrvaneListView::hasKeyboardFocus() const
{
    if (hasFocus())
        return true;
    QWidget *proxy = focusProxy();
    return proxy && proxy->hasFocus();
}

bool OrvaneListView::isOrvaneRow(const QModelIndex &index) const
{
    return dynamic_cast<OrvaneListViewItem *>(itemFromIndex(index)) != nullptr;
}

QTreeWidgetItem *OrvaneListView::autoOpenItem() const
{
    return autoOpenRow.isValid() ? itemFromIndex(autoOpenRow) : nullptr;
}

bool OrvaneListView::autoOpenPending() const
{
    return autoOpenTimer->isActive();
}

int OrvaneListView::autoOpenInterval() const
{
    return autoOpenTimer->interval();
}

bool OrvaneListView::canAcceptDrop(QDropEvent *, QTreeWidgetItem *)
{
    return false;
}

void OrvaneListView::handleDrop(QDropEvent *, QTreeWidgetItem *)
{
}

QDrag *OrvaneListView::makeDragObject(int &)
{
    return nullptr;
}

void OrvaneListView::dragFinished()
{
}

Qt::DropAction OrvaneListView::execDrag(QDrag *drag, Qt::DropActions actions)
{
    return drag->exec(actions);
}

QTreeWidgetItem *OrvaneListView::textAreaItemAt(const QPoint &pos) const
{
    QTreeWidgetItem *item = itemAt(pos);
    if (!item)
        return nullptr;
    // The branch decoration is the part of column 0 left of the row's text.
    if (columnAt(pos.x()) == 0 && pos.x() < visualRect(indexFromItem(item, 0)).left())
        return nullptr;
    return item;
}

void OrvaneListView::makeCurrent(QTreeWidgetItem *item)
{
    selectionModel()->setCurrentIndex(item ? indexFromItem(item) : QModelIndex(),
                                      QItemSelectionModel::NoUpdate);
}

void OrvaneListView::selectAlone(QTreeWidgetItem *item)
{
    clearSelection();
    item->setSelected(true);
    makeCurrent(item);
}

void OrvaneListView::repaintSelection()
{
    viewport()->update();
}

void OrvaneListView::focusInEvent(QFocusEvent *event)
{
    repaintSelection();
    QTreeWidget::focusInEvent(event);
}

void OrvaneListView::focusOutEvent(QFocusEvent *event)
{
    repaintSelection();
    QTreeWidget::focusOutEvent(event);
}

void OrvaneListView::mousePressEvent(QMouseEvent *event)
{
    dragArmed = false;
    pressedOnSelected = false;
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *item = textAreaItemAt(pos);
    if (!item) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->button()) {
    case Qt::RightButton:
        if (!item->isSelected())
            selectAlone(item);
        swallowContextMenu = true;
        emit contextMenuRequested(item, event->globalPosition().toPoint(), columnAt(pos.x()));
        return;
    case Qt::MiddleButton:
        if (!middleClick)
            break;
        if (!item->isSelected())
            selectAlone(item);
        emit middleClicked(item);
        return;
    case Qt::LeftButton:
        if (!dragAndDrop)
            break;
        pressPos = pos;
        dragArmed = true;
        pressedOnSelected = item->isSelected();
        // Leaves the selection alone so that it can be dragged as a whole.
        if (pressedOnSelected
            || ((mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier))) {
            setFocus(Qt::MouseFocusReason);
            return;
        }
        break;
    default:
        break;
    }
    QTreeWidget::mousePressEvent(event);
}

void OrvaneListView::mouseReleaseEvent(QMouseEvent *event)
{
    dragArmed = false;
    const QPoint pos = event->position().toPoint();
    QTreeWidgetItem *item = textAreaItemAt(pos);
    if (!item || !dragAndDrop || event->button() != Qt::LeftButton) {
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    if (shift) {
        QTreeWidget::mouseReleaseEvent(event);
        return;
    }
    // The base's press may have started a selection state that only its release would end.
    setState(QAbstractItemView::NoState);
    const bool samePlace = textAreaItemAt(pressPos) == item;
    if (!ctrl) {
        if (samePlace) {
            const int column = columnAt(pos.x());
            selectAlone(item);
            emit itemClicked(item, column);
            if (pressedOnSelected && renameEnabled(column))
                startRename(item, column);
        }
    } else if (samePlace) {
        item->setSelected(!item->isSelected());
        makeCurrent(item);
    }
}

void OrvaneListView::mouseMoveEvent(QMouseEvent *event)
{
    // Never the base: it would extend the selection by dragging and start drags of its own.
    if (!dragArmed)
        return;
    const QPoint moved = event->position().toPoint() - pressPos;
    if (moved.manhattanLength() <= QApplication::startDragDistance())
        return;
    dragArmed = false;
    int dragMode = 0;
    QPointer<QDrag> drag = makeDragObject(dragMode);
    if (!drag)
        return;
    Qt::DropActions actions;
    switch (dragMode) {
    case 1: actions = Qt::CopyAction; break;
    case 2: actions = Qt::MoveAction; break;
    case 3: actions = Qt::LinkAction; break;
    default: actions = Qt::CopyAction | Qt::MoveAction; break;
    }
    const Qt::DropAction result = execDrag(drag, actions);
    if (drag)
        drag->deleteLater();
    // Only a move may let a subclass delete the originals; a copy must leave them.
    if (dragMode != 1 && dragMode != 3 && result == Qt::MoveAction)
        dragFinished();
}

void OrvaneListView::contextMenuEvent(QContextMenuEvent *event)
{
    if (swallowContextMenu && event->reason() == QContextMenuEvent::Mouse) {
        swallowContextMenu = false;
        event->accept();
        return;
    }
    swallowContextMenu = false;
    QTreeWidget::contextMenuEvent(event);
}

void OrvaneListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!dragAndDrop) {
        QTreeWidget::dragEnterEvent(event);
        return;
    }
    if (!isPlainDropAction(event->proposedAction())) {
        event->ignore();
        return;
    }
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (!canAcceptDrop(event, item) && !(item && canAcceptDrop(event, nullptr))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setFocus(Qt::OtherFocusReason);
    savedCurrent = currentIndex();
    if (item) {
        autoOpenRow = indexFromItem(item);
        autoOpenTimer->start(autoOpenDelay);
    }
}

void OrvaneListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!dragAndDrop) {
        QTreeWidget::dragMoveEvent(event);
        return;
    }
    if (!isPlainDropAction(event->proposedAction())) {
        event->ignore();
        return;
    }
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    const bool viewAnswer = canAcceptDrop(event, nullptr);
    const bool itemAnswer = item ? canAcceptDrop(event, item) : viewAnswer;
    if (!viewAnswer && !itemAnswer) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (item) {
        if (itemAnswer)
            makeCurrent(item);
        if (autoOpenItem() != item) {
            autoOpenTimer->start(autoOpenDelay);
            autoOpenRow = indexFromItem(item);
        }
    } else {
        autoOpenTimer->stop();
        autoOpenRow = QPersistentModelIndex();
    }
}

void OrvaneListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!dragAndDrop) {
        QTreeWidget::dragLeaveEvent(event);
        return;
    }
    autoOpenTimer->stop();
    autoOpenRow = QPersistentModelIndex();
    selectionModel()->setCurrentIndex(savedCurrent, QItemSelectionModel::NoUpdate);
    event->accept();
}

void OrvaneListView::dropEvent(QDropEvent *event)
{
    if (!dragAndDrop) {
        QTreeWidget::dropEvent(event);
        return;
    }
    autoOpenTimer->stop();
    QTreeWidgetItem *item = itemAt(event->position().toPoint());
    if (!canAcceptDrop(event, item) && !(item && canAcceptDrop(event, nullptr))) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    handleDrop(event, item);
}

void OrvaneListView::slotAutoOpenTimeout()
{
    if (!dragAndDrop)
        return;
    autoOpenTimer->stop();
    QTreeWidgetItem *item = autoOpenItem();
    if (item && !item->isExpanded()) {
        item->setExpanded(true);
        viewport()->update();
    }
}

void OrvaneListView::startRename(QTreeWidgetItem *item, int column)
{
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    renameRow = indexFromItem(item, column);
    renameColumn = column;
    renameCommitted = false;
    editItem(item, column);
}

void OrvaneListView::commitData(QWidget *editor)
{
    QTreeWidget::commitData(editor);
    if (!renameRow.isValid())
        return;
    renameCommitted = true;
    if (auto *row = dynamic_cast<OrvaneListViewItem *>(itemFromIndex(renameRow)))
        row->okRename(renameColumn);
}

void OrvaneListView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const QPersistentModelIndex row = renameRow;
    const int column = renameColumn;
    const bool committed = renameCommitted;
    renameRow = QPersistentModelIndex();
    renameColumn = -1;
    renameCommitted = false;
    QTreeWidget::closeEditor(editor, hint);
    if (!committed && row.isValid())
        if (auto *item = dynamic_cast<OrvaneListViewItem *>(itemFromIndex(row)))
            item->cancelRename(column);
}
