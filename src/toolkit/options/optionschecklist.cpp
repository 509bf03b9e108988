/*
 * A flat one-column list of check boxes; with sorting off, rows stay in the order addCheckItem
 * made them, and callers keep the returned items to read their state later.
 */
#include "toolkit/options/optionschecklist_p.h"

#include <QHeaderView>

OptionsCheckList::OptionsCheckList(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setColumnWidth(0, 300);
    setMinimumWidth(300);
    header()->hide();
    header()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setRootIsDecorated(false);
}

QTreeWidgetItem *OptionsCheckList::addCheckItem(const QString &text, bool checked)
{
    auto *item = new QTreeWidgetItem(this);
    item->setText(0, text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The box appears only once a state is set; the flag alone shows none.
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

bool OptionsCheckList::isChecked(const QTreeWidgetItem *item)
{
    return item->checkState(0) == Qt::Checked;
}
