/*
 * Drives main windows through closing, tab handling and reopening, and checks the result in the
 * window registry, the configuration and the shortcut file. Questions and menus are answered by a
 * recording prompt service that replaces the installed one while it lives; a prompt is answered
 * inside the call that raises it, so answers are queued before the window is closed or the tab
 * clicked. Registry and configuration are shared by all tests, so each row starts with a reset and
 * a small fake store and ends by deleting the windows still registered.
 */
#include "mainwindowfixture.h"
#include "testfiles.h"
#include "testenvironment.h"

#include "app/createmainwindow.h"
#include "app/mainwindowevents.h"
#include "toolkit/hqtabwidget.h"
#include "toolkit/promptservice.h"
#include "transfer/fetcher.h"

#include <QQueue>
#include <QTabBar>
#include <QtTest>

namespace {

// Clients that are not idle, as the close question counts them: the base client never is.
std::vector<std::unique_ptr<Fetcher>> busyTransfers(int count)
{
    // The vector owns the transfers. Callers keep it in a local until the window has been closed,
    // since a destroyed transfer could no longer raise the question.
    std::vector<std::unique_ptr<Fetcher>> transfers;
    for (int i = 0; i < count; ++i)
        transfers.push_back(std::make_unique<Fetcher>(nullptr));
    return transfers;
}

// Answers prompts from a queue and notes what each one showed, and whether transfers were
// held back while it was open.
class RecordingPrompts : public PromptService
{
public:
    // One prompt as it looked while it was open. Texts and states are copied because the menu and
    // its actions need not outlive the call.
    struct Shown
    {
        QString text;
        QStringList buttons;
        // Counted from 1, like the answers: 2 means the second button, which is entry 1 of the
        // buttons list.
        int defaultButton;
        bool closingWhileAsked;
        QStringList menuTexts;
        QList<bool> menuEnabled;
        QList<bool> menuChecked;
    };

    // Takes over as the prompt service and keeps the one it replaced; the destructor puts that
    // back. Objects that overlap must therefore go in reverse order of their making, as locals do.
    RecordingPrompts() : previous(setPromptService(this)) {}
    ~RecordingPrompts() override { setPromptService(previous); }

    PromptAnswer answer(const PromptRequest &request) override
    {
        // Reads the closing state during the prompt itself, since the answer may change it. The
        // three menu lists start empty and are filled for menus only.
        Shown shown{request.text, request.buttons, request.defaultButton, mainWindows().isClosing(), {}, {}, {}};
        PromptAnswer result;
        if (request.kind == PromptKind::Menu && request.menu) {
            // An empty queue and a queued empty string mean the same: no entry is chosen and the
            // menu counts as dismissed.
            const QString wanted = menuChoices.isEmpty() ? QString() : menuChoices.dequeue();
            for (QAction *item : request.menu->actions()) {
                // Separators are left out of all three lists, so equal positions in them describe
                // the same entry.
                if (item->isSeparator())
                    continue;
                shown.menuTexts << item->text();
                shown.menuEnabled << item->isEnabled();
                shown.menuChecked << item->isChecked();
                // The loop goes on after a match, because the remaining entries must still be
                // recorded. The text has to match in full, including the mnemonic mark and a
                // shortcut after a tab character.
                if (!wanted.isEmpty() && item->text() == wanted)
                    result.action = item;
            }
        } else {
            // With no answer queued the result is 0, the same as a closed box. An unexpected close
            // question is thus refused and the window stays open.
            result.button = buttons.isEmpty() ? 0 : buttons.dequeue();
        }
        asked << shown;
        return result;
    }

    // Both queues are used up from the front, one entry for each prompt, and have to be filled
    // before the action that raises the prompt.
    QQueue<int> buttons;
    QQueue<QString> menuChoices;
    QList<Shown> asked;

private:
    PromptService *previous;
};

// Besides being the expected wording, line breaks included, these two texts tell closeQuestions
// which of the questions it is looking at.
const QString composeText = QStringLiteral(
    "You are currently editing outgoing messages.\nPlease confirm that you wish to close\n"
    "these messages without sending them.");
const QString transferText = QStringLiteral(
    "There are transfers currently in progress.\nPlease confirm that you wish to abort\n"
    "these transfers.");

void deleteAllWindows()
{
    // Works on a copy of the list, because a deleted window leaves the registry while the loop is
    // still running.
    const QList<MainWindow *> windows = mainWindows().all();
    qDeleteAll(windows);
}

QPoint tabCentre(MainWindow *window, int index)
{
    // In the tab bar's own coordinates, as the QTest mouse calls on the bar expect. The bar must
    // be laid out by then, so callers wait until the window is exposed.
    return window->tabWidget()->tabBar()->tabRect(index).center();
}

} // namespace

// A window that may delete itself is released from its unique_ptr first, so that it has one owner
// only. A QPointer then tells whether it is gone, and cleanup deletes the windows that are left.
class TestMainWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closeQuestions_data();
    void closeQuestions();
    void registeredCloseChecks_data();
    void registeredCloseChecks();
    void shellMakesMainWindow();
    void separateWindowsAskNothing_data();
    void separateWindowsAskNothing();
    void tabMenuOnLockedTab();
    void tabMenuChoices_data();
    void tabMenuChoices();
    void saveTabsStoresShownGroups();
    void middleClickClosesUnlockedTab_data();
    void middleClickClosesUnlockedTab();
    void doubleClickOpensGroupWindow_data();
    void doubleClickOpensGroupWindow();
    void showGroupPicksTab_data();
    void showGroupPicksTab();
    void lastTabOfGroupWindowClosesIt();
    void lastTabOfMainWindowEmptied_data();
    void lastTabOfMainWindowEmptied();
    void autoCloseReplacesLastGroupWindow();
    void createMainWindowReopens_data();
    void createMainWindowReopens();
    void createMainWindowReplacesOld();

private:
    std::unique_ptr<TestEnvironment> environment;
};

void TestMainWindowClose::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
}

void TestMainWindowClose::init()
{
    resetWindowState();
    // Rows rely on this size: groups 1 to 5 can be opened, while the ids 8 and 9 stand for groups
    // that no longer exist.
    installFakeStore(5);
    installFakeGroupViewers();
}

void TestMainWindowClose::cleanup()
{
    deleteAllWindows();
}

void TestMainWindowClose::closeQuestions_data()
{
    QTest::addColumn<int>("composeWindows");
    QTest::addColumn<int>("transfers");
    // Button numbers in the order of the questions: 1 confirms, 2 is "Don't Exit" and 0 is a box
    // closed without a button.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("closed");
    // Expected only where aborting transfers was confirmed. Discarding messages closes the window
    // without holding transfers back.
    QTest::addColumn<bool>("closingAfter");

    QTest::newRow("nothing open") << 0 << 0 << QList<int>{} << QStringList{} << true << false;
    QTest::newRow("compose: don't exit") << 1 << 0 << QList<int>{2} << QStringList{composeText} << false << false;
    // Two compose windows still raise a single question, as do the three transfers two rows below.
    QTest::newRow("compose: box closed") << 2 << 0 << QList<int>{0} << QStringList{composeText} << false << false;
    QTest::newRow("compose: discard") << 1 << 0 << QList<int>{1} << QStringList{composeText} << true << false;
    QTest::newRow("transfers: don't exit") << 0 << 3 << QList<int>{2} << QStringList{transferText} << false << false;
    QTest::newRow("transfers: abort") << 0 << 1 << QList<int>{1} << QStringList{transferText} << true << true;
    // The closing mark is up while the second question is open and must be taken back when that
    // one is refused.
    QTest::newRow("discard then don't exit") << 1 << 1 << QList<int>{1, 2} << QStringList{composeText, transferText} << false << false;
    QTest::newRow("discard then abort") << 1 << 1 << QList<int>{1, 1} << QStringList{composeText, transferText} << true << true;
    // A refusal of the first question ends the matter: one answer is queued and the transfer text
    // must not appear, although a transfer is running.
    QTest::newRow("don't exit asks no more") << 1 << 1 << QList<int>{2} << QStringList{composeText} << false << false;
}

void TestMainWindowClose::closeQuestions()
{
    QFETCH(int, composeWindows);
    QFETCH(int, transfers);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, asked);
    QFETCH(bool, closed);
    QFETCH(bool, closingAfter);

    // The port only reports a number, so no real compose window is needed.
    windowPorts().composeWindows = composeWindows;
    const auto running = busyTransfers(transfers);
    RecordingPrompts prompts;
    for (int answer : answers)
        prompts.buttons.enqueue(answer);
    // A marker value: if it is still there after the close, no geometry was saved.
    Config::setString(ConfigKey::WindowSizeGroupList, QStringLiteral("untouched"));

    // Released because an accepted close deletes the window; a unique_ptr would delete it again.
    auto *window = buildWindow(Arrangement::GroupList).release();
    QPointer<MainWindow> guard(window);
    // close() returns whether the window accepted. Both questions are asked within this call, so
    // all prompts have been recorded when it returns.
    QCOMPARE(window->close(), closed);

    QStringList texts;
    for (const auto &shown : prompts.asked) {
        texts << shown.text;
        // The second button is the default in both questions, so confirming without a choice keeps
        // the window open.
        QCOMPARE(shown.defaultButton, 2);
        QCOMPARE(shown.buttons.value(1), QStringLiteral("&Don't Exit"));
        QCOMPARE(shown.buttons.value(0), shown.text == composeText ? QStringLiteral("Discard Messages and &Exit")
                                                                  : QStringLiteral("Abort Transfers and &Exit"));
        // Transfers are held back from the moment their question is up.
        QCOMPARE(shown.closingWhileAsked, shown.text == transferText);
    }
    QCOMPARE(texts, asked);
    QCOMPARE(mainWindows().isClosing(), closingAfter);
    // Refused: nothing saved. Accepted: the geometry and the shortcut file are written.
    QCOMPARE(Config::getString(ConfigKey::WindowSizeGroupList) != QLatin1String("untouched"), closed);
    QCOMPARE(QFile::exists(shortcutFile()), closed);
    // The deletion is deferred, so an accepted close needs the event loop, which QTRY_VERIFY runs
    // while it waits.
    if (closed)
        QTRY_VERIFY(guard.isNull());
    else
        QVERIFY(!guard.isNull());
}

void TestMainWindowClose::registeredCloseChecks_data()
{
    QTest::addColumn<QList<bool>>("answers");
    // The number of checks that really had to answer; one that finds the close already refused is
    // not counted.
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("closed");
    QTest::newRow("all agree") << QList<bool>{true, true} << 2 << true;
    QTest::newRow("first refuses") << QList<bool>{false, true} << 1 << false;
    QTest::newRow("second refuses") << QList<bool>{true, false} << 2 << false;
}

// The other parts' checks are asked in turn; the first refusal keeps the window.
void TestMainWindowClose::registeredCloseChecks()
{
    QFETCH(QList<bool>, answers);
    QFETCH(int, asked);
    QFETCH(bool, closed);
    int calls = 0;
    QList<QWidget *> windows;
    // The context object for the connections. The event source outlives this test, and the lambdas
    // refer to locals; declared after those locals, this object goes first and takes the
    // connections with it.
    QObject listeners;
    // Slots run in the order they were connected, so the first answer in the list is the first one
    // asked.
    for (bool answer : answers)
        QObject::connect(&mainWindowEvents(), &MainWindowEvents::closing, &listeners,
                         [answer, &calls, &windows](QWidget *window, bool *keepOpen) {
                             // All checks get the same flag. With the answers false and true, the
                             // first sets it, the second returns here, and calls stays at 1.
                             if (*keepOpen)
                                 return;
                             ++calls;
                             windows << window;
                             *keepOpen = !answer;
                         });
    auto *window = buildWindow(Arrangement::GroupList).release();
    QPointer<MainWindow> guard(window);
    QCOMPARE(window->close(), closed);
    QCOMPARE(calls, asked);
    // value(0) gives a null pointer when no check ran, so the comparison fails where indexing an
    // empty list would be an error.
    QCOMPARE(windows.value(0), static_cast<QWidget *>(window));
    QCOMPARE(QFile::exists(shortcutFile()), closed);
    if (!closed)
        delete guard.data();
}

void TestMainWindowClose::shellMakesMainWindow()
{
    // Shows that nothing from an earlier test is registered, so the window found after the call is
    // the one it made.
    QCOMPARE(mainWindows().main(), nullptr);
    createMainWindow();
    QWidget *made = mainWindows().main();
    QVERIFY(made);
    QVERIFY(made->isVisible());
    QVERIFY(mainWindows().main()->action(QStringLiteral("CheckUpdates"))->isEnabled());
}

void TestMainWindowClose::separateWindowsAskNothing_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::newRow("group view") << Arrangement::GroupView;
    QTest::newRow("message view") << Arrangement::MessageView;
}

void TestMainWindowClose::separateWindowsAskNothing()
{
    QFETCH(Arrangement, arrangement);
    // A compose window and a transfer are both there, enough for two questions in a group list
    // window. Group and message windows must close without either, yet still write the shortcut
    // file.
    windowPorts().composeWindows = 1;
    const auto running = busyTransfers(1);
    RecordingPrompts prompts;
    auto *window = buildWindow(arrangement).release();
    QVERIFY(window->close());
    QVERIFY(prompts.asked.isEmpty());
    QVERIFY(!mainWindows().isClosing());
    QVERIFY(QFile::exists(shortcutFile()));
}

void TestMainWindowClose::tabMenuOnLockedTab()
{
    auto window = buildWindow(Arrangement::Main);
    // Shown locked in the first tab, which is why the right press below goes to index 0.
    window->openGroupTab(fakeGroup(2), ListDisplayMode::GroupDefault, true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    RecordingPrompts prompts;
    // Dismisses the menu; the test only looks at what it offered.
    prompts.menuChoices.enqueue(QString());
    // A press without a release is enough: the menu is asked for before this call returns.
    QTest::mousePress(window->tabWidget()->tabBar(), Qt::RightButton, {}, tabCentre(window.get(), 0));
    QCOMPARE(prompts.asked.size(), 1);
    const auto &menu = prompts.asked.first();
    QCOMPARE(menu.menuTexts, (QStringList{QStringLiteral("&Close\tCtrl+W"), QStringLiteral("&Lock Tab"),
                                          QStringLiteral("&Save Tabs"), QStringLiteral("C&lear Saved Tabs")}));
    // The four positions match the texts above: the lock disables Close and puts the check mark on
    // "Lock Tab".
    QCOMPARE(menu.menuEnabled, (QList<bool>{false, true, true, true}));
    QCOMPARE(menu.menuChecked, (QList<bool>{false, true, false, false}));
}

void TestMainWindowClose::tabMenuChoices_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("tabsAfter");
    QTest::addColumn<bool>("lockedAfter");
    // "keep" is what the test stores before the window is built, so a row that expects it says the
    // choice left the saved tabs alone.
    QTest::addColumn<QString>("savedTabs");

    QTest::newRow("close an unlocked tab") << false << "&Close\tCtrl+W" << 1 << false << "keep";
    QTest::newRow("lock") << false << "&Lock Tab" << 2 << true << "keep";
    QTest::newRow("unlock") << true << "&Lock Tab" << 2 << false << "keep";
    // Clearing empties the stored value only; the open tab stays locked.
    QTest::newRow("clear saved tabs keeps locks") << true << "C&lear Saved Tabs" << 2 << true << "";
    QTest::newRow("no choice") << false << "" << 2 << false << "keep";
}

void TestMainWindowClose::tabMenuChoices()
{
    QFETCH(bool, locked);
    QFETCH(QString, choice);
    QFETCH(int, tabsAfter);
    QFETCH(bool, lockedAfter);
    QFETCH(QString, savedTabs);

    Config::setString(ConfigKey::GroupTabs, QStringLiteral("keep"));
    auto window = buildWindow(Arrangement::Main);
    window->openGroupTab(fakeGroup(2), ListDisplayMode::GroupDefault, false);
    GroupViewer *second = window->openGroupTab(fakeGroup(3), ListDisplayMode::GroupDefault, locked);
    // Two opened groups make two tabs, not three: the first group went into the window's empty
    // tab.
    QCOMPARE(window->tabWidget()->count(), 2);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    RecordingPrompts prompts;
    prompts.menuChoices.enqueue(choice);
    // Closing the tab deletes its viewer, so second may be used only while the count is still 2.
    // Otherwise the guard is watched until the deferred deletion has run.
    QPointer<GroupViewer> guard(second);
    QTest::mousePress(window->tabWidget()->tabBar(), Qt::RightButton, {}, tabCentre(window.get(), 1));
    QCOMPARE(window->tabWidget()->count(), tabsAfter);
    if (tabsAfter == 2)
        QCOMPARE(second->isLocked(), lockedAfter);
    else
        QTRY_VERIFY(guard.isNull());
    QCOMPARE(Config::getString(ConfigKey::GroupTabs), savedTabs);
}

void TestMainWindowClose::saveTabsStoresShownGroups()
{
    auto window = buildWindow(Arrangement::Main);
    window->openGroupTab(fakeGroup(4), ListDisplayMode::GroupDefault, false);
    window->openGroupTab(fakeGroup(2), ListDisplayMode::GroupDefault, false);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    RecordingPrompts prompts;
    prompts.menuChoices.enqueue(QStringLiteral("&Save Tabs"));
    QTest::mousePress(window->tabWidget()->tabBar(), Qt::RightButton, {}, tabCentre(window.get(), 0));
    // The ids are stored in tab order, so 4 comes before 2. Saving also locks the tabs, although
    // both were opened unlocked.
    QCOMPARE(Config::getString(ConfigKey::GroupTabs), QStringLiteral("4,2"));
    for (int i = 0; i < window->tabWidget()->count(); ++i)
        QVERIFY(qobject_cast<GroupViewer *>(window->tabWidget()->widget(i))->isLocked());
}

void TestMainWindowClose::middleClickClosesUnlockedTab_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("tabsAfter");
    QTest::newRow("unlocked") << false << 1;
    QTest::newRow("locked stays") << true << 2;
}

void TestMainWindowClose::middleClickClosesUnlockedTab()
{
    QFETCH(bool, locked);
    QFETCH(int, tabsAfter);
    auto window = buildWindow(Arrangement::GroupView);
    window->openGroupTab(fakeGroup(2), ListDisplayMode::GroupDefault, false);
    window->openGroupTab(fakeGroup(3), ListDisplayMode::GroupDefault, locked);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The click goes to the second tab, the only one whose lock differs between the rows; the
    // first is unlocked in both.
    QTest::mouseClick(window->tabWidget()->tabBar(), Qt::MiddleButton, {}, tabCentre(window.get(), 1));
    QCOMPARE(window->tabWidget()->count(), tabsAfter);
}

void TestMainWindowClose::doubleClickOpensGroupWindow_data()
{
    QTest::addColumn<bool>("withGroup");
    QTest::newRow("tab with a group") << true;
    QTest::newRow("empty first tab") << false;
}

void TestMainWindowClose::doubleClickOpensGroupWindow()
{
    QFETCH(bool, withGroup);
    // Released, so that cleanup deletes it together with a group window opened by the double
    // click.
    auto *window = buildWindow(Arrangement::Main).release();
    if (withGroup)
        window->openGroupTab(fakeGroup(3), ListDisplayMode::GroupDefault, false);
    window->show();
    // An empty first tab hides the tab bar; show it to reach the tab.
    window->tabWidget()->tabBar()->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::mouseDClick(window->tabWidget()->tabBar(), Qt::LeftButton, {}, tabCentre(window, 0));
    // A tab with a group opens a second window, and the first one stays. An empty tab has nothing
    // to open, so one window remains.
    QCOMPARE(mainWindows().all().size(), withGroup ? 2 : 1);
    if (withGroup) {
        MainWindow *opened = mainWindows().all().last();
        QCOMPARE(opened->layout(), std::optional<WindowLayout>(WindowLayout::GroupView));
        QCOMPARE(opened->currentTab()->group(), fakeGroup(3));
        QVERIFY(opened->isVisible());
        QCOMPARE(mainWindows().lastGroupWindow(), opened);
    }
}

void TestMainWindowClose::showGroupPicksTab_data()
{
    QTest::addColumn<bool>("firstLocked");
    QTest::addColumn<bool>("secondLocked");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<int>("current");

    // The rows start from tabs for groups 2 and 3 with the second one current. Group 2 is already
    // open, so its tab comes forward and neither label changes.
    QTest::newRow("tab already showing the group") << false << false << 2
        << QStringList{"Group 2", "Group 3"} << 0;
    QTest::newRow("unlocked current tab reused") << false << false << 4
        << QStringList{"Group 2", "Group 4"} << 1;
    // The current tab is locked and must keep group 3; the first tab is free and gives up group 2
    // for group 4.
    QTest::newRow("locked current: first unlocked tab") << false << true << 4
        << QStringList{"Group 4", "Group 3"} << 0;
    QTest::newRow("all locked: a new unlocked tab") << true << true << 4
        << QStringList{"Group 2", "Group 3", "Group 4"} << 2;
}

void TestMainWindowClose::showGroupPicksTab()
{
    QFETCH(bool, firstLocked);
    QFETCH(bool, secondLocked);
    QFETCH(int, shown);
    QFETCH(QStringList, labels);
    QFETCH(int, current);

    auto window = buildWindow(Arrangement::Main);
    window->openGroupTab(fakeGroup(2), ListDisplayMode::GroupDefault, firstLocked);
    window->openGroupTab(fakeGroup(3), ListDisplayMode::GroupDefault, secondLocked);
    // The rows for the current tab depend on the second one being in front before showGroup is
    // called.
    QCOMPARE(window->tabWidget()->currentIndex(), 1);
    GroupViewer *tab = window->showGroup(fakeGroup(shown), ListDisplayMode::GroupDefault);
    QStringList got;
    for (int i = 0; i < window->tabWidget()->count(); ++i)
        got << window->tabWidget()->tabText(i);
    QCOMPARE(got, labels);
    QCOMPARE(window->tabWidget()->currentIndex(), current);
    QCOMPARE(tab, window->currentTab());
    // Three labels occur only where both tabs were locked, and the tab added for the group must
    // not take over their lock.
    if (labels.size() == 3)
        QVERIFY(!tab->isLocked());

    // A locked tab is never closed, by the key's slot or directly.
    GroupViewer *locked = nullptr;
    // Ends with the last locked tab: with both locked that is the second. Rows without a lock
    // leave the pointer null and skip the check.
    for (int i = 0; i < window->tabWidget()->count(); ++i)
        if (auto *page = qobject_cast<GroupViewer *>(window->tabWidget()->widget(i)); page->isLocked())
            locked = page;
    if (locked) {
        const int before = window->tabWidget()->count();
        window->closeGroupTab(locked);
        QCOMPARE(window->tabWidget()->count(), before);
    }
}

void TestMainWindowClose::lastTabOfGroupWindowClosesIt()
{
    // This constructor builds a group window and shows it by itself, hence the visibility check
    // without a call to show.
    auto *window = new MainWindow(fakeGroup(2), 0, nullptr, ListDisplayMode::EveryMessage);
    QPointer<MainWindow> guard(window);
    auto *page = static_cast<FakeGroupViewer *>(window->currentTab());
    QCOMPARE(page->shown, fakeGroup(2));
    QCOMPARE(page->lastDisplayMode, std::optional(ListDisplayMode::EveryMessage));
    QVERIFY(window->isVisible());
    // Without an argument the current tab is meant. It is the last one of a group window, so the
    // window goes with it, by way of a deferred deletion.
    window->closeGroupTab();
    QTRY_VERIFY(guard.isNull());
}

void TestMainWindowClose::lastTabOfMainWindowEmptied_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::newRow("main") << Arrangement::Main;
    QTest::newRow("main without pane") << Arrangement::MainNoPane;
}

// The main window keeps its last tab, emptied, with or without a message pane.
void TestMainWindowClose::lastTabOfMainWindowEmptied()
{
    QFETCH(Arrangement, arrangement);
    auto *window = buildWindow(arrangement).release();
    QPointer<MainWindow> guard(window);
    window->showGroup(fakeGroup(2), ListDisplayMode::GroupDefault);
    QCOMPARE(window->tabWidget()->tabText(0), QStringLiteral("Group 2"));
    // isHidden asks for the bar's own state. isVisible would be false in any case here, because
    // the window is not shown.
    QVERIFY(!window->tabWidget()->tabBar()->isHidden());
    window->closeGroupTab();
    // Carries out pending deletions at once. Without it the window could pass the next check
    // merely because its deletion had not run yet.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!guard.isNull());
    QCOMPARE(window->tabWidget()->count(), 1);
    QCOMPARE(window->currentTab()->group(), nullptr);
    QVERIFY(window->tabWidget()->tabBar()->isHidden());
}

void TestMainWindowClose::autoCloseReplacesLastGroupWindow()
{
    Config::setBool(ConfigKey::AutoCloseWindows, true);
    Config::setString(ConfigKey::WindowSizeGroupViewer, QStringLiteral("untouched"));
    QPointer<MainWindow> first = new MainWindow(fakeGroup(2), 0, nullptr, ListDisplayMode::GroupDefault);
    // The first window must be gone as soon as this constructor returns; no event loop runs before
    // the check, so a deferred deletion would fail it.
    QPointer<MainWindow> second = new MainWindow(fakeGroup(3), 0, nullptr,
                                                 ListDisplayMode::GroupDefault);
    QVERIFY(first.isNull());
    QCOMPARE(mainWindows().lastGroupWindow(), second.data());
    // Deleted, not closed: the replaced window saved nothing.
    QCOMPARE(Config::getString(ConfigKey::WindowSizeGroupViewer), QStringLiteral("untouched"));

    // With the setting off the second window stays open, and only the place of last group window
    // passes to the third.
    Config::setBool(ConfigKey::AutoCloseWindows, false);
    QPointer<MainWindow> third = new MainWindow(fakeGroup(4), 0, nullptr, ListDisplayMode::GroupDefault);
    QVERIFY(!second.isNull());
    QCOMPARE(mainWindows().lastGroupWindow(), third.data());
}

void TestMainWindowClose::createMainWindowReopens_data()
{
    QTest::addColumn<QString>("groupTabs");
    QTest::addColumn<bool>("separate");
    QTest::addColumn<bool>("displayInbox");
    QTest::addColumn<int>("autoOpen");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("windows");

    // The store has no group 9, so its entry is dropped and the tabs for 2 and 3 move together.
    // Tabs restored from the saved list come back locked.
    QTest::newRow("saved tabs, deleted group skipped") << "2,9,3" << false << true << 0
        << QStringList{"Group 2", "Group 3"} << 0 << true << 1;
    QTest::newRow("saved tabs, first made current") << "3,2" << false << true << 0
        << QStringList{"Group 3", "Group 2"} << 0 << true << 1;
    QTest::newRow("inbox shown") << "" << false << true << 0 << QStringList{"Group 1"} << 0 << false << 1;
    QTest::newRow("group to open") << "" << false << true << 4 << QStringList{"Group 4"} << 0 << false << 1;
    // Group 8 does not exist, so the inbox, group 1, is shown as if no group had been set.
    QTest::newRow("missing group to open falls back to inbox") << "" << false << true << 8
        << QStringList{"Group 1"} << 0 << false << 1;
    // The window still has one tab, with an empty label, since a tab widget without pages is not
    // expected here.
    QTest::newRow("nothing shown") << "" << false << false << 0 << QStringList{""} << 0 << false << 1;
    // The columns for tabs, current and locked are fillers in this row: the test returns before it
    // compares them.
    QTest::newRow("separate windows: tabs ignored, inbox in its own window") << "2,3" << true << true << 0
        << QStringList{} << -1 << false << 2;
}

void TestMainWindowClose::createMainWindowReopens()
{
    QFETCH(QString, groupTabs);
    QFETCH(bool, separate);
    QFETCH(bool, displayInbox);
    QFETCH(int, autoOpen);
    QFETCH(QStringList, tabs);
    QFETCH(int, current);
    QFETCH(bool, locked);
    QFETCH(int, windows);

    // The settings have to be in place before createMainWindow, which decides from them what to
    // open.
    Config::setString(ConfigKey::GroupTabs, groupTabs);
    Config::setBool(ConfigKey::SeparateWindows, separate);
    Config::setBool(ConfigKey::AutoDisplayInbox, displayInbox);
    Config::setInt(ConfigKey::AutoOpenGroup, autoOpen);
    createMainWindow();
    QVERIFY(mainWindows().main());
    QVERIFY(mainWindows().main()->isVisible());
    QCOMPARE(mainWindows().all().size(), windows);
    if (separate) {
        QCOMPARE(mainWindows().main()->layout(), std::optional<WindowLayout>(WindowLayout::GroupList));
        // The newest window is last in the registry, so this is the one opened for the inbox after
        // the group list window.
        MainWindow *groupWindow = mainWindows().all().last();
        QCOMPARE(groupWindow->layout(), std::optional<WindowLayout>(WindowLayout::GroupView));
        QCOMPARE(groupWindow->currentTab()->group(), fakeGroup(1));
        return;
    }
    hQTabWidget *tabWidget = mainWindows().main()->tabWidget();
    QStringList labels;
    for (int i = 0; i < tabWidget->count(); ++i) {
        labels << tabWidget->tabText(i);
        // A tab without a label shows no group and is expected to be unlocked, whatever the row
        // says about locks.
        QCOMPARE(qobject_cast<GroupViewer *>(tabWidget->widget(i))->isLocked(),
                 locked && !tabWidget->tabText(i).isEmpty());
    }
    QCOMPARE(labels, tabs);
    QCOMPARE(tabWidget->currentIndex(), current);
}

void TestMainWindowClose::createMainWindowReplacesOld()
{
    Config::setString(ConfigKey::WindowSizeMain, QStringLiteral("untouched"));
    createMainWindow();
    // A QPointer, because the next call deletes this window; a plain pointer would be left
    // dangling and could not show that it is gone.
    QPointer<MainWindow> first = mainWindows().main();
    createMainWindow();
    QVERIFY(first.isNull());
    QVERIFY(mainWindows().main());
    QCOMPARE(mainWindows().all().size(), 1);
    // The old window is deleted without being closed, so it must not have written its geometry
    // over the marker.
    QCOMPARE(Config::getString(ConfigKey::WindowSizeMain), QStringLiteral("untouched"));
}

// The moc include below is needed here as well, since the test class with Q_OBJECT is defined in
// this source file.
QTEST_MAIN(TestMainWindowClose)
#include "tst_mainwindowclose.moc"
