/*
 * Shows found contact records as rows with check boxes and makes contacts from the ticked ones. A
 * source passes its records to addRecord(), which wraps each in an ABListViewItem and sets the
 * first tick; the user or the two select buttons then change the ticks, and slotImportSelected()
 * acts on them. The row keeps its own copy of the record, and its name text and sort key are
 * worked out from that copy when asked for.
 */
#include "contacts/addressbookimporter_p.h"

#include "contacts/contact.h"
#include "contacts/contactstore.h"
#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/settings/config.h"
#include "toolkit/windowfit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A record without a first name and surname sorts by its organisation, the same text its name
// column shows. Otherwise "Ann" and "Lee" give "ann lee" or "lee ann", depending on the setting,
// which is read at each comparison.
QString sortKey(const ContactRecord &r)
{
    if (r.firstName.isEmpty() && r.surname.isEmpty())
        return r.organisation.toLower();
    const QString key = Config::getBool(ConfigKey::SortByFirstName)
        ? r.firstName + QLatin1Char(' ') + r.surname
        : r.surname + QLatin1Char(' ') + r.firstName;
    return key.toLower();
}

} // namespace

ABListViewItem::ABListViewItem(QTreeWidget *list, const ContactRecord &record)
    : QTreeWidgetItem(list), found(record)
{
    setFlags(flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only for an item that has a check state, so one is set even though the
    // row starts unticked.
    setCheckState(0, Qt::Unchecked);
}

QVariant ABListViewItem::data(int column, int role) const
{
    // Other roles, the check state among them, are stored by the base class; answering them here
    // would lose the ticks.
    if (role != Qt::DisplayRole)
        return QTreeWidgetItem::data(column, role);
    if (column == 0) {
        QString name = found.firstName;
        // The blank goes in only after a first name, so a surname alone does not start with one.
        if (!found.firstName.isEmpty())
            name += QLatin1Char(' ');
        name += found.surname;
        return name.isEmpty() ? found.organisation : name;
    }
    return column == 1 ? found.address : QString();
}

// The sort column is not consulted: the rows are ordered by name key whichever header is clicked.
// The cast requires that the list holds ABListViewItem rows only.
bool ABListViewItem::operator<(const QTreeWidgetItem &other) const
{
    const auto &row = static_cast<const ABListViewItem &>(other);
    return QString::localeAwareCompare(sortKey(found), sortKey(row.found)) < 0;
}

AddressBookImporter::AddressBookImporter(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    optionsBox = new QWidget(this);
    optionsLayout = new QVBoxLayout(optionsBox);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    optionsLayout->setSpacing(6);
    // Starts hidden, so a dialog that puts controls into it must also show it.
    optionsBox->hide();
    outer->addWidget(optionsBox);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    outer->addLayout(row, 1);
    checkList = new QTreeWidget(this);
    checkList->setHeaderLabels({tr("Name"), tr("E-mail Address")});
    checkList->setColumnWidth(0, 250);
    checkList->setColumnWidth(1, 200);
    checkList->header()->setSortIndicatorShown(true);
    checkList->header()->setStretchLastSection(true);
    checkList->setAllColumnsShowFocus(true);
    checkList->setRootIsDecorated(false);
    checkList->setMinimumWidth(400);
    checkList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    checkList->setUniformRowHeights(true);
    checkList->sortByColumn(0, Qt::AscendingOrder);
    checkList->setSortingEnabled(true);
    row->addWidget(checkList, 1);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    row->addLayout(column);
    auto *selectAll = new QPushButton(tr("&Select All"), this);
    auto *unselectAll = new QPushButton(tr("&Unselect All"), this);
    auto *importSelected = new QPushButton(tr("&Import Selected"), this);
    for (QPushButton *button : {selectAll, unselectAll, importSelected}) {
        // Buttons in a dialog are otherwise auto-default, and Enter could then press one of them.
        button->setAutoDefault(false);
        column->addWidget(button);
    }
    column->addStretch();
    outer->addWidget(new hQWindowLine(this));
    addCloseButtonRow(this, outer);

    connect(selectAll, &QPushButton::clicked, this, &AddressBookImporter::slotSelectAll);
    connect(unselectAll, &QPushButton::clicked, this, &AddressBookImporter::slotUnselectAll);
    connect(importSelected, &QPushButton::clicked, this, &AddressBookImporter::slotImportSelected);
    setWindowTitle(tr("Import Contacts"));
    openLargeEnoughFor(this, checkList, 12);
}

ABListViewItem *AddressBookImporter::addRecord(const ContactRecord &record)
{
    auto *row = new ABListViewItem(checkList, record);
    // The address is compared with existing contacts only, so two found records with the same new
    // address both start ticked.
    row->setOn(!findContactByAddress(record.address));
    return row;
}

// Returns the row pointers as a separate list, so the loops below do not depend on row positions
// while they change ticks in a sorted list.
QList<ABListViewItem *> AddressBookImporter::rows() const
{
    QList<ABListViewItem *> all;
    for (int i = 0; i < checkList->topLevelItemCount(); ++i)
        all << static_cast<ABListViewItem *>(checkList->topLevelItem(i));
    return all;
}

void AddressBookImporter::slotSelectAll()
{
    for (ABListViewItem *row : rows())
        row->setOn(true);
}

void AddressBookImporter::slotUnselectAll()
{
    for (ABListViewItem *row : rows())
        row->setOn(false);
}

void AddressBookImporter::slotImportSelected()
{
    for (ABListViewItem *row : rows()) {
        if (!row->isOn())
            continue;
        new Contact(row->record());
        // Unticking marks the row as done, so a second click on the button does not add the same
        // contact again.
        row->setOn(false);
    }
}
