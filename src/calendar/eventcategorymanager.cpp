/*
 * Shows the categories as sortable rows and lets the user add, edit and remove them. Rows read
 * straight from their category, and the category's constructor and destructor call
 * eventCategoryAdded and eventCategoryRemoved, which add or delete the matching row. The slots
 * here therefore just create editors or delete categories and leave the list to those notices.
 * managerSlot holds the one open manager, set by showEventCategoryManager and cleared by the
 * destructor.
 */
#include "calendar/eventcategorymanager_p.h"

#include "calendar/eventcategory_p.h"
#include "calendar/eventeditor_p.h"
#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqpopupmenu.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/msgbox.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/promptservice.h"
#include "toolkit/options/silencedconfirmation.h"
#include "toolkit/settings/config.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns a reference to the pointer itself, so callers can assign through it as well as read it.
EventCategoryManager *&managerSlot()
{
    static EventCategoryManager *manager = nullptr;
    return manager;
}

} // namespace

EventCategoryListItem::EventCategoryListItem(EventCategory *category) : shownCategory(category)
{
}

QVariant EventCategoryListItem::data(int column, int role) const
{
    // Column 0 has no text and shows the colour as its background; column 1 shows the name, which
    // is also what sorting by that column compares.
    if (role == Qt::DisplayRole)
        return column == 1 ? shownCategory->name() : QString();
    if (role == Qt::BackgroundRole && column == 0)
        return QBrush(shownCategory->colour());
    return QTreeWidgetItem::data(column, role);
}

void EventCategoryListItem::refresh()
{
    emitDataChanged();
    // A changed row is not sorted again by the view on its own.
    if (QTreeWidget *tree = treeWidget(); tree && tree->isSortingEnabled())
        tree->sortItems(tree->sortColumn(), tree->header()->sortIndicatorOrder());
}

EventCategoryManager::EventCategoryManager(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Categories"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    auto *top = new QHBoxLayout;
    list = new OrvaneListView(this);
    list->setColumnCount(2);
    list->setHeaderLabels({tr("Colour"), tr("Category")});
    list->setColumnWidth(0, 50);
    list->setColumnWidth(1, 250);
    list->header()->setSortIndicatorShown(true);
    list->header()->setStretchLastSection(true);
    list->setAllColumnsShowFocus(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumWidth(300);
    list->setMinimumSize(list->sizeHint());
    list->setSorting(1, true);
    top->addWidget(list, 1);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    addButton = new QPushButton(tr("&Add"), this);
    removeButton = new QPushButton(tr("&Remove"), this);
    propertiesButton = new QPushButton(tr("&Properties"), this);
    column->addWidget(addButton);
    column->addWidget(removeButton);
    column->addWidget(propertiesButton);
    column->addStretch();
    top->addLayout(column);
    layout->addLayout(top);
    layout->addWidget(new hQWindowLine(this));
    addCloseButtonRow(this, layout);

    // Categories made later arrive through addItem, called by eventCategoryAdded.
    for (EventCategory *category : std::as_const(eventCategoryStore().categories()))
        addItem(category);
    removeButton->setEnabled(false);
    propertiesButton->setEnabled(false);

    connect(addButton, &QPushButton::clicked, this, &EventCategoryManager::slotAddCategory);
    connect(removeButton, &QPushButton::clicked, this, &EventCategoryManager::slotRemoveCategory);
    connect(propertiesButton, &QPushButton::clicked, this, &EventCategoryManager::slotEditCategory);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &EventCategoryManager::slotEditCategory);
    connect(list, &QTreeWidget::itemSelectionChanged, this,
            &EventCategoryManager::slotSelectionChanged);
    connect(list, &OrvaneListView::contextMenuRequested, this,
            [this](QTreeWidgetItem *item, const QPoint &position) { slotShowMenu(item, position); });
}

EventCategoryManager *EventCategoryManager::instance()
{
    return managerSlot();
}

EventCategoryManager::~EventCategoryManager()
{
    // Closing deletes the dialog, so the slot is cleared here and the next
    // showEventCategoryManager makes a fresh one.
    if (managerSlot() == this)
        managerSlot() = nullptr;
}

void EventCategoryManager::addItem(EventCategory *category)
{
    list->addTopLevelItem(new EventCategoryListItem(category));
}

EventCategoryListItem *EventCategoryManager::findItem(EventCategory *category) const
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *item = static_cast<EventCategoryListItem *>(list->topLevelItem(i));
        if (item->category() == category)
            return item;
    }
    return nullptr;
}

// A null category tells the editor to make a new one on OK; its row then comes from the category's
// constructor, so nothing is added here.
void EventCategoryManager::slotAddCategory()
{
    (new EventCategoryEditor(nullptr, this))->show();
}

// Opens an editor for every selected row. The button is enabled for a single selection, but a
// double-click takes this path whatever the count.
void EventCategoryManager::slotEditCategory()
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *item = static_cast<EventCategoryListItem *>(list->topLevelItem(i));
        if (item->isSelected())
            (new EventCategoryEditor(item->category(), this))->show();
    }
}

void EventCategoryManager::slotRemoveCategory()
{
    bool silent = isConfirmationSilenced(SilencedConfirmation::DeleteEventCategory);
    int row = 0;
    // The index moves on past rows that stay. With A, B and C listed and A and B selected,
    // deleting A moves B to row 0, so the same index is looked at again; stepping on would skip B.
    while (row < list->topLevelItemCount()) {
        auto *item = static_cast<EventCategoryListItem *>(list->topLevelItem(row));
        if (!item->isSelected()) {
            ++row;
            continue;
        }
        if (!silent) {
            bool ticked = false;
            const int choice = MsgBox::choose(
                this,
                tr("Please confirm that you wish to remove the category '%1'.")
                    .arg(item->category()->name()),
                tr("&Remove"), tr("&All Selected"), tr("&Don't Remove"),
                tr("Don't ask me this again"), &ticked, 3);
            if (ticked) {
                // The bit is ORed into the stored value so that other silenced confirmations stay
                // silenced: a stored 5 with a bit of 2 would become 7.
                Config::setInt(ConfigKey::DisabledConfirmations,
                               Config::getInt(ConfigKey::DisabledConfirmations)
                                   | confirmationBit(SilencedConfirmation::DeleteEventCategory),
                               false);
                silent = true;
            }
            // 2 is the All Selected button: this category is removed too, and the remaining
            // selected ones follow without asking. Anything but 1 or 2 keeps the category.
            if (choice == 2) {
                silent = true;
            } else if (choice != 1) {
                ++row;
                continue;
            }
        }
        // Its row goes with it, and the next row takes its place.
        delete item->category();
    }
}

void EventCategoryManager::slotSelectionChanged()
{
    const int selected = list->selectedCount();
    // Removal works on one or more rows, while properties are offered for exactly one.
    removeButton->setEnabled(selected >= 1);
    propertiesButton->setEnabled(selected == 1);
}

void EventCategoryManager::slotShowMenu(QTreeWidgetItem *item, const QPoint &position)
{
    if (!item)
        return;
    // Both menu actions work on the selection, so it is narrowed to the clicked row first;
    // otherwise Remove would also take rows selected earlier.
    list->clearSelection();
    item->setSelected(true);
    const bool hasCategory = static_cast<EventCategoryListItem *>(item)->category() != nullptr;
    hQPopupMenu menu(this);
    QAction *remove = menu.addAction(tr("&Remove"));
    QAction *properties = menu.addAction(tr("&Properties"));
    remove->setEnabled(hasCategory);
    properties->setEnabled(hasCategory);
    QAction *chosen = execPopupMenu(&menu, position);
    if (chosen == properties)
        slotEditCategory();
    else if (chosen == remove)
        slotRemoveCategory();
}

void showEventCategoryManager(QWidget *parent)
{
    // The parent matters when the manager is made; an open manager keeps the one it has and is
    // brought forward.
    if (!managerSlot())
        managerSlot() = new EventCategoryManager(parent);
    managerSlot()->show();
    managerSlot()->raise();
    managerSlot()->activateWindow();
}

void eventCategoryAdded(EventCategory *category)
{
    refreshCategoryChoosers();
    // With no manager open there is no row to add; the next one reads the whole store.
    if (managerSlot())
        managerSlot()->addItem(category);
}

void eventCategoryRemoved(EventCategory *category)
{
    refreshCategoryChoosers();
    // This runs inside the category's destructor, while its members are still intact, so the row
    // is gone before its pointer goes stale.
    if (managerSlot())
        delete managerSlot()->findItem(category);
}
