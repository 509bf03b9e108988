// The thread menu of a message and the folder menu of the copy and move commands.
#include "maintenancefixture.h"

#include "store/foldermenu.h"
#include "store/grouplist.h"
#include "store/threadmenu.h"
#include "toolkit/settings/config.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace maintenancefixture;
using namespace storefixture;

namespace {

// The menu as text: items by label, "-" for separators, submenus as "Title[...]";
// disabled items end in "!".
QStringList shape(const QMenu *menu)
{
    QStringList items;
    for (const QAction *action : menu->actions()) {
        QString item = action->isSeparator() ? QStringLiteral("-") : action->text();
        // A submenu is written out by recursion, giving for example "Newsgroups[comp.lang.c]". The
        // mark for disabled items is added after the bracket, so "Siblings[]!" is an empty,
        // disabled submenu.
        if (action->menu())
            item += QLatin1Char('[') + shape(action->menu()).join(QLatin1Char(',')) + QLatin1Char(']');
        if (!action->isEnabled())
            item += QLatin1Char('!');
        items.append(item);
    }
    return items;
}

// Searches the top level only and returns the first match, or nullptr. Separators are skipped
// because an action without data reads as 0 and would match a search for 0.
QAction *itemOf(const QMenu *menu, int data)
{
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator() && action->data().toInt() == data)
            return action;
    }
    return nullptr;
}

// Builds the raw text of a message. With empty references the header is left out altogether, which
// makes the message the start of a thread. The newline added before the text ends the headers with
// a blank line.
QByteArray reply(const QByteArray &id, const QByteArray &from, const QByteArray &references)
{
    QByteArray bytes = "From: " + from + "\nSubject: Re: Plans\nDate: Tue, 14 Dec 2010 05:15:28 +0000\n"
                       "Message-ID: " + id + "\n";
    if (!references.isEmpty())
        bytes += "References: " + references + "\n";
    return bytes + "\nText.\n";
}

// Each account named by its number.
class NamedAccounts final : public MadeUpAccounts
{
public:
    QString accountName(const Account *a) override
    {
        // The expected labels of the folder menu rest on this format: account 3 gives "Account
        // 3:Work".
        return QStringLiteral("Account %1").arg(accountNumber(a));
    }
};

} // namespace

// Each test builds its own groups and messages, opens a menu over them and checks both its shape
// and what a choice returns. QMenu objects are inspected directly and mostly never shown.
class TestMenus : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lonelyMessageOffersNothing();
    void unstoredReferencesAreAncestors();
    void threadFromIndex();
    void referenceStoredElsewhere();
    void chooseOutsideEntries_data();
    void chooseOutsideEntries();
    void cancelledMenuChoosesNothing();
    void hasThreadRelatives_data();
    void hasThreadRelatives();
    void folderMenuSections();
    void folderMovedToWasteBasketNotOffered();

private:
    Group *newGroup(const QString &name, GroupType type, int accountNumber = 0, Group *parent = nullptr);

    // Message IDs that the menu asked to have fetched, in order. An empty list shows that a choice
    // was answered from the store or refused.
    QStringList fetches;
    NamedAccounts namedAccounts;
};

void TestMenus::initTestCase()
{
    startProcess();
}

void TestMenus::init()
{
    startTest(namedAccounts, false);
    fetches.clear();
    // Takes the place of a real fetch and only notes the ID. The lambda holds this, so cleanup
    // replaces it with an empty request.
    setMessageFetchRequest([this](const QString &id, QWidget *) { fetches.append(id); });
}

void TestMenus::cleanup()
{
    endTest();
    setMessageFetchRequest({});
}

Group *TestMenus::newGroup(const QString &name, GroupType type, int accountNumber, Group *parent)
{
    auto *group = new Group(name, type,
                            {.account = account(accountNumber), .parentId = parent ? parent->id : 0});
    return keep(group);
}

void TestMenus::lonelyMessageOffersNothing()
{
    Group *group = newGroup(QStringLiteral("Alone"), GroupType::Folder);
    const int number = storeOn(group, 0, mail("<alone@x>", "Alone"));
    GroupThreadMenu menu(group, number, {});
    // The five positions are there even when nothing can be chosen. Later tests rely on this when
    // they pick items by index: 0 is the parent, 1 the separator, 2 to 4 the submenus.
    QCOMPARE(shape(&menu), (QStringList{"Show parent!", "-", "Ancestors[]!", "Siblings[]!",
                                        "Replies[]!"}));
    // Items that lead to no message carry fixed ids from ThreadMenuId, and entries() stays empty.
    QVERIFY(itemOf(&menu, ThreadMenuId::ShowParentDisabled));
    QVERIFY(itemOf(&menu, ThreadMenuId::Ancestors));
    QVERIFY(itemOf(&menu, ThreadMenuId::Siblings));
    QVERIFY(itemOf(&menu, ThreadMenuId::Replies));
    QVERIFY(menu.entries().isEmpty());
}

void TestMenus::unstoredReferencesAreAncestors()
{
    Group *group = newGroup(QStringLiteral("Orphans"), GroupType::Folder);
    const QByteArray references = "<first@gone> <second@gone> <third@gone>";
    const int number = storeOn(group, 0, reply("<orphan@x>", "Orphan <o@x>", references));
    // The IDs are handed to the menu in header order, oldest first, and the ancestors appear in
    // that same order, labelled by their bare IDs because no stored message supplies a sender.
    const QStringList ids{"<first@gone>", "<second@gone>", "<third@gone>"};
    GroupThreadMenu menu(group, number, ids);
    QCOMPARE(shape(&menu),
             (QStringList{"Show parent", "-",
                          "Ancestors[<first@gone>,<second@gone>,<third@gone>]", "Siblings[]!",
                          "Replies[]!"}));

    // The parent item names the direct parent, the last reference; it is stored nowhere,
    // so choosing it asks the news servers and selects nothing.
    QAction *parent = menu.actions().first();
    Group *chosenGroup = nullptr;
    // Starts at -1 so that the 0 expected below proves that choose() wrote to it.
    int chosenNumber = -1;
    QVERIFY(!menu.choose(parent->data().toInt(), chosenGroup, chosenNumber));
    QCOMPARE(fetches, QStringList{"<third@gone>"});
    // A failed choice still fills both results: the menu's own group and number 0.
    QCOMPARE(chosenGroup, group);
    QCOMPARE(chosenNumber, 0);

    // Position 2 is the ancestors submenu. Its first entry is the oldest reference, so the second
    // fetch is for another ID than the parent item asked for.
    const QAction *first = menu.actions().at(2)->menu()->actions().first();
    QVERIFY(!menu.choose(first->data().toInt(), chosenGroup, chosenNumber));
    QCOMPARE(fetches, (QStringList{"<third@gone>", "<first@gone>"}));
}

void TestMenus::threadFromIndex()
{
    // The thread has Rita at the root, Alan and Bea replying to her, and Gus replying to Alan.
    // Seen from Alan's message that gives one ancestor, one sibling and one reply.
    Group *group = newGroup(QStringLiteral("Thread"), GroupType::Folder);
    const int root = storeOn(group, 0, reply("<root@x>", "Rita <r@x>", ""));
    const int first = storeOn(group, 0, reply("<a@x>", "Alan <a@x>", "<root@x>"));
    const int second = storeOn(group, 0, reply("<b@x>", "Bea <b@x>", "<root@x>"));
    const int answer = storeOn(group, 0, reply("<g@x>", "Gus <g@x>", "<root@x> <a@x>"));
    // The links the threading of an opened list leaves in the index.
    QVERIFY(indexSetParent(group, first, root));
    QVERIFY(indexSetParent(group, second, root));
    QVERIFY(indexSetParent(group, answer, first));

    // The index knows the root, so the reference to it adds no second ancestor.
    GroupThreadMenu menu(group, first, {QStringLiteral("<root@x>")});
    const QStringList items = shape(&menu);
    QCOMPARE(items.size(), 5);
    QCOMPARE(items.at(0), QStringLiteral("Show parent"));
    // Entries are joined by commas, so a label without one means a single ancestor. Only the start
    // of each label is compared, which leaves the rest of its wording free.
    QVERIFY2(items.at(2).startsWith("Ancestors[Rita") && !items.at(2).contains(','),
             qPrintable(items.at(2)));
    QVERIFY2(items.at(3).startsWith("Siblings[Bea"), qPrintable(items.at(3)));
    QVERIFY2(items.at(4).startsWith("Replies[Gus"), qPrintable(items.at(4)));

    // Pairs an item with the message it must lead to. The parent item and the only ancestor both
    // lead to the root.
    const struct
    {
        const QAction *item;
        int number;
    } rows[] = {
        {menu.actions().at(0), root},
        {menu.actions().at(2)->menu()->actions().first(), root},
        {menu.actions().at(3)->menu()->actions().first(), second},
        {menu.actions().at(4)->menu()->actions().first(), answer},
    };
    for (const auto &row : rows) {
        Group *chosenGroup = nullptr;
        int chosenNumber = 0;
        QVERIFY(menu.choose(row.item->data().toInt(), chosenGroup, chosenNumber));
        QCOMPARE(chosenGroup, group);
        QCOMPARE(chosenNumber, row.number);
    }
    QVERIFY(fetches.isEmpty());
}

void TestMenus::referenceStoredElsewhere()
{
    Group *archive = newGroup(QStringLiteral("Archive"), GroupType::Folder);
    Group *group = newGroup(QStringLiteral("Current"), GroupType::Folder);
    // The filler makes the original the second message in its group, while the reply is the first
    // in its own. A result that mixed up group and number would then not pass unnoticed.
    storeOn(archive, 0, mail("<filler@x>", "Filler"));
    const int original = storeOn(archive, 0, reply("<orig@x>", "Olga <olga@x>", ""));
    const int number = storeOn(group, 0, reply("<re@x>", "Rob <rob@x>", "<orig@x>"));
    // No parent link is set in the index here, so the original can only be found through its
    // message ID, in another group.
    GroupThreadMenu menu(group, number, {QStringLiteral("<orig@x>")});
    const QStringList items = shape(&menu);
    QVERIFY2(items.at(2).startsWith("Ancestors[Olga"), qPrintable(items.at(2)));
    Group *chosenGroup = nullptr;
    int chosenNumber = 0;
    QVERIFY(menu.choose(menu.actions().first()->data().toInt(), chosenGroup, chosenNumber));
    // The chosen group may differ from the group the menu was opened for, so callers have to use
    // both results together.
    QCOMPARE(chosenGroup, archive);
    QCOMPARE(chosenNumber, original);
    QVERIFY(fetches.isEmpty());
}

void TestMenus::chooseOutsideEntries_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("zero") << 0;
    QTest::newRow("past the entries") << 3;
    // The ids of the disabled parent item and of the submenus are not entries and must be refused
    // like any stray number. The cast matches the int column, which Qt Test checks by type.
    QTest::newRow("disabled parent") << int(ThreadMenuId::ShowParentDisabled);
    QTest::newRow("ancestors submenu") << int(ThreadMenuId::Ancestors);
    QTest::newRow("replies submenu") << int(ThreadMenuId::Replies);
    QTest::newRow("negative") << -1;
}

void TestMenus::chooseOutsideEntries()
{
    QFETCH(int, id);
    Group *group = newGroup(QStringLiteral("Ids"), GroupType::Folder);
    const int number = storeOn(group, 0, reply("<one@x>", "One <one@x>", "<gone@x>"));
    // The menu does hold an entry for the unstored reference, so a wrongly accepted id could set
    // off a fetch and show up in the list.
    GroupThreadMenu menu(group, number, {QStringLiteral("<gone@x>")});
    Group *chosenGroup = nullptr;
    int chosenNumber = -1;
    QVERIFY(!menu.choose(id, chosenGroup, chosenNumber));
    QCOMPARE(chosenNumber, 0);
    QVERIFY(fetches.isEmpty());
}

void TestMenus::cancelledMenuChoosesNothing()
{
    Group *group = newGroup(QStringLiteral("Cancel"), GroupType::Folder);
    const int number = storeOn(group, 0, reply("<c@x>", "Cy <c@x>", "<gone@x>"));
    GroupThreadMenu menu(group, number, {QStringLiteral("<gone@x>")});
    // exec() blocks in its own event loop, so the close has to be queued beforehand; the timer
    // fires once that loop runs.
    QTimer::singleShot(0, &menu, [&menu] { menu.close(); });
    Group *chosenGroup = nullptr;
    int chosenNumber = -1;
    QVERIFY(!menu.exec(QPoint(10, 10), chosenGroup, chosenNumber));
    // Cancelling gives the same results as a refused choice: the menu's own group and number 0,
    // with no fetch.
    QCOMPARE(chosenGroup, group);
    QCOMPARE(chosenNumber, 0);
    QVERIFY(fetches.isEmpty());
}

void TestMenus::hasThreadRelatives_data()
{
    // Message numbers are known only after storing, so a row names its message by a word that the
    // test translates.
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("references");
    QTest::addColumn<bool>("expected");
    QTest::newRow("lonely") << "lonely" << QStringList() << false;
    // A reference is enough on its own, even if no such message is stored.
    QTest::newRow("lonely with references") << "lonely" << QStringList{"<x@y>"} << true;
    QTest::newRow("root with a reply") << "root" << QStringList() << true;
    QTest::newRow("reply") << "reply" << QStringList() << true;
    // References do not help when there is no message or no group: both of these rows expect
    // false.
    QTest::newRow("number 0") << "none" << QStringList{"<x@y>"} << false;
    QTest::newRow("no group") << "nogroup" << QStringList{"<x@y>"} << false;
}

void TestMenus::hasThreadRelatives()
{
    QFETCH(QString, which);
    QFETCH(QStringList, references);
    QFETCH(bool, expected);
    Group *group = newGroup(QStringLiteral("Relatives"), GroupType::Folder);
    const int lonely = storeOn(group, 0, mail("<lonely@x>", "Lonely"));
    const int root = storeOn(group, 0, reply("<top@x>", "Top <t@x>", ""));
    const int answer = storeOn(group, 0, reply("<ans@x>", "Ans <a@x>", "<top@x>"));
    QVERIFY(indexSetParent(group, answer, root));
    // "none" and "nogroup" both end as 0 here. For "nogroup" the call below passes the lonely
    // message instead, so that only the missing group can be the cause of the false.
    const int number = which == "lonely" ? lonely
        : which == "root"               ? root
        : which == "reply"              ? answer
                                        : 0;
    QCOMPARE(::hasThreadRelatives(which == "nogroup" ? nullptr : group,
                                  which == "nogroup" ? lonely : number, references),
             expected);
}

void TestMenus::folderMenuSections()
{
    Group *newsgroup = newGroup(QStringLiteral("comp.lang.c"), GroupType::Newsgroup);
    Group *folder = newGroup(QStringLiteral("Projects"), GroupType::Folder);
    Group *imapFolder = newGroup(QStringLiteral("Work"), GroupType::IMAPFolder, 3);
    Group *list = newGroup(QStringLiteral("qt-interest"), GroupType::MailingListFolder);
    Group *mailbox = newGroup(QStringLiteral("Box"), GroupType::Mailbox);
    Group *imapInbox = newGroup(QStringLiteral("INBOX"), GroupType::IMAPInbox, 3);
    // An IMAP folder on account 0 must not show up in the menu, nor must the group below the waste
    // basket on the next line.
    newGroup(QStringLiteral("Orphan"), GroupType::IMAPFolder, 0);
    newGroup(QStringLiteral("Discarded"), GroupType::Folder, 0, groupStore().wasteBasket());

    // With no menu passed in, a new one is built, and the caller has to delete it; hence the
    // unique_ptr.
    std::unique_ptr<QMenu> menu(buildGroupMenu(nullptr, nullptr));
    // Groups are sorted by kind, with separators between the kinds. The IMAP inbox is shown as
    // "Inbox" although its group is named "INBOX", and only mailing lists and newsgroups sit in
    // submenus.
    QCOMPARE(shape(menu.get()),
             (QStringList{"Inbox", "-", "Box", "-", "Projects", "-", "Account 3:Work",
                          "Account 3:Inbox", "-", "Mailing Lists[qt-interest]", "-",
                          "Newsgroups[comp.lang.c]"}));
    // Positions count the separators as well: the mailing lists submenu is item 9 and the
    // newsgroups submenu item 11.
    const struct
    {
        const QMenu *menu;
        int position;
        const Group *group;
    } rows[] = {
        {menu.get(), 0, groupStore().inbox()},
        {menu.get(), 2, mailbox},
        {menu.get(), 4, folder},
        {menu.get(), 6, imapFolder},
        {menu.get(), 7, imapInbox},
        {menu->actions().at(9)->menu(), 0, list},
        {menu->actions().at(11)->menu(), 0, newsgroup},
    };
    // An item carries the id of its group as data, which is how a choice is traced back to the
    // group.
    for (const auto &row : rows)
        QCOMPARE(row.menu->actions().at(row.position)->data().toInt(), row.group->id);

    // A menu handed in is emptied first.
    QMenu given;
    given.addAction(QStringLiteral("stale"));
    // The same pointer comes back, here to a menu on the stack, so this result must not be
    // deleted.
    QCOMPARE(buildGroupMenu(&given, nullptr), &given);
    QCOMPARE(shape(&given), shape(menu.get()));
}

void TestMenus::folderMovedToWasteBasketNotOffered()
{
    // Has to be set before deleteGroup. The checks afterwards still read the ids of both groups,
    // which requires that they were moved and not destroyed.
    Config::setBool(ConfigKey::UseWasteBasket, true);
    Group *folder = newGroup(QStringLiteral("Soon gone"), GroupType::Folder);
    Group *child = newGroup(QStringLiteral("Below"), GroupType::Folder, 0, folder);
    std::unique_ptr<QMenu> before(buildGroupMenu(nullptr, nullptr));
    QVERIFY(itemOf(before.get(), folder->id));
    // itemOf does not look into submenus, so a child folder is listed at the top level beside its
    // parent.
    QVERIFY(itemOf(before.get(), child->id));
    QVERIFY(folder->deleteGroup(true, false));
    std::unique_ptr<QMenu> after(buildGroupMenu(nullptr, nullptr));
    QVERIFY(!itemOf(after.get(), folder->id));
    // Only the parent was deleted. The child disappears because it lies below a group that is now
    // in the waste basket.
    QVERIFY(!itemOf(after.get(), child->id));
    QVERIFY(!itemOf(after.get(), groupStore().wasteBasket()->id));
    // The separators go too: no section remains but the inbox.
    QCOMPARE(shape(after.get()), QStringList{"Inbox"});
}

// The menus are widgets and need a QApplication, which the guiless variant does not create.
QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
