/*
 * Drives the global log against real files in the test environment's configuration directory and
 * compares their bytes. Before each test the settings are reset and the clock is stopped at one
 * moment, so every expected line carries the same stamp. Each test then turns logging on or off
 * itself, and afterwards the log, the echo, the clock and the files on disk are put back for the
 * next one.
 */
#include "toolkit/util/globallog.h"

#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/logfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// Keeps the lines as they are handed over, stamp and line end included.
class RecordingEcho : public LogEcho
{
public:
    void append(const QString &line) override { lines << line; }
    QStringList lines;
};

} // namespace

class TestGlobalLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void offWritesNothing();
    void linesAreStamped_data();
    void linesAreStamped();
    void rotatesAtTheSizeLimit();
    void echoFollowsNewFiles();
    void unopenableFileRetried();

private:
    QString logPath() const { return environment.defaultConfigDirectory() + QStringLiteral("/Log"); }
    TestEnvironment environment;
};

void TestGlobalLog::init()
{
    Config::resetStateForTesting();
    resetConfigDirectoryForTesting();
    Config::setInt(ConfigKey::MainLogSize, 1024);
    // 15 Dec 2026 08:05:09 local time.
    const qint64 now = QDateTime(QDate(2026, 12, 15), QTime(8, 5, 9)).toSecsSinceEpoch();
    // The lambda holds its own copy of the time, so it stays valid after init() returns.
    setClockForTesting([now] { return now; });
}

void TestGlobalLog::cleanup()
{
    resetGlobalLogForTesting();
    // An echo is a local object of its test, so no pointer to it may last into the next one.
    setGlobalLogEcho(nullptr);
    setClockForTesting({});
    QFile::remove(logPath());
    QFile::remove(logPath() + QStringLiteral(".old"));
    // QFile::remove() does not delete a directory, which is what unopenableFileRetried() puts at
    // this path.
    QDir(logPath()).removeRecursively();
}

void TestGlobalLog::offWritesNothing()
{
    Config::setBool(ConfigKey::EnableLogging, false);
    globalLog(QStringLiteral("Fetching mail"), true);
    QVERIFY(!QFile::exists(logPath()));
    QVERIFY(!globalLogFile());
}

void TestGlobalLog::linesAreStamped_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << "Ready" << QByteArray("Dec 15 08:05:09 Ready\n");
    // Each control character becomes one blank, so "\r\n" leaves two.
    QTest::newRow("line breaks become blanks")
        << "Unable to connect\r\nserver said no" << QByteArray("Dec 15 08:05:09 Unable to connect  server said no\n");
    QTest::newRow("8-bit text as UTF-8") << QString::fromUtf8("R\xc3\xa9sum\xc3\xa9")
                                         << QByteArray("Dec 15 08:05:09 R\xc3\xa9sum\xc3\xa9\n");
}

void TestGlobalLog::linesAreStamped()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    Config::setBool(ConfigKey::EnableLogging, true);
    globalLog(text, true);
    // The second call shows that a line is appended and does not replace the first.
    globalLog(text, true);
    QCOMPARE(fileBytes(logPath()), line + line);
}

void TestGlobalLog::rotatesAtTheSizeLimit()
{
    Config::setBool(ConfigKey::EnableLogging, true);
    // The limit counts in units of 1024 bytes. A line is 16 bytes of stamp, 100 of text and a line
    // end, 117 in all: eight lines make 936 bytes, nine make 1053. The old file must be larger
    // than 1024, so it is moved away only after it has passed the limit, and the remaining lines
    // start a new one.
    Config::setInt(ConfigKey::MainLogSize, 1);
    const QString text(100, QLatin1Char('x'));
    for (int i = 0; i < 12; ++i)
        globalLog(text, true);
    QVERIFY(QFile::exists(logPath() + QStringLiteral(".old")));
    QVERIFY(fileBytes(logPath() + QStringLiteral(".old")).size() > 1024);
    QVERIFY(fileBytesOrEmpty(logPath()).size() <= 1024);
}

void TestGlobalLog::echoFollowsNewFiles()
{
    Config::setBool(ConfigKey::EnableLogging, true);
    RecordingEcho echo;
    // Set before the first line: the file object made for that line still echoes into it.
    setGlobalLogEcho(&echo);
    globalLog(QStringLiteral("first"), false);
    // The next line has to open the log again, which must keep both the echo and the text already
    // in the file.
    closeGlobalLog();
    globalLog(QStringLiteral("second"), false);
    setGlobalLogEcho(nullptr);
    globalLog(QStringLiteral("third"), true);
    QCOMPARE(echo.lines, QStringList({"Dec 15 08:05:09 first\n", "Dec 15 08:05:09 second\n"}));
    QCOMPARE(fileBytes(logPath()), QByteArray("Dec 15 08:05:09 first\nDec 15 08:05:09 second\n"
                                              "Dec 15 08:05:09 third\n"));
}

void TestGlobalLog::unopenableFileRetried()
{
    Config::setBool(ConfigKey::EnableLogging, true);
    // A directory in the place of the log file makes opening it fail.
    QVERIFY(QDir().mkpath(logPath()));
    MessageRecorder recorder;
    globalLog(QStringLiteral("lost"), true);
    QVERIFY(!globalLogFile());
    // The failure stays silent: no message is recorded for it.
    QVERIFY(recorder.texts().isEmpty());

    // With the obstacle gone the next call succeeds without any reset. The line from the failed
    // attempt is not saved up, so the file holds "kept" alone.
    QVERIFY(QDir(logPath()).removeRecursively());
    globalLog(QStringLiteral("kept"), true);
    QVERIFY(globalLogFile());
    QCOMPARE(fileBytes(logPath()), QByteArray("Dec 15 08:05:09 kept\n"));
}

QTEST_GUILESS_MAIN(TestGlobalLog)
#include "tst_globallog.moc"
