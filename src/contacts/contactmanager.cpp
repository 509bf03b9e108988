/*
 * Builds the address book window and keeps at most one alive. openAddressBook makes it when the
 * file-level pointer is null, and the constructor sets that pointer; closing deletes the window,
 * and the destructor clears the pointer so that the next call makes a new one. The constructor
 * sets the tree beside its buttons and wires both to the slots, and from then on the tree's
 * selection decides, through slotSelectionChanged, which buttons are enabled. Closing by accept,
 * reject or the title bar passes through closeEvent, which saves the rectangle the next
 * constructor loads.
 */
#include "contacts/contactmanager_p.h"

#include "contacts/contact.h"
#include "contacts/contactlistview_p.h"
#include "contacts/windowrect_p.h"
#include "toolkit/dialogbuttonrow.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/settings/config.h"
#include "toolkit/windowfit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

ContactManager *theAddressBook = nullptr;

} // namespace

ContactManager::ContactManager(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    theAddressBook = this;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    outer->addLayout(top, 1);
    tree = new ContactListView(this, false);
    top->addWidget(tree, 1);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    top->addLayout(column);
    auto button = [this, column](const QString &text) {
        auto *b = new QPushButton(text, this);
        // A QDialog makes its push buttons auto-default, so Enter could otherwise press one of
        // these commands, Remove among them.
        b->setAutoDefault(false);
        column->addWidget(b);
        return b;
    };
    QPushButton *addButton = button(tr("&Add Contact..."));
    QPushButton *folderButton = button(tr("Create &Folder..."));
    copyButton = button(tr("&Copy..."));
    removeButton = button(tr("&Remove"));
    propertiesButton = button(tr("&Properties"));
    sendButton = button(tr("&Send..."));
    QPushButton *importButton = button(tr("&Import..."));
    exportButton = button(tr("E&xport..."));
    column->addStretch();
    outer->addWidget(new hQWindowLine(this));
    addCloseButtonRow(this, outer);

    connect(addButton, &QPushButton::clicked, this, &ContactManager::slotAddContact);
    connect(folderButton, &QPushButton::clicked, this, &ContactManager::slotNewFolder);
    connect(removeButton, &QPushButton::clicked, this, &ContactManager::slotRemoveContact);
    connect(propertiesButton, &QPushButton::clicked, this,
            qOverload<>(&ContactManager::slotEditContact));
    connect(importButton, &QPushButton::clicked, this, &ContactManager::slotImport);
    connect(exportButton, &QPushButton::clicked, this, &ContactManager::slotExport);
    connect(copyButton, &QPushButton::clicked, this, &ContactManager::slotCopy);
    connect(sendButton, &QPushButton::clicked, this, &ContactManager::slotSend);
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { slotEditContact(item); });
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &ContactManager::slotSelectionChanged);
    connect(tree, &OrvaneListView::contextMenuRequested, this,
            [this](QTreeWidgetItem *item) { slotShowMenu(item); });
    connect(tree, &ContactListView::itemRenamed, this, &ContactManager::slotItemRenamed);

    setWindowTitle(tr("Address Book"));
    // No selection signal has come yet, so the buttons get their first state from this direct
    // call.
    slotSelectionChanged();
    openLargeEnoughFor(this, tree, 12);
    loadWindowRect(this, ConfigKey::WindowSizeAddressBook);
}

ContactManager::~ContactManager()
{
    if (theAddressBook == this)
        theAddressBook = nullptr;
}

ContactManager *ContactManager::instance()
{
    return theAddressBook;
}

void ContactManager::accept()
{
    close();
}

void ContactManager::reject()
{
    close();
}

void ContactManager::closeEvent(QCloseEvent *event)
{
    saveWindowRect(this, ConfigKey::WindowSizeAddressBook);
    // QDialog's own handler would call reject(), which here calls close() again, so the event is
    // accepted without it.
    event->accept();
}

void ContactManager::slotSelectionChanged()
{
    int all = 0;
    int contacts = 0;
    for (ContactManagerListItem *row : tree->selectedRows()) {
        ++all;
        // A link counts as what it points to; a row whose target is gone adds to all but not to
        // contacts. With one folder and two contacts selected, all is 3 and contacts is 2: Remove,
        // Copy and Send are enabled, Properties and Export are not.
        const Contact *c = row->shownContact();
        if (c && !c->isFolder())
            ++contacts;
    }
    removeButton->setEnabled(all > 0);
    copyButton->setEnabled(contacts > 0);
    sendButton->setEnabled(contacts > 0);
    // A single selected root passes this count too; editContact and slotExport return when the row
    // holds no contact.
    propertiesButton->setEnabled(all == 1);
    exportButton->setEnabled(all == 1);
}

Contact *ContactManager::selectedContact() const
{
    // A link row gives the link itself, not its target, so callers work from the place where the
    // link is filed.
    const auto *row = static_cast<ContactManagerListItem *>(tree->selectedItem(false));
    return row ? row->contact() : nullptr;
}

void openAddressBook(QWidget *parent)
{
    // The parent matters only when a window is made; one that is already open keeps its own.
    if (!theAddressBook)
        new ContactManager(parent);
    theAddressBook->show();
    theAddressBook->raise();
    theAddressBook->activateWindow();
}
