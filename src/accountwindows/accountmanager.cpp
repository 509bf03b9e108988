/*
 * Runs the single Accounts window, which sorts the accounts into lists for incoming mail, outgoing
 * mail and news. The static functions open it and, while it is open, add or drop a row when an
 * account is created or deleted. Buttons, double clicks and the context menu end in the same
 * slots, which work on the selection in the list of the current tab. Accounts can vanish while a
 * question or menu is on screen, so pointers kept across one are guarded and tested again.
 */
#include "accountwindows/accountmanager_p.h"

#include "accountwindows/accounteditor_p.h"
#include "accountwindows/accountlistitem_p.h"
#include "accountwindows/accountwizard_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/disableconfirmation.h"
#include "filters/filter.h"
#include "toolkit/msgbox.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The window now open, or null. It is set in open() and cleared by the destructor, which the
// static functions rely on to know whether there are lists to update.
AccountManager *openManager = nullptr;

// "Don't ask me this again" under the removal question.
} // namespace

AccountManager::AccountManager(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    // Closing destroys the window, so the next open() builds a new one and fills it from the
    // current accounts.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Accounts"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    tabWidget = new QTabWidget(this);
    incoming = makeList();
    outgoing = makeList();
    news = makeList();
    tabWidget->addTab(incoming, tr("Incoming mail"));
    tabWidget->addTab(outgoing, tr("Outgoing mail"));
    tabWidget->addTab(news, tr("News"));
    top->addWidget(tabWidget);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    auto *add = new QPushButton(tr("&Add"), this);
    remove = new QPushButton(tr("&Remove"), this);
    properties = new QPushButton(tr("&Properties"), this);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(properties);
    buttons->addStretch();
    top->addLayout(buttons);
    layout->addLayout(top);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // The stored order, unsorted: the lists sort their rows themselves.
    for (Account *account : std::as_const(accountStore().accounts()))
        addItem(account);

    connect(add, &QPushButton::clicked, this, &AccountManager::slotAddAccount);
    connect(remove, &QPushButton::clicked, this, &AccountManager::slotRemoveAccount);
    connect(properties, &QPushButton::clicked, this, &AccountManager::slotEditAccount);
    for (OrvaneListView *list : {incoming, outgoing, news}) {
        // The slot drops the item passed by the signal and opens what is selected.
        connect(list, &QTreeWidget::itemDoubleClicked, this, &AccountManager::slotEditAccount);
        connect(list, &OrvaneListView::contextMenuRequested, this,
                [this](QTreeWidgetItem *item, const QPoint &position) {
                    slotShowMenu(item, position);
                });
        connect(list, &QTreeWidget::itemSelectionChanged, this,
                &AccountManager::slotSelectionChanged);
    }
    // The buttons describe the list in front, so changing tabs must recompute them even though no
    // selection has changed.
    connect(tabWidget, &QTabWidget::currentChanged, this, &AccountManager::slotSelectionChanged);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Nothing has announced a selection yet, so the buttons get their first state here.
    slotSelectionChanged();
    // Room for both columns without a scroll bar.
    resize(sizeHint().expandedTo(QSize(560, 300)));
}

AccountManager::~AccountManager()
{
    // The comparison keeps a window other than the registered one from clearing the pointer.
    if (openManager == this)
        openManager = nullptr;
}

OrvaneListView *AccountManager::makeList()
{
    auto *list = new OrvaneListView(this);
    list->setHeaderLabels({tr("Account Name"), tr("Type")});
    list->setColumnWidth(0, 200);
    list->setColumnWidth(1, 150);
    list->header()->setSortIndicatorShown(true);
    list->setSorting(0, true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setRootIsDecorated(false);
    // Several rows may be selected for removal in one go; the Properties button is enabled for
    // exactly one.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setIconSize(QSize(18, 18));
    list->setMinimumWidth(350);
    return list;
}

// The parent matters just for the call that creates the window. Later calls bring the existing
// window to the front and ignore theirs.
void AccountManager::open(QWidget *parent)
{
    if (!openManager)
        openManager = new AccountManager(parent);
    openManager->show();
    openManager->raise();
    openManager->activateWindow();
}

AccountManager *AccountManager::instance()
{
    return openManager;
}

void AccountManager::accountCreated(Account *account)
{
    if (openManager)
        openManager->addItem(account);
}

// The row is found by comparing account pointers, so this must be called before the account object
// is destroyed. After that the row's guarded pointer is null and no longer matches.
void AccountManager::accountDeleted(Account *account)
{
    if (!openManager)
        return;
    // A row stays where it was first put, whatever the account's type is now.
    delete openManager->findItem(account);
    // The deleted row may have been a selected one, so the buttons are worked out again once it is
    // gone.
    openManager->slotSelectionChanged();
}

// SMTP is tested first, so an account that also answers yes to isMail still lands under outgoing
// mail. An account of none of the three kinds gets null, and addItem then makes no row for it.
OrvaneListView *AccountManager::listFor(const Account *account) const
{
    if (account->isSMTP())
        return outgoing;
    if (account->isMail())
        return incoming;
    if (account->isNews())
        return news;
    return nullptr;
}

void AccountManager::addItem(Account *account)
{
    if (OrvaneListView *list = listFor(account))
        new AccountListItem(list, account);
}

// Searches the three lists instead of asking listFor, since the type may have changed after the
// row was placed. The cast holds because addItem puts nothing but AccountListItem rows into these
// lists; a row of another class would break it here and in the slots below.
AccountListItem *AccountManager::findItem(const Account *account) const
{
    for (OrvaneListView *list : {incoming, outgoing, news}) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            auto *row = static_cast<AccountListItem *>(list->topLevelItem(i));
            if (row->account() == account)
                return row;
        }
    }
    return nullptr;
}

OrvaneListView *AccountManager::currentList() const
{
    return qobject_cast<OrvaneListView *>(tabWidget->currentWidget());
}

// With nothing selected both buttons are off, with one row both are on, and with three rows Remove
// alone stays on.
void AccountManager::slotSelectionChanged()
{
    OrvaneListView *list = currentList();
    const int selected = list ? list->selectedCount() : 0;
    remove->setEnabled(selected >= 1);
    properties->setEnabled(selected == 1);
}

// The wizard is started with POP3 whichever tab is in front.
void AccountManager::slotAddAccount()
{
    AccountWizard::createAccount(AccountType::POP3, this);
}

// Opening an editor does not block, so several selected rows give several editors side by side.
// Rows whose account has gone are passed over.
void AccountManager::slotEditAccount()
{
    OrvaneListView *list = currentList();
    if (!list)
        return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *row = static_cast<AccountListItem *>(list->topLevelItem(i));
        if (row->isSelected() && row->account())
            AccountEditor::open(row->account(), this);
    }
}

void AccountManager::slotRemoveAccount()
{
    OrvaneListView *list = currentList();
    if (!list)
        return;
    // This starts from the stored setting and then serves as the state of this run. "All Selected"
    // changes just the local value, so the question returns next time, while ticking the box also
    // stores the choice.
    bool silenced = isConfirmationSilenced(SilencedConfirmation::DeleteAccount);
    // Rows go with their accounts, and the questions run event loops: walk a snapshot of the
    // selection, in row order, and skip an account that has gone meanwhile.
    QList<QPointer<Account>> chosen;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *row = static_cast<AccountListItem *>(list->topLevelItem(i));
        if (row->isSelected() && row->account())
            chosen.append(row->account());
    }
    for (const QPointer<Account> &account : std::as_const(chosen)) {
        if (!account)
            continue;
        // A filter that refers to the account ends the whole run, not just this step. If the
        // second of three selected accounts is referenced, the first is already removed and the
        // other two stay.
        if (const Filter *filter = findFilterForAccount(account)) {
            showMessage(MessageInformation,
                        "Account '%s' is referenced by filter '%s' and cannot be deleted",
                        account->name().toLocal8Bit().constData(),
                        filter->name().toLocal8Bit().constData());
            return;
        }
        if (!silenced) {
            bool ticked = false;
            const int answer = MsgBox::choose(
                this,
                tr("Please confirm that you wish to remove the account '%1'.").arg(account->name()),
                tr("&Remove"), tr("&All Selected"), tr("&Don't Remove"),
                tr("Don't ask me this again"), &ticked, 3);
            if (ticked) {
                disableConfirmation(SilencedConfirmation::DeleteAccount);
                silenced = true;
            }
            // The answers count from 1 in button order: 1 removes this account, 2 removes it and
            // stops asking about the rest, and anything else keeps it and moves on to the next.
            if (answer == 2)
                silenced = true;
            else if (answer != 1)
                continue;
            // The account may have been deleted while the question was open.
            if (!account)
                continue;
        }
        account->remove();
    }
}

void AccountManager::slotShowMenu(QTreeWidgetItem *item, const QPoint &position)
{
    // A click beside the rows brings no item, and so no menu.
    if (!item)
        return;
    QTreeWidget *list = item->treeWidget();
    // The slots called below act on the selection, so it is narrowed to the clicked row first.
    // Otherwise Remove would also take rows selected earlier.
    list->clearSelection();
    item->setSelected(true);
    // Guarded because the menu runs an event loop; the pointer is tested again once the menu has
    // closed.
    QPointer<Account> account = static_cast<AccountListItem *>(item)->account();
    if (!account)
        return;

    QMenu menu(this);
    QAction *enabled = menu.addAction(tr("&Enabled"));
    enabled->setCheckable(true);
    enabled->setChecked(!account->isDisabled());
    menu.addSeparator();
    QAction *removeAction = menu.addAction(tr("&Remove"));
    QAction *editAction = menu.addAction(tr("&Properties"));
    QAction *picked = execPopupMenu(&menu, position);
    if (!account || !picked)
        return;
    // The new value comes from the account's state at this moment and not from the tick in the
    // menu. For an enabled account isDisabled() is false, so the flag is set and the account
    // becomes disabled.
    if (picked == enabled)
        account->setFlag(AccountFlag::Disabled, !account->isDisabled());
    else if (picked == editAction)
        slotEditAccount();
    else if (picked == removeAction)
        slotRemoveAccount();
}
