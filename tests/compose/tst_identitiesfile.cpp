/*
 * Checks how the identity list is written to and read from its index file, and how ids and the
 * primary identity behave as identities come and go. Tests put bytes at indexPath() or build
 * identities in memory, call loadIdentities() or saveIdentities(), then compare the list, the
 * counter, the reports and the files on disk. All of them work on the one shared identities()
 * state, which is why a clean slate precedes each test. Directories placed where files are
 * expected serve to make reads and writes fail.
 */
#include "identityfixture.h"

#include "compose/identitylookups.h"

#include <QDateTime>
#include <QTest>

using namespace identityfixture;

namespace {

// Flattens an identity into one comparable string, so a mismatch shows the whole record. An
// identity with only id, name and address gives 1|A|a@x||||F1|M0|N0|H|K: organization, signature
// and reply address are empty between the bars.
QString summary(const Identity *i)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|F%7|M%8|N%9")
               .arg(i->id())
               .arg(i->name, i->email, i->organization, i->signature, i->replyTo)
               .arg(i->flags())
               .arg(i->sentMailFolder())
               .arg(i->sentNewsFolder())
           + QStringLiteral("|H%1|K%2").arg(i->hostName, i->pgpUserId);
}

// Keeps list order, so comparing two results also checks that the order survived.
QStringList summaries()
{
    QStringList out;
    for (const Identity *identity : std::as_const(identities().list))
        out << summary(identity);
    return out;
}

// Hand-written from the file's description: counter, two lines of eleven fields, "end".
const QByteArray goldenIndex =
    "7\n"
    "3\tAnn\\tTab\\nLF\\rCR\\\\Back\tann@example.org\tExample Org\tWork\treplies@example.org"
    "\tF35\tM12\tN13\tHmail.example.org\tKAnn Key\n"
    "5\tBob\tbob@example.net\t\t\t\tF4\tM0\tN0\tH\tK\n"
    "end\n";

} // namespace

class TestIdentitiesFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init() { cleanSlate(); }

    void savesTheGoldenLayoutAndReadsItBack()
    {
        // The new object is not stored here because it joins the shared list by itself. Its name
        // holds the characters that would break a tab-separated line format, and 0x23 must appear
        // in the file as decimal F35.
        new Identity(QStringLiteral("Ann\tTab\nLF\rCR\\Back"), QStringLiteral("ann@example.org"),
                     QStringLiteral("Example Org"), QStringLiteral("Work"),
                     QStringLiteral("replies@example.org"), 0x23, 12, 13,
                     QStringLiteral("mail.example.org"), QStringLiteral("Ann Key"), 3);
        makeIdentity(QStringLiteral("Bob"), QStringLiteral("bob@example.net"), 5, 0x4);
        // Higher than both ids in use, 3 and 5, so the test can tell a stored counter from one
        // worked out from the largest id.
        identities().lastId = 7;
        QVERIFY(saveIdentities());
        QCOMPARE(fileBytes(indexPath()), goldenIndex);
        const QStringList before = summaries();

        // Drops the state in memory, so that what is compared next can only come from the file.
        forgetIdentities();
        QVERIFY(loadIdentities(false));
        QCOMPARE(summaries(), before);
        QCOMPARE(identities().lastId, 7);
        // Flags 35 contain bit 1, the primary bit, while Bob's 4 does not.
        QCOMPARE(identities().primary, identityById(3));
        // A good load leaves a copy of the index as the backup.
        QCOMPARE(fileBytes(backupPath()), goldenIndex);
        QVERIFY(saveIdentities());
        QCOMPARE(fileBytes(indexPath()), goldenIndex);
        QVERIFY(reportTexts().isEmpty());
    }

    // Each row gives the file contents and the state expected after loading. The counter column is
    // the expected lastId, and a primaryId of 0 stands for no primary identity.
    void loads_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<QByteArray>("backup"); // null: no backup file
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("counter");
        QTest::addColumn<int>("primaryId");
        QTest::addColumn<int>("wizardRuns");
        QTest::addColumn<QStringList>("reports");

        const QString none;
        // The missing end line marks the index as incomplete, so identity 2 and counter 4 come
        // from the backup and identity 1 is dropped. A sole identity without flags turns primary,
        // hence F1.
        QTest::newRow("no end: backup read instead")
            << QByteArray("3\n1\tA\ta@x\n") << QByteArray("4\n2\tB\tb@x\nend\n")
            << QStringList{"2|B|b@x||||F1|M0|N0|H|K"} << 4 << 2 << 0 << QStringList();
        QTest::newRow("no end, no backup: what was read stays")
            << QByteArray("3\n1\tA\ta@x\n") << QByteArray()
            << QStringList{"1|A|a@x||||F1|M0|N0|H|K"} << 3 << 1 << 0 << QStringList();
        // The first holder keeps the bit, the second goes from F1 to F0, and the conflict is
        // reported once.
        QTest::newRow("two primary: the second loses it")
            << QByteArray("2\n1\tA\ta@x\t\t\t\tF1\n2\tB\tb@x\t\t\t\tF1\nend\n") << QByteArray()
            << QStringList{"1|A|a@x||||F1|M0|N0|H|K", "2|B|b@x||||F0|M0|N0|H|K"} << 2 << 1
            << 0 << QStringList{"More than one identity is set as the primary identity"};
        // Bit 1 is added to the flags already there: 2 becomes 3. Nothing is reported for this
        // repair.
        QTest::newRow("no primary: the first becomes it")
            << QByteArray("2\n1\tA\ta@x\t\t\t\tF2\n2\tB\tb@x\t\t\t\tF0\nend\n") << QByteArray()
            << QStringList{"1|A|a@x||||F3|M0|N0|H|K", "2|B|b@x||||F0|M0|N0|H|K"} << 2 << 1
            << 0 << QStringList();
        // An empty list is not enough to start the wizard; the counter must be 0 too, as the next
        // row shows.
        QTest::newRow("counter without lines: no wizard")
            << QByteArray("4\nend\n") << QByteArray() << QStringList() << 4 << 0 << 0
            << QStringList();
        QTest::newRow("counter 0: wizard") << QByteArray("0\nend\n") << QByteArray()
                                           << QStringList() << 0 << 0 << 1 << QStringList();
        // After the 5, the tab and Jane remain. Read as a line of its own, that has an empty id
        // and the name Jane, so it gets the fresh id 5 + 1 = 6.
        QTest::newRow("rest of the counter line is a line")
            << QByteArray("5\tJane\nend\n") << QByteArray()
            << QStringList{"6|Jane|||||F1|M0|N0|H|K"} << 6 << 6 << 0 << QStringList();
        // A line needs at least a name after its id, so identity 1 and the blank line yield
        // nothing.
        QTest::newRow("id-only line skipped, id and name kept")
            << QByteArray("2\n1\n\n2\tB\nend\n") << QByteArray()
            << QStringList{"2|B|||||F1|M0|N0|H|K"} << 2 << 2 << 0 << QStringList();
        // The first columns go by position, the later ones by their leading letter in whatever
        // order they come. Zzz and the empty field are ignored; F2 and F6 leave 6, and becoming
        // primary makes it 7.
        QTest::newRow("tags reordered, unknown and repeated")
            << QByteArray("1\n1\tA\ta@x\to\ts\tr\tKkey\tZzz\tN9\t\tHhost\tM8\tF2\tF6\nend\n")
            << QByteArray() << QStringList{"1|A|a@x|o|s|r|F7|M8|N9|Hhost|Kkey"} << 1 << 1 << 0
            << QStringList();
        // Fresh ids are given only after the valid ones are known: the counter is 4, but the last
        // line holds 9, so the empty, zero, non-numeric and repeated ids become 10, 11, 12 and 13.
        // The first line with id 3 keeps it.
        QTest::newRow("bad and repeated ids get fresh ones")
            << QByteArray("4\n\tE\te@x\n0\tZ\tz@x\nx\tX\tx@x\n3\tR\tr@x\n3\tS\ts@x\n9\tN\tn@x\nend\n")
            << QByteArray()
            << QStringList{"10|E|e@x||||F1|M0|N0|H|K", "11|Z|z@x||||F0|M0|N0|H|K",
                           "12|X|x@x||||F0|M0|N0|H|K", "3|R|r@x||||F0|M0|N0|H|K",
                           "13|S|s@x||||F0|M0|N0|H|K", "9|N|n@x||||F0|M0|N0|H|K"}
            << 13 << 10 << 0 << QStringList();
        // The end line is recognised despite its carriage return, or the backup's Old would
        // appear. F0 sits in the organization column here, so it is taken as text and not as
        // flags.
        QTest::newRow("CR LF line ends")
            << QByteArray("1\r\n1\tA\ta@x\tF0\r\nend\r\n") << QByteArray("9\n9\tOld\nend\n")
            << QStringList{"1|A|a@x|F0|||F1|M0|N0|H|K"} << 1 << 1 << 0 << QStringList();
        Q_UNUSED(none);
    }

    void loads()
    {
        QFETCH(QByteArray, index);
        QFETCH(QByteArray, backup);
        QFETCH(QStringList, expected);
        QFETCH(int, counter);
        QFETCH(int, primaryId);
        QFETCH(int, wizardRuns);
        QFETCH(QStringList, reports);

        putFile(indexPath(), index);
        // A default-constructed QByteArray is null, which is how a row asks for no backup file at
        // all.
        if (!backup.isNull())
            putFile(backupPath(), backup);
        // Every row loads successfully; repairs and fallbacks are not failures.
        QVERIFY(loadIdentities(false));
        QCOMPARE(summaries(), expected);
        QCOMPARE(identities().lastId, counter);
        QCOMPARE(identities().primary ? identities().primary->id() : 0, primaryId);
        QCOMPARE(process().wizardRuns, wizardRuns);
        QCOMPARE(reportTexts(), reports);
        for (int level : reportLevels())
            QCOMPARE(level, int(MessageWarning));
        // Loading never writes the index itself.
        QCOMPARE(fileBytes(indexPath()), index);
    }

    // A missing file counts as a first start, not as an error: the load succeeds and runs the
    // wizard once. The save that follows also succeeds but creates neither file, since there is
    // nothing to store.
    void noFileRunsTheWizardAndWritesNothing()
    {
        QVERIFY(loadIdentities(false));
        QCOMPARE(process().wizardRuns, 1);
        QVERIFY(identities().list.isEmpty());
        QVERIFY(saveIdentities());
        QVERIFY(!QFile::exists(indexPath()));
        QVERIFY(!QFile::exists(backupPath()));
    }

    // 17 is 16 + 1. The load removes the primary bit from the second identity, and the save must
    // write F16 with the other flag intact. It also writes the M, N, H and K fields that the input
    // left out.
    void secondPrimaryIsSavedWithoutTheBit()
    {
        putFile(indexPath(), "2\n1\tA\ta@x\t\t\t\tF1\n2\tB\tb@x\t\t\t\tF17\nend\n");
        QVERIFY(loadIdentities(false));
        QVERIFY(saveIdentities());
        QCOMPARE(fileBytes(indexPath()),
                 QByteArray("2\n1\tA\ta@x\t\t\t\tF1\tM0\tN0\tH\tK\n2\tB\tb@x\t\t\t\tF16\tM0\tN0\tH\tK\nend\n"));
    }

    // Unlike a missing file, one that exists but cannot be opened makes the load return false.
    void unreadableFileStopsTheLoad()
    {
        QVERIFY(QDir().mkpath(indexPath())); // exists, cannot be opened as a file
        QVERIFY(!loadIdentities(false));
        QCOMPARE(reportTexts(), QStringList{"Unable to read identities file"});
        QCOMPARE(reportLevels(), QList<int>{MessageWarning});
    }

    // Failing to make the backup costs a warning but not the load, since the index itself was
    // read.
    void unwritableBackupStillLoads()
    {
        putFile(indexPath(), "1\n1\tA\ta@x\nend\n");
        QVERIFY(QDir().mkpath(backupPath()));
        QVERIFY(loadIdentities(false));
        QCOMPARE(identities().list.size(), 1);
        QCOMPARE(reportTexts(), QStringList{"Unable to backup identities file"});
        QCOMPARE(reportLevels(), QList<int>{MessageWarning});
    }

    void unwritableFileIsRetriedNextTick()
    {
        putFile(indexPath(), "1\n1\tA\ta@x\nend\n");
        QVERIFY(loadIdentities(false));
        // A directory at this path makes the save fail while the index keeps its old contents, as
        // the checks below show.
        const QString blocker = indexPath() + QStringLiteral("~");
        QVERIFY(QDir().mkpath(blocker));
        identities().list.first()->name = QStringLiteral("Changed");
        // Assigning to a field directly does not mark the list as changed, so the test sets the
        // flag itself.
        identities().modified = true;
        QVERIFY(!saveIdentities());
        QCOMPARE(reportTexts(), QStringList{"Unable to write identities file"});
        QCOMPARE(fileBytes(indexPath()), QByteArray("1\n1\tA\ta@x\nend\n"));
        // The flag must outlast the failure; it is what makes the next save try again.
        QVERIFY(identities().modified);
        QVERIFY(QDir(blocker).removeRecursively());
        QVERIFY(saveIdentities());
        QVERIFY(fileBytes(indexPath()).contains("\tChanged\t"));
    }

    // Every five-second tick asks the identities to save: with nothing changed since the
    // load, or since the write that mended what the load found, the file and its time
    // stamp stay as they are.
    void untouchedByTicks_data()
    {
        // The mended column says whether the first save is expected to change the file's bytes.
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<bool>("mended");
        QTest::addColumn<QStringList>("reports");
        QTest::newRow("as the program writes it") << goldenIndex << false << QStringList();
        // All fields are already spelled out, so the only difference the first save can make is
        // F17 turning into F16.
        QTest::newRow("a second primary, mended by the first save")
            << QByteArray("2\n1\tA\ta@x\t\t\t\tF1\tM0\tN0\tH\tK\n"
                          "2\tB\tb@x\t\t\t\tF17\tM0\tN0\tH\tK\nend\n")
            << true << QStringList{"More than one identity is set as the primary identity"};
    }

    void untouchedByTicks()
    {
        QFETCH(QByteArray, index);
        QFETCH(bool, mended);
        QFETCH(QStringList, reports);
        putFile(indexPath(), index);
        // Far enough back that any later write shows up in the modification time.
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
        // setFileTime needs an open file; ReadWrite opens it without truncating the contents.
        const auto makeOld = [&] {
            QFile file(indexPath());
            return file.open(QIODevice::ReadWrite)
                   && file.setFileTime(old, QFileDevice::FileModificationTime);
        };
        QVERIFY(makeOld());
        QVERIFY(loadIdentities(false));
        QVERIFY(saveIdentities());
        QCOMPARE(fileBytes(indexPath()) != index, mended);
        const QByteArray settled = fileBytes(indexPath());
        // The first save may have rewritten the file and its time, so the old stamp is put back
        // before the ticks.
        QVERIFY(makeOld());
        for (int tick = 0; tick < 10; ++tick)
            QVERIFY(saveIdentities());
        QCOMPARE(fileBytes(indexPath()), settled);
        // Compared in whole seconds, as a file system may store times more coarsely than
        // QDateTime.
        QCOMPARE(QFileInfo(indexPath()).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
        QCOMPARE(reportTexts(), reports);
    }

    // A disk that stays full fails the save at every tick: one box until a save succeeds.
    void failingSaveReportedOnce()
    {
        putFile(indexPath(), goldenIndex);
        QVERIFY(loadIdentities(false));
        const QString blocker = indexPath() + QStringLiteral("~");
        QVERIFY(QDir().mkpath(blocker));
        identities().list.first()->name = QStringLiteral("Changed");
        identities().modified = true;
        for (int tick = 0; tick < 10; ++tick)
            QVERIFY(!saveIdentities());
        QCOMPARE(reportTexts(), QStringList{"Unable to write identities file"});
        QVERIFY(QDir(blocker).removeRecursively());
        QVERIFY(saveIdentities());
        QVERIFY(fileBytes(indexPath()).contains("\tChanged\t"));

        // The successful save above ended the silence, so a new run of failures is reported again,
        // once, making two texts in total.
        QVERIFY(QDir().mkpath(blocker));
        identities().list.first()->name = QStringLiteral("Again");
        identities().modified = true;
        QVERIFY(!saveIdentities());
        QVERIFY(!saveIdentities());
        QCOMPARE(reportTexts(), (QStringList{"Unable to write identities file",
                                             "Unable to write identities file"}));
        QVERIFY(QDir(blocker).removeRecursively());
    }

    void repairedIdsAreNotWrittenDuringTheLoadAndSurviveARestart()
    {
        // With the counter at 2, R keeps its id 2, while E, Z, X and the repeated S take 3, 4, 5
        // and 6.
        const QByteArray index = "2\n\tE\te@x\n0\tZ\tz@x\nx\tX\tx@x\n2\tR\tr@x\n2\tS\ts@x\nend\n";
        putFile(indexPath(), index);
        const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
        {
            // The inner scope closes the file before the load opens it.
            QFile file(indexPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        QVERIFY(loadIdentities(false));
        QCOMPARE(QFileInfo(indexPath()).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
        QCOMPARE(fileBytes(indexPath()), index);

        QList<int> ids;
        for (const Identity *identity : std::as_const(identities().list)) {
            QVERIFY(!ids.contains(identity->id()));
            // R holds the one valid id; the rest must lie above the old counter.
            if (identity->name != QLatin1String("R"))
                QVERIFY(identity->id() > 2);
            ids << identity->id();
        }
        QCOMPARE(ids.size(), 5);
        QCOMPARE(identities().lastId, 6);

        // Saving and loading again must give every identity the same id as before, and the counter
        // must come back as 6.
        QVERIFY(saveIdentities());
        const QStringList before = summaries();
        forgetIdentities();
        QVERIFY(loadIdentities(false));
        QCOMPARE(summaries(), before);
        // The next new identity takes an id nobody holds.
        Identity *fresh = makeIdentity(QStringLiteral("New"), QStringLiteral("n@x"), 0);
        QCOMPARE(fresh->id(), 7);
    }

    void removalPromotesAndIdsAreNeverReused()
    {
        // An id of 0 asks for a fresh one, so A, B and C get 1, 2 and 3.
        Identity *a = makeIdentity(QStringLiteral("A"), QStringLiteral("a@x"), 0, IdentityFlag::Primary);
        Identity *b = makeIdentity(QStringLiteral("B"), QStringLiteral("b@x"), 0);
        makeIdentity(QStringLiteral("C"), QStringLiteral("c@x"), 0);
        QCOMPARE(identities().primary, a);
        // Deleting the primary identity passes the role to the first one left in the list.
        delete a;
        QCOMPARE(identities().primary, b);
        QVERIFY(b->isPrimary());
        // Ends because each deleted identity takes itself off the list.
        while (!identities().list.isEmpty())
            delete identities().list.first();
        QCOMPARE(identities().primary, nullptr);
        // The counter stays at 3 even with the list empty, so D gets 4 and not 1.
        QCOMPARE(makeIdentity(QStringLiteral("D"), QStringLiteral("d@x"), 0)->id(), 4);
        // A new identity is written at once.
        QVERIFY(fileBytes(indexPath()).startsWith("4\n4\tD\td@x\t"));
    }

    void clearingThePrimaryLeavesNone()
    {
        Identity *a = makeIdentity(QStringLiteral("A"), QStringLiteral("a@x"), 1, IdentityFlag::Primary);
        Identity *b = makeIdentity(QStringLiteral("B"), QStringLiteral("b@x"), 2);
        // Taking the role away by hand promotes nobody, in contrast to deleting the primary
        // identity.
        a->setPrimary(false);
        QCOMPARE(identities().primary, nullptr);
        QVERIFY(!a->isPrimary() && !b->isPrimary());
        // Setting the bit through setFlag must update identities().primary just as setPrimary
        // does.
        b->setFlag(IdentityFlag::Primary, true);
        QCOMPARE(identities().primary, b);
        // Only one identity may hold the role, so giving it to A clears the bit on B.
        a->setPrimary(true);
        QCOMPARE(identities().primary, a);
        QVERIFY(!b->isPrimary());
    }

    void iteratorSurvivesRemovalDuringTheWalk()
    {
        makeIdentity(QStringLiteral("A"), QStringLiteral("a@x"), 1);
        Identity *b = makeIdentity(QStringLiteral("B"), QStringLiteral("b@x"), 2);
        makeIdentity(QStringLiteral("C"), QStringLiteral("c@x"), 3);
        // The caller owns the iterator, hence the unique_ptr.
        std::unique_ptr<IdentityIterator> walk(identityIterator());
        QStringList seen;
        while (Identity *identity = walk->next()) {
            seen << identity->name;
            // B is next in line when it is deleted, so the walk must step over it to C rather than
            // return a dangling pointer.
            if (identity->name == QLatin1String("A"))
                delete b;
        }
        QCOMPARE(seen, (QStringList{"A", "C"}));
    }
};

QTEST_MAIN(TestIdentitiesFile)
#include "tst_identitiesfile.moc"
