/*
 * Translates between the model indexes used by the shared view behaviour and the tree items used
 * by subclasses and signals. Row events come in as indexes and go out as items, and for drops a
 * null item stands for the view as a whole. A rename runs from startRename through commitData, if
 * the text is taken, to closeEditor; the three rename fields carry its state between these calls.
 */
#include "toolkit/orvanelistview.h"

#include "toolkit/orvanelistviewitem.h"
#include "toolkit/selectionranges.h"

#include <QHeaderView>
#include <QItemSelectionModel>

OrvaneListView::OrvaneListView(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : OrvaneViewBehaviour<QTreeWidget>(parent)
{
    if (name)
        setObjectName(QLatin1String(name));
    if (flags)
        setWindowFlags(flags);
}

int OrvaneListView::selectedCount() const
{
    return selectedRowCount(selectionModel());
}

bool OrvaneListView::anySelectedItem(const std::function<bool(QTreeWidgetItem *)> &accepts) const
{
    return anySelectedRow(selectionModel(), [this, &accepts](const QModelIndex &index) {
        QTreeWidgetItem *item = itemFromIndex(index);
        return item && accepts(item);
    });
}

// With requireSingle, several selected rows count as no answer; without it, the first of them is
// returned.
QTreeWidgetItem *OrvaneListView::selectedItem(bool requireSingle) const
{
    if (requireSingle && selectedCount() != 1)
        return nullptr;
    const QModelIndex first = firstSelectedRow(selectionModel());
    return first.isValid() ? itemFromIndex(first) : nullptr;
}

// Keeps only the topmost selected rows. With A, its child B and B's child C selected, only A
// stays; an unselected B in between changes nothing for C, because the walk goes on up to the
// root.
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
    // Held as an item, not an index, because sorting moves rows; the view then scrolls to wherever
    // the item ended up.
    QTreeWidgetItem *noted = selectedItem(false);
    if (column < 0) {
        setSortingEnabled(false);
    } else {
        // The indicator is set first because enabling sorting sorts at once by the column and
        // order it shows.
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

// A plain QTreeWidgetItem fails the cast, and so does the null item of an invalid index.
bool OrvaneListView::isOrvaneRow(const QModelIndex &index) const
{
    return dynamic_cast<OrvaneListViewItem *>(itemFromIndex(index)) != nullptr;
}

bool OrvaneListView::greysSelection(const QModelIndex &row) const
{
    return isOrvaneRow(row);
}

QTreeWidgetItem *OrvaneListView::autoOpenItem() const
{
    const QModelIndex row = autoOpenRowIndex();
    return row.isValid() ? itemFromIndex(row) : nullptr;
}

bool OrvaneListView::canAcceptDrop(QDropEvent *, QTreeWidgetItem *)
{
    return false;
}

void OrvaneListView::handleDrop(QDropEvent *, QTreeWidgetItem *)
{
}

bool OrvaneListView::acceptsDropAt(QDropEvent *event, const QModelIndex &row)
{
    return canAcceptDrop(event, row.isValid() ? itemFromIndex(row) : nullptr);
}

void OrvaneListView::dropAt(QDropEvent *event, const QModelIndex &row)
{
    handleDrop(event, row.isValid() ? itemFromIndex(row) : nullptr);
}

void OrvaneListView::rowContextMenu(const QModelIndex &row, const QPoint &globalPos, int column)
{
    emit contextMenuRequested(itemFromIndex(row), globalPos, column);
}

void OrvaneListView::rowMiddleClicked(const QModelIndex &row)
{
    emit middleClicked(itemFromIndex(row));
}

void OrvaneListView::selectedRowClickedAgain(const QModelIndex &row, int column)
{
    if (renameEnabled(column))
        startRename(itemFromIndex(row), column);
}

void OrvaneListView::slotAutoOpenTimeout()
{
    autoOpenTimeout();
}

// The item needs the editable flag before editItem will open an editor. The persistent index keeps
// pointing at the row if sorting moves it.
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
    // The base writes the editor's text into the item first, so okRename already sees the new
    // text.
    QTreeWidget::commitData(editor);
    if (!renameRow.isValid())
        return;
    renameCommitted = true;
    if (auto *row = dynamic_cast<OrvaneListViewItem *>(itemFromIndex(renameRow)))
        row->okRename(renameColumn);
}

void OrvaneListView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The state is copied and cleared before the base call, so code reached from there or from
    // cancelRename finds no rename running. A committed rename has already had its okRename, so
    // only an abandoned one is reported here.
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
