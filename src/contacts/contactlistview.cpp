/*
 * Shows the address book as a tree and keeps every open tree in step with it. Rows hold pointers
 * to contacts and mailing lists and read their texts when asked, so an edit needs only a repaint.
 * Each view maps contacts and lists to their rows; a row enters its map when constructed and
 * leaves it when destroyed or when the view detaches it. The functions at the end pass each change
 * on to all the views in one shared list, which a view joins once filled and leaves first thing
 * when destroyed.
 */
#include "contacts/contactlistview_p.h"

#include "contacts/contact.h"
#include "contacts/contactnotifications_p.h"
#include "contacts/contactstore.h"
#include "filters/mailinglist.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>

namespace {

// The one list of views, made on first use and shared by the constructor, the destructor and the
// notifications.
QList<ContactListView *> &openViewList()
{
    static QList<ContactListView *> views;
    return views;
}

QString treeText(const char *text)
{
    return QCoreApplication::translate("ContactListView", text);
}

// Case is ignored and the order follows the user's locale, so "adam" and "Adam" compare as equal.
int compareTexts(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toLower(), b.toLower());
}

} // namespace

// --- Rows ----------------------------------------------------------------------------------

ContactManagerListItem::ContactManagerListItem(ContactListView *view, ContactRootKind rootKind,
                                               const QString &text)
    : OrvaneListViewItem(view), owner(view), rootText(text), kind(rootKind)
{
}

// The parent must not be null, since the view is taken from it. Registering replaces an earlier
// entry for the same contact, so that entry has to be taken out beforehand, as rebuildItem does.
ContactManagerListItem::ContactManagerListItem(ContactManagerListItem *parent, Contact *contact)
    : OrvaneListViewItem(parent), rowContact(contact), owner(parent->owner)
{
    owner->contactRows.insert(contact, this);
}

ContactManagerListItem::ContactManagerListItem(ContactManagerListItem *parent, MailingList *list)
    : OrvaneListViewItem(parent), rowList(list), owner(parent->owner)
{
    owner->listRows.insert(list, this);
}

// Comparing the entry with this matters when a contact has been given a new row: the old one,
// going later, must not take out the entry of its successor.
ContactManagerListItem::~ContactManagerListItem()
{
    // A row leaves its map before it goes; a row deleted with its parent takes itself out.
    if (rowContact && owner->contactRows.value(rowContact) == this)
        owner->contactRows.remove(rowContact);
    if (rowList && owner->listRows.value(rowList) == this)
        owner->listRows.remove(rowList);
}

// Null for the top rows. The cast holds because the rows made here are all of this class.
ContactManagerListItem *ContactManagerListItem::parentRow() const
{
    return static_cast<ContactManagerListItem *>(parent());
}

// For a link, the contact that it points to. The result may be null, so callers check it before
// use.
Contact *ContactManagerListItem::shownContact() const
{
    return resolveLink(rowContact);
}

// Answers for text and icon itself and leaves the other roles to the base. Nothing is stored per
// row, so the texts follow the contact without being copied.
QVariant ContactManagerListItem::data(int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::DecorationRole)
        return OrvaneListViewItem::data(column, role);
    // During okRename the base must answer, since it holds the text that was typed.
    if (renaming && role != Qt::DecorationRole)
        return OrvaneListViewItem::data(column, role);
    if (role == Qt::DecorationRole) {
        if (column != 0)
            return QVariant();
        QString name;
        if (rowList) {
            name = QStringLiteral("list");
        } else if (rowContact) {
            const Contact *c = shownContact();
            if (!c)
                return QVariant();
            // An address with a comma holds several recipients and so gets the group icon even
            // without the list flag.
            if (c->isFolder())
                name = QStringLiteral("folder");
            else if (c->isDistributionList() || c->emailAddress().contains(QLatin1Char(',')))
                name = QStringLiteral("groupcontact");
            else
                name = QStringLiteral("contact");
        } else {
            name = QStringLiteral("folder");
        }
        return *getPixmap(name, QSize(18, 18));
    }
    if (rowContact) {
        const Contact *c = shownContact();
        if (!c)
            return QString();
        if (column == 0) {
            // The organisation stands in for a missing name, and an alias follows in brackets: no
            // name, organisation "Sales" and alias "shop" give "Sales (shop)".
            QString text = c->fullName(false);
            if (text.isEmpty())
                text = c->organisation();
            if (!c->alias().isEmpty())
                text += QLatin1String(" (") + c->alias() + QLatin1Char(')');
            return text;
        }
        return column == 1 ? c->emailAddress() : QString();
    }
    if (rowList) {
        if (column == 0)
            return rowList->name();
        return column == 1 ? rowList->address() : QString();
    }
    return column == 0 ? rootText : QString();
}

// Columns other than the first compare as shown. In the first, lists go by name, top rows by the
// order of their kinds, and contacts by sort key.
bool ContactManagerListItem::operator<(const QTreeWidgetItem &other) const
{
    const auto &row = static_cast<const ContactManagerListItem &>(other);
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column != 0)
        return compareTexts(text(column), row.text(column)) < 0;
    if (rowList && row.rowList)
        return compareTexts(rowList->name(), row.rowList->name()) < 0;
    if (kind != ContactRootKind::None && row.kind != ContactRootKind::None)
        return kind < row.kind;
    // compareContacts' order, from keys prepared once per row.
    const Contact *a = shownContact();
    const Contact *b = row.shownContact();
    // Two links to one contact are equal here. Answering false both ways keeps the strict order
    // that sorting needs.
    if (a == b)
        return false;
    // A row without a contact comes first: true when only this side is missing, false when only
    // the other is.
    if (!a || !b)
        return !a;
    return compareSortKeys(sortKeys(a), row.sortKeys(b)) < 0;
}

// Keeps the key between comparisons, as a sort asks for it many times. It is made again when the
// view's generation or the first-name setting has changed. The caller must pass this row's own
// shownContact(), because the stored key does not record whose it is.
const ContactSortKeys &ContactManagerListItem::sortKeys(const Contact *shown) const
{
    const bool byFirstName = Config::getBool(ConfigKey::SortByFirstName);
    if (!keys || keysMadeFor != owner->sortKeyGeneration || keys->byFirstName != byFirstName) {
        keys = contactSortKeys(shown);
        keysMadeFor = owner->sortKeyGeneration;
    }
    return *keys;
}

// The typed text is fetched from the base, cleared there and handed on by signal; the folder
// itself is not renamed here. The signal comes last, so the row is not used after its listeners
// have run.
void ContactManagerListItem::okRename(int column)
{
    renaming = true;
    const QString text = OrvaneListViewItem::data(column, Qt::EditRole).toString();
    // The row shows the folder's name again; the edited text was only the editor's.
    OrvaneListViewItem::setData(column, Qt::EditRole, QVariant());
    renaming = false;
    emit owner->itemRenamed(this, column, text);
}

// --- The tree ------------------------------------------------------------------------------

ContactListView::ContactListView(QWidget *parent, bool pickerForm)
    : OrvaneListView(parent), picker(pickerForm)
{
    // The picker form has the name column alone, a third top row for mailing lists, and neither
    // drops nor renaming.
    if (picker) {
        setHeaderLabels({treeText("Name")});
        setColumnWidth(0, 300);
        setMinimumWidth(300);
    } else {
        setHeaderLabels({treeText("Name"), treeText("E-mail address")});
        setColumnWidth(0, 250);
        setColumnWidth(1, 200);
        setMinimumWidth(400);
    }
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(true);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);

    // Filled unsorted, then sorted once: sorting as every row arrives costs a search each.
    setSortingEnabled(false);
    // The top rows must exist before the first contact, since rootFor hands them out as parents.
    yourContacts = new ContactManagerListItem(this, ContactRootKind::YourContacts,
                                              treeText("Your contacts"));
    automatic = new ContactManagerListItem(this, ContactRootKind::Automatic,
                                           treeText("Automatically created contacts"));
    // The contacts may come in any order: itemForContact makes missing folder rows first and
    // returns the existing row when a folder's own turn comes.
    for (Contact *c : std::as_const(contactStore().contacts()))
        itemForContact(c);
    yourContacts->setExpanded(true);
    if (picker) {
        lists = new ContactManagerListItem(this, ContactRootKind::MailingLists,
                                           treeText("Mailing lists"));
        for (MailingList *list : std::as_const(mailingListStore().lists()))
            itemForList(list);
        lists->setExpanded(true);
    }
    setSorting(0, true);
    setDropsEnabled(!picker);
    // Joined last, so a notification never meets a half-filled view.
    openViewList().append(this);
}

const QList<ContactListView *> &ContactListView::openViews()
{
    return openViewList();
}

ContactListView::~ContactListView()
{
    openViewList().removeOne(this);
    // The rows go with the tree; none of them may look its contact up on the way.
    contactRows.clear();
    listRows.clear();
    // The rows are deleted by the base destructor, after the two maps have themselves been
    // destroyed. With both pointers null, a row's destructor does not reach for them.
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        auto *row = static_cast<ContactManagerListItem *>(*it);
        row->rowContact = nullptr;
        row->rowList = nullptr;
    }
}

// itemForContact passes the topmost contact of a chain, so the flag of the outermost folder
// decides where its contents appear.
ContactManagerListItem *ContactListView::rootFor(const Contact *contact) const
{
    return contact->hasFlag(ContactFlag::Automatic) ? automatic : yourContacts;
}

ContactManagerListItem *ContactListView::makeContactRow(ContactManagerListItem *parent,
                                                        Contact *contact)
{
    auto *row = new ContactManagerListItem(parent, contact);
    parent->setExpandable(true);
    // Only real folders outside the picker can be edited in place; other rows never open an
    // editor.
    if (contact->isFolder() && !picker)
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    return row;
}

// Returns the contact's row and makes it first if needed, so calling twice does no harm. For a
// contact C in folder B in folder A, none with a row, the chain is C, B, A; the rows are then made
// as A, B, C, and C's is returned.
ContactManagerListItem *ContactListView::itemForContact(Contact *contact)
{
    if (!contact)
        return nullptr;
    if (ContactManagerListItem *row = contactRows.value(contact))
        return row;
    // Up the folders to the first one with a row (or the top), then the rows top down, so
    // that folders stand before their contents whatever the list order. A walk that meets a
    // contact twice has run round a cycle of parents: its top stands at the top level.
    QList<Contact *> chain;
    QSet<Contact *> seen;
    ContactManagerListItem *anchor = nullptr;
    for (Contact *c = contact; c;) {
        if (ContactManagerListItem *row = contactRows.value(c)) {
            anchor = row;
            break;
        }
        // With A inside B and B inside A, a walk from A collects A and B and stops on meeting A
        // again: B goes to the top level with A below it.
        if (seen.contains(c))
            break;
        seen.insert(c);
        chain.append(c);
        Contact *parent = findContactById(c->parentId());
        // A contact being removed may still be found by its id; treating it as no parent keeps its
        // row from being made again.
        c = parent == removing ? nullptr : parent;
    }
    // Without an anchor the chain cannot be empty, since it holds at least the contact asked for.
    ContactManagerListItem *parentRow = anchor ? anchor : rootFor(chain.last());
    ContactManagerListItem *row = nullptr;
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        row = makeContactRow(parentRow, chain.at(i));
        parentRow = row;
    }
    return row;
}

ContactManagerListItem *ContactListView::itemForList(MailingList *list)
{
    // Only the picker has the top row for lists, so in the other form this makes nothing. A list
    // without an address gets no row either.
    if (!list || list->address().isEmpty() || !lists)
        return nullptr;
    auto *row = new ContactManagerListItem(lists, list);
    lists->setExpandable(true);
    return row;
}

// Top rows are included if selected, so a caller must be ready for rows that have neither contact
// nor list.
QList<ContactManagerListItem *> ContactListView::selectedRows() const
{
    QList<ContactManagerListItem *> rows;
    for (QTreeWidgetItemIterator it(const_cast<ContactListView *>(this),
                                    QTreeWidgetItemIterator::Selected);
         *it; ++it)
        rows << static_cast<ContactManagerListItem *>(*it);
    return rows;
}

// Gives the contact and all it contains new rows where their parent ids now place them. The old
// rows stay behind in the tree, emptied, and the caller has to delete the topmost one.
void ContactListView::rebuildItem(ContactManagerListItem *row)
{
    // Breadth first: a folder's new row exists before its contents look for it.
    QList<ContactManagerListItem *> pending = {row};
    for (qsizetype i = 0; i < pending.size(); ++i) {
        ContactManagerListItem *old = pending.at(i);
        if (Contact *c = old->rowContact) {
            // Taken out of the map first, or itemForContact would return the old row instead of
            // making a new one.
            contactRows.remove(c);
            old->rowContact = nullptr;
            itemForContact(c);
        }
        for (int child = 0; child < old->childCount(); ++child)
            pending << static_cast<ContactManagerListItem *>(old->child(child));
    }
}

// Here the contact serves as a key and for comparison only; its members are not read.
void ContactListView::removeContactRow(Contact *contact)
{
    ContactManagerListItem *row = contactRows.value(contact);
    if (!row)
        return;
    // Contents still inside (only when the whole book goes at once) move to the top first,
    // so that no map keeps a row deleted with its folder.
    QList<Contact *> inside;
    QList<ContactManagerListItem *> pending;
    for (int child = 0; child < row->childCount(); ++child)
        pending << static_cast<ContactManagerListItem *>(row->child(child));
    // Detaches the whole subtree, level by level, before the row is deleted. Only the contacts are
    // used afterwards, as the collected row pointers die with their parent.
    for (qsizetype i = 0; i < pending.size(); ++i) {
        ContactManagerListItem *r = pending.at(i);
        if (r->rowContact) {
            inside << r->rowContact;
            contactRows.remove(r->rowContact);
            r->rowContact = nullptr;
        }
        for (int child = 0; child < r->childCount(); ++child)
            pending << static_cast<ContactManagerListItem *>(r->child(child));
    }
    contactRows.remove(contact);
    row->rowContact = nullptr;
    delete row;
    // Set just while the contents find new places, so that their walk up does not bring this
    // contact back as a folder.
    removing = contact;
    for (Contact *c : std::as_const(inside))
        itemForContact(c);
    removing = nullptr;
}

// The contact's parent id must be up to date already, because the rebuilt rows are placed by it
// and not by newFolder.
void ContactListView::moveContactRow(Contact *contact, Contact *newFolder)
{
    ContactManagerListItem *row = contactRows.value(contact);
    if (!row)
        return;
    ContactManagerListItem *parent = row->parentRow();
    // Nothing is done when the row already stands in the right folder. A move to the top level
    // always rebuilds, as a top row has no contact to compare with.
    if (!parent || !newFolder || parent->rowContact != newFolder) {
        rebuildItem(row);
        delete row;
    }
}

void ContactListView::removeListRow(MailingList *list)
{
    // take() clears the map entry, so with rowList set to null the row's destructor has nothing
    // left to look up.
    ContactManagerListItem *row = listRows.take(list);
    if (!row)
        return;
    row->rowList = nullptr;
    delete row;
}

void ContactListView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only folder rows are renamed in place: the base offers renaming for the column of
    // whatever row is clicked.
    const auto *row = static_cast<ContactManagerListItem *>(itemAt(event->position().toPoint()));
    // Set anew for each release, before the base handles it. A click on an empty spot finds no row
    // and turns renaming off.
    setRenameEnabled(0, !picker && row && row->contact() && row->contact()->isFolder());
    OrvaneListView::mouseReleaseEvent(event);
}

void ContactListView::contextMenuEvent(QContextMenuEvent *event)
{
    // The base reports a right click on a row as it is pressed; the menu of an empty spot
    // or of the keyboard's menu key is reported here.
    if (event->reason() == QContextMenuEvent::Mouse && itemAt(event->pos())) {
        OrvaneListView::contextMenuEvent(event);
        return;
    }
    // A mouse event that gets this far hit an empty spot, so it reports no item. The menu key
    // reports the current row, which may also be null; listeners must cope with that.
    QTreeWidgetItem *item = event->reason() == QContextMenuEvent::Mouse ? nullptr : currentItem();
    emit contextMenuRequested(item, event->globalPos(), 0);
    event->accept();
}

// --- Notifications -------------------------------------------------------------------------

void contactAdded(Contact *contact)
{
    // A repeated call is harmless, since itemForContact returns a row that exists.
    if (!contact)
        return;
    for (ContactListView *view : std::as_const(openViewList()))
        view->itemForContact(contact);
}

void contactUpdated(Contact *contact)
{
    if (!contact)
        return;
    // Links show the contact's details too: the whole visible tree is redrawn, and every
    // row's sort key is made again when next needed.
    for (ContactListView *view : std::as_const(openViewList())) {
        // Done even in a view without a row for this contact; only the repaint depends on one.
        view->contactsChanged();
        if (view->rowOf(contact))
            view->viewport()->update();
    }
}

void contactRemoved(Contact *contact)
{
    if (!contact)
        return;
    // Has to be called while no other contact can have taken over the same pointer, as the rows
    // are found by it.
    for (ContactListView *view : std::as_const(openViewList()))
        view->removeContactRow(contact);
}

void contactMoved(Contact *contact, Contact *newFolder)
{
    if (!contact)
        return;
    // A null newFolder means the top level. Views without a row for the contact ignore the move.
    for (ContactListView *view : std::as_const(openViewList()))
        view->moveContactRow(contact, newFolder);
}

void listAdded(MailingList *list)
{
    if (!list)
        return;
    for (ContactListView *view : std::as_const(openViewList()))
        view->itemForList(list);
}

void listUpdated(MailingList *list)
{
    if (!list)
        return;
    // Only views that already show the list are refreshed; no row is made here.
    for (ContactListView *view : std::as_const(openViewList()))
        if (ContactManagerListItem *row = view->rowOf(list))
            row->refresh();
}

void listRemoved(MailingList *list)
{
    if (!list)
        return;
    for (ContactListView *view : std::as_const(openViewList()))
        view->removeListRow(list);
}
