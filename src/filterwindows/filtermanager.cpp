/*
 * Shows the stored filters in a single modeless window, on one tab per occasion and one tab for
 * all, and lets the user add, edit, remove, apply and reorder them. A filter may have rows on
 * several tabs; a row keeps no text of its own but asks its filter whenever it is drawn. The
 * buttons act on the selected rows of the current tab, and slotSelectionChanged() enables them to
 * suit. Moving a row swaps the ordering values of two filters, so the order belongs to the filters
 * and not to the rows. filterAdded() and filterRemoved() keep an open window in step and do
 * nothing when there is none.
 */
#include "filterwindows/filtermanager_p.h"

#include "filterwindows/filterapplydialog_p.h"
#include "filterwindows/filtereditor_p.h"
#include "filterwindows/filterwizard_p.h"
#include "filterwindows/removalconfirmation_p.h"

#include "filters/filter.h"
#include "filters/mailinglist.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/images.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/platform/filetypeicons.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The window deletes itself when closed, and the QPointer then turns null, so testing it tells
// whether a window is open.
QPointer<FilterManager> &openFilterManager()
{
    static QPointer<FilterManager> manager;
    return manager;
}

struct TabKind
{
    // Kept untranslated here; the constructor passes it to tr(), whose context matches the one
    // marked in the table.
    const char *caption;
    quint32 flag; // 0: every filter
    int wizardKind;
};

// In tab order: the flag that lists a filter on the tab and the wizard's preset for "&Add".
const TabKind tabKinds[FilterManager::tabCount] = {
    {QT_TRANSLATE_NOOP("FilterManager", "Mail"), FilterFlag::ReceivingMail, 1},
    {QT_TRANSLATE_NOOP("FilterManager", "News"), FilterFlag::ReceivingNews, 3},
    {QT_TRANSLATE_NOOP("FilterManager", "Sent Mail"), FilterFlag::SendingMail, 2},
    {QT_TRANSLATE_NOOP("FilterManager", "Sent News"), FilterFlag::SendingNews, 4},
    {QT_TRANSLATE_NOOP("FilterManager", "Open"), FilterFlag::Open, 5},
    {QT_TRANSLATE_NOOP("FilterManager", "Tidy"), FilterFlag::Tidy, 6},
    {QT_TRANSLATE_NOOP("FilterManager", "All"), 0, 1},
};

// Picks the picture by whether the filter routes a mailing list, and lays the slash over it if the
// filter is disabled.
QPixmap rowPixmap(const Filter *filter)
{
    const QString name = isListRoutingFilter(filter) ? QStringLiteral("list") : QStringLiteral("filter");
    const QPixmap *base = getPixmap(name, QSize(18, 18));
    if (!filter->hasFlag(FilterFlag::Disabled))
        return *base;
    // Made once per picture: rows are painted far more often than filters change.
    static QHash<QString, QPixmap> crossed;
    // The key is the picture's name alone, so the cache never holds more than two entries, "list"
    // and "filter".
    auto found = crossed.find(name);
    if (found == crossed.end()) {
        const QPixmap *slash = builtinPixmap(QStringLiteral("slash"));
        // Without a slash picture the plain one is stored, and a disabled filter then looks like
        // an enabled one.
        found = crossed.insert(name, slash ? overlayPixmap(*base, *slash) : *base);
    }
    return *found;
}

} // namespace

// The flag alone is not enough: a mailing list must also be found for the filter. A null filter
// gives false, and the order of the tests keeps it from being dereferenced.
bool isListRoutingFilter(const Filter *filter)
{
    return filter && filter->hasFlag(FilterFlag::MailingList) && findMailingListForFilter(filter);
}

FilterManagerListItem::FilterManagerListItem(OrvaneListView *view, Filter *filter)
    : OrvaneListViewItem(view), shown(filter)
{
}

// Name, description and picture are read from the filter on each call, so a renamed filter needs
// only a repaint, not a new row. A row whose filter is null falls back to the base class.
QVariant FilterManagerListItem::data(int column, int role) const
{
    if (!shown)
        return OrvaneListViewItem::data(column, role);
    if (role == Qt::DisplayRole) {
        if (column == 0)
            return shown->name();
        if (column == 1)
            return shown->description();
        return QString();
    }
    if (role == Qt::DecorationRole && column == 0)
        return rowPixmap(shown);
    return OrvaneListViewItem::data(column, role);
}

bool FilterManagerListItem::operator<(const QTreeWidgetItem &other) const
{
    const auto &row = static_cast<const FilterManagerListItem &>(other);
    // If either row lacks a filter there is no ordering to compare, and neither comes before the
    // other.
    if (!shown || !row.shown)
        return false;
    return shown->ordering() < row.shown->ordering();
}

// The parent counts only when the window is made; a later call brings the existing window to the
// front and leaves its parent as it is.
void FilterManager::open(QWidget *parent)
{
    if (!openFilterManager())
        openFilterManager() = new FilterManager(parent);
    openFilterManager()->show();
    openFilterManager()->raise();
    openFilterManager()->activateWindow();
}

FilterManager *FilterManager::instance()
{
    return openFilterManager();
}

void FilterManager::filterAdded(Filter *filter)
{
    // A filter of its maker alone (id -1, the search's) is in no list of filters.
    if (openFilterManager() && filter && filter->id() > 0)
        openFilterManager()->addFilterRows(filter);
}

void FilterManager::filterRemoved(Filter *filter)
{
    if (openFilterManager())
        openFilterManager()->removeFilterRows(filter);
}

FilterManager::FilterManager(QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Filters"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top, 1);
    tabs = new QTabWidget(this);
    top->addWidget(tabs, 1);
    for (int i = 0; i < tabCount; ++i) {
        auto *view = new OrvaneListView(tabs);
        view->setColumnCount(2);
        view->setHeaderLabels({tr("Filter"), tr("Description")});
        view->setColumnWidth(0, 150);
        view->setColumnWidth(1, 200);
        view->header()->setStretchLastSection(true);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setAllColumnsShowFocus(true);
        view->setRootIsDecorated(false);
        view->setMinimumWidth(500);
        // Rows stay where they were put until sortList() is called; the move slots rely on this
        // while they walk the view by position.
        view->setSortingEnabled(false);
        lists[i] = view;
        tabs->addTab(view, tr(tabKinds[i].caption));
        connect(view, &QTreeWidget::itemDoubleClicked, this, [this] { slotEditFilter(); });
        connect(view, &QTreeWidget::itemSelectionChanged, this, &FilterManager::slotSelectionChanged);
    }
    // Connected only after the tabs are in, because adding the first one already emits
    // currentChanged and the slot sets buttons that are made further down.
    connect(tabs, &QTabWidget::currentChanged, this, &FilterManager::slotSelectionChanged);

    auto *column = new QVBoxLayout;
    top->addLayout(column);
    const char *const texts[6] = {QT_TR_NOOP("&Add"),     QT_TR_NOOP("&Remove"),
                                  QT_TR_NOOP("&Properties"), QT_TR_NOOP("Use &Now"),
                                  QT_TR_NOOP("Move &Up"), QT_TR_NOOP("Move &Down")};
    for (int i = 0; i < 6; ++i) {
        buttons[i] = new QPushButton(tr(texts[i]), this);
        // Keeps Enter for "Close", the default button, even when one of these has the focus.
        buttons[i]->setAutoDefault(false);
        column->addWidget(buttons[i]);
    }
    column->addStretch();
    connect(buttons[0], &QPushButton::clicked, this, &FilterManager::slotAddFilter);
    connect(buttons[1], &QPushButton::clicked, this, &FilterManager::slotRemoveFilter);
    connect(buttons[2], &QPushButton::clicked, this, &FilterManager::slotEditFilter);
    connect(buttons[3], &QPushButton::clicked, this, &FilterManager::slotApplyFilter);
    connect(buttons[4], &QPushButton::clicked, this, &FilterManager::slotMoveUp);
    connect(buttons[5], &QPushButton::clicked, this, &FilterManager::slotMoveDown);

    layout->addWidget(new hQWindowLine(this));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    for (Filter *filter : std::as_const(filterStore().filters()))
        addFilterRows(filter);
    // The rows were added in the store's order, so each list is sorted once after all of them are
    // in.
    for (OrvaneListView *view : lists)
        sortList(view);
    // Nothing is selected yet and no signal announces that, so the buttons get their first state
    // here.
    slotSelectionChanged();
}

FilterManager::~FilterManager()
{
    // The QPointer would clear itself only in the base class's destruction. Cleared here, it
    // already hides the window from filterAdded() and filterRemoved() while its members go.
    if (openFilterManager() == this)
        openFilterManager() = nullptr;
}

// Gives the filter a row on each tab whose flag it has, and on the tab with flag 0. One with both
// ReceivingMail and SendingMail gets three rows, on "Mail", "Sent Mail" and "All"; one with no
// occasion appears on "All" only.
void FilterManager::addFilterRows(Filter *filter)
{
    for (int i = 0; i < tabCount; ++i) {
        if (tabKinds[i].flag == 0 || filter->hasFlag(tabKinds[i].flag))
            new FilterManagerListItem(lists[i], filter);
    }
}

void FilterManager::removeFilterRows(Filter *filter)
{
    // A list without the filter yields null, and deleting null does nothing. Deleting a row also
    // takes it out of its view.
    for (OrvaneListView *view : lists)
        delete findRow(view, filter);
}

FilterManagerListItem *FilterManager::findRow(OrvaneListView *view, const Filter *filter) const
{
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        auto *row = static_cast<FilterManagerListItem *>(view->topLevelItem(i));
        if (row->filter() == filter)
            return row;
    }
    return nullptr;
}

OrvaneListView *FilterManager::currentList() const
{
    const int index = tabs->currentIndex();
    // The index is -1 when there is no current tab; callers have to expect null.
    return index >= 0 && index < tabCount ? lists[index] : nullptr;
}

// Walks the view from the top, so the rows come in the order shown, whatever order they were
// selected in.
QList<FilterManagerListItem *> FilterManager::selectedRows() const
{
    QList<FilterManagerListItem *> rows;
    OrvaneListView *view = currentList();
    if (!view)
        return rows;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = view->topLevelItem(i);
        if (row->isSelected())
            rows << static_cast<FilterManagerListItem *>(row);
    }
    return rows;
}

// Counts the current tab's selected rows and, if asked, tells whether all of them route mailing
// lists. With nothing selected that answer is true, so callers must look at the count as well.
int FilterManager::selectedCount(bool *listFiltersOnly) const
{
    const QList<FilterManagerListItem *> rows = selectedRows();
    bool onlyLists = true;
    for (const FilterManagerListItem *row : rows) {
        if (!isListRoutingFilter(row->filter()))
            onlyLists = false;
    }
    if (listFiltersOnly)
        *listFiltersOnly = onlyLists;
    return int(rows.size());
}

void FilterManager::sortList(OrvaneListView *view)
{
    view->sortItems(0, Qt::AscendingOrder);
    view->setSortingEnabled(false);
}

void FilterManager::slotSelectionChanged()
{
    bool listFiltersOnly = true;
    const int n = selectedCount(&listFiltersOnly);
    // One removable filter in the selection is enough; slotRemoveFilter() passes over those that
    // route mailing lists.
    removeButton()->setEnabled(n >= 1 && !listFiltersOnly);
    propertiesButton()->setEnabled(n == 1);
    useNowButton()->setEnabled(n == 1);
    moveUpButton()->setEnabled(n >= 1);
    moveDownButton()->setEnabled(n >= 1);
    addButton()->setEnabled(true);
}

void FilterManager::slotAddFilter()
{
    const int index = tabs->currentIndex();
    // The wizard starts with the preset of the tab in view, for example 3 on "News"; with no valid
    // tab it gets 1, as on "Mail".
    const int kind = index >= 0 && index < tabCount ? tabKinds[index].wizardKind : 1;
    (new FilterWizard(kind, this))->show();
}

void FilterManager::slotEditFilter()
{
    // "Properties" is enabled for a single row only, but a double click arrives here as well and
    // opens an editor for each selected row.
    for (FilterManagerListItem *row : selectedRows()) {
        if (row->filter())
            (new FilterEditor(this, row->filter()))->show();
    }
}

void FilterManager::slotRemoveFilter()
{
    if (!currentList())
        return;
    // Rows go as their filters do; the filters are taken first and looked for again before
    // each use, since a question's event loop may see filters expire.
    QList<Filter *> chosen;
    for (FilterManagerListItem *row : selectedRows())
        chosen << row->filter();
    RemovalConfirmation confirmation(SilencedConfirmation::DeleteFilter);
    for (Filter *filter : std::as_const(chosen)) {
        // The store is asked first: contains() compares only the pointer, so a filter that is
        // already gone is skipped before anything is read from it.
        if (!filterStore().filters().contains(filter) || isListRoutingFilter(filter))
            continue;
        const QString question =
            tr("Please confirm that you wish to remove the filter '%1'.").arg(filter->name());
        if (!confirmation.confirm(this, question))
            continue;
        // Asked again because the filter may have gone while the question was open.
        if (filterStore().filters().contains(filter))
            delete filter;
    }
}

void FilterManager::slotApplyFilter()
{
    for (FilterManagerListItem *row : selectedRows()) {
        if (row->filter())
            (new FilterApplyDialog(row->filter(), this))->show();
    }
}

void FilterManager::slotMoveUp()
{
    OrvaneListView *view = currentList();
    // If the top row is selected nothing moves at all, even when other rows are selected too.
    if (!view || view->topLevelItemCount() == 0 || view->topLevelItem(0)->isSelected())
        return;
    // Goes from the bottom up so that a selected block stays together. With orderings 1, 2, 3 on
    // A, B, C and B and C selected, C takes 2 and B 3, then B takes 1 and A 3, which gives B, C,
    // A.
    for (int i = view->topLevelItemCount() - 1; i >= 1; --i) {
        auto *row = static_cast<FilterManagerListItem *>(view->topLevelItem(i));
        auto *above = static_cast<FilterManagerListItem *>(view->topLevelItem(i - 1));
        if (!row->isSelected() || !row->filter() || !above->filter())
            continue;
        // The two values are exchanged, not renumbered. If this tab shows neighbours with 3 and 8,
        // they swap those, and a filter with 5 that is listed only on other tabs keeps its value
        // between them.
        const int ordering = row->filter()->ordering();
        row->filter()->setOrdering(above->filter()->ordering());
        above->filter()->setOrdering(ordering);
        sortFilterList();
        filterStore().setDirty(true);
    }
    // Sorted only after the loop, which finds each row and its neighbour by their old positions.
    sortList(view);
}

void FilterManager::slotMoveDown()
{
    OrvaneListView *view = currentList();
    // A missing list counts as empty, so one test below covers both.
    const int count = view ? view->topLevelItemCount() : 0;
    if (count == 0 || view->topLevelItem(count - 1)->isSelected())
        return;
    // Goes from the top down, the reverse of slotMoveUp(): with A and B of A, B, C selected, A
    // takes 2 and B 1, then B takes 3 and C 1, which gives C, A, B.
    for (int i = 0; i < count - 1; ++i) {
        auto *row = static_cast<FilterManagerListItem *>(view->topLevelItem(i));
        auto *below = static_cast<FilterManagerListItem *>(view->topLevelItem(i + 1));
        if (!row->isSelected() || !row->filter() || !below->filter())
            continue;
        const int ordering = row->filter()->ordering();
        row->filter()->setOrdering(below->filter()->ordering());
        below->filter()->setOrdering(ordering);
        sortFilterList();
        filterStore().setDirty(true);
    }
    sortList(view);
}
