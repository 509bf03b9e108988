/*
 * Checks that lines written with globalLog reach an open log viewer and that a closed viewer is
 * forgotten and receives nothing more. The test case fixes the clock, so time stamps can be
 * compared as literal text, and turns on logging to a file. The log, its file and the viewer are
 * global state shared by the tests, so cleanup() removes the viewer, resets the log and deletes
 * the file before the next test starts.
 */
#include "app/globallogviewer_p.h"

#include "testenvironment.h"
#include "testfiles.h"
#include "toolkit/logviewer.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/logfile.h"

#include <QDateTime>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

class TestGlobalLogViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void showsTheFileAndNewLines();
    void closedViewerGetsNoLines();

private:
    TestEnvironment *environment = nullptr;
};

void TestGlobalLogViewer::initTestCase()
{
    environment = new TestEnvironment;
    QVERIFY(QDir().mkpath(environment->defaultConfigDirectory()));
    Config::setBool(ConfigKey::EnableLogging, true);
    Config::setInt(ConfigKey::MainLogSize, 1024);
    // No zone is given, so this is local time and the expected stamp "Dec 15 08:05:09" holds in
    // any time zone.
    const qint64 now = QDateTime(QDate(2026, 12, 15), QTime(8, 5, 9)).toSecsSinceEpoch();
    setClockForTesting([now] { return now; });
}

void TestGlobalLogViewer::cleanupTestCase()
{
    delete environment;
}

void TestGlobalLogViewer::cleanup()
{
    // Harmless when no viewer is left, since deleting a null pointer does nothing.
    delete globalLogViewer();
    resetGlobalLogForTesting();
    QFile::remove(environment->defaultConfigDirectory() + QStringLiteral("/Log"));
}

void TestGlobalLogViewer::showsTheFileAndNewLines()
{
    globalLog(QStringLiteral("before"), false);
    QVERIFY(globalLogFile() && globalLogFile()->isOpen());

    showGlobalLog(nullptr);
    QPointer<LogViewer> viewer = globalLogViewer();
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Global Log"));
    // The file was closed first, so the unflushed line is in the viewer.
    QVERIFY(!globalLogFile()->isOpen());
    QVERIFY(viewer->textView()->toPlainText().contains(QStringLiteral("Dec 15 08:05:09 before")));

    globalLog(QStringLiteral("while open"), true);
    QVERIFY(viewer->textView()->toPlainText().contains(QStringLiteral("Dec 15 08:05:09 while open")));

    // Showing the log again while the viewer is open must keep the same window.
    showGlobalLog(nullptr);
    QCOMPARE(globalLogViewer(), viewer.data());
}

void TestGlobalLogViewer::closedViewerGetsNoLines()
{
    showGlobalLog(nullptr);
    QPointer<LogViewer> viewer = globalLogViewer();
    QVERIFY(viewer);
    viewer->close();
    // The closed window is destroyed by a deferred delete. No event loop runs here, so the event
    // is delivered by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!viewer);
    QVERIFY(!globalLogViewer());
    QVERIFY(!globalLogEcho());
    // Would write into the deleted window if the echo had stayed.
    globalLog(QStringLiteral("after"), true);
    QCOMPARE(fileBytes(environment->defaultConfigDirectory() + QStringLiteral("/Log")),
             QByteArray("Dec 15 08:05:09 after\n"));

    showGlobalLog(nullptr);
    QVERIFY(globalLogViewer() && globalLogViewer() != viewer.data());
}

QTEST_MAIN(TestGlobalLogViewer)
#include "tst_globallogviewer.moc"
