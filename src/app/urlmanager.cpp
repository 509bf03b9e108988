/*
 * Lists the saved URLs in a window with buttons to add, edit, remove and launch them. The window
 * registers itself as the observer of the URL list, and the rows follow the entries through
 * urlAdded, urlRemoved and urlChanged instead of being updated by the button slots. Editors are
 * opened as children of the window, which is how urlRemoved finds those that must close. One
 * shared guarded pointer keeps track of the open window.
 */
#include "app/urlmanager_p.h"

#include "accounts/disableconfirmation.h"
#include "app/urleditor_p.h"
#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/images.h"
#include "toolkit/msgbox.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/settings/config.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns a reference so that callers can assign to it. The QPointer turns null by itself once the
// dialog is destroyed.
QPointer<URLManager> &openManager()
{
    static QPointer<URLManager> manager;
    return manager;
}

} // namespace

URLManagerListItem::URLManagerListItem(QTreeWidget *view, URL *entry)
    : OrvaneListViewItem(view), url(entry)
{
    setIcon(0, QIcon(*getPixmap(QStringLiteral("url"), QSize(18, 18))));
    refresh();
}

void URLManagerListItem::refresh()
{
    // An entry without a description shows its URL in both columns.
    setText(0, url->description().isEmpty() ? url->url() : url->description());
    setText(1, url->url());
}

URLManager::URLManager(QWidget *parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("URLs"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto *row = new QHBoxLayout;
    layout->addLayout(row);
    list = new OrvaneListView(this);
    list->setMinimumWidth(350);
    list->setHeaderLabels({tr("Description"), tr("URL")});
    list->setColumnWidth(0, 200);
    list->setColumnWidth(1, 150);
    list->header()->setSortIndicatorShown(true);
    list->setAllColumnsShowFocus(true);
    list->header()->setStretchLastSection(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(false);
    row->addWidget(list);

    auto *column = new QVBoxLayout;
    row->addLayout(column);
    add = new QPushButton(tr("&Add"), this);
    edit = new QPushButton(tr("&Edit"), this);
    remove = new QPushButton(tr("&Remove"), this);
    launch = new QPushButton(tr("&Launch"), this);
    for (QPushButton *button : {add, edit, remove, launch})
        column->addWidget(button);
    column->addStretch();

    layout->addWidget(new hQWindowLine(this));

    addCloseButtonRow(this, layout);

    connect(add, &QPushButton::clicked, this, &URLManager::slotAddURL);
    connect(edit, &QPushButton::clicked, this, qOverload<>(&URLManager::slotEditURL));
    connect(remove, &QPushButton::clicked, this, &URLManager::slotRemoveURL);
    connect(launch, &QPushButton::clicked, this, &URLManager::slotLaunchURL);
    connect(list, &QTreeWidget::itemSelectionChanged, this, &URLManager::slotSelectionChanged);
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { slotEditURL(item); });

    // Existing entries get their rows here; those added later arrive through urlAdded once the
    // observer is set.
    for (URL *entry : urlList())
        new URLManagerListItem(list, entry);
    setURLListObserver(this);
    // Nothing is selected by the code above, so this sets the buttons to match before the first
    // selection signal.
    slotSelectionChanged();
}

URLManager::~URLManager()
{
    // The observer must go before the list does, or a later change to a saved URL would call into
    // a destroyed window.
    setURLListObserver(nullptr);
    if (openManager() == this)
        openManager() = nullptr;
}

// Searches the rows from the top and gives null when the entry has none. The cast relies on the
// list holding URLManagerListItem rows only, so no other item type may be added to it.
URLManagerListItem *URLManager::rowOf(URL *entry) const
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *row = static_cast<URLManagerListItem *>(list->topLevelItem(i));
        if (row->entry() == entry)
            return row;
    }
    return nullptr;
}

QList<URLManagerListItem *> URLManager::selectedRows() const
{
    // Walking the list gives the rows in display order, whatever order they were selected in.
    QList<URLManagerListItem *> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        if (row->isSelected())
            rows << static_cast<URLManagerListItem *>(row);
    }
    return rows;
}

void URLManager::urlAdded(URL *entry)
{
    new URLManagerListItem(list, entry);
}

void URLManager::urlRemoved(URL *entry)
{
    // Editors let go of the entry before its row is deleted. Deleting a null row is harmless, so
    // an entry without one needs no test.
    for (URLEditor *editor : findChildren<URLEditor *>())
        editor->entryRemoved(entry);
    delete rowOf(entry);
    // Called directly so that the buttons match the remaining selection even if deleting the row
    // sends no signal.
    slotSelectionChanged();
}

void URLManager::urlChanged(URL *entry)
{
    if (URLManagerListItem *row = rowOf(entry))
        row->refresh();
}

void URLManager::slotAddURL()
{
    (new URLEditor(this, nullptr))->show();
}

void URLManager::slotEditURL(QTreeWidgetItem *row)
{
    // The Edit button passes no row, so the topmost selected one is used; a double click brings
    // its own.
    if (!row) {
        const QList<URLManagerListItem *> rows = selectedRows();
        if (rows.isEmpty())
            return;
        row = rows.first();
    }
    (new URLEditor(this, static_cast<URLManagerListItem *>(row)->entry()))->show();
}

void URLManager::slotEditURL()
{
    slotEditURL(nullptr);
}

void URLManager::slotRemoveURL()
{
    bool ask = !isConfirmationSilenced(SilencedConfirmation::DeleteUrl);
    const QList<URLManagerListItem *> rows = selectedRows();
    // URLs are collected instead of rows, because urlRemoved deletes rows and may run while the
    // loop below is still going.
    QList<URL *> doomed;
    for (URLManagerListItem *row : rows)
        doomed << row->entry();
    for (URL *entry : std::as_const(doomed)) {
        // An earlier removal may have taken the entry with it (an editor's new entry is
        // never among these, but the list can change under a modal question).
        if (!urlList().contains(entry))
            continue;
        if (ask) {
            bool ticked = false;
            const int answer = MsgBox::choose(
                this, tr("Please confirm that you wish to remove the URL '%1'.").arg(entry->url()),
                tr("&Remove"), tr("&All Selected"), tr("&Don't Remove"),
                tr("Don't ask me this again"), &ticked, 3);
            if (ticked) {
                disableConfirmation(SilencedConfirmation::DeleteUrl);
                ask = false;
            }
            // With three entries selected, "All Selected" on the first removes it and the other
            // two without a further question. The flag is local, so this choice does not outlast
            // the call.
            if (answer == 2)
                ask = false;
            if (answer != 1 && answer != 2)
                continue;
        }
        delete entry;
    }
}

void URLManager::slotLaunchURL()
{
    QList<URL *> chosen;
    for (URLManagerListItem *row : selectedRows())
        chosen << row->entry();
    // Launching can open a menu or a box, during which entries may be removed, so each pointer is
    // looked up in the list before it is used.
    for (URL *entry : std::as_const(chosen)) {
        if (urlList().contains(entry))
            entry->launch();
    }
}

void URLManager::slotSelectionChanged()
{
    const int selected = int(selectedRows().size());
    // An editor handles a single entry, while removing and launching work through the whole
    // selection.
    edit->setEnabled(selected == 1);
    remove->setEnabled(selected >= 1);
    launch->setEnabled(selected >= 1);
}

void showURLManager(QWidget *parent)
{
    // The parent counts only when the window is made; while one is open, a further call just
    // brings it to the front.
    if (!openManager())
        openManager() = new URLManager(parent);
    openManager()->show();
    openManager()->raise();
}

URLManager *urlManager()
{
    return openManager();
}
