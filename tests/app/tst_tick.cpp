#include "../accounts/accountportfakes.h"
#include "mainwindowfixture.h"
#include "messagerecorder.h"
#include "testenvironment.h"

#include "accounts/accountlist.h"
#include "accounts/accounttypes.h"
#include "accounts/transferclients.h"
#include "app/tick_p.h"
#include "toolkit/util/clock.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/lifecycle.h"
#include "toolkit/util/queuederrortexts.h"
#include "toolkit/util/showmessage.h"

#include <QTest>
#include <QWidget>

// The one-second housekeeping tick against fake stores.
class TestTick : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void fifthTickDuties_data();
    void fifthTickDuties();
    void fifthTickStepsRunInFixedOrder();
    void autoFetch_data();
    void autoFetch();
    void queuedTextsShowOneBoxEach();
    void textsQueuedDuringABoxFollowIt();
    void tickDuringABoxReturnsUncounted();
    void failingSaveNeverOpensASecondBox();
    void statusRefreshNeedsAMainWindow();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MainWindow> window;
    // Not reset between tests; a test may rely only on the seconds it adds itself.
    qint64 now = 1'700'000'000;
};

// Stands in for a modal box: while it is "open" the timer keeps firing, so it runs
// nested ticks and whatever else the test wants from inside it.
class NestingPrompts : public PromptService
{
public:
    // Installs itself and remembers the service it replaces. The destructor puts that one back, so
    // the object has to go out of scope before the next test.
    NestingPrompts() { previous = setPromptService(this); }
    ~NestingPrompts() override { setPromptService(previous); }
    PromptAnswer answer(const PromptRequest &request) override
    {
        shown << request.text;
        lastParent = request.parent;
        ++open;
        // The count is raised while whileOpen runs, so a box opened by a nested tick would lift
        // the maximum to 2.
        maxOpen = qMax(maxOpen, open);
        if (whileOpen)
            whileOpen();
        --open;
        return {};
    }

    QStringList shown;
    int open = 0;
    int maxOpen = 0;
    QWidget *lastParent = nullptr;
    std::function<void()> whileOpen;

private:
    PromptService *previous = nullptr;
};

void TestTick::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    setClockForTesting([this] { return now; });
}

void TestTick::cleanupTestCase()
{
    setClockForTesting({});
}

void TestTick::init()
{
    resetWindowState();
    installFakeStore(1);
    installFakeGroupViewers();
    errorTextQueue().texts().clear();
    Config::resetStateForTesting();
    // Never offline: a tick with a main window would abort the transfers.
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
}

void TestTick::cleanup()
{
    // Unregistered before the window is destroyed, so that the registration does not point at a
    // deleted window.
    mainWindows().setMain(nullptr);
    window.reset();
    deleteAllAccounts();
    accountStore().setLastId(0);
    accountStore().setDirty(false);
    clearTransferClientsForTesting();
    // The registered steps refer to locals of the finished test and must not survive into another
    // tick.
    lifecycle().clear();
    errorTextQueue().texts().clear();
}

void TestTick::fifthTickDuties_data()
{
    QTest::addColumn<int>("ticks");
    QTest::addColumn<QList<int>>("savedOn");
    QTest::newRow("the very first tick saves") << 1 << QList<int>{0};
    QTest::newRow("ticks 1 to 4 do not") << 5 << QList<int>{0};
    // Duties run when the count before the tick is a multiple of five: 16 ticks see counts 0 to
    // 15, which gives 0, 5, 10 and 15.
    QTest::newRow("then every fifth") << 16 << QList<int>{0, 5, 10, 15};
}

void TestTick::fifthTickDuties()
{
    QFETCH(int, ticks);
    QFETCH(QList<int>, savedOn);
    int tickCount = 0;
    QList<int> saved;
    QList<int> tidied;
    // The step records the counter as it stands during the tick. The first run notes 0, so the
    // counter is raised only after the duties.
    lifecycle().setTickStep(TickStep::Groups, QStringLiteral("groups"), [&] { saved << tickCount; });
    lifecycle().setTickStep(TickStep::TidyGroups, QStringLiteral("tidy"), [&] { tidied << tickCount; });
    for (int i = 0; i < ticks; ++i)
        runHousekeepingTick(tickCount);
    QCOMPARE(tickCount, ticks);
    QCOMPARE(saved, savedOn);
    QCOMPARE(tidied, savedOn);
}

void TestTick::fifthTickStepsRunInFixedOrder()
{
    // Registered in a scrambled order, as the subsystems would in any order of their calls.
    const QList<QPair<TickStep, QString>> steps{
        {TickStep::JunkFilter, "junk"},      {TickStep::Settings, "settings"},
        {TickStep::NewGroupLists, "lists"},  {TickStep::Accounts, "accounts"},
        {TickStep::Calendar, "calendar"},    {TickStep::RepairGroups, "repair"},
        {TickStep::Contacts, "contacts"},    {TickStep::Groups, "groups"},
        {TickStep::SavedUrls, "urls"},       {TickStep::Alarms, "alarms"},
        {TickStep::MailingLists, "lists of mail"}, {TickStep::Identities, "identities"},
        {TickStep::TidyGroups, "tidy"},      {TickStep::Filters, "filters"}};
    QStringList ran;
    for (const auto &step : steps)
        lifecycle().setTickStep(step.first, step.second, [&ran, name = step.second] { ran << name; });
    int tickCount = 0;
    runHousekeepingTick(tickCount);
    // The order comes from the steps and not from their registration: "junk" was registered first
    // but runs twelfth. Repairs run before the groups are saved, and tidying comes after the
    // saves.
    QCOMPARE(ran, (QStringList{"repair", "alarms", "groups", "accounts", "identities", "settings", "filters",
                               "lists of mail", "contacts", "calendar", "urls", "junk", "tidy", "lists"}));
}

void TestTick::autoFetch_data()
{
    QTest::addColumn<bool>("autoFetch");
    QTest::addColumn<int>("transfers");
    QTest::newRow("off: no transfer, saves still run") << false << 0;
    QTest::newRow("on: every tick") << true << 3;
}

void TestTick::autoFetch()
{
    QFETCH(bool, autoFetch);
    QFETCH(int, transfers);
    Config::setBool(ConfigKey::AutoFetch, autoFetch);
    FakeAccountPorts accountPorts;
    QStringList started;
    // The fake client only notes the account's name and returns false, so nothing is sent.
    registerTransferClient(AccountType::SMTP, [&](Account *account, const TransferClientRequest &) {
        started << account->name();
        return false;
    });
    // Due at every tick, each a minute after the last; the other one only when forced.
    auto account = [](const QString &name, qint32 autoSeconds, qint32 id) {
        new Account(name, AccountType::SMTP, QStringLiteral("127.0.0.1"), 25, QString(), QString(), 0,
                    autoSeconds, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, id);
    };
    account(QStringLiteral("every minute"), 60, 1);
    account(QStringLiteral("never"), 0, 2);
    int saves = 0;
    lifecycle().setTickStep(TickStep::Accounts, QStringLiteral("accounts"), [&] { ++saves; });
    int tickCount = 0;
    for (int i = 0; i < 3; ++i) {
        // One second more than the account's interval of 60, which makes it due again at each
        // tick. The account with interval 0 is not started.
        now += 61;
        runHousekeepingTick(tickCount);
    }
    QCOMPARE(started, QStringList(transfers, QStringLiteral("every minute")));
    // Counts 0, 1 and 2 include just one duty tick, while transfers are started on all three.
    // Fetching therefore does not wait for the fifth tick.
    QCOMPARE(saves, 1);
}

void TestTick::queuedTextsShowOneBoxEach()
{
    MessageRecorder recorder;
    // An empty text still gets a box of its own, and percent signs must come through unchanged
    // instead of being read as format codes.
    errorTextQueue().texts() << QStringLiteral("Unable to connect to pop.example.org")
                     << QString() << QStringLiteral("100% %s %n of it");
    int tickCount = 0;
    runHousekeepingTick(tickCount);
    QCOMPARE(recorder.texts(),
             (QStringList{"Unable to connect to pop.example.org", "", "100% %s %n of it"}));
    for (const MessageRecorder::Report &report : recorder.reports())
        QCOMPARE(report.level, int(MessageWarning));
    QVERIFY(errorTextQueue().texts().isEmpty());
}

void TestTick::textsQueuedDuringABoxFollowIt()
{
    NestingPrompts prompts;
    window = buildWindow(Arrangement::GroupList);
    mainWindows().setMain(window.get());
    errorTextQueue().texts() << QStringLiteral("first");
    // Queues a text only during the first box; without the size check every box would queue
    // another and the tick would not end. One tick has to show both.
    prompts.whileOpen = [&] {
        if (prompts.shown.size() == 1)
            errorTextQueue().texts() << QStringLiteral("arrived while the first was open");
    };
    int tickCount = 0;
    runHousekeepingTick(tickCount);
    QCOMPARE(prompts.shown, (QStringList{"first", "arrived while the first was open"}));
    QCOMPARE(prompts.lastParent, static_cast<QWidget *>(window.get()));
}

void TestTick::tickDuringABoxReturnsUncounted()
{
    NestingPrompts prompts;
    int tickCount = 0;
    int saves = 0;
    lifecycle().setTickStep(TickStep::Groups, QStringLiteral("groups"), [&] { ++saves; });
    // Seven nested ticks would reach another fifth tick if they were counted. The counter and the
    // saves both staying at 1 shows that they return early.
    prompts.whileOpen = [&] {
        for (int i = 0; i < 7; ++i)
            runHousekeepingTick(tickCount);
    };
    errorTextQueue().texts() << QStringLiteral("a box");
    runHousekeepingTick(tickCount);
    QCOMPARE(tickCount, 1);
    QCOMPARE(saves, 1);
    QCOMPARE(prompts.shown, QStringList{"a box"});
}

void TestTick::failingSaveNeverOpensASecondBox()
{
    NestingPrompts prompts;
    int tickCount = 0;
    // Here the warning comes from the step itself and not from the queue. A nested tick that
    // reached the step again would open a second box on top of the first.
    lifecycle().setTickStep(TickStep::SavedUrls, QStringLiteral("saved URLs"),
                             [] { showMessage(MessageWarning, "Unable to write URLs file"); });
    // The box stays open over many timer firings.
    prompts.whileOpen = [&] {
        for (int i = 0; i < 12; ++i)
            runHousekeepingTick(tickCount);
    };
    for (int i = 0; i < 10; ++i)
        runHousekeepingTick(tickCount);
    QCOMPARE(prompts.maxOpen, 1);
    // Ticks 0 and 5 saved and failed again; the firings inside the boxes did not count.
    QCOMPARE(prompts.shown, (QStringList{"Unable to write URLs file", "Unable to write URLs file"}));
    QCOMPARE(tickCount, 10);
}

void TestTick::statusRefreshNeedsAMainWindow()
{
    int tickCount = 0;
    runHousekeepingTick(tickCount);
    // A passing report six seconds old gives way to the resting text only in the main window.
    window = buildWindow(Arrangement::GroupList);
    window->setStatus(QStringLiteral("Report"));
    now += 6;
    runHousekeepingTick(tickCount);
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("Report"));
    // The clock does not move between the last two ticks, so the registration alone makes the
    // difference.
    mainWindows().setMain(window.get());
    runHousekeepingTick(tickCount);
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("Ready"));
    QCOMPARE(tickCount, 3);
}

QTEST_MAIN(TestTick)
#include "tst_tick.moc"
