/*
 * Runs the single "Mailing Lists" window and carries out its actions on the selected rows. A
 * guarded static pointer holds the open window; the static hooks reach it to add, drop or repaint
 * a row and do nothing while none is open. Rows keep plain pointers to the lists and read them at
 * each paint, so a row must go when its list does. The action slots first collect the selected
 * lists, and the ones that subscribe, unsubscribe or remove check each against the store before
 * touching it.
 */
#include "filterwindows/listmanager_p.h"

#include "filterwindows/listeditor_p.h"
#include "filterwindows/listwizard_p.h"
#include "filterwindows/removalconfirmation_p.h"

#include "filters/mailinglist.h"
#include "toolkit/images.h"
#include "toolkit/orvanelistview.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pointer is a QPointer because the window deletes itself on closing: it then reads as null
// instead of dangling.
QPointer<ListManager> &openListManager()
{
    static QPointer<ListManager> manager;
    return manager;
}

} // namespace

ListManagerListItem::ListManagerListItem(OrvaneListView *view, MailingList *list)
    : OrvaneListViewItem(view), shown(list)
{
}

// Nothing is cached in the row, so a renamed list needs only a repaint.
QVariant ListManagerListItem::data(int column, int role) const
{
    if (role == Qt::DisplayRole) {
        if (column == 0)
            return shown->name();
        if (column == 1)
            return shown->address();
        return QString();
    }
    if (role == Qt::DecorationRole && column == 0)
        return *getPixmap(QStringLiteral("list"), QSize(18, 18));
    return OrvaneListViewItem::data(column, role);
}

void ListManager::open(QWidget *parent)
{
    // A window already open is reused and brought to the front; the new parent is then ignored.
    if (!openListManager())
        openListManager() = new ListManager(parent);
    openListManager()->show();
    openListManager()->raise();
    openListManager()->activateWindow();
}

ListManager *ListManager::instance()
{
    return openListManager();
}

// Covers lists made while the window is open; the constructor fills in those that exist before.
void ListManager::listAdded(MailingList *list)
{
    if (openListManager() && list)
        new ListManagerListItem(openListManager()->view, list);
}

// Deleting the item also takes it out of the view. A list without a row gives null, which delete
// accepts.
void ListManager::listRemoved(MailingList *list)
{
    if (openListManager())
        delete openListManager()->findRow(list);
}

void ListManager::listUpdated(MailingList *list)
{
    if (openListManager() && openListManager()->findRow(list))
        openListManager()->view->viewport()->update();
}

ListManager::ListManager(QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(tr("Mailing Lists"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    layout->addLayout(top, 1);
    view = new OrvaneListView(this);
    view->setColumnCount(2);
    view->setHeaderLabels({tr("Mailing list"), tr("E-mail address")});
    view->setColumnWidth(0, 150);
    view->setColumnWidth(1, 200);
    view->header()->setStretchLastSection(true);
    view->setMinimumWidth(350);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setAllColumnsShowFocus(true);
    view->setRootIsDecorated(false);
    view->setSortingEnabled(false);
    top->addWidget(view, 1);
    auto *column = new QVBoxLayout;
    top->addLayout(column);
    // The order is fixed by the button accessors in the header and the connections below, which
    // use the same indexes 0 to 4.
    const char *const texts[5] = {QT_TR_NOOP("&Add"), QT_TR_NOOP("&Remove"), QT_TR_NOOP("&Properties"),
                                  QT_TR_NOOP("&Subscribe"), QT_TR_NOOP("&Unsubscribe")};
    for (int i = 0; i < 5; ++i) {
        buttons[i] = new QPushButton(tr(texts[i]), this);
        // Without this a focused button would take Enter away from "Close", the default.
        buttons[i]->setAutoDefault(false);
        column->addWidget(buttons[i]);
    }
    column->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    connect(buttons[0], &QPushButton::clicked, this, &ListManager::slotAddList);
    connect(buttons[1], &QPushButton::clicked, this, &ListManager::slotRemoveList);
    connect(buttons[2], &QPushButton::clicked, this, &ListManager::slotEditList);
    connect(buttons[3], &QPushButton::clicked, this, &ListManager::slotSubscribe);
    connect(buttons[4], &QPushButton::clicked, this, &ListManager::slotUnsubscribe);
    // A double click edits just the row hit, whereas "&Properties" opens an editor for each
    // selected one.
    connect(view, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row) {
        if (row)
            (new ListEditor(static_cast<ListManagerListItem *>(row)->list(), this))->show();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    for (MailingList *list : std::as_const(mailingListStore().lists()))
        new ListManagerListItem(view, list);
}

ListManager::~ListManager()
{
    // The QPointer clears itself only when the base destructors run. Clearing it here keeps a hook
    // called during the teardown from reaching a half-destroyed window.
    if (openListManager() == this)
        openListManager() = nullptr;
}

ListManagerListItem *ListManager::findRow(const MailingList *list) const
{
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        auto *row = static_cast<ListManagerListItem *>(view->topLevelItem(i));
        if (row->list() == list)
            return row;
    }
    return nullptr;
}

// The result is a separate list in row order, so callers can loop over it while rows are deleted.
QList<MailingList *> ListManager::selectedLists() const
{
    QList<MailingList *> lists;
    for (int i = 0; i < view->topLevelItemCount(); ++i) {
        auto *row = static_cast<ListManagerListItem *>(view->topLevelItem(i));
        if (row->isSelected())
            lists << row->list();
    }
    return lists;
}

void ListManager::slotAddList()
{
    (new ListWizard(this))->show();
}

void ListManager::slotEditList()
{
    // show() returns at once, so three selected rows give three editors open side by side.
    for (MailingList *list : selectedLists())
        (new ListEditor(list, this))->show();
}

void ListManager::slotSubscribe()
{
    for (MailingList *list : selectedLists()) {
        // Only the pointer's value is compared, so a list deleted since the selection was read is
        // skipped without being dereferenced.
        if (mailingListStore().lists().contains(list))
            list->subscribe();
    }
}

void ListManager::slotUnsubscribe()
{
    for (MailingList *list : selectedLists()) {
        if (mailingListStore().lists().contains(list))
            list->unsubscribe();
    }
}

void ListManager::slotRemoveList()
{
    // One object serves the whole walk, so that "&All Selected" at the first question also covers
    // the entries after it.
    RemovalConfirmation confirmation(SilencedConfirmation::DeleteMailingList);
    for (MailingList *list : selectedLists()) {
        // A question's event loop may let other windows delete lists meanwhile.
        if (!mailingListStore().lists().contains(list))
            continue;
        const QString question =
            tr("Please confirm that you wish to remove the mailing list '%1'.").arg(list->name());
        // The store is asked again after the answer, since the list may have been deleted while
        // the question was open.
        if (confirmation.confirm(this, question) && mailingListStore().lists().contains(list))
            deleteMailingList(list);
    }
}
