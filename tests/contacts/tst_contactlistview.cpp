// The address-book tree: its rows, the drop rules, and how it follows the store and the
// mailing lists.
#include "contactsfixture.h"

#include "contacts/contactlistview_p.h"
#include "contacts/contactnotifications_p.h"
#include "contacts/contactsregistration.h"
#include "filters/mailinglist.h"
#include "toolkit/images.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

using namespace contactsfixture;

namespace {

// Opens the tree's drag hook to the test.
class Tree : public ContactListView
{
public:
    // The flag selects one of two kinds of tree. The full tree has two columns and takes drops;
    // the picker has one column, refuses drops and adds a root for mailing lists.
    explicit Tree(bool picker = false) : ContactListView(nullptr, picker) {}
    using ContactListView::makeDragObject;
};

// The data is empty on purpose: the format name alone marks a contact drag, and the contacts are
// taken from the selection of the source tree. The caller owns the result.
QMimeData *contactDrag()
{
    auto *data = new QMimeData;
    data->setData(QLatin1String(contactDragFormat), QByteArray());
    return data;
}

// A drop as the toolkit delivers it, the action chosen by the user's keys.
struct Drop
{
    explicit Drop(Qt::DropAction action)
        : data(contactDrag()),
          event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data.get(),
                Qt::LeftButton, Qt::NoModifier)
    {
        // The event is built with copy, move and link all allowed; this then fixes the one the
        // test wants.
        event.setDropAction(action);
    }
    // Must stay declared before the event. Members are built in this order, and the event is given
    // the raw pointer from here; it is also destroyed first, while the data still exists.
    std::unique_ptr<QMimeData> data;
    QDropEvent event;
};

// Each contact must already have a row in the tree, since the result of rowOf() is used unchecked.
void select(ContactListView &tree, const QList<Contact *> &contacts)
{
    tree.clearSelection();
    for (Contact *c : contacts)
        tree.rowOf(c)->setSelected(true);
}

// Gives the parent's id, followed by "a" for an automatic contact: "2a" is an automatic contact in
// the folder with id 2, "0" a plain one at the top.
QString where(const Contact *c)
{
    return QStringLiteral("%1%2").arg(c->parentId()).arg(c->hasFlag(ContactFlag::Automatic) ? "a" : "");
}

// Names a row's picture by comparing its pixels with the known images. The size must be the one
// the rows use, or the images differ and the answer is "other". "none" means the row has no
// picture at all.
QString pictureName(const QVariant &decoration)
{
    if (!decoration.isValid())
        return QStringLiteral("none");
    const QImage shown = decoration.value<QPixmap>().toImage();
    for (const char *name : {"contact", "groupcontact", "folder", "list"}) {
        if (getPixmap(QLatin1String(name), QSize(18, 18))->toImage() == shown)
            return QLatin1String(name);
    }
    return QStringLiteral("other");
}

} // namespace

// Each test builds contacts, then reads rows back through rowOf() and the root items. The order of
// building is part of the test: a tree made after the contacts must load them, one made before
// must follow the store as it changes. Drops are tested by calling canDrop(), dropFrom() and
// dropOn() with events made here, so no real mouse drag is needed.
class TestContactListView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        startTestProcess();
        initImages();
        registerContacts();
    }
    void init() { cleanSlate(); }
    void cleanup()
    {
        forgetContacts();
        // Mailing lists are not contacts and have to be removed by themselves, or the next picker
        // would still show them.
        deleteAllMailingLists();
    }

    void rows_data();
    void rows();
    void missingParents();
    void rootsStandInTheirOrder();
    void drops_data();
    void drops();
    void dropsRefused();
    void dragCarriesNoBytes();
    void followsTheStore();
    void mailingLists();
    void renamingInPlace();
};

// The first five columns describe the contact to make, the last three the name, address and
// picture its row must show.
void TestContactListView::rows_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("picture");
    QTest::newRow("contact") << "Ann" << "" << "ann@x" << "" << 0u << "Ann" << "ann@x" << "contact";
    QTest::newRow("organisation for an empty name")
        << "" << "Acme" << "info@acme" << "" << 0u << "Acme" << "info@acme" << "contact";
    QTest::newRow("alias after the name")
        << "Ann" << "" << "ann@x" << "boss" << 0u << "Ann (boss)" << "ann@x" << "contact";
    // An address field with more than one address gets the group picture, although the contact is
    // no distribution list.
    QTest::newRow("several addresses") << "Pair" << "" << "a@x, b@x" << "" << 0u << "Pair"
                                       << "a@x, b@x" << "groupcontact";
    // The address column stays empty because what is stored there is a file path, not a mail
    // address.
    QTest::newRow("distribution list") << "Team" << "" << "/team.txt" << "team"
                                       << quint32(ContactFlag::DistributionList) << "Team (team)" << ""
                                       << "groupcontact";
    QTest::newRow("folder") << "Friends" << "" << "" << "" << quint32(ContactFlag::Folder)
                            << "Friends" << "" << "folder";
}

void TestContactListView::rows()
{
    QFETCH(QString, first);
    QFETCH(QString, organisation);
    QFETCH(QString, address);
    QFETCH(QString, alias);
    QFETCH(quint32, flags);
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, picture);
    Contact *c = person(first, QString(), address, flags);
    c->setOrganisation(organisation);
    c->setAlias(alias);
    // A link to the contact. Its row must look the same as that of its target, so both go through
    // one loop below.
    auto *link = new Contact(c->id());
    // A link to an id that no contact has. It still gets a row, but one without text or picture.
    auto *dangling = new Contact(quint32(777));
    Tree tree;
    for (Contact *shown : {c, link}) {
        ContactManagerListItem *row = tree.rowOf(shown);
        QVERIFY(row);
        QCOMPARE(row->text(0), name);
        QCOMPARE(row->text(1), email);
        QCOMPARE(pictureName(row->data(0, Qt::DecorationRole)), picture);
        QCOMPARE(row->parentRow(), tree.yourContactsRoot());
    }
    ContactManagerListItem *gone = tree.rowOf(dangling);
    QCOMPARE(gone->text(0), QString());
    QCOMPARE(pictureName(gone->data(0, Qt::DecorationRole)), QStringLiteral("none"));
    QCOMPARE(pictureName(tree.yourContactsRoot()->data(0, Qt::DecorationRole)), QStringLiteral("folder"));
}

void TestContactListView::missingParents()
{
    Contact *folder = new Contact(QStringLiteral("Folder"));
    // The contact comes first in the list, its folder's row is made for it.
    QList<Contact *> &contacts = contactStore().contacts();
    // This works on the store's own list, not a copy. With the folder moved last and the contact
    // inside it moved first, the tree meets the child before its parent when it loads.
    contacts.move(contacts.indexOf(folder), contacts.size() - 1);
    Contact *inside = person(QStringLiteral("Inside"), QString(), QString(), 0, 0);
    inside->setParent(folder, false);
    contacts.move(contacts.indexOf(inside), 0);
    // The last argument is the parent's id, and no contact has 4242. Such a contact must still be
    // shown: at the top of Your contacts, or under the automatic root if it carries that mark.
    Contact *orphan = person(QStringLiteral("Orphan"), QString(), QString(), 0, 4242);
    Contact *automaticOrphan =
        person(QStringLiteral("Auto"), QString(), QString(), ContactFlag::Automatic, 4242);
    // Made only now, after the order is arranged, so that loading rather than following the store
    // is what is tested.
    Tree tree;
    QCOMPARE(tree.rowOf(inside)->parentRow(), tree.rowOf(folder));
    QCOMPARE(tree.rowOf(folder)->parentRow(), tree.yourContactsRoot());
    QCOMPARE(tree.rowOf(orphan)->parentRow(), tree.yourContactsRoot());
    QCOMPARE(tree.rowOf(automaticOrphan)->parentRow(), tree.automaticRoot());
    QVERIFY(tree.yourContactsRoot()->isExpanded());
    // A full tree has no root for mailing lists, and the accessor returns null.
    QVERIFY(!tree.mailingListsRoot());
}

void TestContactListView::rootsStandInTheirOrder()
{
    // The picker shows all three roots, with the mailing lists between the other two.
    Tree picker(true);
    QCOMPARE(picker.columnCount(), 1);
    QCOMPARE(picker.topLevelItemCount(), 3);
    QCOMPARE(picker.topLevelItem(0), picker.yourContactsRoot());
    QCOMPARE(picker.topLevelItem(1), picker.mailingListsRoot());
    QCOMPARE(picker.topLevelItem(2), picker.automaticRoot());
    QVERIFY(!picker.dropsEnabled());
    Tree full;
    QCOMPARE(full.columnCount(), 2);
    QCOMPARE(full.topLevelItemCount(), 2);
    QVERIFY(full.dropsEnabled());
}

// The places are written as where() gives them, in store order, with a contact made by the drop
// last. Ids 1 and 2 belong to F and G because drops() creates them first on a clean slate; "Gus:2"
// thus means Gus in G. Changing the order of creation there would break every row.
void TestContactListView::drops_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("target");   // a contact's first name, or "root", "auto"
    QTest::addColumn<QStringList>("dragged");
    QTest::addColumn<QStringList>("places"); // first name and where, for every contact after
    // Ann sits in folder F (not automatic), Bob at the top among the automatic contacts,
    // F holds sub-folder G, Gus is in G, Link points to Ann.
    const int move = Qt::MoveAction, copy = Qt::CopyAction, link = Qt::LinkAction;
    // Ann leaves folder 1 for the top level, and Bob, already there, only loses his "a".
    QTest::newRow("move onto Your contacts clears the automatic mark")
        << move << "root" << QStringList{"Bob", "Ann"}
        << QStringList{"F:0", "G:1", "Ann:0", "Bob:0", "Gus:2", "Link:0"};
    // Ann and Bob end at the top with the mark. G keeps its place under F because folders do not
    // go under the automatic root.
    QTest::newRow("move onto the automatic root; a folder stays")
        << move << "auto" << QStringList{"Ann", "G"}
        << QStringList{"F:0", "G:1", "Ann:0a", "Bob:0a", "Gus:2", "Link:0"};
    // A plain contact as target stands for the folder it is in: Bob goes to G, where Gus is, and
    // keeps his mark, hence "2a".
    QTest::newRow("move onto a plain contact: into its folder, with its mark")
        << move << "Gus" << QStringList{"Bob"}
        << QStringList{"F:0", "G:1", "Ann:1", "Bob:2a", "Gus:2", "Link:0"};
    QTest::newRow("move onto a folder")
        << move << "G" << QStringList{"Ann", "Link"}
        << QStringList{"F:0", "G:1", "Ann:2", "Bob:0a", "Gus:2", "Link:2"};
    // The target is itself among the dragged items, so the drop does nothing at all; even Bob
    // stays where he was.
    QTest::newRow("folder onto itself changes nothing")
        << move << "F" << QStringList{"F", "Bob"}
        << QStringList{"F:0", "G:1", "Ann:1", "Bob:0a", "Gus:2", "Link:0"};
    // Unlike the row above, only the impossible move is skipped. F cannot go into its own
    // sub-folder, but Bob still goes into G.
    QTest::newRow("folder into its own sub-folder stays")
        << move << "G" << QStringList{"F", "Bob"}
        << QStringList{"F:0", "G:1", "Ann:1", "Bob:2a", "Gus:2", "Link:0"};
    // Gus moves along inside G, so his own place must not change; otherwise he would be pulled out
    // of the folder and end up beside it.
    QTest::newRow("folder with its own contact moves alone")
        << move << "root" << QStringList{"G", "Gus"}
        << QStringList{"F:0", "G:0", "Ann:1", "Bob:0a", "Gus:2", "Link:0"};
    // The new last entry is a full copy of Ann, placed where Bob is and with his automatic mark:
    // "Ann:0a". F adds nothing.
    QTest::newRow("copy of a link copies its target; folders never copied")
        << copy << "Bob" << QStringList{"Link", "F"}
        << QStringList{"F:0", "G:1", "Ann:1", "Bob:0a", "Gus:2", "Link:0", "Ann:0a"};
    // Sharing leaves Bob alone and adds a link to him in G, without his mark. The dragged folder
    // gets no link.
    QTest::newRow("share into a folder")
        << link << "G" << QStringList{"Bob", "G"}
        << QStringList{"F:0", "G:1", "Ann:1", "Bob:0a", "Gus:2", "Link:0", "Link:2"};
}

void TestContactListView::drops()
{
    QFETCH(int, action);
    QFETCH(QString, target);
    QFETCH(QStringList, dragged);
    QFETCH(QStringList, places);
    // F, G, Ann, Bob, Gus, Link: this order of creation gives the ids and the order of entries
    // that the rows of drops_data() expect.
    Contact *f = new Contact(QStringLiteral("F"));
    Contact *g = new Contact(QStringLiteral("G"));
    g->setParent(f, false);
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"));
    ann->setParent(f, false);
    person(QStringLiteral("Bob"), QString(), QStringLiteral("bob@x"), ContactFlag::Automatic);
    Contact *gus = person(QStringLiteral("Gus"), QString(), QStringLiteral("gus@x"));
    gus->setParent(g, false);
    auto *link = new Contact(ann->id());
    // Gives the link a stored name of its own, so that the table of names below can find it apart
    // from Ann.
    link->setFirstName(QStringLiteral("Link"));
    QHash<QString, Contact *> byName;
    for (Contact *c : std::as_const(contactStore().contacts()))
        byName.insert(c->firstName(), c);

    // Two trees, so that a drag from one window to another is covered: the selection is made in
    // one and the target row taken from the other.
    Tree source;
    Tree destination;
    source.expandAll();
    QList<Contact *> selection;
    for (const QString &name : dragged)
        selection << byName.value(name);
    select(source, selection);
    QTreeWidgetItem *targetRow = target == QLatin1String("root") ? destination.yourContactsRoot()
        : target == QLatin1String("auto")                        ? destination.automaticRoot()
                                                                 : destination.rowOf(byName.value(target));
    Drop drop{Qt::DropAction(action)};
    // Asked first, as the rules for refusing a drop live here; the drop itself follows with the
    // same event and target.
    QVERIFY(destination.canDrop(&drop.event, targetRow));
    destination.dropFrom(&source, &drop.event, targetRow);

    QStringList after;
    for (const Contact *c : std::as_const(contactStore().contacts())) {
        // The name is fixed for links, so a link made by the drop, which has not been named by
        // this test, reads "Link" too.
        const QString name = c->isLink() ? QStringLiteral("Link") : c->firstName();
        after << name + QLatin1Char(':') + where(c);
    }
    QCOMPARE(after, places);
    // Both trees show every contact under its folder.
    for (Contact *c : std::as_const(contactStore().contacts())) {
        for (Tree *tree : {&source, &destination}) {
            ContactManagerListItem *row = tree->rowOf(c);
            QVERIFY(row);
            // Id 0 finds no contact, and then the automatic mark decides which root the row must
            // be under.
            Contact *folder = findContactById(c->parentId());
            if (folder)
                QCOMPARE(row->parentRow()->contact(), folder);
            else
                QCOMPARE(row->parentRow(), c->hasFlag(ContactFlag::Automatic) ? tree->automaticRoot()
                                                                              : tree->yourContactsRoot());
        }
    }
    if (action == Qt::CopyAction) {
        // The address came from the link's target, and the copy must be a contact in its own
        // right, not another link.
        const Contact *copyMade = contactStore().contacts().last();
        QCOMPARE(copyMade->emailAddress(), QStringLiteral("ann@x"));
        QVERIFY(!copyMade->isLink());
    }
    if (action == Qt::LinkAction)
        QCOMPARE(resolveLink(contactStore().contacts().last())->firstName(), QStringLiteral("Bob"));
}

void TestContactListView::dropsRefused()
{
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"));
    Tree source;
    Tree destination;
    Tree picker(true);
    select(source, {ann});
    Drop move(Qt::MoveAction);
    // A null target means the drop is over no row.
    QVERIFY(!destination.canDrop(&move.event, nullptr));
    QVERIFY(!picker.canDrop(&move.event, picker.yourContactsRoot()));
    QMimeData other;
    other.setText(QStringLiteral("text"));
    QDropEvent foreign(QPointF(1, 1), Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!destination.canDrop(&foreign, destination.automaticRoot()));
    Drop ignore(Qt::IgnoreAction);
    // The data and the target are acceptable here; the ignored action is the only reason to
    // refuse.
    QVERIFY(!destination.canDrop(&ignore.event, destination.automaticRoot()));
    // A drop from another program has no source tree: nothing moves.
    destination.dropOn(&move.event, destination.automaticRoot());
    // The second drop uses the same event and target but names a source tree, and Ann moves. That
    // shows it was the missing source that kept her in place before.
    QCOMPARE(where(ann), QStringLiteral("0"));
    destination.dropFrom(&source, &move.event, destination.automaticRoot());
    QCOMPARE(where(ann), QStringLiteral("0a"));
}

void TestContactListView::dragCarriesNoBytes()
{
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"));
    Tree tree;
    // A start value that differs from the 0 expected later, so the check proves that the call set
    // it.
    int mode = 7;
    // Nothing is selected yet, so there is nothing to drag and the result is null.
    QVERIFY(!tree.makeDragObject(mode));
    select(tree, {ann});
    // The drag is never carried out, so the test has to delete it. Declared after the tree, it is
    // destroyed first.
    std::unique_ptr<QDrag> drag(tree.makeDragObject(mode));
    QVERIFY(drag);
    QCOMPARE(mode, 0);
    QVERIFY(drag->mimeData()->hasFormat(QLatin1String(contactDragFormat)));
    QVERIFY(drag->mimeData()->data(QLatin1String(contactDragFormat)).isEmpty());
    QVERIFY(!drag->pixmap().isNull());
    // The source is how a drop gets back to the selection, as the data itself holds no contacts.
    QCOMPARE(drag->source(), &tree);
}

void TestContactListView::followsTheStore()
{
    // Both trees exist before the first contact, so each row checked here came from following the
    // store.
    Tree full;
    Tree picker(true);
    Contact *folder = new Contact(QStringLiteral("Folder"));
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"));
    for (Tree *tree : {&full, &picker}) {
        QVERIFY(tree->rowOf(folder));
        QCOMPARE(tree->rowOf(ann)->parentRow(), tree->yourContactsRoot());
    }
    // Changing the parent on the contact is enough; no tree is told directly, yet both must move
    // the row.
    ann->setParent(folder, false);
    for (Tree *tree : {&full, &picker})
        QCOMPARE(tree->rowOf(ann)->parentRow(), tree->rowOf(folder));
    // A folder removed leaves its contents one level higher, in every tree.
    deleteContact(folder);
    for (Tree *tree : {&full, &picker}) {
        QCOMPARE(tree->rowOf(ann)->parentRow(), tree->yourContactsRoot());
        // Ann alone is left under the root: the folder's row is gone and hers was not doubled.
        QCOMPARE(tree->yourContactsRoot()->childCount(), 1);
    }
    // Clearing the book at once (a reader's fresh start) leaves no row behind.
    Contact *outer = new Contact(QStringLiteral("Outer"));
    // Puts Ann inside a folder again, so that the clearing has nested rows to remove as well.
    ann->setParent(outer, false);
    deleteAllContacts();
    for (Tree *tree : {&full, &picker}) {
        QCOMPARE(tree->yourContactsRoot()->childCount(), 0);
        QCOMPARE(tree->automaticRoot()->childCount(), 0);
    }
}

void TestContactListView::mailingLists()
{
    // One list exists before the trees and is loaded by them; the one made after them must be
    // added while the picker is open.
    auto *before = new MailingList(0, QStringLiteral("zeta"), QStringLiteral("zeta@lists"), {}, {},
                                   nullptr, nullptr, 0, {});
    // A list without an address gets no row, which is why the three lists give two children below.
    new MailingList(0, QStringLiteral("No Address"), QString(), {}, {}, nullptr, nullptr, 0, {});
    Tree full;
    Tree picker(true);
    auto *later = new MailingList(0, QStringLiteral("Alpha"), QStringLiteral("alpha@lists"), {}, {},
                                  nullptr, nullptr, 0, {});
    QVERIFY(!full.rowOf(later));
    QCOMPARE(picker.mailingListsRoot()->childCount(), 2);
    // Alpha was made last but stands first, so the rows do not follow the order of creation.
    QCOMPARE(picker.mailingListsRoot()->child(0)->text(0), QStringLiteral("Alpha"));
    QCOMPARE(picker.mailingListsRoot()->child(1)->text(0), QStringLiteral("zeta"));
    QCOMPARE(pictureName(picker.rowOf(before)->data(0, Qt::DecorationRole)), QStringLiteral("list"));
    delete before;
    // The pointer is used only as a key to look up the row after the delete; the list behind it no
    // longer exists.
    QVERIFY(!picker.rowOf(before));
    QCOMPARE(picker.mailingListsRoot()->childCount(), 1);
}

void TestContactListView::renamingInPlace()
{
    Contact *folder = new Contact(QStringLiteral("Old"));
    Contact *ann = person(QStringLiteral("Ann"), QString(), QStringLiteral("ann@x"));
    Tree tree;
    // Only folders can be renamed in place, and only in the full tree: a plain contact's row and
    // the picker's folder row lack the flag.
    QVERIFY(tree.rowOf(folder)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(tree.rowOf(ann)->flags() & Qt::ItemIsEditable));
    Tree picker(true);
    QVERIFY(!(picker.rowOf(folder)->flags() & Qt::ItemIsEditable));
    QStringList renamed;
    connect(&tree, &ContactListView::itemRenamed, this,
            [&renamed](QTreeWidgetItem *, int, const QString &text) { renamed << text; });
    ContactManagerListItem *row = tree.rowOf(folder);
    // The qualified name calls the base class version directly and skips any override in the row's
    // own class. This puts the new text into the row as an edit would, and okRename() then
    // finishes the rename.
    row->OrvaneListViewItem::setData(0, Qt::EditRole, QStringLiteral("New"));
    row->okRename(0);
    // One signal with the new text, and nothing else, passes the rename on to whoever stores it.
    QCOMPARE(renamed, QStringList{"New"});
    // The row shows the folder's own name again; storing the new one is the window's job.
    QCOMPARE(row->text(0), QStringLiteral("Old"));
}

QTEST_MAIN(TestContactListView)
#include "tst_contactlistview.moc"
