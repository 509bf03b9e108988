// Mailing lists: look-ups, subject tags, the MailingLists file and deletion.
#include "filterportfakes.h"
#include "filterstestsupport.h"
#include "storetestsupport.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accounttypes.h"
#include "filters/mailinglist.h"
#include "filters/userslist.h"
#include "message/message.h"
#include "store/grouplist.h"

#include <QTest>

#include <optional>

using namespace maintenancefixture;
using namespace filterstoretest;

// Exercises mailing lists from several sides: stripping tags from subjects, look-ups by address
// and folder, the bytes written and read back, what a deletion takes with it, and requests to join
// or leave. Each test starts with an emptied list store, its last id at 0, and fresh fake ports
// that record the addresses a compose window was opened for. Lists made with new and id 0 enter
// the store by themselves, while lists built on the stack carry id -1. Qt runs init() and
// cleanup() around each data row, so a row cannot count on lists left by another.
class TestMailingLists : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stripTag_data();
    void stripTag();
    void lookUps();
    void goldenBytes();
    void oldBytesAndFields();
    void fallBacks();
    void deletion();
    void subscribing();
    void requestsNeedAComposeWindow_data();
    void requestsNeedAComposeWindow();
    void listSubjectsThroughTheStore();
    void usersList_data();
    void usersList();

private:
    // Engaged by init() and released in cleanup(), so it lives for one test or one data row. A
    // reference taken from it, such as composed in the tests below, must not be kept any longer.
    std::optional<FakeFilterPorts> ports;
};

void TestMailingLists::initTestCase()
{
    startProcess();
}

// Resetting the last id matters to tests that check ids: the first list built with id 0 then gets
// id 1.
void TestMailingLists::init()
{
    startTest();
    installHooks();
    deleteAllMailingLists();
    mailingListStore().setLastId(0);
    // Comes after the deletion and the id change, so that a mark left by either is wiped and a
    // dirty store points to the test's own steps.
    mailingListStore().setDirty(false);
    ports.emplace();
}

// Runs even when a check fails, because a failing QCOMPARE or QVERIFY only leaves the test
// function. Accounts, lists and filters are therefore deleted here and not left to the last lines
// of a test.
void TestMailingLists::cleanup()
{
    ports.reset();
    deleteAllAccounts();
    deleteAllMailingLists();
    deleteAllFilters();
    endTest();
}

void TestMailingLists::stripTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("stripped");
    // With an empty tag the bracketed groups go wherever they stand. Here both are taken out, the
    // Re: between them stays, and single blanks remain.
    QTest::newRow("any brackets, two apart") << "" << "[list] Re: [bug] fix" << "Re: fix";
    QTest::newRow("any brackets, side by side") << "" << "[a][b] text" << "text";
    // The plus signs and brackets mean something in a regular expression, so this row only holds
    // if the tag is looked for literally.
    QTest::newRow("literal tag with specials") << "[c++]" << "Re: [c++] question" << "Re: question";
    // A tag that is given limits the stripping to itself: another bracketed word stays in the
    // subject.
    QTest::newRow("literal tag absent") << "[c++]" << "[other] question" << "[other] question";
    QTest::newRow("tag at the end") << "(dev)" << "news (dev)" << "news";
}

void TestMailingLists::stripTag()
{
    QFETCH(QString, tag);
    QFETCH(QString, subject);
    QFETCH(QString, stripped);
    MailingList list(-1, {}, {}, {}, {}, nullptr, nullptr, 0, tag);
    QCOMPARE(list.stripSubjectTag(subject), stripped);
}

void TestMailingLists::lookUps()
{
    Group *folder = keep(new Group(QStringLiteral("List"), GroupType::MailingListFolder));
    // Id 0 asks for the next free id, which is 1 after init(). The store holds the list from here
    // on, so the test does not delete it.
    MailingList *list = new MailingList(0, QStringLiteral("Dev"), QStringLiteral("dev@lists.example"), {}, {},
                                        folder, nullptr, 0, {});
    QCOMPARE(list->id(), 1);
    QVERIFY(mailingListStore().isDirty());
    QCOMPARE(findMailingListByAddress(QStringLiteral("DEV@Lists.Example")), list);
    QCOMPARE(mailingListNameForAddress(QStringLiteral("dev@lists.example")), QStringLiteral("Dev"));
    // The address is picked out from among several recipients with display names. The next check
    // shows that whole addresses are compared: one that merely ends in the list's address finds
    // nothing.
    QCOMPARE(findMailingListForAddresses(QStringLiteral("a@x, Dev List <dev@lists.example>")), list);
    QCOMPARE(findMailingListForAddresses(QStringLiteral("notdev@lists.example")), nullptr);
    QCOMPARE(findMailingListForGroup(folder), list);
    QVERIFY(folder->isMailingList());
    // The caller owns the iterator it is handed, hence the unique_ptr.
    std::unique_ptr<QListIterator<MailingList *>> lists(mailingListIterator());
    QVERIFY(lists->hasNext());
    QCOMPARE(lists->next(), list);
    QVERIFY(!lists->hasNext());
}

// Writes one list, compares the file byte for byte, then reads it back and checks the fields. A
// change to the format shows up here first, and files already on disk have to stay readable.
void TestMailingLists::goldenBytes()
{
    // Set above the id 3 of the list below, so the first line of the file shows that the counter
    // is stored, not the highest id in use.
    mailingListStore().setLastId(4);
    new MailingList(3, QStringLiteral("Tab\there"), QStringLiteral("a\\b@x"), QString(),
                    QStringLiteral("mailto:leave@x"), nullptr, nullptr, 6, QStringLiteral("[t]"));
    // Marked by hand, so the write does not hang on whether building a list with a given id marks
    // the store.
    mailingListStore().setDirty(true);
    QVERIFY(writeMailingLists());
    // First the last id, then one line for each list with tabs between the fields, then end. A tab
    // inside a name becomes a backslash and a t, and a backslash is doubled, so a field cannot be
    // split by its own text. The empty subscribe address still takes its place between two tabs,
    // and the missing folder and filter are written as 0.
    const QByteArray expected = "4\n3\tTab\\there\ta\\\\b@x\t\tmailto:leave@x\tF6\tG0\tR0\tP[t]\nend\n";
    QCOMPARE(filterstest::readBytes(QStringLiteral("MailingLists")), expected);
    // Empties the store, so the list checked below can only have come from the file.
    deleteAllMailingLists();
    QVERIFY(readMailingLists(false));
    QCOMPARE(mailingListStore().lists().size(), 1);
    const MailingList *list = mailingListStore().lists().first();
    QCOMPARE(list->name(), QStringLiteral("Tab\there"));
    QCOMPARE(list->address(), QStringLiteral("a\\b@x"));
    QCOMPARE(list->subscribeAddress(), QString());
    QCOMPARE(list->unsubscribeAddress(), QStringLiteral("mailto:leave@x"));
    QCOMPARE(list->flags(), 6);
    QCOMPARE(list->subjectTag(), QStringLiteral("[t]"));
    QCOMPARE(filterstest::readBytes(QStringLiteral("MailingLists.backup")), expected);
}

// Reads a file the writer would not produce, to pin down how lenient the reader is with escapes,
// short lines, unknown fields and fields in another order.
void TestMailingLists::oldBytesAndFields()
{
    Group *folder = keep(new Group(QStringLiteral("Old"), GroupType::Folder));
    // The name holds a backslash followed by l, which is no known escape and is kept as it stands.
    // R77 names no filter, the Z field is passed over, and F comes after G. The line with only a 2
    // gives no list, while the line for 5 has a name and nothing more and does.
    filterstest::writeBytes(QStringLiteral("MailingLists"),
                            "2\n1\tOld\\list\told@x\tsub@x\tunsub@x\tG" + QByteArray::number(folder->id)
                                + "\tR77\tZignored\tF4\n2\n5\tTwo\nend\n");
    QVERIFY(readMailingLists(false));
    QCOMPARE(mailingListStore().lists().size(), 2);
    QCOMPARE(mailingListStore().lists().at(0)->name(), QStringLiteral("Old\\list"));
    QCOMPARE(mailingListStore().lists().at(0)->groupId(), folder->id);
    QCOMPARE(mailingListStore().lists().at(0)->filterId(), 0);
    QCOMPARE(mailingListStore().lists().at(0)->flags(), 4);
    QCOMPARE(mailingListStore().lists().at(1)->name(), QStringLiteral("Two"));
    // The file says 2, but a list in it has id 5, so the counter is raised to 5. Otherwise a later
    // list could be given an id already in use.
    QCOMPARE(mailingListStore().lastId(), 5);
    QVERIFY(!mailingListStore().isDirty());
}

// The main file lacks its end line and so counts as cut off, which makes the reader turn to the
// backup. With both files gone, reading still succeeds and leaves the list already in memory in
// place.
void TestMailingLists::fallBacks()
{
    filterstest::writeBytes(QStringLiteral("MailingLists.backup"), "1\n1\tBackup\tb@x\nend\n");
    filterstest::writeBytes(QStringLiteral("MailingLists"), "1\n1\tCut\tc@x\n");
    QVERIFY(readMailingLists(false));
    QCOMPARE(mailingListStore().lists().size(), 1);
    QCOMPARE(mailingListStore().lists().first()->name(), QStringLiteral("Backup"));
    filterstest::removeFile(QStringLiteral("MailingLists"));
    filterstest::removeFile(QStringLiteral("MailingLists.backup"));
    QVERIFY(readMailingLists(false));
    QCOMPARE(mailingListStore().lists().size(), 1);
}

// Deleting a list takes its filter along, but its folder only if that is a mailing list folder. An
// ordinary folder may hold other mail and stays.
void TestMailingLists::deletion()
{
    Group *ordinary = keep(new Group(QStringLiteral("Ordinary"), GroupType::Folder));
    Group *own = keep(new Group(QStringLiteral("Own"), GroupType::MailingListFolder));
    // This constructor builds a routing filter from clauses and a folder; the folder ends up as
    // the id in the first action's argument.
    Filter *routing = new Filter(QStringLiteral("Route"), {clause("Mailing-List", 1, "a@x")}, ordinary);
    QCOMPARE(routing->flags(), 0x006u);
    QCOMPARE(routing->actions().first().argument(), QString::number(ordinary->id));
    MailingList *first = new MailingList(0, QStringLiteral("A"), QStringLiteral("a@x"), {}, {}, ordinary, routing, 0, {});
    deleteMailingList(first);
    QVERIFY(findGroupById(ordinary->id));
    QVERIFY(!findFilterByName(QStringLiteral("Route")));
    // Taken before the deletion, since the folder object may be gone afterwards. The check below
    // accepts both outcomes: no such folder, or one in the waste basket.
    const int ownId = own->id;
    MailingList *second = new MailingList(0, QStringLiteral("B"), QStringLiteral("b@x"), {}, {}, own, nullptr, 0, {});
    deleteMailingList(second);
    QVERIFY(!findGroupById(ownId) || isInWasteBasket(findGroupById(ownId)));
    QVERIFY(mailingListStore().lists().isEmpty());
}

// No account is set up here although a compose window could open, so the missing account alone has
// to stop the request. The list has no subscribe address either, yet the account is the one thing
// reported.
void TestMailingLists::subscribing()
{
    const QStringList &composed = ports->mailTo;
    ports->canCompose = true;
    MailingList list(-1, QStringLiteral("L"), QStringLiteral("l@x"), QString(), QStringLiteral("u@x"), nullptr,
                     nullptr, 0, {});
    QVERIFY(!list.subscribe());
    QCOMPARE(messages->texts(),
             QStringList{"You need to set up an outgoing mail account before you can subscribe to a mailing list"});
    QVERIFY(composed.isEmpty());
    ports->canCompose = false;
}

void TestMailingLists::requestsNeedAComposeWindow_data()
{
    QTest::addColumn<bool>("unsubscribe");
    QTest::addColumn<bool>("canCompose");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("subscribe, compose window") << false << true << true << QStringList();
    QTest::newRow("unsubscribe, compose window") << true << true << true << QStringList();
    QTest::newRow("subscribe, nothing to compose with")
        << false << false << false << QStringList{"Unable to compose the message to join@x"};
    QTest::newRow("unsubscribe, nothing to compose with")
        << true << false << false << QStringList{"Unable to compose the message to leave@x"};
}

// With an outgoing account the request goes out as a compose window; without a compose
// window to open, nothing is sent and the caller hears of it.
void TestMailingLists::requestsNeedAComposeWindow()
{
    QFETCH(bool, unsubscribe);
    QFETCH(bool, canCompose);
    QFETCH(bool, result);
    QFETCH(QStringList, told);
    // The account is not kept in a variable: it enters the account list by itself and goes with
    // deleteAllAccounts().
    new Account(QStringLiteral("Out"), AccountType::SMTP, QStringLiteral("127.0.0.1"), 25, QString(),
                QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, 0);
    const QStringList &composed = ports->mailTo;
    // The other rows rely on the fresh fake being unable to compose.
    if (canCompose)
        ports->canCompose = true;
    MailingList list(-1, QStringLiteral("L"), QStringLiteral("l@x"), QStringLiteral("join@x"),
                     QStringLiteral("leave@x"), nullptr, nullptr, 0, {});
    QCOMPARE(unsubscribe ? list.unsubscribe() : list.subscribe(), result);
    QCOMPARE(messages->texts(), told);
    QCOMPARE(composed, canCompose ? QStringList{unsubscribe ? "leave@x" : "join@x"} : QStringList());
    ports->canCompose = false;
    deleteAllAccounts();
}

void TestMailingLists::listSubjectsThroughTheStore()
{
    Group *folder = keep(new Group(QStringLiteral("Tagged"), GroupType::MailingListFolder));
    MailingList *list = new MailingList(0, QStringLiteral("T"), QStringLiteral("t@x"), {}, {}, folder, nullptr,
                                        MailingListFlag::StripPrefix, QStringLiteral("[t]"));
    // Reaches the list from its folder alone. Stripping depends on the StripPrefix flag and not
    // just on the tag being set, so clearing the flag gives the subject back whole, while the name
    // is still found.
    MailingListFolders &lists = *mailingListFolders();
    QCOMPARE(lists.stripListSubject(folder, QStringLiteral("[t] news")), QStringLiteral("news"));
    list->setFlag(MailingListFlag::StripPrefix, false);
    QCOMPARE(lists.stripListSubject(folder, QStringLiteral("[t] news")), QStringLiteral("[t] news"));
    QCOMPARE(lists.mailingListName(folder), QStringLiteral("T"));
}

void TestMailingLists::usersList_data()
{
    QTest::addColumn<bool>("sendAccount");
    QTest::addColumn<bool>("alreadySetUp");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("first time") << true << false << QStringList();
    QTest::newRow("no outgoing account")
        << false << false
        << QStringList{"You need to set up an outgoing mail account before you can subscribe to a mailing list"};
    QTest::newRow("set up before")
        << true << true << QStringList{"The Sorvelle Users mailing list has already been set up"};
}

// Help's users' list: one step sets up the folder, the filter that files the list's mail
// there and the list, and opens the request to join; a second time, only a word.
void TestMailingLists::usersList()
{
    QFETCH(bool, sendAccount);
    QFETCH(bool, alreadySetUp);
    QFETCH(QStringList, told);
    if (sendAccount)
        new Account(QStringLiteral("Out"), AccountType::SMTP, QStringLiteral("127.0.0.1"), 25, QString(),
                    QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, 0);
    const QStringList &composed = ports->mailTo;
    ports->canCompose = true;
    // Set up before under another spelling of its address.
    if (alreadySetUp)
        new MailingList(0, QStringLiteral("Old"), QString::fromLatin1(usersListAddress).toUpper(), {},
                        {}, nullptr, nullptr, 0, {});
    // Counted after the older list is added, so only a list made by the call below makes a
    // difference.
    const qsizetype before = mailingListStore().lists().size();
    subscribeOrvaneUsers();
    QCOMPARE(messages->texts(), told);
    // A row with nothing to tell is one where the set-up went through, so told decides which
    // checks follow.
    const bool made = told.isEmpty();
    QCOMPARE(mailingListStore().lists().size(), before + (made ? 1 : 0));
    QCOMPARE(composed, made ? QStringList{QString::fromLatin1(usersListSubscribeAddress)} : QStringList());
    if (made) {
        MailingList *list = mailingListStore().lists().last();
        QCOMPARE(list->name(), QStringLiteral("Sorvelle Users"));
        QCOMPARE(list->address(), QString::fromLatin1(usersListAddress));
        QCOMPARE(list->unsubscribeAddress(), QString::fromLatin1(usersListUnsubscribeAddress));
        Group *folder = findGroupById(list->groupId());
        QVERIFY(folder);
        QCOMPARE(folder->type, GroupType::MailingListFolder);
        QCOMPARE(folder->name(false), QStringLiteral("Sorvelle Users"));
        // The list's mail is filed in its folder as it arrives; other mail is not.
        const QByteArray posting = "From: someone@example.org\nSubject: hello\nMailing-List: list "
            + QByteArray(usersListAddress) + "; contact owner\n\nHi\n";
        Message fromList(posting);
        Group *target = groupStore().inbox();
        // The filter changes target through the pointer: it starts at the inbox and ends at the
        // list's folder. The header has words around the address, so the filter has to look for it
        // inside the value.
        QVERIFY(applyFilters(fromList, &target, false, true, false, nullptr));
        QCOMPARE(target, folder);
        Message other(QByteArray("From: someone@example.org\nSubject: hello\n\nHi\n"));
        // Put back to the inbox, as the call above left it at the list's folder and the last check
        // would then prove nothing.
        target = groupStore().inbox();
        QVERIFY(applyFilters(other, &target, false, true, false, nullptr));
        QCOMPARE(target, groupStore().inbox());
        deleteMailingList(list);
    }
}

// The Q_OBJECT class is declared in a .cpp, so its meta-object code has to be included after it;
// without that the test does not link.
QTEST_MAIN(TestMailingLists)
#include "tst_mailinglists.moc"
