/*
 * Checks that the notifier's icons really dock in a system tray and swap when the counts change.
 * One test function plays two parts: the parent process starts a private X server and runs the
 * same program again on it, and the child, recognised by an environment variable, starts a tray
 * host and does the checks. The parent then turns the child's exit and output into its own result.
 * A missing X server or tray host skips the test instead of failing it.
 */
#include "testenvironment.h"

#include "app/newmail.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/settings/configdirectory.h"

#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>

// The notifier's tray icons on a real X server with a real tray host. The test runs itself
// again under a private Xvfb (the table tests use the offscreen platform, which has no tray).
class TestNewMailTray : public QObject
{
    Q_OBJECT
private slots:
    void iconsOnARealTray();

private:
    void runUnderXvfb();
    void checkIcons();
};

namespace {

// Set only for the second run by runUnderXvfb. Without this test the child would start yet another
// server and child of its own.
bool isChild()
{
    return qEnvironmentVariableIsSet("SORVELLE_TRAY_CHILD");
}

// Asks the process to end and forces it after five seconds, so a hanging server or host delays the
// test by ten seconds at most. A process that has already ended is left alone.
void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

void TestNewMailTray::iconsOnARealTray()
{
    if (isChild())
        checkIcons();
    else
        runUnderXvfb();
}

void TestNewMailTray::runUnderXvfb()
{
    QProcess xvfb;
    // -displayfd names the display it took, so parallel tests never collide.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    if (!xvfb.waitForStarted(10000))
        QSKIP("no Xvfb");
    QByteArray display;
    QDeadlineTimer deadline(20000);
    // The number may arrive in pieces, and only the newline shows it is complete: stopping at "1"
    // when "12" is coming would name another display. The loop also ends at the time limit or when
    // the server exits.
    while (!display.contains('\n') && !deadline.hasExpired() && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(200);
        display += xvfb.readAllStandardOutput();
    }
    if (!display.contains('\n')) {
        stop(xvfb);
        QSKIP("Xvfb did not come up");
    }

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The platform and display are chosen when the application object is created, so they must be
    // in the environment of a new process. Output of "12" and a newline becomes ":12".
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("SORVELLE_TRAY_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Naming the function makes the child run just this test.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("iconsOnARealTray")});
    const bool finished = child.waitForFinished(120000);
    const QByteArray output = child.readAll();
    // Both processes are stopped before the checks, because a failing check returns from the
    // function at once.
    stop(child);
    stop(xvfb);
    QVERIFY2(finished, output.constData());
    // A skipped test still exits with code 0, so the child's skip would look like a pass. The text
    // must match both the reason given in checkIcons and the way Qt Test prints it.
    if (output.contains("SKIP   : TestNewMailTray::iconsOnARealTray() no system tray host"))
        QSKIP("no system tray host");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

void TestNewMailTray::checkIcons()
{
    TestEnvironment environment;
    QVERIFY(initImages());
    QProcess host;
    host.start(QStringLiteral("wmsystemtray"), {QStringLiteral("--non-wmaker")});
    QDeadlineTimer deadline(15000);
    // Waits with the event loop running, so Qt can notice the host taking over the tray. It gives
    // up early if the host exits.
    while (!QSystemTrayIcon::isSystemTrayAvailable() && !deadline.hasExpired() && host.state() == QProcess::Running)
        QTest::qWait(100);
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        stop(host);
        QSKIP("no system tray host");
    }

    Config::resetStateForTesting();
    Config::setBool(ConfigKey::UseSystemTray, true);
    QVERIFY(createConfigDirectories());
    auto *inbox = new Group(QStringLiteral("Inbox"), GroupType::Inbox);
    auto *outbox = new Group(QStringLiteral("Outbox"), GroupType::Outbox);
    // Set before the notifier is created, which then starts with the unread icon shown and the
    // outbox icon hidden.
    inbox->unreadCount = 2;
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = NewMail::instance();
    // Both have a picture to show in the tray.
    QVERIFY(!notifier->unreadTrayIcon()->icon().isNull());
    QVERIFY(!notifier->outboxTrayIcon()->icon().isNull());

    // A docked icon gets a place on the screen; a hidden one has none.
    QTRY_VERIFY_WITH_TIMEOUT(!notifier->unreadTrayIcon()->geometry().isEmpty(), 10000);
    QVERIFY(!notifier->outboxTrayIcon()->isVisible());
    inbox->unreadCount = 0;
    outbox->messageCount = 1;
    // Assigning the counts signals nothing; this one update must hide the first icon and show the
    // second.
    emit inbox->groupUpdated(inbox, 0);
    QVERIFY(!notifier->unreadTrayIcon()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!notifier->outboxTrayIcon()->geometry().isEmpty(), 10000);

    // The notifier goes before the groups it watches, and the host last, so the icons leave a tray
    // that is still there.
    deleteNewMailNotifier();
    deleteAllGroups();
    stop(host);
}

QTEST_MAIN(TestNewMailTray)
#include "tst_newmailtray.moc"
