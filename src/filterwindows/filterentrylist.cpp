/*
 * Keeps a one-column list of rows in the order of their ordinals, with buttons to move, add,
 * remove and edit them. Moving a row swaps ordinals with its neighbour, and sortRows() then puts
 * the view in step. Adding and editing both go through the virtual openEditor(), with a null row
 * for a new entry. A refill runs clearRows(), then the new rows with nextOrdinal(), then
 * endOfFill(), which sorts once and sets the buttons.
 */
#include "filterwindows/filterentrylist_p.h"

#include "filterwindows/removalconfirmation_p.h"

#include "toolkit/orvanelistview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

FilterEntryListItem::FilterEntryListItem(OrvaneListView *view, int ordinal)
    : OrvaneListViewItem(view), place(ordinal)
{
}

bool FilterEntryListItem::isFirst() const
{
    // A row taken out of its view has no treeWidget(), so it counts as not first.
    return treeWidget() && treeWidget()->topLevelItem(0) == this;
}

bool FilterEntryListItem::operator<(const QTreeWidgetItem &other) const
{
    // The cast holds only while every row in the view is a FilterEntryListItem.
    return place < static_cast<const FilterEntryListItem &>(other).place;
}

FilterEntryList::FilterEntryList(const QString &heading, int columnWidth, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new OrvaneListView(this);
    view->setColumnCount(1);
    view->setHeaderLabels({heading});
    view->setColumnWidth(0, columnWidth);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setRootIsDecorated(false);
    // With sorting off, a changed ordinal moves no row until sortRows() runs.
    view->setSortingEnabled(false);
    layout->addWidget(view, 1);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    const char *const texts[5] = {QT_TR_NOOP("Move &Up"), QT_TR_NOOP("Move &Down"), QT_TR_NOOP("&Add"),
                                  QT_TR_NOOP("&Remove"), QT_TR_NOOP("&Edit")};
    for (int i = 0; i < 5; ++i) {
        buttons[i] = new QPushButton(tr(texts[i]), this);
        // Inside a dialog a push button is otherwise auto-default, and Enter would press it while
        // it has the focus.
        buttons[i]->setAutoDefault(false);
        row->addWidget(buttons[i]);
        if (i == 1)
            row->addStretch();
    }
    connect(buttons[0], &QPushButton::clicked, this, &FilterEntryList::slotMoveUp);
    connect(buttons[1], &QPushButton::clicked, this, &FilterEntryList::slotMoveDown);
    connect(buttons[2], &QPushButton::clicked, this, [this] { addEntry(); });
    connect(buttons[3], &QPushButton::clicked, this, &FilterEntryList::slotRemoveEntries);
    connect(buttons[4], &QPushButton::clicked, this, [this] { editEntries(); });
    connect(view, &QTreeWidget::itemDoubleClicked, this, [this] { editEntries(); });
    connect(view, &QTreeWidget::itemSelectionChanged, this, &FilterEntryList::slotSelectionChanged);
}

int FilterEntryList::selectedCount() const
{
    return int(view->selectedItems().size());
}

QTreeWidgetItem *FilterEntryList::firstRow() const
{
    return view->topLevelItem(0);
}

QTreeWidgetItem *FilterEntryList::lastRow() const
{
    const int count = view->topLevelItemCount();
    return count ? view->topLevelItem(count - 1) : nullptr;
}

QList<QTreeWidgetItem *> FilterEntryList::rowsInOrder() const
{
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        rows << view->topLevelItem(i);
    return rows;
}

void FilterEntryList::clearRows()
{
    for (QTreeWidgetItem *row : rowsInOrder()) {
        // Sent before the delete, while the pointer is still valid for whoever has an editor open
        // on the row.
        emit rowRemoved(row);
        delete row;
    }
    // nextOrdinal() increments first, so the next row made gets 1.
    counter = 0;
}

void FilterEntryList::endOfFill()
{
    sortRows();
    slotSelectionChanged();
}

void FilterEntryList::sortRows()
{
    view->sortItems(0, Qt::AscendingOrder);
    view->setSortingEnabled(false);
    // Every row's text depends on whether it stands first.
    view->viewport()->update();
}

void FilterEntryList::slotSelectionChanged()
{
    const int n = selectedCount();
    removeButton()->setEnabled(n >= 1);
    editButton()->setEnabled(n >= 1);
    moveUpButton()->setEnabled(n == 1);
    moveDownButton()->setEnabled(n == 1);
    addButton()->setEnabled(true);
}

void FilterEntryList::editEntries()
{
    // Opens one editor for each selected row, from the top down; a double click comes here too.
    for (QTreeWidgetItem *row : rowsInOrder()) {
        if (row->isSelected())
            openEditor(row, row == firstRow());
    }
}

void FilterEntryList::slotRemoveEntries()
{
    RemovalConfirmation confirmation(SilencedConfirmation::DeleteFilter);
    // The rows are looked for again before each question: an editor's answer may arrive
    // from the question's event loop.
    for (QTreeWidgetItem *row : rowsInOrder()) {
        if (!rowsInOrder().contains(row) || !row->isSelected())
            continue;
        if (!confirmation.confirm(this, removalQuestion(row->text(0))))
            continue;
        if (rowsInOrder().contains(row)) {
            emit rowRemoved(row);
            delete row;
        }
    }
    view->viewport()->update();
    // The buttons are set again by hand, so that they match what is left selected after the
    // deletions.
    slotSelectionChanged();
}

void FilterEntryList::slotMoveUp()
{
    const QList<QTreeWidgetItem *> rows = rowsInOrder();
    // A selected first row stops the whole move, even if other rows are selected as well.
    if (rows.isEmpty() || rows.first()->isSelected())
        return;
    // Goes from the bottom up so that a selected block keeps its order. With ordinals 1, 2, 3 on
    // A, B, C and B and C selected, C and B swap to 2 and 3, then B and A to 1 and 3: B, C, A.
    for (qsizetype i = rows.size() - 1; i >= 1; --i) {
        if (!rows.at(i)->isSelected())
            continue;
        auto *row = static_cast<FilterEntryListItem *>(rows.at(i));
        auto *above = static_cast<FilterEntryListItem *>(rows.at(i - 1));
        const int ordinal = row->ordinal();
        row->setOrdinal(above->ordinal());
        above->setOrdinal(ordinal);
    }
    sortRows();
}

void FilterEntryList::slotMoveDown()
{
    const QList<QTreeWidgetItem *> rows = rowsInOrder();
    if (rows.isEmpty() || rows.last()->isSelected())
        return;
    // The mirror of slotMoveUp(), so from the top down: with A and B of A, B, C selected, the
    // ordinals end as C 1, A 2, B 3.
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        if (!rows.at(i)->isSelected())
            continue;
        auto *row = static_cast<FilterEntryListItem *>(rows.at(i));
        auto *below = static_cast<FilterEntryListItem *>(rows.at(i + 1));
        const int ordinal = row->ordinal();
        row->setOrdinal(below->ordinal());
        below->setOrdinal(ordinal);
    }
    sortRows();
}
