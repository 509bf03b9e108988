// Aliases and distribution lists: expansion, loops, list files, and the filter action that
// adds unknown addresses.
#include "contactsfixture.h"

#include "contacts/aliases.h"

#include "cputimer.h"
#include <QTemporaryDir>
#include <QTest>

using namespace contactsfixture;

namespace {

// Compared as one whole string, line breaks included, because adjacent literals join into one. A
// change in the wording of the report fails every row that expects a loop.
const char loopMessage[] = "One or more of your aliases refers to itself\n(possibly through other "
                           "aliases).  The alias\nhas not been expanded any further.";

// Sets the alias in a second step after person() has made the contact. Callers may drop the
// result, since expandAliases() finds the contact without being handed it.
Contact *aliased(const QString &first, const QString &surname, const QString &address,
                 const QString &alias, quint32 flags = 0)
{
    Contact *c = person(first, surname, address, flags);
    c->setAlias(alias);
    return c;
}

} // namespace

// Each test fills the shared contact store, calls expandAliases() or addAddressesToContacts() on
// plain text, then checks the result and the reports shown. init() and cleanup() run around every
// data row, so the contacts a test function creates exist once per row.
class TestAliases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init() { cleanSlate(); }
    void cleanup() { forgetContacts(); }

    void expansion_data();
    void expansion();
    void listFiles_data();
    void listFiles();
    void unreadableListFile();
    void hostileChainsStayBounded();
    void addingAddresses();
};

// The rows lean on the contacts that expansion() creates; an alias used here must be given to a
// contact there.
void TestAliases::expansion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    QTest::addColumn<int>("loopMessages");
    QTest::newRow("no alias, trimmed and joined")
        << " x@example.org ,y@example.org" << "x@example.org, y@example.org" << 0;
    QTest::newRow("alias with blanks and capitals") << " Chief " << "Ann Smith <ann@example.org>" << 0;
    // An alias field is itself a comma list: Ann holds "boss, chief", and either word finds her,
    // whatever its case.
    QTest::newRow("second alias of a contact") << "BOSS" << "Ann Smith <ann@example.org>" << 0;
    // Repeats are not merged. The first chief must leave no mark behind that would make the second
    // look like a loop.
    QTest::newRow("repeated alias expands twice")
        << "chief, chief" << "Ann Smith <ann@example.org>, Ann Smith <ann@example.org>" << 0;
    QTest::newRow("contact without a name gives its address") << "bare" << "bare@example.org" << 0;
    QTest::newRow("alias whose contact has no address stays") << "empty" << "empty" << 0;
    // Deputy's address is the word chief, which is looked up again as an alias, so Ann's entry
    // comes out and Deputy's own name does not.
    QTest::newRow("address that is another alias") << "deputy" << "Ann Smith <ann@example.org>" << 0;
    // The full stop in "J." is a special character in a mail display name, hence the quotes.
    QTest::newRow("name needing quotes") << "jay" << "\"J. Jones\" <jj@example.org>" << 0;
    QTest::newRow("loop reported once, empty result") << "ping" << "" << 1;
    // The failed entry leaves an empty place between its separators; the entries around it still
    // expand.
    QTest::newRow("loop between two other entries")
        << "x@example.org, ping, chief" << "x@example.org, , Ann Smith <ann@example.org>" << 1;
    // ping and pong each lead back to themselves, so there are two reports, and two empty results
    // joined by ", " leave just that separator.
    QTest::newRow("loop met twice, reported twice") << "ping, pong" << ", " << 2;
    // The addresses are split and expanded one by one: chief becomes Ann's entry, the other is no
    // alias and stays.
    QTest::newRow("several addresses in one contact")
        << "pair" << "Ann Smith <ann@example.org>, other@example.org" << 0;
    QTest::newRow("empty") << "" << "" << 0;
}

void TestAliases::expansion()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    QFETCH(int, loopMessages);
    aliased(QStringLiteral("Ann"), QStringLiteral("Smith"), QStringLiteral("ann@example.org"),
            QStringLiteral("boss, chief"));
    aliased(QString(), QString(), QStringLiteral("bare@example.org"), QStringLiteral("bare"));
    aliased(QStringLiteral("Nobody"), QString(), QString(), QStringLiteral("empty"));
    aliased(QStringLiteral("Deputy"), QString(), QStringLiteral("chief"), QStringLiteral("deputy"));
    aliased(QStringLiteral("J."), QStringLiteral("Jones"), QStringLiteral("jj@example.org"),
            QStringLiteral("jay"));
    aliased(QStringLiteral("Ping"), QString(), QStringLiteral("pong"), QStringLiteral("ping"));
    aliased(QStringLiteral("Pong"), QString(), QStringLiteral("ping"), QStringLiteral("pong"));
    aliased(QStringLiteral("Pair"), QString(), QStringLiteral("chief, other@example.org"),
            QStringLiteral("pair"));

    QCOMPARE(expandAliases(text, true), expanded);
    // This builds loopMessages copies of the text. With 0 the list is empty, so the rows without a
    // loop also prove that nothing was reported.
    QCOMPARE(reportTexts(), QStringList(loopMessages, QString::fromLatin1(loopMessage)));
    // The visited marks must be cleared even when a loop cut the expansion short, or a later
    // expansion would take a stale mark for a loop.
    for (const Contact *c : std::as_const(contactStore().contacts()))
        QVERIFY(!c->visited);
}

void TestAliases::listFiles_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    // The line break at the end of the file adds no fourth, empty member.
    QTest::newRow("three lines")
        << QByteArray("a@example.org\nb@example.org\nc@example.org\n") << "team"
        << "a@example.org, b@example.org, c@example.org";
    QTest::newRow("CR LF and empty lines")
        << QByteArray("a@example.org\r\n\r\n\nb@example.org\r\n") << "team"
        << "a@example.org, b@example.org";
    // The blanks around the line survive, and chief stays a plain word although listFiles() gives
    // Ann that alias.
    QTest::newRow("lines untrimmed, members not expanded")
        << QByteArray(" chief \n") << "team" << " chief ";
    // The entry comes out empty without a report, unlike the unreadable path in
    // unreadableListFile().
    QTest::newRow("missing file between two entries")
        << QByteArray() << "x@example.org, team, y@example.org" << "x@example.org, , y@example.org";
}

void TestAliases::listFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("team.txt"));
    // Tests for null, not empty, so a row could also supply a file that exists with no bytes in
    // it.
    if (!file.isNull())
        putFile(path, file);
    aliased(QStringLiteral("Ann"), QString(), QStringLiteral("ann@example.org"), QStringLiteral("chief"));
    // A distribution list keeps its file path where other contacts keep the address. With the flag
    // set, emailAddress() gives nothing and listFileName() gives the path.
    Contact *list = aliased(QStringLiteral("Team"), QString(), path, QStringLiteral("team"),
                            ContactFlag::DistributionList);
    QCOMPARE(list->emailAddress(), QString());
    QCOMPARE(list->listFileName(), path);
    QCOMPARE(expandAliases(text, true), expanded);
    QVERIFY(reportTexts().isEmpty());
}

void TestAliases::unreadableListFile()
{
    QTemporaryDir dir;
    // A directory exists but cannot be read as a file, whoever runs the test.
    aliased(QStringLiteral("Team"), QString(), dir.path(), QStringLiteral("team"),
            ContactFlag::DistributionList);
    QCOMPARE(expandAliases(QStringLiteral("a@x, team"), true), QStringLiteral("a@x, "));
    QCOMPARE(reportTexts(), QStringList{"Unable to expand distribution list"});
}

// Imports fill aliases and addresses from other programs' files: a chain too deep for the
// stack, or aliases that double the text at every level, must end quickly.
void TestAliases::hostileChainsStayBounded()
{
    // Contact i has alias a(i) and address a(i+1), so a0 leads through 5000 links to a5000, whose
    // address is a real one. Starting at a4990 leaves only ten links, few enough to reach that
    // end.
    for (int i = 0; i < 5000; ++i)
        aliased(QString(), QString(), QStringLiteral("a%1").arg(i + 1), QStringLiteral("a%1").arg(i));
    aliased(QString(), QString(), QStringLiteral("end@example.org"), QStringLiteral("a5000"));
    // Each level names the next one twice: d0 gives d1, d1, then four times d2, and so on.
    // Expanded in full, d0 would become 2 to the power 40 entries, over a million million.
    for (int i = 0; i < 40; ++i)
        aliased(QString(), QString(), QStringLiteral("d%1, d%1").arg(i + 1), QStringLiteral("d%1").arg(i));
    ThreadCpuTimer timer;
    timer.start();
    const QString chain = expandAliases(QStringLiteral("a0"), true);
    // Only some text is demanded here; the point at which a long expansion stops is not fixed by
    // this test.
    QVERIFY(!chain.isEmpty());
    const QString doubled = expandAliases(QStringLiteral("d0"), true);
    QVERIFY(!doubled.isEmpty());
    // One limit covers both expansions together, and the measured value is printed when it is
    // exceeded.
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    // A short chain still expands all the way.
    QCOMPARE(expandAliases(QStringLiteral("a4990"), true), QStringLiteral("end@example.org"));
}

void TestAliases::addingAddresses()
{
    person(QStringLiteral("Known"), QString(), QStringLiteral("known@example.org"));
    // Clears whatever person() left, so the dirty state checked later comes from the call under
    // test.
    contactStore().setDirty(false);
    // Four entries add two contacts: KNOWN matches the stored address despite its capitals and
    // other name, and the second mary matches the contact just added. One plus two gives the 3
    // below.
    QVERIFY(addAddressesToContacts(QStringLiteral(
        "\"Known Person\" <KNOWN@example.org>, Mary Ann Smith <mary@example.org>, bare@example.org,"
        " mary@example.org")));
    QCOMPARE(contactStore().contacts().size(), 3);
    QVERIFY(contactStore().isDirty());
    const Contact *mary = findContactByAddress(QStringLiteral("mary@example.org"));
    QVERIFY(mary);
    // The last word of the name becomes the surname, the words before it the first name.
    QCOMPARE(mary->firstName(), QStringLiteral("Mary Ann"));
    QCOMPARE(mary->surname(), QStringLiteral("Smith"));
    QVERIFY(mary->hasFlag(ContactFlag::Automatic));
    QCOMPARE(mary->parentId(), 0u);
    const Contact *bare = findContactByAddress(QStringLiteral("bare@example.org"));
    QVERIFY(bare);
    // Without a name in the entry the address itself fills the surname.
    QCOMPARE(bare->surname(), QStringLiteral("bare@example.org"));
    QCOMPARE(bare->firstName(), QString());
}

QTEST_MAIN(TestAliases)
#include "tst_aliases.moc"
