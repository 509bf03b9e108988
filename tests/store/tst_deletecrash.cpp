// A child process deletes a folder, or empties the waste basket, and kills itself at each
// step of it. A fresh process then starts the store as the program does and looks at the
// folder: it must be there with every message (by number and Message-ID, with its bytes)
// or gone with all its files; a deletion killed once the groups file no longer listed the
// folder must end gone, and an emptying must never leave some of the messages.
#include "childrunner.h"
#include "maintenancefixture.h"
#include "testenvironment.h"

#include "store/groupdeletion_p.h"
#include "store/grouplist.h"
#include "store/startupcheck_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <unistd.h>

using namespace childrunner;
using namespace maintenancefixture;
using namespace storefixture;

namespace {

const char childModeVariable[] = "SORVELLE_DELETECRASH_MODE";
const char killVariable[] = "SORVELLE_DELETECRASH_KILL";
const QString doomedName = QStringLiteral("Doomed");
constexpr int storedCount = 8;

// Setup stores these bytes and a later process builds them again to compare, so they may depend on
// i alone. Message 2 gets incompressible(1262, 2), message 3 gets compressible(40).
QByteArray generated(int i)
{
    const QByteArray id = "<doomed-" + QByteArray::number(i) + "@x>";
    if (i % 2 == 0)
        return mail(id, "Doomed " + QByteArray::number(i), incompressible(1200 + 31 * i, quint32(i)));
    return mail(id, "Doomed " + QByteArray::number(i), compressible(25 + 5 * i));
}

// Each child starts here. The fixed zone and clock give them all the same day, and the message box
// handler is in place before the groups load, so a complaint at start reaches the parent as a "box
// " line.
bool prepareChild()
{
    qputenv("TZ", "UTC");
    tzset();
    installClock();
    sayMessageBoxes();
    Config::resetToDefaults();
    Config::setBool(ConfigKey::UseWasteBasket, false);
    storefixture::installStoreMessageGroups();
    return loadGroupsAtStart();
}

// The folder, or the waste basket holding the same messages.
Group *target(bool wasteBasket)
{
    return wasteBasket ? groupStore().wasteBasket() : findGroup(doomedName, GroupType::Folder);
}

int runSetup(bool wasteBasket)
{
    if (!prepareChild())
        return 2;
    Group *group = wasteBasket ? groupStore().wasteBasket() : new Group(doomedName, GroupType::Folder);
    for (int i = 1; i <= storedCount; ++i) {
        // Messages 1 to 4 go to the day before and 5 to 8 to today, so the group has more than one
        // bin. The number must equal i because runVerify() looks message i up under that number.
        if (storeOn(group, i <= storedCount / 2 ? 1 : 0, generated(i)) != i)
            return 3;
    }
    // The groups file and the Message-ID table must both be on disk before this process ends,
    // since the next ones know only what is there.
    if (!saveGroups(true) || !messageIdTable().ensureLoaded() || !messageIdTable().saveIdIndex(true))
        return 4;
    say("ready " + QByteArray::number(group->id));
    return 0;
}

int runRemove(bool wasteBasket)
{
    if (!prepareChild())
        return 2;
    const QByteArray kill = qgetenv(killVariable);
    // The hook runs at the steps inside deleteGroup(), while kill is still in scope, and matches a
    // step by its decimal text; "-1" stands for no kill.
    setGroupRemovalStepHookForTesting([&kill](GroupRemovalStep step) {
        if (QByteArray::number(int(step)) == kill)
            killSelf();
    });
    Group *group = target(wasteBasket);
    if (!group || !group->deleteGroup(false, true))
        return 3;
    saveGroups(true);
    // A child killed at a step never gets here, so the parent takes this line as the sign that the
    // removal ran to its end.
    say("removed");
    return 0;
}

int runVerify(bool wasteBasket)
{
    if (!prepareChild() || !messageIdTable().ensureLoaded())
        return 2;
    Group *group = target(wasteBasket);
    if (!group) {
        say("gone");
    } else {
        int have = 0;
        for (int i = 1; i <= storedCount; ++i) {
            const QByteArray raw = generated(i);
            // A message counts only if its bytes are right and the Message-ID table names this
            // group and number for it. With three lost the line reads "have 5", which no row
            // expects, so a half-done removal fails.
            const bool found = group->messageData(i, true) == raw
                               && messageIdTable()
                                      .findMessagesById(Message(raw).messageId())
                                      .contains(StoredCopy{group->id, i});
            have += found ? 1 : 0;
        }
        say("have " + QByteArray::number(have));
    }
    // Whatever Message-ID still names a copy names one that is there.
    for (int i = 1; i <= storedCount; ++i) {
        for (const StoredCopy &copy : messageIdTable().findMessagesById(Message(generated(i)).messageId())) {
            // A copy is reported only if its group exists, its number has an index record and the
            // bytes differ; a copy in a group that is gone is passed over.
            Group *holder = findGroupById(copy.groupId);
            if (holder && holder->messageData(copy.number, true) != generated(i)
                && indexRecord(holder, copy.number, true))
                say("stranger " + QByteArray::number(i));
        }
    }
    // The parent insists on this line, so a child that dies during the checks cannot pass as
    // "gone".
    say("done");
    return 0;
}

} // namespace

class TestDeleteCrash : public QObject
{
    Q_OBJECT

public:
    // The same binary is parent and child. With the mode variable set, the constructor plays that
    // part and leaves by _exit, before QTest runs any test and without exit handlers or static
    // destructors.
    TestDeleteCrash()
    {
        const QByteArray mode = qgetenv(childModeVariable);
        const bool wasteBasket = mode.endsWith("-waste");
        if (mode.startsWith("setup"))
            ::_exit(runSetup(wasteBasket));
        if (mode.startsWith("remove"))
            ::_exit(runRemove(wasteBasket));
        if (mode.startsWith("verify"))
            ::_exit(runVerify(wasteBasket));
    }

private slots:
    void initTestCase() { environment = std::make_unique<TestEnvironment>(); }
    void killAtEachStep_data();
    void killAtEachStep();

private:
    QList<QByteArray> run(const QString &home, const QByteArray &mode, int kill, bool *killed);

    std::unique_ptr<TestEnvironment> environment;
};

// Only the killed flag and the printed lines come back. The child's exit code is not passed on, so
// a part that failed shows by the line it did not print.
QList<QByteArray> TestDeleteCrash::run(const QString &home, const QByteArray &mode, int kill,
                                       bool *killed)
{
    QProcessEnvironment extra;
    extra.insert(QString::fromLatin1(childModeVariable), QString::fromLatin1(mode));
    extra.insert(QString::fromLatin1(killVariable), QString::number(kill));
    const ChildRun child = runChild(home, extra);
    *killed = child.killed;
    return child.lines;
}

void TestDeleteCrash::killAtEachStep_data()
{
    QTest::addColumn<bool>("wasteBasket");
    QTest::addColumn<int>("kill"); // a GroupRemovalStep, -1 for none
    QTest::addColumn<QByteArray>("outcome"); // "gone", "have 8", "have 0", "either"

    using S = GroupRemovalStep;
    QTest::newRow("delete, no kill") << false << -1 << QByteArray("gone");
    QTest::newRow("delete, files closed") << false << int(S::FilesClosed) << QByteArray("have 8");
    QTest::newRow("delete, moved aside") << false << int(S::MovedAside) << QByteArray("have 8");
    // From this step on the groups file no longer names the folder, so the next start has to
    // finish the deletion. At the two steps before, it still does, and the folder must come back
    // whole.
    QTest::newRow("delete, list written") << false << int(S::ListWritten) << QByteArray("gone");
    QTest::newRow("delete, ids forgotten") << false << int(S::IdsForgotten) << QByteArray("gone");
    QTest::newRow("delete, files removed") << false << int(S::FilesRemoved) << QByteArray("gone");
    QTest::newRow("empty, no kill") << true << -1 << QByteArray("have 0");
    QTest::newRow("empty, files closed") << true << int(S::FilesClosed) << QByteArray("have 8");
    QTest::newRow("empty, moved aside") << true << int(S::MovedAside) << QByteArray("have 8");
    // Emptying has its turning point here: the basket stays a group, and once its new directory
    // exists the old messages must not return.
    QTest::newRow("empty, directory remade") << true << int(S::DirectoryRemade) << QByteArray("have 0");
    QTest::newRow("empty, ids forgotten") << true << int(S::IdsForgotten) << QByteArray("have 0");
    QTest::newRow("empty, files removed") << true << int(S::FilesRemoved) << QByteArray("have 0");
}

void TestDeleteCrash::killAtEachStep()
{
    QFETCH(bool, wasteBasket);
    QFETCH(int, kill);
    QFETCH(QByteArray, outcome);
    const QByteArray suffix = wasteBasket ? "-waste" : "";
    QTemporaryDir home;
    bool killed = false;
    const QList<QByteArray> setup = run(home.path(), "setup" + suffix, -1, &killed);
    QVERIFY2(!setup.isEmpty() && setup.last().startsWith("ready "), setup.join('\n').constData());
    // Drops the six characters of "ready ", so "ready 12" leaves "12", the name of the group's
    // directory checked below.
    const QByteArray id = setup.last().mid(6);

    const QList<QByteArray> removal = run(home.path(), "remove" + suffix, kill, &killed);
    // A step that is never reached fails here, instead of passing as a run without a kill.
    QCOMPARE(killed, kill >= 0);
    QCOMPARE(removal.contains("removed"), kill < 0);

    const QList<QByteArray> verify = run(home.path(), "verify" + suffix, -1, &killed);
    const QByteArray trace = removal.join('\n') + "\n--\n" + verify.join('\n');
    QVERIFY2(verify.contains("done"), trace.constData());
    QVERIFY2(verify.contains(outcome), trace.constData());
    for (const QByteArray &line : verify) {
        QVERIFY2(!line.startsWith("stranger"), trace.constData());
        // Nothing the user did not ask for is reported as damage.
        QVERIFY2(!line.startsWith("box ") || line.contains("cut short"), trace.constData());
    }

    // A folder gone leaves no directory behind; one kept or emptied has no aside one.
    const QString groups = home.path() + QStringLiteral("/data/halcotrine/orvane/Groups/");
    QVERIFY(!QFileInfo::exists(groups + QString::fromLatin1(id) + QStringLiteral(".deleted")));
    if (outcome == "gone")
        QVERIFY(!QFileInfo::exists(groups + QString::fromLatin1(id)));
}

QTEST_MAIN(TestDeleteCrash)
#include "tst_deletecrash.moc"
