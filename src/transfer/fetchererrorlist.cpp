/*
 * Shows the recorded transfer errors in a sortable table. open builds the window on first use and
 * fills it from allFetcherErrors(); addError appends single rows. A row keeps its own FetcherError
 * and computes its texts on request, so a changed account needs only a repaint, and a deleted
 * account takes its rows away. Copying and clearing work on the record itself, not just on the
 * rows shown.
 */
#include "transfer/fetchererrorlist.h"

#include "accounts/account.h"
#include "transfer/transferports.h"

#include <QApplication>
#include <QClipboard>
#include <QCollator>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Set by open and reset by the destructor, so a new window can be made after the parent has
// deleted the old one.
FetcherErrorList *errorListInstance = nullptr;

QString errorTime(const FetcherError &error)
{
    return error.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace

// Passing the view to the base constructor puts the row into the tree, which then owns it. An
// error without an account gets no connections and shows an empty first column.
FetcherErrorListItem::FetcherErrorListItem(QTreeWidget *view, const FetcherError &error)
    : QTreeWidgetItem(view)
    , entry(error)
{
    if (error.account) {
        connect(error.account, &Account::accountDeleted, this,
                &FetcherErrorListItem::slotAccountDeleted);
        connect(error.account, &Account::accountUpdated, this,
                &FetcherErrorListItem::slotAccountUpdated);
    }
}

// No text is stored in the item. QTreeWidgetItem::text() asks here too, so sorting sees the same
// live values as the display.
QVariant FetcherErrorListItem::data(int column, int role) const
{
    if (role == Qt::DisplayRole) {
        switch (column) {
        case 0:
            return entry.account ? entry.account->name() : QString();
        case 1:
            return errorTime(entry);
        case 2:
            return entry.text;
        default:
            return QString();
        }
    }
    if (role == Qt::DecorationRole && column == 0 && entry.account)
        return entry.account->pixmap(QSize(18, 18));
    return QTreeWidgetItem::data(column, role);
}

bool FetcherErrorListItem::operator<(const QTreeWidgetItem &other) const
{
    const int column = treeWidget() ? treeWidget()->sortColumn() : 1;
    const auto *item = dynamic_cast<const FetcherErrorListItem *>(&other);
    // Times are compared as dates, not as text, so two errors within one displayed second can
    // still be put in order.
    if (column == 1 && item)
        return entry.when < item->entry.when;
    static const QCollator collator;
    // Lower case on both sides makes "Work" and "work" equal: neither is less than the other.
    return collator.compare(text(column).toLower(), other.text(column).toLower()) < 0;
}

void FetcherErrorListItem::slotAccountUpdated()
{
    emitDataChanged();
}

void FetcherErrorListItem::slotAccountDeleted()
{
    // Cleared before the row leaves the tree, because data() may still be asked and would
    // otherwise use the account.
    entry.account = nullptr;
    // The row is the receiver of the signal being delivered, so it must not be deleted on the
    // spot. takeTopLevelItem only detaches it and leaves the deletion to the event loop.
    deleteLater();
    if (QTreeWidget *view = treeWidget())
        view->takeTopLevelItem(view->indexOfTopLevelItem(this));
}

FetcherErrorList *FetcherErrorList::instance()
{
    return errorListInstance;
}

// A window that exists already is reused with its contents and its first parent.
void FetcherErrorList::open(QWidget *parent)
{
    if (!errorListInstance)
        errorListInstance = new FetcherErrorList(parent);
    errorListInstance->show();
    errorListInstance->raise();
}

FetcherErrorList::FetcherErrorList(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , list(new QTreeWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    list->setHeaderLabels({tr("Account"), tr("Time"), tr("Error")});
    list->setColumnWidth(0, 125);
    list->setColumnWidth(1, 150);
    list->setColumnWidth(2, 275);
    list->header()->setStretchLastSection(true);
    list->header()->setSortIndicatorShown(true);
    list->setAllColumnsShowFocus(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setMinimumWidth(550);
    list->setSortingEnabled(true);
    // Oldest first, until the user picks another column.
    list->sortByColumn(1, Qt::AscendingOrder);
    // The lambda drops the column that the signal also passes.
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { slotDoubleClicked(item); });
    layout->addWidget(list);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto *buttons = new QHBoxLayout;
    auto *close = new QPushButton(tr("Close"), this);
    close->setDefault(true);
    auto *clear = new QPushButton(tr("C&lear All"), this);
    auto *copy = new QPushButton(tr("&Copy All"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(clear, &QPushButton::clicked, this, &FetcherErrorList::slotClear);
    connect(copy, &QPushButton::clicked, this, &FetcherErrorList::slotCopy);
    buttons->addWidget(close);
    buttons->addWidget(clear);
    buttons->addWidget(copy);
    buttons->addStretch();
    layout->addLayout(buttons);
    setWindowTitle(tr("Transfer Errors"));
    // Picks up the errors recorded before the window existed.
    for (const FetcherError &error : allFetcherErrors())
        addError(error);
}

FetcherErrorList::~FetcherErrorList()
{
    if (errorListInstance == this)
        errorListInstance = nullptr;
}

void FetcherErrorList::addError(const FetcherError &error)
{
    new FetcherErrorListItem(list, error);
}

// Follows the order of the record, whatever sorting the table has, and works without a window. An
// error without an account yields a line that starts with a tab.
QString FetcherErrorList::copyText()
{
    QStringList lines;
    for (const FetcherError &error : allFetcherErrors()) {
        lines << (error.account ? error.account->name() : QString()) + QLatin1Char('\t')
                + errorTime(error) + QLatin1Char('\t') + error.text;
    }
    return lines.join(QLatin1Char('\n'));
}

void FetcherErrorList::slotCopy()
{
    QApplication::clipboard()->setText(copyText());
}

void FetcherErrorList::slotClear()
{
    // Rows and record have to go together: close() only hides the window, so rows left here would
    // be back at the next open.
    list->clear();
    clearFetcherErrors();
    close();
}

void FetcherErrorList::slotDoubleClicked(QTreeWidgetItem *item)
{
    auto *row = dynamic_cast<FetcherErrorListItem *>(item);
    // Rows without an account have no editor to open, and the double-click does nothing.
    if (row && row->error().account)
        accountEditors()->openEditor(row->error().account, this);
}
