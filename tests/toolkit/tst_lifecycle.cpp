/*
 * Checks that start-up and quit steps run by their slot, whatever order they were registered in.
 * The steps are lambdas that append a word to a local list, and the list is then compared with the
 * expected order. All tests work on the one object lifecycle() returns, so it is emptied before
 * each of them.
 */
#include "toolkit/util/lifecycle.h"

#include <QTest>

class TestLifecycle : public QObject
{
    Q_OBJECT
private slots:
    // Steps left by the previous test hold references to its local list, which is gone by now, so
    // they must not run again.
    void init() { lifecycle().clear(); }
    void stepsRunInSlotOrderNotRegistrationOrder();
    void firstFailureStopsStartUp();
    void quitRunsEverySaverOnce();
};

void TestLifecycle::stepsRunInSlotOrderNotRegistrationOrder()
{
    QStringList ran;
    Lifecycle &steps = lifecycle();
    steps.setStartStep(StartStep::Calendar, QStringLiteral("calendar"), [&] { ran << "calendar"; return true; });
    steps.setStartStep(StartStep::Settings, QStringLiteral("settings"), [&] { ran << "settings"; return true; });
    steps.setStartStep(StartStep::Accounts, QStringLiteral("accounts"), [&] { ran << "accounts"; return true; });
    QVERIFY(steps.runStartUp());
    QCOMPARE(ran, (QStringList{"settings", "accounts", "calendar"}));
}

void TestLifecycle::firstFailureStopsStartUp()
{
    QStringList ran;
    Lifecycle &steps = lifecycle();
    steps.setStartStep(StartStep::ConfigDirectories, QStringLiteral("configuration directory"),
                       [&] { ran << "dirs"; return false; });
    steps.setStartStep(StartStep::Settings, QStringLiteral("settings"), [&] { ran << "settings"; return true; });
    QVERIFY(!steps.runStartUp());
    // The settings step comes later in slot order and must not run once a step has returned false.
    // failedStep() then gives the label of the step that failed.
    QCOMPARE(ran, QStringList{"dirs"});
    QCOMPARE(steps.failedStep(), QStringLiteral("configuration directory"));
}

void TestLifecycle::quitRunsEverySaverOnce()
{
    QStringList ran;
    Lifecycle &steps = lifecycle();
    steps.setQuitStep(QuitStep::TemporaryFiles, QStringLiteral("temporary files"), [&] { ran << "temp"; });
    steps.setQuitStep(QuitStep::Groups, QStringLiteral("groups"), [&] { ran << "groups"; });
    steps.setQuitStep(QuitStep::Settings, QStringLiteral("settings"), [&] { ran << "settings"; });
    steps.runQuit();
    // The second call must add nothing to the list, so a saver does not run twice when quitting is
    // asked for twice.
    steps.runQuit();
    QCOMPARE(ran, (QStringList{"groups", "settings", "temp"}));
}

QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
