// The main window's status bar: its widgets per layout, the status text through the tick, the
// progress bar, the online indicator with the WorkOffline check mark, and the outbox and
// unread indicators following the store's real inbox and outbox.
#include "connectiondouble.h"
#include "mainwindowfixture.h"

#include "../store/groupfixture.h"
#include "app/createmainwindow.h"
#include "app/onlineindicator_p.h"
#include "app/statusbariconbutton_p.h"
#include "accounts/account.h"
#include "accounts/accounttypes.h"
#include "accounts/fetchererror.h"
#include "app/tick_p.h"
#include "scriptedprompts.h"
#include "statuspictures.h"
#include "testenvironment.h"
#include "toolkit/images.h"
#include "toolkit/platform/connectionstate.h"
#include "toolkit/platform/registry.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/onlinestate.h"
#include "transfer/fetchercontrol.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <memory>

using namespace groupfixture;
using namespace statuspictures;

namespace {

// The transfers as the window reaches them: one account, whose aborts are counted and whose
// errors the test sets, and the transfer status window.
class TransferRecord
{
public:
    // The lambda captures this without a context object. That holds because the record owns the
    // account, and the account, declared after the counter, is destroyed before it.
    TransferRecord()
        : account(new Account(QStringLiteral("Box"), AccountType::POP3, QStringLiteral("mail.example"),
                              110, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(),
                              QString(), 0, 0, 0, 1))
    {
        QObject::connect(account.get(), &Account::abortFetch, [this] { ++aborts; });
        FetcherControl::createInstance(nullptr);
    }
    // The body runs before the members are released, so the transfer status window goes first and
    // the account after it.
    ~TransferRecord() { FetcherControl::destroyInstance(); }

    // Clearing first keeps the list at one error at most, however often this is called. Nothing is
    // redrawn here; a test calls updateOnlineIndicator afterwards to see the effect.
    void setErrors(bool errors)
    {
        account->errors.clear();
        if (errors)
            account->errors.append({account.get(), QDateTime(), QStringLiteral("refused")});
    }
    FetcherControl *window() const { return FetcherControl::instance(); }

    // Counts from the creation of the record. As init makes a new one, the numbers the tests
    // compare are totals for a single test row.
    int aborts = 0;

private:
    std::unique_ptr<Account> account;
};

// The fake clock, in seconds. The lambda installed in init reads this variable, so a test ages a
// status text by adding to it instead of waiting.
qint64 now = 1'700'000'000;

} // namespace

// Runs real main windows against replaced surroundings: a connection double, scripted prompts, a
// hand-moved clock and one account. A test first arranges the double, the settings and the groups,
// then calls build, because the window already draws and acts on what it finds during
// construction. After that it changes one thing, runs a tick or sends a click, and compares
// labels, pictures, stored settings and call counts.
class MainWindowStatusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void statusBarWidgets_data();
    void statusBarWidgets();
    void statusTextThroughTheTick_data();
    void statusTextThroughTheTick();
    void permanentAndTemporaryTexts();
    void progress_data();
    void progress();
    void progressWithoutBar();
    void builtOfflineMirrorsWithoutStoring();
    void lossOfConnectionIsMirroredNotStored();
    void userToggleStoresTheChoice();
    void unchangedStateRedrawsNothing();
    void transferCount();
    void popupChoices_data();
    void popupChoices();
    void onlineDoubleClick_data();
    void onlineDoubleClick();
    void indicatorsFollowTheGroups_data();
    void indicatorsFollowTheGroups();
    void indicatorRoutes_data();
    void indicatorRoutes();
    void screenshot();

private:
    void makeStore();
    std::unique_ptr<MainWindow> build(Arrangement arrangement);

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<ScriptedPrompts> prompts;
    ConnectionDouble system;
    std::unique_ptr<TransferRecord> transfers;
    // These three are set only by makeStore and are not cleared between tests, so a test that has
    // not called it must not read them.
    Group *inbox = nullptr;
    Group *outbox = nullptr;
    Group *folder = nullptr;
};

void MainWindowStatusTest::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    QVERIFY(createConfigDirectories());
    // The screenshot shows the theme's real pictures instead of the coloured squares.
    const bool screenshotRun = !qEnvironmentVariableIsEmpty("SORVELLE_SCREENSHOT_DIR");
    // The second argument is true in a normal run. The tests depend on it: they compare the centre
    // pixel of a drawn picture with colourOf for a picture name.
    QVERIFY(installStatusPictures(environment->root(), !screenshotRun));
    initImages();
}

void MainWindowStatusTest::cleanupTestCase()
{
    resetStore();
}

// QtTest calls this before each data row as well as before each plain test, so no row depends on
// what an earlier one stored.
void MainWindowStatusTest::init()
{
    resetWindowState();
    resetStore();
    prompts = std::make_unique<ScriptedPrompts>();
    // Assigning a fresh double restores its link flag, offline mode and call count while its
    // address stays the same, so the pointer handed over below remains valid.
    system = ConnectionDouble();
    transfers = std::make_unique<TransferRecord>();
    setConnectionStateBackendForTesting(&system);
    Config::setBool(ConfigKey::IgnoreOnlineStatus, false);
    // Several tests store an offline choice. Writing the setting here, before the online state is
    // reset, gives each of them the same online start.
    Config::setBool(ConfigKey::Online, true);
    resetOnlineStateForTesting();
    now = 1'700'000'000;
    setClockForTesting([] { return now; });
    installFakeGroupViewers();
}

void MainWindowStatusTest::cleanup()
{
    // A test's own window is held by a local unique_ptr and is destroyed before cleanup runs. The
    // windows deleted below are those the program opened itself, such as the separate ones in
    // indicatorRoutes.
    mainWindows().setMain(nullptr);
    // The list is copied before anything is deleted, so the loop does not depend on the registry
    // while windows disappear.
    const QList<MainWindow *> windows = mainWindows().all();
    qDeleteAll(windows);
    setClockForTesting({});
    setConnectionStateBackendForTesting(nullptr);
    // Released after the windows, so the account and the transfer status window outlive whatever
    // might still refer to them.
    transfers.reset();
    // An answer still pending means that a prompt the test expected was not shown. QCOMPARE
    // returns on failure and leaves out the steps below; init repeats the window and store resets
    // before the next test.
    QCOMPARE(prompts->pending(), 0);
    prompts.reset();
    resetWindowState();
    resetStore();
}

// Call this before build when a test needs groups. A failing check in here returns from this
// helper only, so the calling test carries on with its next line.
void MainWindowStatusTest::makeStore()
{
    inbox = new Group(QStringLiteral("Inbox"), GroupType::Inbox);
    outbox = new Group(QStringLiteral("Outbox"), GroupType::Outbox);
    folder = new Group(QStringLiteral("Lists"), GroupType::Folder);
    // Nothing above hands the groups to the store, so these checks prove that constructing a group
    // of these types is enough to make it the store's inbox or outbox.
    QCOMPARE(groupStore().inbox(), inbox);
    QCOMPARE(groupStore().outbox(), outbox);
}

// The caller owns the window and must keep the pointer for as long as the test uses it.
std::unique_ptr<MainWindow> MainWindowStatusTest::build(Arrangement arrangement)
{
    auto window = buildWindow(arrangement);
    // The tick reaches the program's main window only.
    mainWindows().setMain(window.get());
    return window;
}

// The expected text lists the widgets from left to right. A name left out means that the window
// must not have that widget, so "label progress" also demands that the three indicators are
// missing.
void MainWindowStatusTest::statusBarWidgets_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QString>("widgets");

    QTest::newRow("main") << Arrangement::Main << "label online outbox unread progress";
    QTest::newRow("main without pane") << Arrangement::MainNoPane
                                       << "label online outbox unread progress";
    QTest::newRow("folder tree only") << Arrangement::GroupList
                                      << "label online outbox unread progress";
    QTest::newRow("group tabs only") << Arrangement::GroupView << "label progress";
    QTest::newRow("message only") << Arrangement::MessageView << "label";
}

void MainWindowStatusTest::statusBarWidgets()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QString, widgets);

    makeStore();
    auto window = build(arrangement);
    window->resize(900, 500);
    // The window has to be really shown: isVisible is false for a child of a hidden window, and
    // the x positions compared below are settled by the layout.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    const QList<QPair<QString, QWidget *>> candidates = {
        {"label", window->statusLabel()},
        {"online", window->onlineIndicatorButton()},
        {"outbox", window->outboxIndicatorButton()},
        {"unread", window->unreadIndicatorButton()},
        {"progress", window->progressIndicator()}};
    QList<QPair<int, QString>> placed;
    for (const auto &[name, widget] : candidates) {
        // An arrangement without the widget returns null. Skipping it leaves the name out of the
        // result, and the final comparison decides whether that was right.
        if (!widget)
            continue;
        QCOMPARE(widget->parentWidget(), window->statusBar());
        QVERIFY(widget->isVisible());
        placed.append({widget->x(), name});
    }
    // Pairs sort by their first part, the x position, so the names come out in screen order and
    // not in the order of the candidate list.
    std::sort(placed.begin(), placed.end());
    QStringList order;
    for (const auto &entry : placed)
        order << entry.second;
    QCOMPARE(order.join(QLatin1Char(' ')), widgets);
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("Ready"));
}

// A passing report survives an age of 5 seconds and is replaced at 6. In the last two rows the
// newest report is from second 12: a tick at 15 finds it 3 seconds old and keeps it, a tick at 18
// finds it 6 seconds old and shows the resting text.
void MainWindowStatusTest::statusTextThroughTheTick_data()
{
    QTest::addColumn<QList<int>>("reports");   // seconds at which a passing report is shown
    QTest::addColumn<int>("tickAt");
    QTest::addColumn<QString>("shown");

    QTest::newRow("5 seconds later: the report stays") << QList<int>{0} << 5 << "Report 0";
    QTest::newRow("6 seconds later: the resting text") << QList<int>{0} << 6 << "Ready";
    // The age is negative here, -30 seconds. It must count as not yet expired.
    QTest::newRow("clock set back: the report stays") << QList<int>{0} << -30 << "Report 0";
    QTest::newRow("a report every 4 seconds keeps the label")
        << QList<int>{0, 4, 8, 12} << 15 << "Report 12";
    QTest::newRow("the last of them ages out") << QList<int>{0, 4, 8, 12} << 18 << "Ready";
}

void MainWindowStatusTest::statusTextThroughTheTick()
{
    QFETCH(QList<int>, reports);
    QFETCH(int, tickAt);
    QFETCH(QString, shown);

    auto window = build(Arrangement::Main);
    const qint64 start = now;
    int tickCount = 1;
    // Each report is followed by a tick at the same moment, so the row with four reports also
    // shows that ticks in between neither drop a fresh text nor leave an old start time behind.
    for (int at : reports) {
        now = start + at;
        window->setStatus(QStringLiteral("Report %1").arg(at));
        runHousekeepingTick(tickCount);
    }
    now = start + tickAt;
    runHousekeepingTick(tickCount);
    QCOMPARE(window->statusLabel()->text(), shown);
}

void MainWindowStatusTest::permanentAndTemporaryTexts()
{
    auto window = build(Arrangement::Main);
    // The last flag makes this the resting text, the one the label falls back to. The next call
    // has no flags and only covers it for a while.
    window->setStatus(QStringLiteral("3 messages, 1 unread"), false, true);
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("3 messages, 1 unread"));
    window->setStatus(QStringLiteral("Storing"));
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("Storing"));
    // Six seconds is just past the limit, so the empty text now uncovers the resting text. No tick
    // is involved; setStatus does this itself.
    now += 6;
    window->setStatus(QString());
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("3 messages, 1 unread"));

    // The middle flag sends the text to the status bar's own message instead of the label, so a
    // link under the mouse can come and go without losing the label's text.
    window->setStatus(QStringLiteral("http://example.org/"), true, false);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("http://example.org/"));
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("3 messages, 1 unread"));
    window->setStatus(QString(), true, false);
    QCOMPARE(window->statusBar()->currentMessage(), QString());

    // An empty resting text does not blank the label but brings back the built-in "Ready".
    window->setStatus(QString(), false, true);
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("Ready"));
}

// The maximum does not go below 2: totals of 0, 1 and 2 all give 2, while 350 stays 350. A
// QProgressBar whose minimum and maximum are both 0 would turn into a busy display.
void MainWindowStatusTest::progress_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("maximum");
    QTest::newRow("none") << 0 << 2;
    QTest::newRow("one") << 1 << 2;
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("many") << 350 << 350;
}

void MainWindowStatusTest::progress()
{
    QFETCH(int, total);
    QFETCH(int, maximum);

    auto window = build(Arrangement::Main);
    QProgressBar *bar = window->progressIndicator();
    QVERIFY(bar);
    window->setProgressTotal(total);
    QCOMPARE(bar->maximum(), maximum);
    window->setProgress(1);
    QCOMPARE(bar->value(), 1);
    window->resetProgress();
    // One below the minimum is how QProgressBar marks that no progress is set, so with a minimum
    // of 0 the value reads -1.
    QCOMPARE(bar->value(), bar->minimum() - 1);
}

void MainWindowStatusTest::progressWithoutBar()
{
    auto window = build(Arrangement::MessageView);
    QVERIFY(!window->progressIndicator());
    // With no bar these three calls must do nothing rather than follow a null pointer.
    window->setProgressTotal(10);
    window->setProgress(3);
    window->resetProgress();
    // The count is kept even though this window has no indicator to draw it on.
    window->updateOnlineIndicator(2);
    QCOMPARE(window->activeTransfers(), 2);
    QVERIFY(!window->onlineIndicatorButton());
}

void MainWindowStatusTest::builtOfflineMirrorsWithoutStoring()
{
    // The link is taken down before the window is built, so the offline state is found during
    // construction and not by a later tick.
    system.linkUp = false;
    auto window = build(Arrangement::Main);
    hQAction *offline = window->action(QStringLiteral("WorkOffline"));
    QVERIFY(offline);
    QVERIFY(offline->isEnabled());
    QVERIFY(offline->isChecked());
    QCOMPARE(window->onlineIndicatorButton()->textLabel()->text(), QStringLiteral("Offline"));
    // Starting offline aborts transfers once, as a later loss would. The two checks below show
    // that a state merely observed is written neither to the system nor to the settings, so the
    // user's wish to be online survives.
    QCOMPARE(transfers->aborts, 1);
    QCOMPARE(system.setCalls, 0);
    QVERIFY(Config::getBool(ConfigKey::Online));
}

void MainWindowStatusTest::lossOfConnectionIsMirroredNotStored()
{
    auto window = build(Arrangement::Main);
    hQAction *offline = window->action(QStringLiteral("WorkOffline"));
    QLabel *text = window->onlineIndicatorButton()->textLabel();
    QVERIFY(!offline->isChecked());
    QCOMPARE(text->text(), QStringLiteral("Online"));
    QCOMPARE(transfers->aborts, 0);

    int tickCount = 1;
    system.linkUp = false;
    runHousekeepingTick(tickCount);
    QVERIFY(offline->isChecked());
    QCOMPARE(text->text(), QStringLiteral("Offline"));
    QCOMPARE(centre(window->onlineIndicatorButton()->pixmapLabel()->pixmap()), colourOf("offline"));
    QCOMPARE(transfers->aborts, 1);
    QCOMPARE(system.setCalls, 0);
    QVERIFY(Config::getBool(ConfigKey::Online));

    // A second tick in the same state must not abort again; only the change from online to offline
    // does.
    runHousekeepingTick(tickCount);
    QCOMPARE(transfers->aborts, 1);

    // Because the stored setting stayed online, the return of the link alone brings the window
    // back online. The abort count stays at 1, since going online aborts nothing.
    system.linkUp = true;
    runHousekeepingTick(tickCount);
    QVERIFY(!offline->isChecked());
    QCOMPARE(text->text(), QStringLiteral("Online"));
    QCOMPARE(transfers->aborts, 1);
    QCOMPARE(system.setCalls, 0);
    QVERIFY(Config::getBool(ConfigKey::Online));
}

void MainWindowStatusTest::userToggleStoresTheChoice()
{
    auto window = build(Arrangement::Main);
    hQAction *offline = window->action(QStringLiteral("WorkOffline"));
    QLabel *text = window->onlineIndicatorButton()->textLabel();

    // Triggering the action stands for the user's own choice. Unlike a lost link it is written to
    // both the settings and the system, which the first call count of 1 shows.
    offline->trigger();
    QVERIFY(offline->isChecked());
    QVERIFY(!Config::getBool(ConfigKey::Online));
    QVERIFY(system.offlineMode);
    QCOMPARE(system.setCalls, 1);
    QCOMPARE(transfers->aborts, 1);
    QCOMPARE(text->text(), QStringLiteral("Offline"));

    offline->trigger();
    QVERIFY(!offline->isChecked());
    QVERIFY(Config::getBool(ConfigKey::Online));
    QVERIFY(!system.offlineMode);
    // Each toggle makes one call to the system, so the second brings the total to 2, while the
    // abort count stays at the 1 from going offline.
    QCOMPARE(system.setCalls, 2);
    QCOMPARE(transfers->aborts, 1);
    QCOMPARE(text->text(), QStringLiteral("Online"));
}

void MainWindowStatusTest::unchangedStateRedrawsNothing()
{
    auto window = build(Arrangement::Main);
    QLabel *text = window->onlineIndicatorButton()->textLabel();
    QLabel *picture = window->onlineIndicatorButton()->pixmapLabel();
    QVERIFY(!picture->pixmap().isNull());
    // The label gets a marker text and the picture is emptied. Any redraw would overwrite both,
    // which makes an unwanted one visible below.
    text->setText(QStringLiteral("untouched"));
    picture->clear();
    // QAction emits changed for any altered property, so a count of 0 shows that the check mark
    // was not switched back and forth.
    QSignalSpy checks(window->action(QStringLiteral("WorkOffline")), &QAction::changed);

    int tickCount = 1;
    for (int tick = 0; tick < 5; ++tick) {
        ++now;
        runHousekeepingTick(tickCount);
    }
    QCOMPARE(text->text(), QStringLiteral("untouched"));
    QVERIFY(picture->pixmap().isNull());
    QCOMPARE(checks.count(), 0);

    // The argument forces a redraw although the state is the same. It also proves that the markers
    // above would have been overwritten by one.
    window->refreshOnlineState(true);
    QCOMPARE(text->text(), QStringLiteral("Online"));
    QVERIFY(!picture->pixmap().isNull());
}

void MainWindowStatusTest::transferCount()
{
    auto window = build(Arrangement::Main);
    QLabel *text = window->onlineIndicatorButton()->textLabel();
    // The number in brackets appears only for a count above zero: 2 gives "Online (2)", 0 gives
    // plain "Online".
    window->updateOnlineIndicator(2);
    QCOMPARE(text->text(), QStringLiteral("Online (2)"));
    transfers->setErrors(true);
    // With no transfer running, the account's error shows in the picture alone and the text stays
    // the same.
    window->updateOnlineIndicator(0);
    QCOMPARE(text->text(), QStringLiteral("Online"));
    QCOMPARE(centre(window->onlineIndicatorButton()->pixmapLabel()->pixmap()),
             colourOf("onlineerr"));
    // A later refresh keeps the count the accounts reported.
    window->updateOnlineIndicator(3);
    system.linkUp = false;
    // No redraw is forced here; the lost link is itself a change, and the redraw that follows must
    // bring the count of 3 with it.
    window->refreshOnlineState(false);
    QCOMPARE(text->text(), QStringLiteral("Offline (3)"));
    QCOMPARE(window->activeTransfers(), 3);
}

// Picking the state already in force still passes the choice to the system, hence one call, but
// redraws nothing, so the marker text stays. Closing the menu makes no call and stores nothing.
void MainWindowStatusTest::popupChoices_data()
{
    QTest::addColumn<bool>("startOnline");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("storedOnline");
    QTest::addColumn<int>("setCalls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("checked");

    QTest::newRow("go offline") << true << "Offline" << false << 1 << "Offline" << true;
    QTest::newRow("go online") << false << "Online" << true << 1 << "Online" << false;
    QTest::newRow("same choice again") << true << "Online" << true << 1 << "untouched" << false;
    QTest::newRow("closed") << true << "" << true << 0 << "untouched" << false;
}

void MainWindowStatusTest::popupChoices()
{
    QFETCH(bool, startOnline);
    QFETCH(QString, choice);
    QFETCH(bool, storedOnline);
    QFETCH(int, setCalls);
    QFETCH(QString, text);
    QFETCH(bool, checked);

    // The system's offline mode and the stored setting are made to agree before the window is
    // built, so the row starts in a settled state.
    system.offlineMode = !startOnline;
    Config::setBool(ConfigKey::Online, startOnline);
    auto window = build(Arrangement::Main);
    IconTextButton *button = window->onlineIndicatorButton();
    hQAction *offline = window->action(QStringLiteral("WorkOffline"));
    QCOMPARE(offline->isChecked(), !startOnline);
    // Set after the build, which draws the label itself, so that only a redraw caused by the menu
    // can replace it.
    button->textLabel()->setText(QStringLiteral("untouched"));

    // The answer has to be queued first, because the menu is asked for while the signal below is
    // being handled.
    prompts->menu(choice);
    emit button->menuClicked();
    const PromptRequest request = prompts->last();
    QVERIFY(request.kind == PromptKind::Menu);
    QCOMPARE(request.menuTexts, QStringList({"O&ffline", "O&nline"}));
    QCOMPARE(Config::getBool(ConfigKey::Online), storedOnline);
    QCOMPARE(system.setCalls, setCalls);
    QCOMPARE(button->textLabel()->text(), text);
    QCOMPARE(offline->isChecked(), checked);
}

// The windows column serves as yes or no: a plain double click opens the transfer status window,
// one with Shift does not.
void MainWindowStatusTest::onlineDoubleClick_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("windows");
    QTest::newRow("plain") << Qt::KeyboardModifiers() << 1;
    QTest::newRow("shift") << Qt::KeyboardModifiers(Qt::ShiftModifier) << 0;
}

void MainWindowStatusTest::onlineDoubleClick()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, windows);

    auto window = build(Arrangement::Main);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseDClick(window->onlineIndicatorButton(), Qt::LeftButton, modifiers);
    // Opened by hand, not as a transfer starting.
    QCOMPARE(transfers->window()->isMeantVisible(), windows > 0);
    if (windows)
        QVERIFY(!transfers->window()->wasOpenedAutomatically());
}

// The inbox indicator shows its unread count, the outbox indicator its total. Either is lit only
// above zero. The window icon follows the inbox alone: with 3 messages waiting in the outbox and
// none unread it stays the program's own.
void MainWindowStatusTest::indicatorsFollowTheGroups_data()
{
    QTest::addColumn<int>("inboxTotal");
    QTest::addColumn<int>("inboxUnread");
    QTest::addColumn<int>("outboxTotal");
    QTest::addColumn<QString>("unreadText");
    QTest::addColumn<bool>("unreadLit");
    QTest::addColumn<QString>("outboxText");
    QTest::addColumn<bool>("outboxLit");
    QTest::addColumn<bool>("messageIcon");

    QTest::newRow("both empty") << 0 << 0 << 0 << "Inbox" << false << "Outbox" << false << false;
    QTest::newRow("read inbox, three waiting")
        << 5 << 0 << 3 << "Inbox" << false << "Outbox (3)" << true << false;
    QTest::newRow("first unread message") << 6 << 1 << 0 << "Inbox (1)" << true << "Outbox"
                                          << false << true;
    QTest::newRow("many unread") << 400 << 250 << 1 << "Inbox (250)" << true << "Outbox (1)"
                                 << true << true;
}

void MainWindowStatusTest::indicatorsFollowTheGroups()
{
    QFETCH(int, inboxTotal);
    QFETCH(int, inboxUnread);
    QFETCH(int, outboxTotal);
    QFETCH(QString, unreadText);
    QFETCH(bool, unreadLit);
    QFETCH(QString, outboxText);
    QFETCH(bool, outboxLit);
    QFETCH(bool, messageIcon);

    makeStore();
    // Counts held when the window is built are drawn at once.
    inbox->setCounts(7, 2, 0);
    outbox->setCounts(4, 0, 0);
    auto window = build(Arrangement::Main);
    IconTextButton *unread = window->unreadIndicatorButton();
    IconTextButton *queue = window->outboxIndicatorButton();
    QCOMPARE(unread->textLabel()->text(), QStringLiteral("Inbox (2)"));
    QCOMPARE(queue->textLabel()->text(), QStringLiteral("Outbox (4)"));

    // The labels are compared straight after this without a tick, so a change of counts must reach
    // the window at once. Each row starts from 2 unread and 4 waiting, which means the rows with a
    // zero also test going back to the unlit state.
    inbox->setCounts(inboxTotal, inboxUnread, 0);
    outbox->setCounts(outboxTotal, 0, 0);
    QCOMPARE(unread->textLabel()->text(), unreadText);
    // Lit or unlit is read from the enabled state of the picture label, as a disabled label draws
    // its picture greyed.
    QCOMPARE(unread->pixmapLabel()->isEnabled(), unreadLit);
    QCOMPARE(queue->textLabel()->text(), outboxText);
    QCOMPARE(queue->pixmapLabel()->isEnabled(), outboxLit);
    const QColor programIcon = centre(*builtinPixmap(QStringLiteral("orvaneicon")));
    // Comparing the centre pixel is enough to tell the two icons apart, and it does not depend on
    // how the edges are scaled.
    QCOMPARE(centre(window->windowIcon().pixmap(18, 18)),
             messageIcon ? colourOf("message") : programIcon);

    // Another group's counts move neither indicator.
    folder->setCounts(9, 9, 0);
    QCOMPARE(unread->textLabel()->text(), unreadText);
    QCOMPARE(queue->textLabel()->text(), outboxText);
}

// The group opens in a separate window when Shift is held or when the clicked window has no tabs.
// The auto-open group takes the place of the inbox for the unread indicator.
void MainWindowStatusTest::indicatorRoutes_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QString>("indicator");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<bool>("autoOpenFolder");
    QTest::addColumn<bool>("separate");
    QTest::addColumn<QString>("opened");

    QTest::newRow("outbox here") << Arrangement::Main << "outbox" << false << false << false
                                 << "Outbox";
    QTest::newRow("outbox, shift: separate window")
        << Arrangement::Main << "outbox" << true << false << true << "Outbox";
    QTest::newRow("outbox from a window without tabs")
        << Arrangement::GroupList << "outbox" << false << false << true << "Outbox";
    QTest::newRow("unread here: inbox") << Arrangement::Main << "unread" << false << false
                                        << false << "Inbox";
    QTest::newRow("unread here: the auto-open group")
        << Arrangement::Main << "unread" << false << true << false << "Lists";
    QTest::newRow("unread, shift: auto-open group in a separate window")
        << Arrangement::Main << "unread" << true << true << true << "Lists";
    QTest::newRow("unread from a window without tabs")
        << Arrangement::GroupList << "unread" << false << false << true << "Inbox";
}

void MainWindowStatusTest::indicatorRoutes()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QString, indicator);
    QFETCH(bool, shift);
    QFETCH(bool, autoOpenFolder);
    QFETCH(bool, separate);
    QFETCH(QString, opened);

    makeStore();
    // Stored by id, and before the window is built and clicked, so that the double click finds it.
    if (autoOpenFolder)
        Config::setInt(ConfigKey::AutoOpenGroup, folder->id);
    auto window = build(arrangement);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    IconTextButton *button = indicator == QLatin1String("outbox") ? window->outboxIndicatorButton()
                                                                  : window->unreadIndicatorButton();
    QTest::mouseDClick(button, Qt::LeftButton,
                       shift ? Qt::KeyboardModifiers(Qt::ShiftModifier) : Qt::KeyboardModifiers());

    // Whatever is registered besides the window under test was opened by the double click.
    QList<MainWindow *> others = mainWindows().all();
    others.removeAll(window.get());
    if (separate) {
        QCOMPARE(others.size(), 1);
        // A separate window has no folder tree, which tells it from a second full main window.
        QVERIFY(!others.first()->folderTree());
        QCOMPARE(others.first()->currentTab()->group()->name(), opened);
        // The clicked window must not have opened the group as well. One without tabs has no
        // current tab to ask, hence the test for null first.
        if (window->currentTab())
            QVERIFY(!window->currentTab()->group());
    } else {
        QVERIFY(others.isEmpty());
        QCOMPARE(window->currentTab()->group()->name(), opened);
    }
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb) the status bar of a
// Main window with every indicator and a half-full progress bar is saved as
// statusbar.png there.
void MainWindowStatusTest::screenshot()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    makeStore();
    inbox->setCounts(12, 4, 0);
    outbox->setCounts(2, 0, 0);
    auto window = build(Arrangement::Main);
    window->resize(1000, 600);
    window->setStatus(QStringLiteral("12 messages, 4 unread"), false, true);
    window->updateOnlineIndicator(2);
    window->setProgressTotal(10);
    window->setProgress(5);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Leaves time for the window to finish its layout and painting before the picture is taken.
    QTest::qWait(300);
    // Saving does not create the directory, so a missing one makes the test fail here.
    QVERIFY(window->statusBar()->grab().save(directory + QStringLiteral("/statusbar.png")));
}

QTEST_MAIN(MainWindowStatusTest)
#include "tst_mainwindowstatus.moc"
