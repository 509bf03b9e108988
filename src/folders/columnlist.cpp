/*
 * Lets the user tick columns, order them and choose sort keys, reading and writing both choices as
 * compact strings. The ticked rows' order numbers are the source of the column order: slots change
 * those numbers, then sortRows rearranges the view to match, and columnString reads the rows from
 * top to bottom. The sort keys live apart in one string, from which the rows work out their second
 * cell whenever it is drawn. The updating flag keeps the chooser's own changes to the rows from
 * being handled as clicks.
 */
#include "folders/columnlist_p.h"

#include "folders/messagecolumns.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString chooserText(const char *text)
{
    return QCoreApplication::translate("ColumnList", text);
}

// Used both when the rows are made and when a column string is read, so a kind refused here has no
// row and its token is skipped.
bool chooserOffers(int kind)
{
    return kind > 0 && kind < MessageColumnKind::Count && kind != 9
        && kind != MessageColumnKind::Deadline;
}

QChar chooserLetter(int kind)
{
    return QLatin1Char(columnLetter(kind, true));
}

} // namespace

ColumnListItem::ColumnListItem(ColumnList *owner, QTreeWidget *view, int kind)
    : QTreeWidgetItem(view), list(owner), column(kind)
{
    name = QString::fromLatin1(messageColumn(kind).longName);
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    setCheckState(0, Qt::Unchecked);
}

QVariant ColumnListItem::data(int cell, int role) const
{
    if (role != Qt::DisplayRole)
        return QTreeWidgetItem::data(cell, role);
    if (cell == 0)
        return name;
    if (cell != 1)
        return QVariant();
    // Worked out on each request, so a change of sort keys needs only a repaint. With keys "aB",
    // the row of letter A shows "1, descending" and that of B "2, ascending".
    const QString keys = list->sortString().left(3);
    const QChar letter = chooserLetter(column);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys.at(i).toUpper() != letter)
            continue;
        return QString::number(i + 1)
            + (keys.at(i).isUpper() ? chooserText(", ascending") : chooserText(", descending"));
    }
    return QString();
}

bool ColumnListItem::operator<(const QTreeWidgetItem &item) const
{
    // The cast holds because the chooser puts only ColumnListItem rows into this view.
    const auto &other = static_cast<const ColumnListItem &>(item);
    if (isChecked() != other.isChecked())
        return isChecked();
    // Unticked rows have order 0, so they tie here and fall through to the name.
    if (order != other.order)
        return order < other.order;
    return QString::localeAwareCompare(name, other.name) < 0;
}

ColumnList::ColumnList(const QString &columnString, const QString &sortString, QWidget *parent)
    : QWidget(parent), sorting(sortString)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    outer->addLayout(row);

    listView = new QTreeWidget(this);
    listView->setColumnCount(2);
    listView->setHeaderLabels({chooserText("Column"), chooserText("Sort")});
    listView->setColumnWidth(0, 100);
    listView->setColumnWidth(1, 20);
    listView->header()->setSortIndicatorShown(true);
    listView->header()->setSectionsClickable(false);
    listView->header()->setStretchLastSection(true);
    listView->setAllColumnsShowFocus(true);
    listView->setRootIsDecorated(false);
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows must not move by themselves while their check boxes and order numbers are being
    // changed; sortRows moves them once both agree.
    listView->setSortingEnabled(false);
    row->addWidget(listView);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    upButton = new QPushButton(chooserText("Move &Up"), this);
    downButton = new QPushButton(chooserText("Move &Down"), this);
    ascButton = new QPushButton(chooserText("Sort &Ascending"), this);
    descButton = new QPushButton(chooserText("Sort D&escending"), this);
    omitButton = new QPushButton(chooserText("&Omit from Sort"), this);
    for (QPushButton *button : {upButton, downButton, ascButton, descButton, omitButton})
        buttons->addWidget(button);
    buttons->addStretch();
    row->addLayout(buttons);

    for (int kind = 1; kind < MessageColumnKind::Count; ++kind)
        if (chooserOffers(kind))
            new ColumnListItem(this, listView, kind);

    // Connected after the rows are made, so ticking set up in their constructors does not reach
    // slotClicked.
    connect(listView, &QTreeWidget::itemSelectionChanged, this, &ColumnList::slotSelectionChanged);
    connect(listView, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item, int cell) {
                if (cell == 0)
                    slotClicked(item);
            });
    connect(upButton, &QPushButton::clicked, this, &ColumnList::slotMoveUp);
    connect(downButton, &QPushButton::clicked, this, &ColumnList::slotMoveDown);
    connect(ascButton, &QPushButton::clicked, this, &ColumnList::slotAscending);
    connect(descButton, &QPushButton::clicked, this, &ColumnList::slotDescending);
    connect(omitButton, &QPushButton::clicked, this, &ColumnList::slotNoSort);

    setColumns(columnString);
    slotSelectionChanged();
}

QList<ColumnListItem *> ColumnList::rows() const
{
    QList<ColumnListItem *> all;
    for (int i = 0; i < listView->topLevelItemCount(); ++i)
        all << static_cast<ColumnListItem *>(listView->topLevelItem(i));
    return all;
}

ColumnListItem *ColumnList::rowOf(int kind) const
{
    for (ColumnListItem *row : rows())
        if (row->column == kind)
            return row;
    return nullptr;
}

ColumnListItem *ColumnList::selectedItem() const
{
    const QList<QTreeWidgetItem *> selected = listView->selectedItems();
    return selected.isEmpty() ? nullptr : static_cast<ColumnListItem *>(selected.first());
}

// Puts back the flag's earlier value instead of clearing it, so a caller that had already set it
// stays guarded.
void ColumnList::sortRows()
{
    const bool was = updating;
    updating = true;
    listView->sortItems(0, Qt::AscendingOrder);
    updating = was;
}

// Replaces the ticked columns and their widths but leaves the sort keys alone. Unknown or
// unoffered tokens are skipped, and for a repeated column the last token decides place and width.
void ColumnList::setColumns(const QString &columnString)
{
    updating = true;
    for (ColumnListItem *row : rows()) {
        row->setCheckState(0, Qt::Unchecked);
        row->order = 0;
        row->width = 0;
    }
    for (const QString &token : splitColumnString(columnString)) {
        int width = 0;
        const int kind = parseColumnToken(token, nullptr, &width, nullptr);
        if (!chooserOffers(kind))
            continue;
        ColumnListItem *row = rowOf(kind);
        if (!row)
            continue;
        row->setCheckState(0, Qt::Checked);
        // The counter is never reset, as only the relation between the numbers counts: three
        // columns get 1, 2, 3 on the first call and 4, 5, 6 on the next.
        row->order = ++orderCounter;
        row->width = width;
    }
    updating = false;
    sortRows();
}

// Relies on the rows being sorted, ticked ones first. A width of 0 is left out: letter A with
// width 120 gives "A120", without a width just "A".
QString ColumnList::columnString() const
{
    QString columns;
    for (const ColumnListItem *row : rows()) {
        if (!row->isChecked())
            continue;
        columns += chooserLetter(row->column);
        if (row->width)
            columns += QString::number(row->width);
    }
    return columns;
}

// Builds a complete temporary widget to do the parsing, so it needs a running QApplication.
QString ColumnList::normalisedColumnString(const QString &columnString)
{
    ColumnList chooser(columnString, QString());
    return chooser.columnString();
}

// Moving and sorting apply only to a ticked row, so this must also run after a tick changes, not
// just after the selection does.
void ColumnList::slotSelectionChanged()
{
    const ColumnListItem *row = selectedItem();
    const bool on = row && row->isChecked();
    for (QPushButton *button : {upButton, downButton, ascButton, descButton, omitButton})
        button->setEnabled(on);
}

// The letter's case holds the direction, so both forms are removed.
void ColumnList::removeSortLetter(const ColumnListItem *row)
{
    const QChar letter = chooserLetter(row->column);
    sorting.remove(letter);
    sorting.remove(letter.toLower());
}

void ColumnList::slotClicked(QTreeWidgetItem *item)
{
    if (updating || !item)
        return;
    auto *row = static_cast<ColumnListItem *>(item);
    // Order 0 marks a row that was not ticked before. A newly ticked row takes the next number and
    // so becomes the last column; an unticked one also loses its sort key.
    if (row->isChecked() && !row->order) {
        row->order = ++orderCounter;
    } else if (!row->isChecked() && row->order) {
        removeSortLetter(row);
        row->order = 0;
    }
    sortRows();
    slotSelectionChanged();
    listView->viewport()->update();
}

// Trades order numbers with the row above, then sorts. With orders 1, 2, 3 and the third row
// selected, that row gets 2 and its neighbour 3.
void ColumnList::slotMoveUp()
{
    const QList<ColumnListItem *> all = rows();
    if (all.isEmpty() || all.first()->isSelected())
        return;
    for (qsizetype i = all.size() - 1; i > 0; --i) {
        ColumnListItem *row = all.at(i);
        ColumnListItem *above = all.at(i - 1);
        if (row->isSelected() && row->order && above->order)
            std::swap(row->order, above->order);
    }
    sortRows();
}

void ColumnList::slotMoveDown()
{
    const QList<ColumnListItem *> all = rows();
    if (all.isEmpty() || all.last()->isSelected())
        return;
    for (qsizetype i = 0; i + 1 < all.size(); ++i) {
        ColumnListItem *row = all.at(i);
        ColumnListItem *below = all.at(i + 1);
        // An unticked row has order 0, so the last ticked column cannot move down past it.
        if (row->isSelected() && row->order && below->order)
            std::swap(row->order, below->order);
    }
    sortRows();
}

// Makes the selected column the first key and pushes the others back, keeping three. Adding C
// ascending to "aBD" gives "CaB"; B descending gives "baD", since its old entry is removed first.
void ColumnList::putFirstSortKey(bool ascending)
{
    ColumnListItem *row = selectedItem();
    if (!row)
        return;
    removeSortLetter(row);
    const QChar letter = chooserLetter(row->column);
    sorting = (ascending ? letter : letter.toLower()) + sorting;
    sorting.truncate(3);
    listView->viewport()->update();
}

void ColumnList::slotAscending()
{
    putFirstSortKey(true);
}

void ColumnList::slotDescending()
{
    putFirstSortKey(false);
}

void ColumnList::slotNoSort()
{
    ColumnListItem *row = selectedItem();
    if (!row)
        return;
    // Any later keys move up one rank.
    removeSortLetter(row);
    listView->viewport()->update();
}
