// A message is open in one stand-alone window at most: a double click and Space in a message
// list bring the open window forward, Space reuses a stand-alone window, and the new-mail
// pop-up's list is a message list whose rows open, delete and show the list's menu. The real
// store, message lists and viewers.
#include "../store/groupfixture.h"
#include "installedport.h"
#include "scriptedprompts.h"
#include "viewertestrun.h"

#include "app/mainwindow.h"
#include "app/newmail.h"
#include "folders/folderports.h"
#include "folders/folderregistration.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagecolumns.h"
#include "folders/messagelist.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/storeports.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/lifecycle.h"
#include "viewer/messageviewer.h"
#include "viewer/viewerregistration.h"

#include <QPointer>
#include <QTest>

#include <optional>

namespace {

QByteArray mail(int n)
{
    return QStringLiteral("From: Ann <ann@example.org>\nTo: me@example.net\nSubject: Mail %1\n"
                          "Message-ID: <open%1@example.org>\n\nBody %1\n")
        .arg(n)
        .toLatin1();
}

// The stand-alone message windows, each once.
QList<MainWindow *> messageWindows()
{
    QList<MainWindow *> windows;
    for (MessageViewer *viewer : MessageViewer::msgViewerList()) {
        // window() climbs to the top-level widget around the viewer. The cast yields null when
        // that is not a MainWindow, and such a viewer is then left out.
        auto *window = qobject_cast<MainWindow *>(static_cast<QWidget *>(viewer)->window());
        if (!viewer->isEmbedded() && window && !windows.contains(window))
            windows << window;
    }
    return windows;
}

void closeMessageWindows()
{
    // messageWindows() returns a list of its own, so viewers that go away with their windows
    // cannot disturb the list being walked here.
    qDeleteAll(messageWindows());
}

// Puts the list in a known state before a key press: nothing else selected, and the row both
// current and selected. The row is dereferenced, so it must not be null.
void selectOnly(MessageList *list, GroupViewerItem *row)
{
    list->listView()->clearSelection();
    list->listView()->setCurrentItem(row);
    row->setSelected(true);
}

} // namespace

// Each test starts from a store holding one folder with three mails and gets its list from
// listFor(). cleanup() takes everything down again, so no test depends on another.
class TestOpenWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void doubleClickRaisesTheOpenWindow_data();
    void doubleClickRaisesTheOpenWindow();
    void spaceMakesNoSecondWindow_data();
    void spaceMakesNoSecondWindow();
    void newMailListOpensARow();
    void newMailListDeletesARow_data();
    void newMailListDeletesARow();
    void newMailListMenu();
    void newMailListForgetsADeletedFolder();

private:
    // A list of the folder (every message listed, oldest first), or the new-mail pop-up's
    // list holding the folder's messages as they arrived.
    MessageList *listFor(bool newMail);

    // Made once in initTestCase() and kept for the whole run, unlike the members below, which are
    // renewed for the tests. Members are destroyed in reverse order, so the recorder goes before
    // the environment.
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> recorder;
    // Holds the folder's list when listFor(false) made it. The new-mail list is reached through
    // NewMail::instance() and is not owned here.
    std::unique_ptr<MessageList> folderList;
    // Replaced in init() for every test. A test that deletes the group sets this to null.
    Group *folder = nullptr;
    // Store numbers in order of storing: numbers.at(n - 1) belongs to "Mail n", so numbers.at(1)
    // is "Mail 2".
    QList<int> numbers;
    // The lists find the viewer's own stand-alone windows, as in the program.
    std::optional<InstalledPort<ViewerWindows>> windowsInstalled;
};

void TestOpenWindows::initTestCase()
{
    startViewerTestRun(environment, recorder);
}

void TestOpenWindows::init()
{
    groupfixture::resetStore();
    Config::resetToDefaults();
    // These settings come after resetToDefaults(), which would otherwise undo them.
    Config::setBool(ConfigKey::ChimeNewMail, false);
    Config::setBool(ConfigKey::UseSystemTray, false);
    registerFolders();
    listRows().install(messageListsForStore());
    registerViewer();
    windowsInstalled.emplace(viewerWindows(), viewerWindowsForLists());
    // The special groups come before any mail is deleted: newMailListDeletesARow() reads the waste
    // basket's message count.
    QVERIFY(ensureSpecialGroups());
    folder = new Group(QStringLiteral("Folder"), GroupType::Folder);
    numbers.clear();
    for (int n = 1; n <= 3; ++n) {
        Message message(mail(n));
        numbers << folder->storeMessage(message, 0);
    }
    // A static flag outlives a test, and one row of spaceMakesNoSecondWindow() sets it to true, so
    // it is put back here.
    MessageViewer::closedAtListEnd = false;
}

// Takes things down from the users to what they use: a window may have been built on the list and
// the folder, so windows go first, then the list, and the store last. Qt Test also calls this
// after a failed test, so it cannot assume that a test reached its end.
void TestOpenWindows::cleanup()
{
    closeMessageWindows();
    folderList.reset();
    windowsInstalled.reset();
    deleteNewMailNotifier();
    lifecycle().clear();
    groupfixture::resetStore();
}

// For the folder it builds a new list and keeps it in folderList. For new mail it creates the
// notifier if there is none, reports the three mails to it and returns the notifier's own list;
// the result is null if that is not a MessageList.
MessageList *TestOpenWindows::listFor(bool newMail)
{
    if (!newMail) {
        folder->columnString = QStringLiteral("SFR");
        folder->sortString = QStringLiteral("R");
        folderList = std::make_unique<MessageList>(nullptr);
        folderList->setGroup(folder, ListDisplayMode::EveryMessage, true);
        return folderList.get();
    }
    if (!NewMail::instance())
        createNewMailNotifier();
    // The sender and subject are handed over as text and must match what mail() wrote, since
    // newMailListOpensARow() checks them in the row.
    for (int n : std::as_const(numbers))
        NewMail::instance()->messageArrived(folder, n, QStringLiteral("Ann <ann@example.org>"),
                                        QStringLiteral("Mail %1").arg(n));
    return qobject_cast<MessageList *>(NewMail::instance()->arrivalList());
}

void TestOpenWindows::doubleClickRaisesTheOpenWindow_data()
{
    QTest::addColumn<bool>("newMail");
    QTest::newRow("a folder's list") << false;
    QTest::newRow("the new-mail list") << true;
}

// Calls the slot directly instead of simulating the mouse, so the test covers what a double click
// leads to and not how it is recognised.
void TestOpenWindows::doubleClickRaisesTheOpenWindow()
{
    QFETCH(bool, newMail);
    MessageList *list = listFor(newMail);
    QVERIFY(list);
    GroupViewerItem *row = list->findRow(folder, numbers.at(1));
    QVERIFY(row);
    list->slotDisplayMessageWindow(row);
    QCOMPARE(messageWindows().size(), 1);
    // A QPointer turns null if the window is destroyed. Closing the window and making a new one
    // would therefore fail the comparison below, even though the count would still be one.
    QPointer<MainWindow> window = messageWindows().first();
    QCOMPARE(MessageViewer::windowShowing(folder, numbers.at(1)), window.data());
    // Minimising gives "brought forward" a state that can be checked: the second opening has to
    // restore the window.
    window->showMinimized();
    QVERIFY(window->isMinimized());

    // The row is looked up afresh, so the test does not rely on the earlier row pointer after a
    // message has been opened.
    list->slotDisplayMessageWindow(list->findRow(folder, numbers.at(1)));
    QCOMPARE(messageWindows(), QList<MainWindow *>{window.data()});
    QVERIFY(!window->isMinimized());
    QVERIFY(window->isVisible());
    // Another message still gets a window of its own.
    list->slotDisplayMessageWindow(list->findRow(folder, numbers.at(0)));
    QCOMPARE(messageWindows().size(), 2);
}

void TestOpenWindows::spaceMakesNoSecondWindow_data()
{
    // openOn counts mails from 1, and 0 means that no window is open beforehand. With 3, the test
    // opens a window on numbers.at(2), "Mail 3".
    QTest::addColumn<int>("openOn");
    QTest::addColumn<bool>("closedAtListEnd");
    QTest::addColumn<bool>("reusesTheWindow");
    // From the first message, read: Space goes on to the second.
    QTest::newRow("the next message's window comes forward") << 2 << false << true;
    QTest::newRow("a window on another message reads on") << 3 << false << true;
    QTest::newRow("no window: one is made") << 0 << false << false;
    QTest::newRow("no window after one closed at a list's end") << 0 << true << false;
}

void TestOpenWindows::spaceMakesNoSecondWindow()
{
    QFETCH(int, openOn);
    QFETCH(bool, closedAtListEnd);
    QFETCH(bool, reusesTheWindow);
    MessageList *list = listFor(false);
    QPointer<MainWindow> open;
    if (openOn != 0) {
        open = new MainWindow(folder, numbers.at(openOn - 1), list);
        open->show();
    }
    // Reading marks read; the second message is still to be read.
    QVERIFY(folder->setRead(numbers.at(0), true));
    // This has to follow the opening above. With openOn 2 the window shows this very message, and
    // opening it afterwards would mark it read again.
    QVERIFY(folder->setRead(numbers.at(1), false));
    // With the first and third mails read, the second is the one unread message Space can go on
    // to.
    QVERIFY(folder->setRead(numbers.at(2), true));
    MessageViewer::closedAtListEnd = closedAtListEnd;
    selectOnly(list, list->findRow(folder, numbers.at(0)));
    QTest::keyClick(list->listView(), Qt::Key_Space);

    QCOMPARE(messageWindows().size(), 1);
    MainWindow *showing = MessageViewer::windowShowing(folder, numbers.at(1));
    QVERIFY(showing);
    if (reusesTheWindow)
        QCOMPARE(showing, open.data());
    QVERIFY(showing->isVisible());
    // The list follows the viewer: its selection has moved from the first row to the message now
    // shown.
    QCOMPARE(list->firstSelectedRow(), list->findRow(folder, numbers.at(1)));

    // Space again while that window shows the message: still the one window.
    QVERIFY(folder->setRead(numbers.at(1), false));
    // Goes back to the starting point. The first Space left the second message read and selected,
    // so both are undone before the key is pressed again.
    selectOnly(list, list->findRow(folder, numbers.at(0)));
    QTest::keyClick(list->listView(), Qt::Key_Space);
    QCOMPARE(messageWindows(), QList<MainWindow *>{showing});
}

void TestOpenWindows::newMailListOpensARow()
{
    MessageList *list = listFor(true);
    QVERIFY(list->isNewMailList());
    QCOMPARE(list->listView()->topLevelItemCount(), 3);
    GroupViewerItem *row = list->findRow(folder, numbers.at(2));
    QVERIFY(row);
    QCOMPARE(row->columnText(MessageColumnKind::Subject, false), QStringLiteral("Mail 3"));
    QVERIFY(row->columnText(MessageColumnKind::From, false).contains(QLatin1String("Ann")));
    // Return opens the row as a double click does: the list has no pane of its own.
    list->listView()->setFocus();
    selectOnly(list, row);
    QTest::keyClick(list->listView(), Qt::Key_Return);
    QCOMPARE(messageWindows().size(), 1);
    // One window is open at this point, so the search for a viewer that is not embedded finds the
    // one that Return opened.
    MessageViewer *viewer = nullptr;
    for (MessageViewer *each : MessageViewer::msgViewerList())
        if (!each->isEmbedded())
            viewer = each;
    QVERIFY(viewer);
    QCOMPARE(viewer->group(), folder);
    QCOMPARE(viewer->messageNumber(), numbers.at(2));
    // Opening from this list also marks the message read in the folder's index.
    QVERIFY(indexIsRead(folder, numbers.at(2)));
}

void TestOpenWindows::newMailListDeletesARow_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<int>("inWasteBasket");
    QTest::newRow("Delete: into the waste basket") << false << 1;
    QTest::newRow("Shift+Delete: gone for good") << true << 0;
}

void TestOpenWindows::newMailListDeletesARow()
{
    QFETCH(bool, shift);
    QFETCH(int, inWasteBasket);
    MessageList *list = listFor(true);
    NewMail::instance()->show();
    // A widget has focus only in an active window, so the pop-up must be on screen first. Focus
    // arrives through the event loop, which is why the check after setFocus() polls.
    QVERIFY(QTest::qWaitForWindowExposed(NewMail::instance()));
    list->listView()->setFocus();
    QTRY_VERIFY(list->listView()->hasFocus());
    // Deleting the middle row leaves a neighbour on both sides, so the test can tell which of them
    // is selected afterwards.
    selectOnly(list, list->findRow(folder, numbers.at(1)));
    QTest::keyClick(list->listView(), Qt::Key_Delete, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QVERIFY(!folder->hasMessage(numbers.at(1)));
    QVERIFY(folder->hasMessage(numbers.at(0)) && folder->hasMessage(numbers.at(2)));
    QCOMPARE(groupStore().wasteBasket()->messageCount, inWasteBasket);
    QVERIFY(!list->findRow(folder, numbers.at(1)));
    QCOMPARE(list->listView()->topLevelItemCount(), 2);
    // The row below the deleted one is selected.
    QCOMPARE(list->firstSelectedRow(), list->findRow(folder, numbers.at(2)));
}

void TestOpenWindows::newMailListMenu()
{
    MessageList *list = listFor(true);
    ScriptedPrompts prompts;
    // The answer is set up before the menu is asked for, because the texts are read as soon as
    // slotShowMenu() returns. The ampersands are part of the compared text.
    prompts.menu(QStringLiteral("O&pen Group"));
    list->slotShowMenu(list->findRow(folder, numbers.at(0)), QPoint());
    const QStringList texts = prompts.last().menuTexts;
    QVERIFY(texts.contains(QStringLiteral("Open &Message")));
    QVERIFY(texts.contains(QStringLiteral("O&pen Group")));
    QVERIFY(texts.contains(QStringLiteral("&Delete")));
    // "Open Group" opens a window on the row's group.
    QTRY_VERIFY(std::any_of(mainWindows().all().cbegin(), mainWindows().all().cend(), [this](MainWindow *window) {
        // A window may have no current tab, so the pointer is checked before its group is read.
        GroupViewer *tab = window->currentTab();
        return tab && tab->group() == folder;
    }));
    // The list is copied, so windows that leave the registry while being deleted do not affect the
    // loop. closeMessageWindows() finds windows through their message viewers and would miss one
    // that shows just a group.
    qDeleteAll(QList<MainWindow *>(mainWindows().all()));
}

// The rows name their group: a group deleted takes its rows out of the list.
void TestOpenWindows::newMailListForgetsADeletedFolder()
{
    MessageList *list = listFor(true);
    // A second group shows that just the deleted group's rows go: of 3 + 1 = 4 rows, the one from
    // "Other" must remain.
    auto *other = new Group(QStringLiteral("Other"), GroupType::Folder);
    Message message(mail(9));
    const int kept = other->storeMessage(message, 0);
    NewMail::instance()->messageArrived(other, kept, QStringLiteral("Bob <bob@example.org>"),
                                    QStringLiteral("Mail 9"));
    QCOMPARE(list->listView()->topLevelItemCount(), 4);
    QVERIFY(folder->deleteGroup(false, false));
    // The group is gone, so the member must not keep pointing at it.
    folder = nullptr;
    QCOMPARE(list->listView()->topLevelItemCount(), 1);
    QCOMPARE(list->listedCount(), 1);
    QVERIFY(list->findRow(other, kept));
    // repaint() paints a visible widget before it returns, where update() would wait for the event
    // loop. Any painting of the remaining row thus happens while the test is still running.
    list->listView()->viewport()->repaint();
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below for the
// program to link.
QTEST_MAIN(TestOpenWindows)
#include "tst_openwindows.moc"
