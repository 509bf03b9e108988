/*
 * Checks how main windows pick, restore and save their rectangle, toolbar state and splitter sizes
 * in the different layouts. A static initializer writes a screen description and points Qt at it
 * before the application object exists, so the expected rectangles rest on a known screen. The
 * tests put values into Config, build a window with buildWindow, and compare either the window
 * itself or what saving or closing it leaves in Config. Config is shared by all tests, so init
 * resets the window state before each one. A test that closes its window first releases it from
 * the smart pointer, because a closed window deletes itself.
 */
#include "mainwindowfixture.h"
#include "testfiles.h"
#include "testenvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The window defaults are fractions of the screen; the offscreen platform is given one
// screen of 1280 x 1024 without window frames, so positions read back as set.
std::string screenConfigPath()
{
    // The process id keeps simultaneous runs from overwriting each other's file. It stays the same
    // for the whole run, so cleanup can build the name again instead of storing it.
    return (QDir::tempPath() + QStringLiteral("/sorvelle-geometry-screen-%1.json")
                                   .arg(QString::number(getpid())))
        .toStdString();
}

// This runs during static initialisation, before main. QTEST_MAIN constructs the application
// inside main and Qt chooses its platform plugin at that moment, so setting the variable in
// initTestCase would come too late.
const bool screenConfigured = [] {
    const std::string path = screenConfigPath();
    if (FILE *file = std::fopen(path.c_str(), "w")) {
        std::fputs("{ \"windowFrameMargins\": false, \"screens\": [ { \"name\": \"test\", \"x\": 0, "
                   "\"y\": 0, \"width\": 1280, \"height\": 1024, \"logicalDpi\": 96, "
                   "\"logicalBaseDpi\": 96, \"dpr\": 1 } ] }",
                   file);
        // Closing flushes the text, so the description is complete when the platform plugin opens
        // the file.
        std::fclose(file);
    }
    const std::string platform = "offscreen:configfile=" + path;
    // The final 1 replaces a value already in the environment, so a platform set by the caller
    // cannot change the screen the expected numbers depend on.
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    return true;
}();

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table for the slot named before the suffix, which then runs once for each row.
class TestMainWindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void defaultGeometry_data();
    void defaultGeometry();
    void storedRectangle_data();
    void storedRectangle();
    void toolbarStateOnlyWithRectangle_data();
    void toolbarStateOnlyWithRectangle();
    void splitterKeys();
    void noInnerSplitterWithoutPane();
    void closeSavesOwnKeys_data();
    void closeSavesOwnKeys();

private:
    // Created in initTestCase and kept until the test object is destroyed, so it outlives every
    // test function.
    std::unique_ptr<TestEnvironment> environment;
};

void TestMainWindowGeometry::initTestCase()
{
    QVERIFY(screenConfigured);
    environment = std::make_unique<TestEnvironment>();
    // Proves that the screen description took effect. With another screen size the expected
    // rectangles below would fail for reasons unrelated to the window code.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 1024));
}

void TestMainWindowGeometry::cleanupTestCase()
{
    std::remove(screenConfigPath().c_str());
}

void TestMainWindowGeometry::init()
{
    // Qt Test calls this before each row as well as before each function, so rows do not depend on
    // what an earlier row stored.
    resetWindowState();
}

void TestMainWindowGeometry::defaultGeometry_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<QRect>("geometry");
    // The default rectangles are all centred on the screen. Here x is (1280 - 1152) / 2 = 64 and y
    // is (1024 - 768) / 2 = 128; for the 600 x 682 windows the same sums give 340 and 171.
    QTest::newRow("main") << Arrangement::Main << QRect(64, 128, 1152, 768);
    QTest::newRow("main without pane") << Arrangement::MainNoPane << QRect(240, 312, 800, 400);
    QTest::newRow("group list") << Arrangement::GroupList << QRect(340, 171, 600, 682);
    QTest::newRow("group view") << Arrangement::GroupView << QRect(240, 312, 800, 400);
    QTest::newRow("message view") << Arrangement::MessageView << QRect(340, 171, 600, 682);
}

void TestMainWindowGeometry::defaultGeometry()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(QRect, geometry);
    auto window = buildWindow(arrangement);
    // pos() counts a window frame while size() does not; without frame margins the two together
    // describe one rectangle.
    QCOMPARE(QRect(window->pos(), window->size()), geometry);
}

void TestMainWindowGeometry::storedRectangle_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<ConfigKey>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("dontCorrect");
    QTest::addColumn<QRect>("geometry");

    const QRect mainDefault(64, 128, 1152, 768);
    QTest::newRow("main on screen") << Arrangement::Main << ConfigKey::WindowSizeMain << "100,50,700,500" << false << QRect(100, 50, 700, 500);
    // Only the corner from 1200,900 to the screen edge, 80 x 124 pixels, is visible. That overlap
    // is enough for the stored rectangle to be kept unchanged.
    QTest::newRow("main partly on screen") << Arrangement::Main << ConfigKey::WindowSizeMain << "1200,900,700,500" << false << QRect(1200, 900, 700, 500);
    QTest::newRow("main off screen") << Arrangement::Main << ConfigKey::WindowSizeMain << "3000,3000,700,500" << false << mainDefault;
    // The right edge lies at -800 + 700 = -100, so nothing overlaps the screen although y and the
    // height would fit.
    QTest::newRow("main off to the left") << Arrangement::Main << ConfigKey::WindowSizeMain << "-800,10,700,500" << false << mainDefault;
    QTest::newRow("off screen kept when told") << Arrangement::Main << ConfigKey::WindowSizeMain << "3000,3000,700,500" << true << QRect(3000, 3000, 700, 500);
    QTest::newRow("empty") << Arrangement::Main << ConfigKey::WindowSizeMain << "" << false << mainDefault;
    QTest::newRow("three numbers") << Arrangement::Main << ConfigKey::WindowSizeMain << "1,2,3" << false << mainDefault;
    QTest::newRow("not numbers") << Arrangement::Main << ConfigKey::WindowSizeMain << "a,b,c,d" << false << mainDefault;
    // DontCorrectWindowPositions waives only the on-screen check. A text that yields no rectangle,
    // or one of zero size, still gives the default.
    QTest::newRow("empty even when told") << Arrangement::Main << ConfigKey::WindowSizeMain << "" << true << mainDefault;
    QTest::newRow("zero size even when told") << Arrangement::Main << ConfigKey::WindowSizeMain << "10,10,0,0" << true << mainDefault;
    QTest::newRow("group list") << Arrangement::GroupList << ConfigKey::WindowSizeGroupList << "5,6,300,400" << false << QRect(5, 6, 300, 400);
    QTest::newRow("group list off screen") << Arrangement::GroupList << ConfigKey::WindowSizeGroupList << "5,6000,300,400" << false << QRect(340, 171, 600, 682);
    QTest::newRow("group view") << Arrangement::GroupView << ConfigKey::WindowSizeGroupViewer << "7,8,500,300" << false << QRect(7, 8, 500, 300);
    QTest::newRow("message view") << Arrangement::MessageView << ConfigKey::WindowSizeMsgViewer << "9,10,450,350" << false << QRect(9, 10, 450, 350);
}

// Each layout reads its own rectangle; the other layouts' rectangles do not reach it.
void TestMainWindowGeometry::storedRectangle()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(ConfigKey, key);
    QFETCH(QString, stored);
    QFETCH(bool, dontCorrect);
    QFETCH(QRect, geometry);

    // The other layouts' keys get a valid, on-screen rectangle, so a window reading the wrong key
    // would show up as 222 x 111. The key under test is written afterwards because this loop
    // covers it too.
    for (ConfigKey other : {ConfigKey::WindowSizeMain, ConfigKey::WindowSizeGroupList,
                            ConfigKey::WindowSizeGroupViewer, ConfigKey::WindowSizeMsgViewer})
        Config::setString(other, QStringLiteral("1,1,222,111"));
    Config::setString(key, stored);
    Config::setBool(ConfigKey::DontCorrectWindowPositions, dontCorrect);
    auto window = buildWindow(arrangement);
    QCOMPARE(QRect(window->pos(), window->size()), geometry);
}

void TestMainWindowGeometry::toolbarStateOnlyWithRectangle_data()
{
    QTest::addColumn<QString>("rectangle");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("rectangle on screen") << "10,10,800,600" << true;
    QTest::newRow("rectangle off screen") << "5000,10,800,600" << false;
}

// The toolbar state is restored with the rectangle, never on its own.
void TestMainWindowGeometry::toolbarStateOnlyWithRectangle()
{
    QFETCH(QString, rectangle);
    QFETCH(bool, hidden);
    {
        // The inner block destroys this window before the next one is built, leaving only the
        // saved settings to carry the hidden toolbar over.
        auto window = buildWindow(Arrangement::GroupView);
        window->mainBar()->hide();
        window->saveWindowSettings();
    }
    QVERIFY(!Config::getString(ConfigKey::WindowStateGroupViewer).isEmpty());
    // Replaces only the rectangle that was just saved. The toolbar state stays stored in both
    // rows, so a different result can come only from the rectangle.
    Config::setString(ConfigKey::WindowSizeGroupViewer, rectangle);
    auto window = buildWindow(Arrangement::GroupView);
    // isHidden() tells whether the bar itself was hidden. isVisible() would be false in both rows,
    // because the window is never shown.
    QCOMPARE(window->mainBar()->isHidden(), hidden);
}

void TestMainWindowGeometry::splitterKeys()
{
    Config::setString(ConfigKey::WindowSizeMain, QStringLiteral("0,0,1000,800"));
    Config::setString(ConfigKey::WindowSplitter1, QStringLiteral("250,750"));
    Config::setString(ConfigKey::WindowSplitter2, QStringLiteral("300,500"));
    auto window = buildWindow(Arrangement::Main);
    window->show();
    // The splitters get their real extent from the window's layout, so their sizes are read only
    // once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QList<int> outer = window->horizontalSplitter()->sizes();
    const QList<int> inner = window->verticalSplitter()->sizes();
    QCOMPARE(outer.size(), 2);
    QCOMPARE(inner.size(), 2);
    // The splitter keeps the stored proportions within the space the window gives it.
    QVERIFY2(qAbs(outer.at(0) * 3 - outer.at(1)) <= 6, qPrintable(QString::number(outer.at(0))));
    // The stored pairs have the ratios 1:3 and 3:5, which makes both differences zero when exact.
    // Moving one pixel across a handle changes the outer difference by 4 and the inner one by 8,
    // so the limits of 6 and 15 allow for rounding by one pixel but not by two.
    QVERIFY2(qAbs(inner.at(0) * 5 - inner.at(1) * 3) <= 15, qPrintable(QString::number(inner.at(0))));

    window->horizontalSplitter()->setSizes({400, 600});
    window->verticalSplitter()->setSizes({200, 600});
    // A splitter fits requested sizes to the space it has, so the saved values are compared with
    // the sizes read back, not with the ones passed to setSizes.
    const QList<int> movedOuter = window->horizontalSplitter()->sizes();
    const QList<int> movedInner = window->verticalSplitter()->sizes();
    window->saveWindowSettings();
    const auto stored = [](ConfigKey key) {
        const QLinkedList<int> numbers = Config::getIntList(key);
        return QList<int>(numbers.cbegin(), numbers.cend());
    };
    QCOMPARE(stored(ConfigKey::WindowSplitter1), movedOuter);
    QCOMPARE(stored(ConfigKey::WindowSplitter2), movedInner);
}

void TestMainWindowGeometry::noInnerSplitterWithoutPane()
{
    Config::setString(ConfigKey::WindowSplitter2, QStringLiteral("11,22"));
    // The raw pointer is needed because close() leads to the window deleting itself; a smart
    // pointer would delete it a second time.
    auto *window = buildWindow(Arrangement::MainNoPane).release();
    QVERIFY(!window->verticalSplitter());
    QVERIFY(window->horizontalSplitter());
    window->close();
    // Saving without the inner splitter must leave its key alone, so sizes stored by the layout
    // with a pane survive.
    QCOMPARE(Config::getString(ConfigKey::WindowSplitter2), QStringLiteral("11,22"));
    QCOMPARE(Config::getIntList(ConfigKey::WindowSplitter1).size(), 2);
}

void TestMainWindowGeometry::closeSavesOwnKeys_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::addColumn<ConfigKey>("rectKey");
    QTest::addColumn<ConfigKey>("stateKey");
    QTest::newRow("main") << Arrangement::Main << ConfigKey::WindowSizeMain << ConfigKey::WindowStateMain;
    // Both main layouts share one pair of keys, unlike the splitter sizes, where the layout
    // without a pane leaves the second key out.
    QTest::newRow("main without pane") << Arrangement::MainNoPane << ConfigKey::WindowSizeMain << ConfigKey::WindowStateMain;
    QTest::newRow("group list") << Arrangement::GroupList << ConfigKey::WindowSizeGroupList << ConfigKey::WindowStateGroupList;
    QTest::newRow("group view") << Arrangement::GroupView << ConfigKey::WindowSizeGroupViewer << ConfigKey::WindowStateGroupViewer;
    QTest::newRow("message view") << Arrangement::MessageView << ConfigKey::WindowSizeMsgViewer << ConfigKey::WindowStateMsgViewer;
}

// Closing stores the window's rectangle and toolbar state under its layout's keys only,
// and writes the shortcut file.
void TestMainWindowGeometry::closeSavesOwnKeys()
{
    QFETCH(Arrangement, arrangement);
    QFETCH(ConfigKey, rectKey);
    QFETCH(ConfigKey, stateKey);
    const ConfigKey rects[] = {ConfigKey::WindowSizeMain, ConfigKey::WindowSizeGroupList,
                               ConfigKey::WindowSizeGroupViewer, ConfigKey::WindowSizeMsgViewer};
    const ConfigKey states[] = {ConfigKey::WindowStateMain, ConfigKey::WindowStateGroupList,
                                ConfigKey::WindowStateGroupViewer, ConfigKey::WindowStateMsgViewer};
    // The marker is not a rectangle, so the window opens at its default place, and a key that is
    // written by mistake no longer holds it.
    for (ConfigKey key : rects)
        Config::setString(key, QStringLiteral("untouched"));
    for (ConfigKey key : states)
        Config::setString(key, QStringLiteral("untouched"));

    auto *window = buildWindow(arrangement).release();
    window->resize(640, 480);
    window->move(30, 40);
    QPointer<MainWindow> guard(window);
    QVERIFY(window->close());
    QCOMPARE(Config::getString(rectKey), QStringLiteral("30,40,640,480"));
    // The toolbar state is binary and is stored as Base64 text. Its content is not compared, only
    // that it decodes to something.
    const QByteArray state = QByteArray::fromBase64(Config::getString(stateKey).toLatin1());
    QVERIFY(!state.isEmpty());
    for (ConfigKey key : rects)
        if (key != rectKey)
            QCOMPARE(Config::getString(key), QStringLiteral("untouched"));
    for (ConfigKey key : states)
        if (key != stateKey)
            QCOMPARE(Config::getString(key), QStringLiteral("untouched"));
    // No keymap is chosen here, so the line comes from the default keys.
    QVERIFY(fileBytes(shortcutFile()).contains("Reply\tCtrl+R"));
    // Deletion may happen only after close() has returned, so this keeps processing events until
    // the guarded pointer turns null.
    QTRY_VERIFY(guard.isNull());
}

QTEST_MAIN(TestMainWindowGeometry)
#include "tst_mainwindowgeometry.moc"
