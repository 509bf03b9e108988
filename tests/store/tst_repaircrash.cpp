// A child process tidies and compacts a group and is SIGKILLed at named points: with the
// new "BinN~" written but not yet renamed, with it renamed but the Index still naming the
// old offsets, and in the middle of the tidy before its flush. A fresh process then reads
// every message, runs the housekeeping repair and checks that no message was lost or
// altered (one the tidy was to remove may remain).
#include "childrunner.h"
#include "maintenancefixture.h"
#include "testenvironment.h"

#include "store/binmaintenance.h"
#include "store/grouplist.h"
#include "store/grouprepair.h"
#include "store/indextidy.h"
#include "store/tidy.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <unistd.h>

using namespace childrunner;
using namespace maintenancefixture;
using namespace storefixture;

namespace {

// Runs one binary in two roles: as the test, and, when the mode variable is set, as a child that
// does one job and exits from the test object's constructor. For each kill point the test starts
// three children in turn on one temporary home: setup fills the group, tidy works on it and may
// die, verify reads it back. The children share nothing but that home, and report through printed
// lines which the test checks. Message contents, flags and ages are computed from the message
// number alone, so verify can work out what setup stored.
const char childModeVariable[] = "SORVELLE_REPAIRCRASH_MODE";
const QString groupName = QStringLiteral("Kill");
constexpr int storedCount = 14;
// Removed before the run that is killed; 13 and 14 are old enough for the tidy.
const QList<int> deletedBeforehand{2, 6, 10};

// Must give the same bytes for the same i in every process, since verify compares against a fresh
// call. The remainder by 3 picks the body: 3 gets incompressible(2291, 3), 4 gets
// compressible(64), 2 a short line with a non-ASCII byte.
QByteArray generated(int i)
{
    const QByteArray id = "<kill-" + QByteArray::number(i) + "@x>";
    const QByteArray subject = "Kill " + QByteArray::number(i);
    if (i % 3 == 0)
        return mail(id, subject, incompressible(2000 + 97 * i, quint32(i)));
    if (i % 3 == 1)
        return mail(id, subject, compressible(20 + 11 * i));
    return mail(id, subject, "Short " + QByteArray::number(i) + " \xe9\n");
}

bool readOf(int i) { return i % 3 == 0; }
bool flaggedOf(int i) { return i == 4 || i == 8; }

// Messages 1-4 in Bin13, 5-8 in Bin14, 9-12 in Bin15, 13-14 ten days old in Bin5.
qint64 daysAgoOf(int i)
{
    // The division is an integer one: 4 gives 2 - 3/4 = 2 days, 5 gives 2 - 4/4 = 1, and 12 gives
    // 2 - 11/4 = 0.
    return i > 12 ? 10 : 2 - (i - 1) / 4;
}

bool prepareChild()
{
    // tzset reads TZ, so the variable has to be set first; otherwise dates would follow the
    // machine's own zone.
    qputenv("TZ", "UTC");
    tzset();
    installClock();
    setMessageHandler([](QWidget *, int, const QString &text) { say("box " + text.toUtf8()); });
    // The reset comes before the setting below, which it would otherwise undo.
    Config::resetToDefaults();
    Config::setBool(ConfigKey::AutoRepairs, true);
    storefixture::installStoreMessageGroups();
    return loadGroups();
}

int runSetup()
{
    if (!prepareChild())
        return 2;
    auto *group = new Group(groupName, GroupType::Folder);
    // Lies between the ages in use: messages 1-12 are at most 2 days old and stay, 13 and 14 are
    // 10 days old.
    group->tidyDays = 7;
    for (int i = 1; i <= storedCount; ++i) {
        // Each message must get its own index as its number, because verify calls generated() with
        // the number it finds in the Index.
        if (storeOn(group, daysAgoOf(i), generated(i), readOf(i), flaggedOf(i)) != i)
            return 3;
    }
    // One message from each of Bin13, Bin14 and Bin15, so every bin named by a kill point has a
    // gap to close.
    for (const int i : deletedBeforehand) {
        if (!group->deleteMessage(i, false, true, true))
            return 4;
    }
    if (!saveGroups(true))
        return 5;
    say("ready");
    return 0;
}

int runTidy()
{
    if (!prepareChild())
        return 2;
    const QByteArray kill = qgetenv("SORVELLE_REPAIRCRASH_KILL");
    // "inplace:14" gives the point "inplace" and bin 14. "tidy" has no second part and an empty
    // kill has no point, so both leave bin at 0 and match neither compaction step.
    const QByteArray point = kill.split(':').value(0);
    const int bin = kill.split(':').value(1).toInt();
    setCompactionStepHookForTesting([&](CompactionStep step, int atBin) {
        if (atBin != bin)
            return;
        if ((step == CompactionStep::NewBinWritten && point == "newbin")
            || (step == CompactionStep::NewBinInPlace && point == "inplace"))
            killSelf();
    });
    setTidyStepHookForTesting([&](Group *group) {
        // Other groups pass through this hook too; only the one under test may trigger the kill.
        if (point == "tidy" && group->rawName == groupName)
            killSelf();
    });
    tidyAllGroups(true);
    saveGroups(true);
    say("finished");
    return 0;
}

int runVerify()
{
    if (!prepareChild())
        return 2;
    Group *group = findGroup(groupName, GroupType::Folder);
    if (!group) {
        // Ends without "done", which the test treats as a failure although the exit code is 0.
        say("nogroup");
        return 0;
    }
    // Reading is what finds a record whose offset points into a rewritten bin.
    for (const int number : indexNumbers(group))
        storedBytes(group, number);
    // Reported before the repair runs, so the line shows what loading and reading alone detected.
    say("needsrepair " + QByteArray::number(group->hasFlag(GroupFlag::NeedsRepair)));
    repairDamagedGroups();
    // Makes the check below load its records afresh instead of using those already in memory.
    indexDropAllSlotsForTesting();
    for (const int number : indexNumbers(group)) {
        const QByteArray bytes = storedBytes(group, number);
        const IndexRecord record = recordOf(group, number);
        const bool same = bytes == generated(number) && record.has(IndexFlag::Read) == readOf(number)
                          && record.has(IndexFlag::Flagged) == flaggedOf(number);
        // The lookup uses the Message-ID in the bytes just read and must lead back to this very
        // group and number.
        const bool found = messageIdTable()
                               .findMessagesById(Message(bytes).messageId())
                               .contains(StoredCopy{group->id, number});
        say((same ? "have " : "altered ") + QByteArray::number(number)
            + (found ? "" : " notfound"));
    }
    say("done");
    return 0;
}

} // namespace

class TestRepairCrash : public QObject
{
    Q_OBJECT

public:
    TestRepairCrash()
    {
        // Unset in the test process, so mode is empty there and the tests run as usual. _exit ends
        // a child without running static destructors or exit handlers.
        const QByteArray mode = qgetenv(childModeVariable);
        if (mode == "setup")
            ::_exit(runSetup());
        if (mode == "tidy")
            ::_exit(runTidy());
        if (mode == "verify")
            ::_exit(runVerify());
    }

private slots:
    void initTestCase();
    void killPoints_data();
    void killPoints();

private:
    // killed may be null when the caller doesn't need to know how the child ended.
    QList<QByteArray> run(const QString &home, const QString &mode, const QByteArray &kill,
                          bool *killed);

    std::unique_ptr<TestEnvironment> environment;
};

void TestRepairCrash::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
}

QList<QByteArray> TestRepairCrash::run(const QString &home, const QString &mode,
                                       const QByteArray &kill, bool *killed)
{
    QProcessEnvironment extra;
    extra.insert(QString::fromLatin1(childModeVariable), mode);
    extra.insert(QStringLiteral("SORVELLE_REPAIRCRASH_KILL"), QString::fromLatin1(kill));
    const ChildRun child = runChild(home, extra);
    if (killed)
        *killed = child.killed;
    return child.lines;
}

void TestRepairCrash::killPoints_data()
{
    // repairs says whether verify must find the group flagged. Before the rename the old bin still
    // fits the Index; after it, messages behind the gap have moved, such as 7 and 8 in Bin14 once
    // 6 is gone.
    QTest::addColumn<QByteArray>("kill");
    QTest::addColumn<bool>("repairs");
    QTest::newRow("no kill") << QByteArray() << false;
    QTest::newRow("Bin15~ written, not renamed") << QByteArray("newbin:15") << false;
    QTest::newRow("Bin14 renamed, Index not written") << QByteArray("inplace:14") << true;
    QTest::newRow("Bin13 renamed, Index not written") << QByteArray("inplace:13") << true;
    QTest::newRow("mid tidy before its flush") << QByteArray("tidy") << false;
}

void TestRepairCrash::killPoints()
{
    QFETCH(QByteArray, kill);
    QFETCH(bool, repairs);
    QTemporaryDir home;
    bool killed = false;
    QCOMPARE(run(home.path(), "setup", {}, &killed), QList<QByteArray>{"ready"});
    const QList<QByteArray> tidy = run(home.path(), "tidy", kill, &killed);
    // Also catches a kill point that was never reached, which would otherwise pass as an ordinary
    // run.
    QCOMPARE(killed, !kill.isEmpty());
    QCOMPARE(tidy.contains("finished"), kill.isEmpty());

    const QList<QByteArray> verify = run(home.path(), "verify", {}, &killed);
    const QByteArray trace = verify.join('\n');
    QVERIFY2(verify.contains("done"), trace.constData());
    QCOMPARE(verify.contains("needsrepair 1"), repairs);

    QList<int> have;
    for (const QByteArray &line : verify) {
        QVERIFY2(!line.startsWith("altered") && !line.contains("notfound"), trace.constData());
        if (line.startsWith("have "))
            have << line.mid(5).toInt();
        // Only the two repair notices are acceptable; a box with any other text fails the run.
        if (line.startsWith("box "))
            QVERIFY2(line.startsWith("box Repair of group 'Kill' completed successfully")
                         || line.startsWith("box Repair initiated for group 'Kill'"),
                     trace.constData());
    }
    QList<int> expected;
    for (int i = 1; i <= 12; ++i) {
        if (!deletedBeforehand.contains(i))
            expected << i;
    }
    // The tidy may not have got as far as removing the old ones.
    if (have.contains(13))
        expected << 13;
    if (have.contains(14))
        expected << 14;
    // Compares order as well as content, so a number listed twice fails too. Without 13 and 14 the
    // list is 1, 3, 4, 5, 7, 8, 9, 11, 12.
    QCOMPARE(have, expected);
    if (kill.isEmpty())
        QVERIFY(!have.contains(13) && !have.contains(14));
}

// The application object is created before the test object, so the child jobs started in the
// constructor already have one.
QTEST_MAIN(TestRepairCrash)
#include "tst_repaircrash.moc"
