/*
 * Applies a layout option in the options dialog and follows the effect on the main window and the
 * config file, using a fake store and fake group viewers. One test function carries the whole
 * sequence, in which the second Apply relies on the state left by the first.
 */
#include "mainwindowfixture.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "app/appoptions.h"
#include "app/createmainwindow.h"
#include "toolkit/options/configdialog.h"
#include "toolkit/options/configmenu.h"
#include "message/charsetmenu.h"
#include "toolkit/options/optionsports.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {

// Compares the whole text including the mnemonic marker, and returns null if no box matches.
QCheckBox *checkBoxNamed(QWidget *dialog, const QString &text)
{
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
        if (box->text() == text)
            return box;
    return nullptr;
}

// Returns the complete "key=value" line, or an empty array if the path or the key is not found.
// The added '=' keeps a key from matching a longer one that begins with the same letters.
QByteArray configLine(const QByteArray &key)
{
    QString path = QStringLiteral("Config");
    if (!configPath(path, false))
        return QByteArray();
    for (const QByteArray &line : fileBytes(path).split('\n'))
        if (line.startsWith(key + '='))
            return line;
    return QByteArray();
}

} // namespace

// The options dialog and the program's main window together, through the hooks start-up
// installs: a layout change rebuilds the window once.
class TestOptionsRebuild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void separateMessageWindowRebuildsOnce();
    void cleanupTestCase();

private:
    std::unique_ptr<TestEnvironment> environment;
};

void TestOptionsRebuild::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    QVERIFY(createConfigDirectories());
    resetWindowState();
    installFakeStore(5);
    installFakeGroupViewers();
    registerAppOptions();
    charsetChoices().install(charsetsForOptions());
}

void TestOptionsRebuild::separateMessageWindowRebuildsOnce()
{
    createMainWindow();
    // A QPointer turns null when its window is destroyed, which is how the test sees the old
    // window go.
    QPointer<MainWindow> first = mainWindows().main();
    QVERIFY(first);
    QVERIFY(first->messageViewer());

    first->action(QStringLiteral("Options"))->trigger();
    ConfigDialog *dialog = ConfigDialog::openDialog();
    QVERIFY(dialog);
    QCheckBox *separate = checkBoxNamed(dialog, QStringLiteral("Use a separate window for &messages only"));
    QVERIFY(separate);
    QVERIFY(!separate->isChecked());
    separate->click();
    dialog->applyButton()->click();

    // The old window is gone (deleted later), the new one has no message pane.
    QTRY_VERIFY(first.isNull());
    QPointer<MainWindow> second = mainWindows().main();
    QVERIFY(second);
    QCOMPARE(second->messageViewer(), nullptr);
    // Saves the settings first, since configLine() reads the file and not the settings in memory.
    QVERIFY(Config::write(true));
    QCOMPARE(configLine("DisableMessagePane"), QByteArray("DisableMessagePane=true"));

    // Nothing about the layout changed since: a second Apply keeps the window.
    dialog->applyButton()->click();
    QTest::qWait(0);
    // Carries out any deletion that is still waiting. Without this, a window wrongly scheduled for
    // deletion would still look alive in the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second.isNull());
    QCOMPARE(mainWindows().main(), second.data());
    dialog->cancelButton()->click();
}

void TestOptionsRebuild::cleanupTestCase()
{
    delete ConfigDialog::openDialog();
    // Works on a copy of the list, so a window that leaves the registry while being deleted cannot
    // upset the loop.
    qDeleteAll(QList<MainWindow *>(mainWindows().all()));
}

QTEST_MAIN(TestOptionsRebuild)
#include "tst_optionsrebuild.moc"
