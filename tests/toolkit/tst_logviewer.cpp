/*
 * Runs a real LogViewer on small log files and checks the text it loads when built, the lines it
 * receives live from a LogFile, and how it goes away. A closed viewer deletes itself, so the tests
 * that close one hold it in a QPointer and carry out the deferred deletion by hand to see the
 * pointer turn null. The log refers to its viewer by a plain pointer, which has to be cleared when
 * the viewer reports that it closed.
 */
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/logviewer.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/logfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
// runs on. The file closes on return, so the bytes are there for the viewer to read.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A deleteLater() is a posted event. Sending those events now, for any receiver, completes the
// deletion without going back to an event loop.
void processDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestLogViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void content_data();
    void content();
    void liveLinesOnce();
    void closing_data();
    void closing();
    void layout();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<QTemporaryDir> dir;
    QString logPath() const { return dir->filePath("Log"); }
};

void TestLogViewer::initTestCase()
{
    environment.reset(new TestEnvironment);
    Config::resetToDefaults();
    setClockForTesting([] { return qint64(1773144000); });
}

void TestLogViewer::init()
{
    // The new directory is made before the old one is destroyed together with its files, so each
    // test and each data row starts without a log.
    dir.reset(new QTemporaryDir);
}

void TestLogViewer::content_data()
{
    QTest::addColumn<QByteArray>("older");    // "-" for no file
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<QString>("shown");
    QTest::newRow("neither file") << QByteArray("-") << QByteArray("-") << QString();
    // The older generation comes first, so the text runs in order of time. The final LF adds no
    // empty line at the end.
    QTest::newRow("old then current")
        << QByteArray("Mar 09 10:00:00 one\nMar 09 10:00:01 two\n")
        << QByteArray("Mar 10 11:00:00 three\n")
        << "Mar 09 10:00:00 one\nMar 09 10:00:01 two\nMar 10 11:00:00 three";
    QTest::newRow("only old") << QByteArray("Mar 09 a\n") << QByteArray("-") << "Mar 09 a";
    QTest::newRow("only current") << QByteArray("-") << QByteArray("Mar 10 b\n") << "Mar 10 b";
    // Log text is shown literally: tags and entities must not be interpreted.
    QTest::newRow("markup stays text") << QByteArray("-") << QByteArray("<b>bold</b> &amp;\n")
                                       << "<b>bold</b> &amp;";
    QTest::newRow("local 8-bit name") << QByteArray("-") << QByteArray("Mar 10 B\xc3\xa4r\n")
                                      << QString::fromUtf8("Mar 10 B\xc3\xa4r");
}

void TestLogViewer::content()
{
    QFETCH(QByteArray, older);
    QFETCH(QByteArray, current);
    QFETCH(QString, shown);
    if (older != "-")
        writeFile(logPath() + ".old", older);
    if (current != "-")
        writeFile(logPath(), current);
    ScriptedPrompts prompts;
    QPointer<LogViewer> viewer = new LogViewer(logPath(), nullptr);
    QCOMPARE(viewer->textView()->toPlainText(), shown);
    QVERIFY(viewer->textView()->isReadOnly());
    // Missing files are normal, so they must not raise a message.
    QCOMPARE(prompts.messages(), QStringList());
    viewer->show();
    // The scroll range depends on the laid-out text, so the window has to be on screen before the
    // position is compared. The view should stand at the newest line.
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QScrollBar *bar = viewer->textView()->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    viewer->close();
    processDeletes();
    QVERIFY(!viewer);
}

void TestLogViewer::liveLinesOnce()
{
    LogFile log(logPath(), 0);
    log.write("before the viewer", false);
    // Puts the line on disk, where the viewer picks it up while being built.
    log.close();

    QPointer<LogViewer> viewer = new LogViewer(logPath(), nullptr);
    log.viewer = viewer.data();
    // This line is not flushed, so the viewer can know it only through the echo. The count of
    // three shows that loading and echoing do not overlap.
    log.write("first live", false);
    log.write("second\r\nlive", true);
    const QStringList lines = viewer->textView()->toPlainText().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].endsWith("before the viewer"));
    QVERIFY(lines[1].endsWith("first live"));
    QVERIFY(lines[2].endsWith("second  live"));
    QCOMPARE(viewer->textView()->toPlainText().count("before the viewer"), 1);

    // The line end of a log line does not show as an empty paragraph.
    viewer->append("Mar 10 12:00:00 x\n");
    QCOMPARE(viewer->textView()->toPlainText().split('\n').last(), QStringLiteral("Mar 10 12:00:00 x"));

    // The log must let go of the viewer before it is deleted. Otherwise the last write of this
    // test would go through a dangling pointer.
    connect(viewer.data(), &LogViewer::logViewerClosed, this, [&log] { log.viewer = nullptr; });
    viewer->accept();
    processDeletes();
    QVERIFY(!viewer);
    QCOMPARE(log.viewer, static_cast<LogEcho *>(nullptr));
    log.write("after the viewer", false);
}

void TestLogViewer::closing_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("Close button") << 0;
    QTest::newRow("title bar") << 1;
    QTest::newRow("accept slot") << 2;
    QTest::newRow("Escape") << 3;
}

// Whichever way the viewer is closed, the signal comes exactly once. The count is taken again
// after the deletion, since destroying the viewer must not emit it a second time.
void TestLogViewer::closing()
{
    QFETCH(int, how);
    QPointer<LogViewer> viewer = new LogViewer(logPath(), nullptr);
    QSignalSpy closed(viewer.data(), &LogViewer::logViewerClosed);
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    switch (how) {
    case 0:
        QTest::mouseClick(viewer->findChild<QPushButton *>(), Qt::LeftButton);
        break;
    case 1:
        // What the window system sends for the title bar's close button.
        QVERIFY(viewer->close());
        break;
    case 2:
        viewer->accept();
        break;
    case 3:
        QTest::keyClick(viewer.data(), Qt::Key_Escape);
        break;
    }
    QCOMPARE(closed.count(), 1);
    processDeletes();
    QVERIFY(!viewer);
    QCOMPARE(closed.count(), 1);
}

void TestLogViewer::layout()
{
    LogViewer viewer(logPath(), nullptr);
    QVERIFY(!viewer.isModal());
    QVERIFY(viewer.testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(viewer.windowTitle().isEmpty() || viewer.windowTitle() == QGuiApplication::applicationDisplayName());
    QVERIFY(viewer.textView()->minimumWidth() >= 400);
    QVERIFY(viewer.textView()->minimumHeight() >= 200);
    auto *close = viewer.findChild<QPushButton *>();
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QVERIFY(close->isDefault());
    // This viewer lives on the stack, so a close must not make it delete itself.
    viewer.setAttribute(Qt::WA_DeleteOnClose, false);
}

QTEST_MAIN(TestLogViewer)
#include "tst_logviewer.moc"
