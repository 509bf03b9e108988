/*
 * Replaces a Qt tree view's own handling of clicks and drags and reports the results to virtual
 * hooks as column 0 indexes. With dragAndDrop on, a left press arms a drag and may put off the
 * selection change; a move past the start distance runs the drag, while a release without one
 * completes the click. An incoming drag shares autoOpenRow and autoOpenTimer across enter, move,
 * leave and drop, so that resting on a closed branch opens it. The default hooks refuse drops and
 * offer nothing to drag, so a subclass must override them to take part.
 */
#include "toolkit/orvaneviewbehaviour.h"

#include "toolkit/greyselectiondelegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Compares with single values, so IgnoreAction, TargetMoveAction and combined actions fail.
bool isPlainDropAction(Qt::DropAction action)
{
    return action == Qt::CopyAction || action == Qt::LinkAction || action == Qt::MoveAction;
}

// Above this many rows a selection change repaints the whole viewport.
constexpr int rowsRepaintedOneByOne = 64;

} // namespace

template <class View>
OrvaneViewBehaviour<View>::OrvaneViewBehaviour(QWidget *parent) : View(parent)
{
    // The delegate asks through a lambda at paint time, when the virtual call reaches the
    // subclass's override; a call from this constructor would not.
    this->setItemDelegate(new GreySelectionDelegate(
        this, [this](const QModelIndex &index) { return greysSelection(index); }));
    // Drags and branch opening are this class's own; Qt's would run alongside them.
    this->setDragEnabled(false);
    this->setAutoExpandDelay(-1);
    // Editors open only when code asks for one, as OrvaneListView does for a rename.
    this->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A QTreeWidget has its model and selection model by now. A plain QTreeView gets them later
    // through setModel, which comes by way of setSelectionModel below.
    if (this->selectionModel())
        giveHeaderItsOwnSelection();
    autoOpenTimer = new QTimer(this);
    autoOpenTimer->setSingleShot(false);
    QObject::connect(autoOpenTimer, &QTimer::timeout, this, [this] { autoOpenTimeout(); });
}

// The header paints whether each column is wholly selected, and asking walks every row: after
// Select All each repaint of the header cost as much as the selection itself. Rows are what is
// selected here and the header never shows columns as selected, so it gets an empty selection
// of its own.
template <class View>
void OrvaneViewBehaviour<View>::giveHeaderItsOwnSelection()
{
    QHeaderView *header = this->header();
    // The old model is deleted only after the header has switched to the new one.
    QItemSelectionModel *old = headerSelection;
    headerSelection = new QItemSelectionModel(this->model(), header);
    header->setSelectionModel(headerSelection);
    delete old;
}

// QTreeView hands the view's selection model to the header too, so the header's own must be put
// back after the base call.
template <class View>
void OrvaneViewBehaviour<View>::setSelectionModel(QItemSelectionModel *selectionModel)
{
    View::setSelectionModel(selectionModel);
    giveHeaderItsOwnSelection();
}

template <class View>
QRegion OrvaneViewBehaviour<View>::visualRegionForSelection(const QItemSelection &selection) const
{
    // Counting stops as soon as the limit is passed: ranges of 40 and 30 rows make 70, over 64,
    // and the whole viewport is repainted without working out a region per row. Exactly 64 rows
    // still go to the base.
    qsizetype rows = 0;
    for (const QItemSelectionRange &range : selection) {
        rows += range.height();
        if (rows > rowsRepaintedOneByOne)
            return this->viewport()->rect();
    }
    return View::visualRegionForSelection(selection);
}

template <class View>
void OrvaneViewBehaviour<View>::setDropsEnabled(bool enabled)
{
    dragAndDrop = enabled;
    this->setAcceptDrops(enabled);
    // In a scroll area the drag events arrive at the viewport, so it needs the setting as well.
    this->viewport()->setAcceptDrops(enabled);
}

template <class View>
bool OrvaneViewBehaviour<View>::hasKeyboardFocus() const
{
    return hasKeyboardFocusIn(this);
}

template <class View>
bool OrvaneViewBehaviour<View>::autoOpenPending() const
{
    return autoOpenTimer->isActive();
}

template <class View>
int OrvaneViewBehaviour<View>::autoOpenInterval() const
{
    return autoOpenTimer->interval();
}

template <class View>
bool OrvaneViewBehaviour<View>::acceptsDropAt(QDropEvent *, const QModelIndex &)
{
    return false;
}

template <class View>
void OrvaneViewBehaviour<View>::dropAt(QDropEvent *, const QModelIndex &)
{
}

// The parameter is the drag mode to fill in: 1 copy, 2 move, 3 link, anything else copy or move.
// Returning null means there is nothing to drag, and mouseMoveEvent then gives up.
template <class View>
QDrag *OrvaneViewBehaviour<View>::makeDragObject(int &)
{
    return nullptr;
}

template <class View>
void OrvaneViewBehaviour<View>::dragFinished()
{
}

// Returns only when the drag has ended, with the action the target took.
template <class View>
Qt::DropAction OrvaneViewBehaviour<View>::execDrag(QDrag *drag, Qt::DropActions actions)
{
    return drag->exec(actions);
}

template <class View>
void OrvaneViewBehaviour<View>::rowContextMenu(const QModelIndex &, const QPoint &, int)
{
}

template <class View>
void OrvaneViewBehaviour<View>::rowMiddleClicked(const QModelIndex &)
{
}

template <class View>
void OrvaneViewBehaviour<View>::selectedRowClickedAgain(const QModelIndex &, int)
{
}

template <class View>
bool OrvaneViewBehaviour<View>::greysSelection(const QModelIndex &) const
{
    return true;
}

// Reduced to column 0, so two positions in different columns of one row compare equal.
template <class View>
QModelIndex OrvaneViewBehaviour<View>::rowAt(const QPoint &pos) const
{
    const QModelIndex index = this->indexAt(pos);
    return index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
}

// Invalid for the empty area and for the branch decoration; a press there goes to the base, which
// opens and closes branches.
template <class View>
QModelIndex OrvaneViewBehaviour<View>::textAreaRowAt(const QPoint &pos) const
{
    const QModelIndex row = rowAt(pos);
    if (!row.isValid())
        return row;
    // The branch decoration is the part of column 0 left of the row's text.
    if (this->columnAt(pos.x()) == 0 && pos.x() < this->visualRect(row).left())
        return QModelIndex();
    return row;
}

template <class View>
bool OrvaneViewBehaviour<View>::isSelectedRow(const QModelIndex &row) const
{
    return this->selectionModel()->isSelected(row);
}

// NoUpdate moves the current row without touching the selection, so a drag can mark its target
// while the selected rows stay as they are.
template <class View>
void OrvaneViewBehaviour<View>::makeCurrent(const QModelIndex &row)
{
    this->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
}

template <class View>
void OrvaneViewBehaviour<View>::selectAlone(const QModelIndex &row)
{
    this->clearSelection();
    this->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    makeCurrent(row);
}

template <class View>
void OrvaneViewBehaviour<View>::focusInEvent(QFocusEvent *event)
{
    this->viewport()->update();
    View::focusInEvent(event);
}

template <class View>
void OrvaneViewBehaviour<View>::focusOutEvent(QFocusEvent *event)
{
    this->viewport()->update();
    View::focusOutEvent(event);
}

template <class View>
void OrvaneViewBehaviour<View>::mousePressEvent(QMouseEvent *event)
{
    dragArmed = false;
    pressedOnSelected = false;
    const QPoint pos = event->position().toPoint();
    const QModelIndex row = textAreaRowAt(pos);
    if (!row.isValid()) {
        View::mousePressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    switch (event->button()) {
    case Qt::RightButton:
        // A right click inside a multiple selection keeps it, so the menu can act on all of it;
        // elsewhere the clicked row is selected first.
        if (!isSelectedRow(row))
            selectAlone(row);
        // The same click also brings a context menu event, which contextMenuEvent must drop or it
        // would be handled twice.
        swallowContextMenu = true;
        rowContextMenu(row, event->globalPosition().toPoint(), this->columnAt(pos.x()));
        return;
    case Qt::MiddleButton:
        if (!middleClick)
            break;
        if (!isSelectedRow(row))
            selectAlone(row);
        rowMiddleClicked(row);
        return;
    case Qt::LeftButton:
        if (!dragAndDrop)
            break;
        pressPos = pos;
        dragArmed = true;
        // Read before the base handles the press, since that would select the row and make every
        // click look like a second one.
        pressedOnSelected = isSelectedRow(row);
        // Leaves the selection alone so that it can be dragged as a whole.
        if (pressedOnSelected
            || ((mods & Qt::ControlModifier) && !(mods & Qt::ShiftModifier))) {
            this->setFocus(Qt::MouseFocusReason);
            return;
        }
        // An unselected row without Ctrl, or a Shift range starting from one, is selected by the
        // base right away.
        break;
    default:
        break;
    }
    View::mousePressEvent(event);
}

template <class View>
void OrvaneViewBehaviour<View>::mouseReleaseEvent(QMouseEvent *event)
{
    dragArmed = false;
    const QPoint pos = event->position().toPoint();
    const QModelIndex row = textAreaRowAt(pos);
    if (!row.isValid() || !dragAndDrop || event->button() != Qt::LeftButton) {
        View::mouseReleaseEvent(event);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // A Shift press that went to the base is finished there too.
    if (shift) {
        View::mouseReleaseEvent(event);
        return;
    }
    // The base's press may have started a selection state that only its release would end.
    this->setState(QAbstractItemView::NoState);
    // A release on another row than the press changes no selection and counts as no click.
    const bool samePlace = textAreaRowAt(pressPos) == row;
    if (!ctrl) {
        if (samePlace) {
            const int column = this->columnAt(pos.x());
            selectAlone(row);
            // The base release is skipped on this path, so its clicked signal has to be sent from
            // here.
            emit this->clicked(row.siblingAtColumn(column < 0 ? 0 : column));
            if (pressedOnSelected)
                selectedRowClickedAgain(row, column);
        }
    } else if (samePlace) {
        // The toggle put off at the press happens now: Ctrl-clicking one of three selected rows
        // leaves two.
        this->selectionModel()->select(row, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
        makeCurrent(row);
    }
}

template <class View>
void OrvaneViewBehaviour<View>::mouseMoveEvent(QMouseEvent *event)
{
    // Never the base: it would extend the selection by dragging and start drags of its own.
    if (!dragArmed)
        return;
    const QPoint moved = event->position().toPoint() - pressPos;
    // The distance is the sum of both directions. With a start distance of 10, a move of 6 across
    // and 4 down is not enough, 7 and 4 is.
    if (moved.manhattanLength() <= QApplication::startDragDistance())
        return;
    // Disarmed before the drag runs, so moves arriving meanwhile cannot start a second one.
    dragArmed = false;
    int dragMode = 0;
    // A QPointer, because the drag object may be deleted while it runs; it is then null and must
    // not be deleted again.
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

template <class View>
void OrvaneViewBehaviour<View>::contextMenuEvent(QContextMenuEvent *event)
{
    // Only a mouse event is dropped; one from the keyboard goes to the base. The flag is cleared
    // either way, so it cannot swallow a later menu.
    if (swallowContextMenu && event->reason() == QContextMenuEvent::Mouse) {
        swallowContextMenu = false;
        event->accept();
        return;
    }
    swallowContextMenu = false;
    View::contextMenuEvent(event);
}

// A drop onto a row the view refuses may still land on the view as a whole.
template <class View>
bool OrvaneViewBehaviour<View>::takesDrop(QDropEvent *event, const QModelIndex &row)
{
    return acceptsDropAt(event, row) || (row.isValid() && acceptsDropAt(event, QModelIndex()));
}

template <class View>
void OrvaneViewBehaviour<View>::dragEnterEvent(QDragEnterEvent *event)
{
    if (!dragAndDrop) {
        View::dragEnterEvent(event);
        return;
    }
    const QModelIndex row = rowAt(event->position().toPoint());
    if (!isPlainDropAction(event->proposedAction()) || !takesDrop(event, row)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    this->setFocus(Qt::OtherFocusReason);
    // dragMoveEvent moves the current row to show the target; dragLeaveEvent puts this one back.
    savedCurrent = this->currentIndex();
    if (row.isValid()) {
        autoOpenRow = row;
        autoOpenTimer->start(autoOpenDelay);
    }
}

template <class View>
void OrvaneViewBehaviour<View>::dragMoveEvent(QDragMoveEvent *event)
{
    if (!dragAndDrop) {
        View::dragMoveEvent(event);
        return;
    }
    if (!isPlainDropAction(event->proposedAction())) {
        event->ignore();
        return;
    }
    const QModelIndex row = rowAt(event->position().toPoint());
    // The row and the view as a whole are asked separately. If only the view accepts, the drag is
    // accepted but the current row does not move to the refusing row.
    const bool viewAnswer = acceptsDropAt(event, QModelIndex());
    const bool rowAnswer = row.isValid() ? acceptsDropAt(event, row) : viewAnswer;
    if (!viewAnswer && !rowAnswer) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (row.isValid()) {
        if (rowAnswer)
            makeCurrent(row);
        // The wait restarts only on a new row; restarting it on each move would keep a slightly
        // moving pointer from ever opening the branch.
        if (QModelIndex(autoOpenRow) != row) {
            autoOpenTimer->start(autoOpenDelay);
            autoOpenRow = row;
        }
    } else {
        // Over the empty area the row is forgotten, so coming back to it starts a full wait again.
        autoOpenTimer->stop();
        autoOpenRow = QPersistentModelIndex();
    }
}

template <class View>
void OrvaneViewBehaviour<View>::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!dragAndDrop) {
        View::dragLeaveEvent(event);
        return;
    }
    autoOpenTimer->stop();
    autoOpenRow = QPersistentModelIndex();
    this->selectionModel()->setCurrentIndex(savedCurrent, QItemSelectionModel::NoUpdate);
    event->accept();
}

template <class View>
void OrvaneViewBehaviour<View>::dropEvent(QDropEvent *event)
{
    if (!dragAndDrop) {
        View::dropEvent(event);
        return;
    }
    // Stopped before the drop is judged, so a refused drop opens no branch afterwards either.
    autoOpenTimer->stop();
    const QModelIndex row = rowAt(event->position().toPoint());
    if (!takesDrop(event, row)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dropAt(event, row);
}

template <class View>
void OrvaneViewBehaviour<View>::autoOpenTimeout()
{
    if (!dragAndDrop)
        return;
    // The timer repeats, so it is stopped to act once per row. autoOpenRow stays set, which keeps
    // dragMoveEvent from restarting the wait while the drag rests on the same row.
    autoOpenTimer->stop();
    const QModelIndex row = autoOpenRow;
    if (row.isValid() && !this->isExpanded(row)) {
        this->setExpanded(row, true);
        this->viewport()->update();
    }
}

// The member bodies are in this source file, so each view class used as a base needs its own
// instantiation here or linking fails.
template class OrvaneViewBehaviour<QTreeWidget>;
template class OrvaneViewBehaviour<QTreeView>;
