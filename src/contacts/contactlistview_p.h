#pragma once

#include "toolkit/orvanelistview.h"
#include "toolkit/orvanelistviewitem.h"
#include "contacts/contactstore.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

class Contact;
class ContactListView;
class MailingList;

// The drag of selected contacts; it carries no bytes: the drop reads the source's selection.
inline constexpr const char *contactDragFormat = "x-orvane/contactmanager";

// Kinds of the fixed roots; 0 for every other row.
enum class ContactRootKind : int { None = 0, YourContacts = 1, MailingLists = 2, Automatic = 3 };

// One row of an address-book tree: a root, a contact (folder, distribution list, link) or a
// mailing list. It keeps no copy of the contact: its texts and pictures are read from the
// contact whenever the row is painted.
class ContactManagerListItem : public OrvaneListViewItem
{
public:
    ContactManagerListItem(ContactListView *view, ContactRootKind rootKind, const QString &text);
    ContactManagerListItem(ContactManagerListItem *parent, Contact *contact);
    ContactManagerListItem(ContactManagerListItem *parent, MailingList *list);
    ~ContactManagerListItem() override;

    Contact *contact() const { return rowContact; }
    MailingList *mailingList() const { return rowList; }
    ContactRootKind rootKind() const { return kind; }
    ContactListView *view() const { return owner; }
    ContactManagerListItem *parentRow() const;
    // The contact the row shows: a link's target, null when it is gone.
    Contact *shownContact() const;

    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem &other) const override;
    void okRename(int column) override;
    void refresh() { emitDataChanged(); }

private:
    friend class ContactListView;

    // The row's sort keys, made on the first comparison after a change of the tree's
    // contacts, so that sorting many rows compares prepared keys.
    const ContactSortKeys &sortKeys(const Contact *shown) const;

    Contact *rowContact = nullptr;
    MailingList *rowList = nullptr;
    ContactListView *owner = nullptr;
    QString rootText;
    ContactRootKind kind = ContactRootKind::None;
    bool renaming = false;
    mutable std::optional<ContactSortKeys> keys;
    mutable quint64 keysMadeFor = 0;
};

// The tree of the address book: in full form (two columns, drag and drop, folders renamed in
// place) in the address book window, in picker form (one column, the mailing lists as well,
// no drags) in the address picker. Every live tree is among openViews() and follows the
// contact store and the mailing lists through contactnotifications_p.h.
class ContactListView : public OrvaneListView
{
    Q_OBJECT

public:
    ContactListView(QWidget *parent, bool pickerForm);
    ~ContactListView() override;

    // Every live address-book tree, in the order they were made.
    static const QList<ContactListView *> &openViews();

    bool isPickerForm() const { return picker; }
    ContactManagerListItem *yourContactsRoot() const { return yourContacts; }
    ContactManagerListItem *automaticRoot() const { return automatic; }
    ContactManagerListItem *mailingListsRoot() const { return lists; }

    // The contact's row, made (with the rows of its folders) when missing; null for null.
    ContactManagerListItem *itemForContact(Contact *contact);
    // A new row under "Mailing lists" for a list with a posting address; null otherwise.
    ContactManagerListItem *itemForList(MailingList *list);
    ContactManagerListItem *rowOf(Contact *contact) const { return contactRows.value(contact); }
    ContactManagerListItem *rowOf(MailingList *list) const { return listRows.value(list); }

    // The drop rules: whether a drop on target is taken, and the move, copy or link it makes.
    bool canDrop(QDropEvent *event, QTreeWidgetItem *target);
    void dropOn(QDropEvent *event, QTreeWidgetItem *target);
    // The drop of the selection of source (the drag's source tree; null: nothing).
    void dropFrom(ContactListView *source, QDropEvent *event, QTreeWidgetItem *target);
    void moveSelectionTo(Contact *folder, bool automatic);
    void copySelectionTo(bool share, Contact *folder, bool automatic);

    // The selected rows in tree order.
    QList<ContactManagerListItem *> selectedRows() const;

    // Notifications of the store, for this tree.
    void removeContactRow(Contact *contact);
    void moveContactRow(Contact *contact, Contact *newFolder);
    void removeListRow(MailingList *list);

signals:
    // An in-place rename of a folder row was committed with this text.
    void itemRenamed(QTreeWidgetItem *item, int column, const QString &text);

protected:
    bool canAcceptDrop(QDropEvent *event, QTreeWidgetItem *item) override;
    void handleDrop(QDropEvent *event, QTreeWidgetItem *item) override;
    QDrag *makeDragObject(int &dragMode) override;
    Qt::DropAction execDrag(QDrag *drag, Qt::DropActions actions) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class ContactManagerListItem;

    ContactManagerListItem *rootFor(const Contact *contact) const;
    ContactManagerListItem *makeContactRow(ContactManagerListItem *parent, Contact *contact);
    void rebuildItem(ContactManagerListItem *row);
    // Whether folder is contact or lies inside it.
    static bool isInside(const Contact *folder, const Contact *contact);

    bool picker = false;
    ContactManagerListItem *yourContacts = nullptr;
    ContactManagerListItem *automatic = nullptr;
    ContactManagerListItem *lists = nullptr;
    QHash<Contact *, ContactManagerListItem *> contactRows;
    QHash<MailingList *, ContactManagerListItem *> listRows;
    // The contact whose row is being removed: it no longer counts as anyone's folder.
    Contact *removing = nullptr;
    // Counts the changes of contacts shown here; rows' sort keys made before are stale.
    quint64 sortKeyGeneration = 1;

public:
    void contactsChanged() { ++sortKeyGeneration; }
};
