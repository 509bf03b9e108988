/*
 * Checks how main windows are put together: which panes the central area holds, how the first tab,
 * tree and message pane are wired, and what the shared window registry reports as windows come and
 * go. Most tests are table-driven: a data function supplies layouts, and the test builds a window
 * for each and compares it with the expected values. Two tests instead install a viewer that
 * writes to a shared record, so they can see what a window's constructor asks of its viewer. That
 * record must be hooked up once before such a viewer exists, and it is emptied before each test
 * run. The last test captures pictures and is skipped unless an output directory is given.
 */
#include "mainwindowfixture.h"
#include "toolkit/images.h"
#include "testenvironment.h"

#include "message/message.h"
#include "toolkit/hqtabwidget.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QtTest>

namespace {

struct PaneCalls
{
    QList<bool> embedded;
    // Holds only numbers whose accompanying flags matched the expected combination, so a matching
    // number here vouches for the flags too.
    QList<int> opened; // message numbers
    QList<QByteArray> shownMessages;
    QList<GroupViewer *> followed;
};

// Lets viewers created inside a window's constructor reach the test's record. It stays null until
// initTestCase() points it at the fixture's member, and the viewers dereference it unchecked, so
// none may be built before then.
PaneCalls *calls = nullptr;

// Stands in for the real viewer: the overrides note their arguments and never call the base class,
// so no message is loaded or displayed.
class RecordingViewer : public MsgViewer
{
public:
    RecordingViewer(QWidget *parent, bool embedded, MainWindow *owner)
        : MsgViewer(parent, embedded, owner)
    {
        calls->embedded << embedded;
    }
    bool openMessage(Group *, int number, bool reload, GroupViewer *follow, bool keepOrigin,
                     bool setCurrent, bool userAction) override
    {
        // A call with any other flag combination leaves the number out, so the test's comparison
        // with {17} fails on wrong flags as well as on a wrong number. The follow pointer is noted
        // either way.
        if (!reload && !keepOrigin && setCurrent && !userAction)
            calls->opened << number;
        calls->followed << follow;
        return true;
    }
    void showMessage(const Message &message) override { calls->shownMessages << message.rawData(); }
};

// The central widget's arrangement: class names, splitter orientation and children.
QString arrangementOf(QWidget *widget)
{
    // Recurses into each child in splitter order. A horizontal splitter holding a tree and a
    // vertical splitter of tabs and pane gives "V(tabs,pane)" for the inner one, then
    // "H(tree,V(tabs,pane))".
    if (auto *splitter = qobject_cast<QSplitter *>(widget)) {
        QStringList children;
        for (int i = 0; i < splitter->count(); ++i)
            children << arrangementOf(splitter->widget(i));
        return QStringLiteral("%1(%2)").arg(
            splitter->orientation() == Qt::Horizontal ? QStringLiteral("H") : QStringLiteral("V"),
            children.join(QLatin1Char(',')));
    }
    if (qobject_cast<GroupList *>(widget))
        return QStringLiteral("tree");
    if (qobject_cast<hQTabWidget *>(widget))
        return QStringLiteral("tabs");
    if (qobject_cast<MsgViewer *>(widget))
        return QStringLiteral("pane");
    // Reached for a null widget or an unrecognised type, so an unexpected child shows up in the
    // compared string instead of vanishing.
    return QStringLiteral("?");
}

} // namespace

class TestMainWindowPanes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void arrangement_data();
    void arrangement();
    void firstTab_data();
    void firstTab();
    void statusBar_data();
    void statusBar();
    void windowListAndLastWindows();
    void messageWindowOpensMessage();
    void windowFromMessageFile();
    void screenshots();

private:
    std::unique_ptr<TestEnvironment> environment;
    // Must live as long as viewers can write to it, since the global pointer refers to this
    // member.
    PaneCalls recorded;
};

void TestMainWindowPanes::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    calls = &recorded;
}

void TestMainWindowPanes::init()
{
    resetWindowState();
    // Assigning a fresh value empties the lists but keeps the object's address, so the pointer set
    // in initTestCase() remains valid. Qt Test calls init() before each data row, not just once
    // per test function.
    recorded = PaneCalls();
}

void TestMainWindowPanes::cleanup()
{
    // Iterates over a local list because destroying a window also removes it from the registry.
    // Windows held by a test's smart pointer are already gone by now; this catches those that are
    // still registered.
    const QList<MainWindow *> windows = mainWindows().all();
    qDeleteAll(windows);
}

void TestMainWindowPanes::arrangement_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QString>("central");
    QTest::newRow("main") << Arrangement::Main << "H(tree,V(tabs,pane))";
    QTest::newRow("main without pane") << Arrangement::MainNoPane << "H(tree,tabs)";
    QTest::newRow("group list") << Arrangement::GroupList << "tree";
    QTest::newRow("group view") << Arrangement::GroupView << "tabs";
    QTest::newRow("message view") << Arrangement::MessageView << "pane";
}

void TestMainWindowPanes::arrangement()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QString, central);
    auto window = buildWindow(arrangement);
    QCOMPARE(arrangementOf(window->centralWidget()), central);
    QCOMPARE(window->windowTitle(), QStringLiteral("Sorvelle"));
    // Layouts without a given splitter return null here, so the check applies only where one
    // exists.
    if (window->horizontalSplitter())
        QVERIFY(window->horizontalSplitter()->opaqueResize());
    if (window->verticalSplitter())
        QVERIFY(window->verticalSplitter()->opaqueResize());
    // A pane counts as embedded only beside the tree and tabs; in the message view layout, where
    // it is the whole central widget, the expected value is false.
    if (MsgViewer *pane = window->messageViewer())
        QCOMPARE(pane->isEmbedded(), arrangement == Arrangement::Main);
}

void TestMainWindowPanes::firstTab_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<bool>("inTab");
    QTest::newRow("main") << Arrangement::Main << true;
    QTest::newRow("main without pane") << Arrangement::MainNoPane << true;
    QTest::newRow("group view") << Arrangement::GroupView << false;
}

// One empty page with a hidden tab bar; it feeds the window's pane and is fed by its tree.
void TestMainWindowPanes::firstTab()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(bool, inTab);
    auto window = buildWindow(arrangement);
    hQTabWidget *tabs = window->tabWidget();
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QString());
    QVERIFY(tabs->tabBar()->isHidden());
    auto *page = qobject_cast<GroupViewer *>(tabs->widget(0));
    QVERIFY(page);
    QCOMPARE(page->isInTab(), inTab);
    QVERIFY(!page->isLocked());
    // Compares the page's pane with whatever the window reports, so the same line serves layouts
    // with and without a pane.
    QCOMPARE(page->messagePane(), window->messageViewer());
    if (GroupList *tree = window->folderTree())
        QCOMPARE(tree->currentList(), page);
    QVERIFY(window->tabCloseShortcut());
}

void TestMainWindowPanes::statusBar_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<bool>("progress");
    QTest::newRow("main") << Arrangement::Main << true;
    QTest::newRow("group list") << Arrangement::GroupList << true;
    QTest::newRow("group view") << Arrangement::GroupView << true;
    QTest::newRow("message view") << Arrangement::MessageView << false;
}

void TestMainWindowPanes::statusBar()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(bool, progress);
    auto window = buildWindow(arrangement);
    QCOMPARE(window->statusLabel()->text(), QStringLiteral("Ready"));
    // findChild() searches nested children too, so the bar is found even inside a container; the
    // message view row expects none.
    QCOMPARE(window->statusBar()->findChild<QProgressBar *>() != nullptr, progress);
}

void TestMainWindowPanes::windowListAndLastWindows()
{
    auto main = buildWindow(Arrangement::Main);
    auto message = buildWindow(Arrangement::MessageView);
    auto group = buildWindow(Arrangement::GroupView);
    // The registry is expected to list windows in creation order.
    QCOMPARE(mainWindows().all(), (QList<MainWindow *>{main.get(), message.get(), group.get()}));
    QCOMPARE(mainWindows().lastMessageWindow(), message.get());
    QCOMPARE(mainWindows().lastGroupWindow(), group.get());
    // Destroying the window must clear the "last message window" entry rather than leave a
    // dangling pointer, while the remaining two keep their order.
    message.reset();
    QVERIFY(!mainWindows().lastMessageWindow());
    QCOMPARE(mainWindows().all(), (QList<MainWindow *>{main.get(), group.get()}));
}

void TestMainWindowPanes::messageWindowOpensMessage()
{
    // The factory has to be in place before the window is constructed, because the viewer is
    // created and used during construction.
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new RecordingViewer(parent, embedded, owner);
    });
    auto source = buildWindow(Arrangement::GroupView);
    GroupViewer *list = source->currentTab();
    auto window = std::make_unique<MainWindow>(fakeGroup(2), 17, list, ListDisplayMode::GroupDefault);
    // Exactly one entry means the source group window created no viewer through the factory; false
    // means the message window's own viewer is not embedded.
    QCOMPARE(recorded.embedded, QList<bool>{false});
    QCOMPARE(recorded.opened, QList<int>{17});
    QCOMPARE(recorded.followed, QList<GroupViewer *>{list});
    QCOMPARE(window->layout(), std::optional<WindowLayout>(WindowLayout::MessageView));
    // Construction alone must not show the window.
    QVERIFY(!window->isVisible());
    QCOMPARE(mainWindows().lastMessageWindow(), window.get());
}

void TestMainWindowPanes::windowFromMessageFile()
{
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new RecordingViewer(parent, embedded, owner);
    });
    const Message message(QByteArray("Subject: hello\n\nbody\n"));
    auto window = std::make_unique<MainWindow>(message);
    // Compares with the message's own raw data rather than the literal, so the test does not
    // depend on how Message stores the bytes.
    QCOMPARE(recorded.shownMessages, QList<QByteArray>{message.rawData()});
    QCOMPARE(window->layout(), std::optional<WindowLayout>(WindowLayout::MessageView));
    // Unlike a window opened from a group and number, one built from a standalone message is not
    // registered as the last message window.
    QVERIFY(!mainWindows().lastMessageWindow());
    QVERIFY(window->windowTitle().isEmpty());
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb) every layout is
// shown and captured; otherwise there is nothing to capture.
void TestMainWindowPanes::screenshots()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    // QSKIP returns from the function, so nothing below runs without a directory.
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    // The pictures a new user sees: the installed icon theme and the compiled-in ones.
    QVERIFY(initImages());
    installFakeStore(5);
    installFakeGroupViewers();
    const struct
    {
        const char *file;
        Arrangement arrangement;
    } layouts[] = {{"main", Arrangement::Main},
                   {"grouplist", Arrangement::GroupList},
                   {"groupview", Arrangement::GroupView},
                   {"messageview", Arrangement::MessageView}};
    for (const auto &layout : layouts) {
        auto window = buildWindow(layout.arrangement);
        // Only these two layouts get a group opened, to have content in their tabs; the other two
        // listed have no tab widget.
        if (layout.arrangement == Arrangement::GroupView || layout.arrangement == Arrangement::Main)
            window->openGroupTab(fakeGroup(1), ListDisplayMode::GroupDefault, false);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Keeps the event loop running for half a second after exposure, so pending painting and
        // layout can finish before the capture.
        QTest::qWait(500);
        const QString file = directory + QLatin1Char('/') + QLatin1String(layout.file) + QStringLiteral(".png");
        // ImageMagick's import when it is installed (the frame as the X server shows it),
        // else the window's own rendering.
        QProcess import;
        import.start(QStringLiteral("import"),
                     {QStringLiteral("-window"), QString::number(window->winId()), file});
        // The fallback is chosen only if the program cannot be started. Once it runs, a timeout or
        // a non-zero exit code fails the test instead of falling back to grab().
        if (import.waitForStarted(10000)) {
            QVERIFY(import.waitForFinished(30000));
            QCOMPARE(import.exitCode(), 0);
        } else {
            QVERIFY(window->grab().save(file));
        }
    }
}

// Supplies main(), which creates the application object and runs the private slots. The moc output
// is included afterwards because the Q_OBJECT class is defined in this source file rather than in
// a header.
QTEST_MAIN(TestMainWindowPanes)
#include "tst_mainwindowpanes.moc"
