/*
 * Lets the user gather addresses from the contact list into a second list and sends them out as
 * one text. Rows come from the initial text or, through addContactRow(), from the contact list;
 * result() joins them when OK is clicked and selectionChanged carries the text to the caller. Each
 * picked row remembers its contact by id, so the contact is looked up again when it is needed.
 * Every way of closing goes through closeEvent(), which saves the window's place, and the dialog
 * then deletes itself.
 */
#include "contacts/addresspicker.h"

#include "contacts/aliases.h"
#include "contacts/contact.h"
#include "contacts/contacteditor.h"
#include "contacts/contactlistview_p.h"
#include "contacts/contactmanager_p.h"
#include "contacts/contactstore.h"
#include "contacts/windowrect_p.h"
#include "filters/mailinglist.h"
#include "message/addresses.h"
#include "toolkit/hqwindowline.h"
#include "toolkit/promptservice.h"

#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Keeps the id, not the pointer, because the contact may be deleted while the picker is open. An
// id of 0 stands for a row without a contact.
AddressPickerItem::AddressPickerItem(QTreeWidget *list, const QString &text, const Contact *contact)
    : QTreeWidgetItem(list, QStringList{text}), contactId(contact ? contact->id() : 0)
{
}

Contact *AddressPickerItem::contact() const
{
    return findContactById(contactId);
}

bool AddressPickerItem::operator<(const QTreeWidgetItem &other) const
{
    return QString::localeAwareCompare(text(0), other.text(0)) < 0;
}

AddressPicker::AddressPicker(const QString &label, const QString &addresses, QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    outer->addLayout(top, 1);
    contactView = new ContactListView(this, true);
    // With the width ignored and equal stretch factors, the two lists share the space evenly
    // whatever their contents ask for, down to the minimum width of the right one.
    contactView->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    top->addWidget(contactView, 1);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(6);
    middle->addStretch();
    auto *add = new QPushButton(tr("&Add ->"), this);
    auto *remove = new QPushButton(tr("&Remove"), this);
    add->setAutoDefault(false);
    remove->setAutoDefault(false);
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch();
    top->addLayout(middle);
    selectionList = new QTreeWidget(this);
    selectionList->setHeaderLabels({label});
    selectionList->setColumnWidth(0, 400);
    selectionList->header()->setSortIndicatorShown(false);
    selectionList->header()->setStretchLastSection(true);
    selectionList->setAllColumnsShowFocus(true);
    selectionList->setRootIsDecorated(false);
    selectionList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    selectionList->setMinimumWidth(250);
    selectionList->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    selectionList->sortByColumn(0, Qt::AscendingOrder);
    selectionList->setSortingEnabled(true);
    top->addWidget(selectionList, 1);
    outer->addWidget(new hQWindowLine(this));

    auto *buttons = new QHBoxLayout;
    // The first widget added stands at the right end, so Cancel is rightmost, OK is next to it and
    // the address book button is at the far left.
    buttons->setDirection(QBoxLayout::RightToLeft);
    buttons->setSpacing(6);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    auto *ok = new QPushButton(tr("OK"), this);
    ok->setDefault(true);
    auto *openBook = new QPushButton(tr("&Open Address Book"), this);
    openBook->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    buttons->addStretch();
    buttons->addWidget(openBook);
    outer->addLayout(buttons);

    setWindowTitle(tr("Select Contacts"));
    connect(contactView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { slotSelectContact(item); });
    connect(contactView, &OrvaneListView::contextMenuRequested, this,
            [this](QTreeWidgetItem *item) { slotShowMenu(item); });
    connect(add, &QPushButton::clicked, this, &AddressPicker::slotAdd);
    connect(remove, &QPushButton::clicked, this, &AddressPicker::slotRemove);
    connect(ok, &QPushButton::clicked, this, &AddressPicker::slotOKClicked);
    // Cancel closes without emitting selectionChanged, so the caller's text stays as it was.
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(openBook, &QPushButton::clicked, this, &AddressPicker::slotOpenAddressBook);

    // Rows from the initial text have no contact, so result() returns their text as it stands.
    for (const QString &entry : splitAddressList(addresses))
        new AddressPickerItem(selectionList, entry.trimmed(), nullptr);
    loadWindowRect(this, ConfigKey::WindowSizeAddressPicker);
}

void AddressPicker::addContactRow(QTreeWidgetItem *item)
{
    // A null item or a row of another type gives null here and adds nothing.
    const auto *row = dynamic_cast<ContactManagerListItem *>(item);
    if (!row)
        return;
    QString text;
    const Contact *contact = nullptr;
    if (row->contact()) {
        contact = row->shownContact();
        // Folders have no address to pick, so a double click on one adds nothing.
        if (!contact || contact->isFolder())
            return;
        text = contact->sendingAddress(false);
    } else if (row->mailingList()) {
        text = row->mailingList()->address();
    }
    // There is no check for duplicates: adding the same contact twice gives two rows.
    if (!text.isEmpty())
        new AddressPickerItem(selectionList, text, contact);
}

void AddressPicker::addSelectedContacts()
{
    for (ContactManagerListItem *row : contactView->selectedRows())
        addContactRow(row);
}

void AddressPicker::slotAdd()
{
    addSelectedContacts();
}

void AddressPicker::slotSelectContact(QTreeWidgetItem *item)
{
    addContactRow(item);
}

void AddressPicker::slotRemove()
{
    // selectedItems() returns its own list, so deleting the items, which takes them out of the
    // tree, does not disturb the loop.
    qDeleteAll(selectionList->selectedItems());
}

// The parts follow the order of the sorted list, not the order of picking.
QString AddressPicker::result() const
{
    QStringList parts;
    for (int i = 0; i < selectionList->topLevelItemCount(); ++i) {
        const auto *row = static_cast<AddressPickerItem *>(selectionList->topLevelItem(i));
        const Contact *contact = row->contact();
        // A comma means that the contact stands for several addresses. These are expanded now from
        // its current data; other rows, including those whose contact has been deleted, give their
        // text.
        if (contact && contact->emailAddress().contains(QLatin1Char(',')))
            parts << expandAliases(contact->emailAddress(), true);
        else
            parts << row->text(0);
    }
    const QString text = parts.join(QStringLiteral(", "));
    // bareAddress is read only here, so createAddressPicker() can set it after construction.
    return bareAddress ? extractAddress(text, false) : text;
}

void AddressPicker::slotOKClicked()
{
    // Emitted before closing, because closing leads to the deletion of the dialog.
    emit selectionChanged(result());
    close();
}

void AddressPicker::slotOpenAddressBook()
{
    openAddressBook(this);
}

void AddressPicker::slotShowMenu(QTreeWidgetItem *item)
{
    const auto *row = dynamic_cast<ContactManagerListItem *>(item);
    Contact *contact = row ? row->shownContact() : nullptr;
    QMenu menu(this);
    QAction *edit = menu.addAction(tr("&Edit Contact..."));
    edit->setEnabled(contact && !contact->isFolder());
    // The enabled state is tested again so that the editor is not opened with a null contact or a
    // folder, whatever the popup call returns.
    if (execPopupMenu(&menu, QCursor::pos()) == edit && edit->isEnabled())
        openContactEditor(contact, nullptr, this);
}

// Does not call QDialog's version, which would call reject() and so lead back to close().
void AddressPicker::closeEvent(QCloseEvent *event)
{
    saveWindowRect(this, ConfigKey::WindowSizeAddressPicker);
    event->accept();
}

// Escape arrives here, and QDialog's own reject() would not run closeEvent(), so the window's
// place would not be saved.
void AddressPicker::reject()
{
    close();
}

// The picker is returned without being shown; the caller shows it and must not keep the pointer
// after it closes, since it deletes itself.
QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                             bool bareAddresses)
{
    auto *picker = new AddressPicker(title, initial, parent);
    picker->bareAddress = bareAddresses;
    return picker;
}
