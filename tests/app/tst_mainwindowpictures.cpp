/*
 * Builds the main window in one arrangement after another and walks its live object tree, so an
 * action or tool button added later is checked without a list to maintain here. The QtTest data
 * function supplies the arrangements, and each row builds a window of its own. The images are set
 * up once, before any window exists, and the window state is reset before each test.
 */
#include "mainwindowfixture.h"
#include "testenvironment.h"

#include "app/statusbariconbutton_p.h"
#include "toolkit/images.h"

#include <QLabel>
#include <QtTest>

// The pictures a new user sees, from the installed icon theme and the compiled-in ones:
// every action that names an image, every tool button and every indicator has one.
class TestMainWindowPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyButtonHasAPicture_data();
    void everyButtonHasAPicture();
    void indicatorsHaveAPicture();

private:
    std::unique_ptr<TestEnvironment> environment;
};

void TestMainWindowPictures::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    QVERIFY(createConfigDirectories());
    // A failure in initTestCase makes QtTest skip the tests, so no window is built without its
    // images.
    QVERIFY(initImages());
}

void TestMainWindowPictures::init()
{
    resetWindowState();
}

void TestMainWindowPictures::everyButtonHasAPicture_data()
{
    QTest::addColumn<Arrangement>("arrangement");
    QTest::newRow("main") << Arrangement::Main;
    QTest::newRow("main without pane") << Arrangement::MainNoPane;
    QTest::newRow("group list") << Arrangement::GroupList;
    QTest::newRow("group view") << Arrangement::GroupView;
    QTest::newRow("message view") << Arrangement::MessageView;
}

void TestMainWindowPictures::everyButtonHasAPicture()
{
    QFETCH(Arrangement, arrangement);
    auto window = buildWindow(arrangement);
    const QStringList known = imageNames();
    int named = 0;
    for (QAction *action : window->findChildren<QAction *>()) {
        // An action without the property yields an invalid variant and so an empty name, which the
        // next step skips.
        const QString image = QString::fromLatin1(action->property("image").toByteArray());
        if (image.isEmpty())
            continue;
        ++named;
        // Asked for by a name the registry knows, so the every-name check covers it.
        QVERIFY2(known.contains(image), qPrintable(image));
        QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName() + QLatin1Char(' ') + image));
    }
    // Without this the loop would also pass if no action named an image at all.
    QVERIFY(named > 0);
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
        for (QAction *action : bar->actions()) {
            if (action->isSeparator())
                continue;
            QWidget *widget = bar->widgetForAction(action);
            // The cast gives null for any widget that is not a tool button, so such a widget fails
            // the next check instead of being dereferenced.
            auto *button = qobject_cast<QToolButton *>(widget);
            QVERIFY2(button, qPrintable(action->text()));
            QVERIFY2(!button->icon().isNull(), qPrintable(bar->windowTitle() + QStringLiteral(": ") + button->text()));
        }
    }
}

void TestMainWindowPictures::indicatorsHaveAPicture()
{
    auto window = buildWindow(Arrangement::Main);
    for (IconTextButton *indicator : {window->onlineIndicatorButton(), window->outboxIndicatorButton(),
                                      window->unreadIndicatorButton()}) {
        QVERIFY(indicator);
        QVERIFY(!indicator->pixmapLabel()->pixmap().isNull());
    }
}

QTEST_MAIN(TestMainWindowPictures)
#include "tst_mainwindowpictures.moc"
