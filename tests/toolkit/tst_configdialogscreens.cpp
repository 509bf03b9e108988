// Every options page laid out on a 1280 x 1024 screen. With SORVELLE_OPTIONS_SCREENSHOTS
// naming a directory (scripts/options-screenshots.sh), each page is also saved there as PNG.
#include "testenvironment.h"

#include "toolkit/options/configdialog.h"
#include "toolkit/options/configmenu.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QDir>
#include <QPixmap>
#include <QStackedWidget>
#include <QTest>

class TestConfigDialogScreens : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyPageFitsTheScreen();

private:
    TestEnvironment env;
};

void TestConfigDialogScreens::init()
{
    // The path is set before the remembered directory is cleared, so that the settings are looked
    // up from the test's folders.
    setExecutablePathForTesting(env.root() + QStringLiteral("/bin/sorvelle"));
    resetConfigDirectoryForTesting();
    Config::resetStateForTesting();
    QVERIFY(Config::read(false));
}

void TestConfigDialogScreens::cleanup()
{
    delete ConfigDialog::openDialog();
    setExecutablePathForTesting(QString());
    resetConfigDirectoryForTesting();
}

void TestConfigDialogScreens::everyPageFitsTheScreen()
{
    // An unset variable gives an empty string; the pages are then still laid out and grabbed, but
    // nothing is written.
    const QString outDir = qEnvironmentVariable("SORVELLE_OPTIONS_SCREENSHOTS");
    if (!outDir.isEmpty())
        QVERIFY(QDir().mkpath(outDir));

    ConfigDialog::showDialog(nullptr);
    ConfigDialog *dialog = ConfigDialog::openDialog();
    // The window must really be on screen before its sizes and the grabbed picture mean anything.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    const QSize screen(1280, 1024);
    ConfigMenu *menu = dialog->menu();
    for (int i = 0; i < menu->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = menu->topLevelItem(i);
        menu->setCurrentItem(item);
        QWidget *page = dialog->stack()->currentWidget();
        // A page shares the width with the menu: a menu 200 wide would leave it 1080. The minimum
        // sizes are compared with a fixed screen, so the size of the real one does not matter, and
        // the message names the page that is too big.
        QVERIFY2(page->minimumSizeHint().width() <= screen.width() - menu->width(), qPrintable(item->text(0)));
        QVERIFY2(dialog->minimumSizeHint().height() <= screen.height(), qPrintable(item->text(0)));
        dialog->adjustSize();
        // Lets the layout triggered by the new size finish before the picture is taken.
        QCoreApplication::processEvents();
        const QPixmap shot = dialog->grab();
        QVERIFY(!shot.isNull());
        if (!outDir.isEmpty()) {
            // The number is padded to two digits so that the files sort in menu order: a third
            // page titled "Read News" would become options-03-read-news.png.
            const QString name = QStringLiteral("%1/options-%2-%3.png")
                                     .arg(outDir)
                                     .arg(i + 1, 2, 10, QLatin1Char('0'))
                                     .arg(item->text(0).toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
            QVERIFY2(shot.save(name, "PNG"), qPrintable(name));
        }
    }
}

QTEST_MAIN(TestConfigDialogScreens)
#include "tst_configdialogscreens.moc"
