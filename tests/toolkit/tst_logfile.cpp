/*
 * Checks LogFile from the outside: lines are written, then the exact bytes of the log, of its
 * ".old" neighbour and of the lines echoed to a viewer are compared. One temporary directory
 * serves the whole run, so the two log generations are removed before each test and the flush
 * setting is turned off. The clock is fixed once for the run, so a stamp is a known run of sixteen
 * bytes and the size tests can count exactly. Where a test writes without flushing inside an inner
 * block, the end of that block destroys the LogFile, which puts the waiting lines on disk before
 * they are read.
 */
#include "testfiles.h"
#include "testenvironment.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/logfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace {
// The stamp every line of these tests carries: 5 March 2026, 14:03:09 local (TZ is UTC).
const QByteArray stamp("Mar 05 14:03:09 ");

// Stands in for a viewer and keeps the echoed lines in order of arrival, line end included, so a
// test can also prove that a line was not echoed.
class RecordingEcho : public LogEcho
{
public:
    void append(const QString &line) override { lines << line; }
    QStringList lines;
};
} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void lineFormat_data();
    void lineFormat();
    void englishMonthsInAnyLocale();
    void appendsToExistingLog();
    void rotatesPastLimit_data();
    void rotatesPastLimit();
    void exactlyAtLimitStays();
    void zeroLimitNeverRotates();
    void failedRotationRetries();
    void unopenableLogDropsLine();
    void flushing_data();
    void flushing();
    void echoesToViewer();
    void masksSecrets_data();
    void masksSecrets();
    void closeAndReopen();
    void waitingLinesReachTheFile();
    void latin1LinesAsText_data();
    void latin1LinesAsText();
    void linesOfAPieceAsEachAlone_data();
    void linesOfAPieceAsEachAlone();

private:
    QString logPath() const { return dir.filePath(QStringLiteral("Log")); }
    // Members are built in this order and destroyed in reverse, so the environment is there before
    // the directory is made and outlives it.
    TestEnvironment environment;
    QTemporaryDir dir;
};

void TestLogFile::initTestCase()
{
    // The stamp is in local time. Setting TZ and having the C library read it again makes local
    // time equal UTC, so the expected 14:03:09 holds on a machine in any zone.
    qputenv("TZ", "UTC0");
    tzset();
    const qint64 when = QDateTime(QDate(2026, 3, 5), QTime(14, 3, 9), Qt::UTC).toSecsSinceEpoch();
    // The lambda holds its own copy of the time because it is called long after this function has
    // returned.
    setClockForTesting([when] { return when; });
}

void TestLogFile::init()
{
    // A failed check in init makes QTest skip the test function, so nothing is written to an
    // unusable path.
    QVERIFY(dir.isValid());
    // The results are ignored since the files are often absent. The ".old" file has to go too:
    // several tests assert that no rotation happened by its absence.
    QFile::remove(logPath());
    QFile::remove(logPath() + QStringLiteral(".old"));
    // The setting outlives a test. Left on by flushing(), it would put lines on disk at once and
    // break the tests that expect them to wait.
    Config::setBool(ConfigKey::FlushLogs, false);
}

void TestLogFile::cleanupTestCase()
{
    setClockForTesting({});
    QLocale::setDefault(QLocale::system());
}

void TestLogFile::lineFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << "RETR 1" << stamp + "RETR 1\n";
    // CR and LF each turn into one space, so this pair leaves two before the line's own LF.
    QTest::newRow("ending in CR LF") << "+OK\r\n" << stamp + "+OK  \n";
    QTest::newRow("embedded breaks") << "a\nb\rc\r\nd" << stamp + "a b c  d\n";
    // An empty text still gives a line of 17 bytes: the stamp with its trailing space, then LF.
    QTest::newRow("empty") << "" << stamp + "\n";
    // The file is UTF-8: the six Cyrillic letters take twelve bytes.
    QTest::newRow("UTF-8") << QString::fromUtf8("Subject: Привет") << stamp + "Subject: \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\n";
}

void TestLogFile::lineFormat()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, line);
    {
        LogFile log(logPath(), 0);
        log.write(text, false);
    }
    QCOMPARE(fileBytesOrEmpty(logPath()), line);
}

void TestLogFile::englishMonthsInAnyLocale()
{
    // A month name taken from the default locale would come out in German here, while the expected
    // stamp keeps "Mar".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        LogFile log(logPath(), 0);
        log.write(QStringLiteral("x"), false);
    }
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the German locale to the tests that follow.
    QLocale::setDefault(QLocale::system());
    QCOMPARE(fileBytesOrEmpty(logPath()), stamp + "x\n");
}

void TestLogFile::appendsToExistingLog()
{
    // Opening must not truncate: the earlier line has to stay in front of the new one.
    putFile(logPath(), "earlier line\n");
    {
        LogFile log(logPath(), 0);
        log.write(QStringLiteral("later"), false);
    }
    QCOMPARE(fileBytesOrEmpty(logPath()), "earlier line\n" + stamp + "later\n");
}

void TestLogFile::rotatesPastLimit_data()
{
    QTest::addColumn<bool>("flush");
    QTest::newRow("flushed") << true;
    // Account logs pass false: the size check must still see the unflushed line.
    QTest::newRow("not flushed") << false;
}

void TestLogFile::rotatesPastLimit()
{
    QFETCH(bool, flush);
    const QByteArray existing(1000, 'x');
    putFile(logPath(), existing);
    // Rotation has to replace this older generation, neither keeping it nor appending to it.
    putFile(logPath() + QStringLiteral(".old"), "stale older generation\n");

    LogFile log(logPath(), 1024);
    // 16 bytes of stamp + 23 of text + LF: 1000 -> 1040 bytes.
    log.write(QStringLiteral("crossing the limit here"), flush);
    // The size is checked after the line is written, so the line that crosses the limit still ends
    // the old generation instead of starting the new one.
    const QByteArray crossing = stamp + "crossing the limit here\n";
    QCOMPARE(crossing.size(), 40);
    QCOMPARE(fileBytesOrEmpty(logPath() + QStringLiteral(".old")), existing + crossing);
    // A missing file would read as empty too, so the existence check is what shows that a new log
    // was started at once.
    QVERIFY(QFile::exists(logPath()));
    QCOMPARE(fileBytesOrEmpty(logPath()), QByteArray());

    log.write(QStringLiteral("fresh"), true);
    QCOMPARE(fileBytesOrEmpty(logPath()), stamp + "fresh\n");
    QCOMPARE(fileBytesOrEmpty(logPath() + QStringLiteral(".old")), existing + crossing);
}

// The limit is the largest size allowed, not the first one refused: reaching 1024 keeps the file,
// and one more line moves it.
void TestLogFile::exactlyAtLimitStays()
{
    const QByteArray existing(1000, 'x');
    putFile(logPath(), existing);
    LogFile log(logPath(), 1024);
    log.write(QStringLiteral("1234567"), true); // 16 + 7 + 1 = 24 -> exactly 1024
    QCOMPARE(fileBytesOrEmpty(logPath()).size(), 1024);
    QVERIFY(!QFile::exists(logPath() + QStringLiteral(".old")));
    // The empty line adds 16 bytes of stamp and LF, so 1024 becomes 1041, and the whole file goes
    // to ".old".
    log.write(QString(), true);
    QCOMPARE(fileBytesOrEmpty(logPath() + QStringLiteral(".old")).size(), 1024 + 17);
}

void TestLogFile::zeroLimitNeverRotates()
{
    putFile(logPath(), QByteArray(100000, 'x'));
    LogFile log(logPath(), 0);
    for (int i = 0; i < 10; ++i)
        log.write(QStringLiteral("line"), true);
    QVERIFY(!QFile::exists(logPath() + QStringLiteral(".old")));
    // One line is 16 + 4 + 1 = 21 bytes, so ten of them bring the file to 100210 with nothing
    // moved away.
    QCOMPARE(fileBytesOrEmpty(logPath()).size(), 100000 + 10 * 21);
}

void TestLogFile::failedRotationRetries()
{
    // An older generation that cannot be deleted: a directory with something in it.
    const QString older = logPath() + QStringLiteral(".old");
    QVERIFY(QDir().mkpath(older + QStringLiteral("/blocker")));
    putFile(logPath(), QByteArray(1020, 'x'));

    LogFile log(logPath(), 1024);
    // 1020 + 20 = 1040 is past the limit, but the name the log would move to is taken. The line
    // must survive in the log, which simply goes on growing.
    log.write(QStringLiteral("one"), true);
    QCOMPARE(fileBytesOrEmpty(logPath()), QByteArray(1020, 'x') + stamp + "one\n");
    log.write(QStringLiteral("two"), true);
    QCOMPARE(fileBytesOrEmpty(logPath()), QByteArray(1020, 'x') + stamp + "one\n" + stamp + "two\n");

    QVERIFY(QDir(older).removeRecursively());
    // With the obstacle gone, the next write tries again after adding its own line: 1060 + 22 =
    // 1082 bytes move to ".old" in one go.
    log.write(QStringLiteral("three"), true);
    QCOMPARE(fileBytesOrEmpty(older), QByteArray(1020, 'x') + stamp + "one\n" + stamp + "two\n" + stamp + "three\n");
    QCOMPARE(fileBytesOrEmpty(logPath()), QByteArray());
}

// The directory of the log does not exist yet, so opening fails. The line is then lost for the
// file and the viewer alike, and is not held back for later.
void TestLogFile::unopenableLogDropsLine()
{
    const QString sub = dir.filePath(QStringLiteral("account"));
    const QString path = sub + QStringLiteral("/log");
    LogFile log(path, 0);
    RecordingEcho echo;
    log.viewer = &echo;
    log.write(QStringLiteral("dropped"), true);
    QVERIFY(!log.isOpen());
    QVERIFY(echo.lines.isEmpty());

    QVERIFY(QDir().mkpath(sub));
    // A write opens the log itself, so logging recovers as soon as the directory exists, with no
    // call to open().
    log.write(QStringLiteral("kept"), true);
    QCOMPARE(fileBytesOrEmpty(path), stamp + "kept\n");
    QCOMPARE(echo.lines, QStringList{QString::fromLatin1(stamp + "kept\n")});
}

void TestLogFile::flushing_data()
{
    QTest::addColumn<bool>("flushArgument");
    QTest::addColumn<bool>("flushSetting");
    // Either source of the flush is enough by itself, so each row turns on just one.
    QTest::newRow("argument") << true << false;
    QTest::newRow("FlushLogs setting") << false << true;
}

void TestLogFile::flushing()
{
    QFETCH(bool, flushArgument);
    QFETCH(bool, flushSetting);
    Config::setBool(ConfigKey::FlushLogs, flushSetting);
    LogFile log(logPath(), 0);
    log.write(QStringLiteral("visible at once"), flushArgument);
    // Read while the log is still open: the line must already be with the system.
    QCOMPARE(fileBytesOrEmpty(logPath()), stamp + "visible at once\n");
}

// The viewer pointer is looked at on each write: attaching does not replay earlier lines, and
// clearing it stops the echo from the next line on. The echo is the finished line with stamp,
// replaced line breaks and LF.
void TestLogFile::echoesToViewer()
{
    LogFile log(logPath(), 0);
    log.write(QStringLiteral("before"), false);
    RecordingEcho echo;
    log.viewer = &echo;
    log.write(QStringLiteral("during\r\n"), false);
    log.viewer = nullptr;
    log.write(QStringLiteral("after"), false);
    QCOMPARE(echo.lines, QStringList{QString::fromLatin1(stamp + "during  \n")});
}

void TestLogFile::masksSecrets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QByteArray>("line");
    // The mask is eight stars whatever the secret's length, so the log does not give the length
    // away. The row with a one-letter secret pins this down.
    QTest::newRow("POP3 PASS") << "PASS hunter2\r\n" << "hunter2" << stamp + "PASS ********  \n";
    QTest::newRow("IMAP LOGIN") << "a1 LOGIN joe \"s3cr3t\"" << "s3cr3t" << stamp + "a1 LOGIN joe \"********\"\n";
    // A secret is masked wherever it occurs, not just the first time.
    QTest::newRow("twice") << "pw pw" << "pw" << stamp + "******** ********\n";
    QTest::newRow("short secret, fixed mask") << "AUTH x" << "x" << stamp + "AUTH ********\n";
    QTest::newRow("no secret given") << "NOOP" << "" << stamp + "NOOP\n";
}

void TestLogFile::masksSecrets()
{
    QFETCH(QString, text);
    QFETCH(QString, secret);
    QFETCH(QByteArray, line);
    RecordingEcho echo;
    {
        LogFile log(logPath(), 0);
        log.viewer = &echo;
        log.writeMasked(text, secret, false);
    }
    QCOMPARE(fileBytesOrEmpty(logPath()), line);
    // The viewer must get the masked text as well. The expected lines are plain ASCII, so reading
    // them as Latin-1 changes nothing.
    QCOMPARE(echo.lines, QStringList{QString::fromLatin1(line)});
}

void TestLogFile::closeAndReopen()
{
    LogFile log(logPath(), 0);
    QVERIFY(log.open());
    // Opening an open log succeeds and does no harm.
    QVERIFY(log.open());
    log.write(QStringLiteral("one"), false);
    log.close();
    QVERIFY(!log.isOpen());
    QCOMPARE(fileBytesOrEmpty(logPath()), stamp + "one\n");
    QVERIFY(QFile::remove(logPath()));
    // The write reopens the closed log by itself. The file was removed in between, so a new one
    // holds "two" alone.
    log.write(QStringLiteral("two"), false);
    QVERIFY(log.isOpen());
    log.close();
    QCOMPARE(fileBytesOrEmpty(logPath()), stamp + "two\n");
}

// Lines written without flushing wait in memory (no system call of their own) and reach
// the file together: when flushed, when a second has passed, when the log closes.
void TestLogFile::waitingLinesReachTheFile()
{
    LogFile log(logPath(), 0);
    log.write(QStringLiteral("one"), false);
    log.write(QStringLiteral("two"), false);
    // Reading from outside while the log is open shows that both lines are still in memory.
    QCOMPARE(fileBytesOrEmpty(logPath()), QByteArray());
    // This reaches the log without being handed it, and it keeps the order in which the lines were
    // written.
    flushAllLogs();
    QCOMPARE(fileBytesOrEmpty(logPath()), stamp + "one\n" + stamp + "two\n");
    log.write(QStringLiteral("three"), false);
    // The macro keeps processing events while it polls, so a timed flush can run. Five seconds
    // leave ample room beyond the one-second wait.
    QTRY_COMPARE_WITH_TIMEOUT(fileBytesOrEmpty(logPath()),
                              stamp + "one\n" + stamp + "two\n" + stamp + "three\n", 5000);
    log.write(QStringLiteral("four"), false);
    log.close();
    QVERIFY(fileBytesOrEmpty(logPath()).endsWith(stamp + "four\n"));
}

// The rows put CR, LF and bytes from 0x80 up on both sides of the sixteen-byte marks. Such a byte
// is one Latin-1 character but two bytes in the UTF-8 file, e9 becoming c3 a9, so a converted line
// can be longer than its input.
void TestLogFile::latin1LinesAsText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QByteArray("RETR 1");
    QTest::newRow("8-bit bytes") << QByteArray("caf\xe9 \xff\x80");
    QTest::newRow("CR and LF") << QByteArray("a\rb\nc\r\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("long, plain") << QByteArray("A line of body text in message 42, line 17.");
    QTest::newRow("8-bit byte late in the first sixteen")
        << QByteArray("abcdefghijklm\xe9nopqrstuvwxyz");
    QTest::newRow("LF at the end of the first sixteen") << QByteArray("abcdefghijklmno\nrest of it");
    QTest::newRow("long, 8-bit and CR past the first words")
        << QByteArray("0123456789abcdef caf\xe9 and more text\r with a CR, then \x7f\x80 end");
    // The bytes after the last whole sixteen: plain, or with one to convert among them.
    QTest::newRow("plain tail after sixteen") << QByteArray("0123456789abcdefXYZ");
    QTest::newRow("CR in the tail after sixteen") << QByteArray("0123456789abcdefXY\rZ");
    QTest::newRow("8-bit byte last after thirty-two")
        << QByteArray("0123456789abcdef0123456789abcdefXYZ\xe9");
    QTest::newRow("LF first in the tail") << QByteArray("0123456789abcdef\nXYZ");
    QTest::newRow("sixteen exactly") << QByteArray("0123456789abcdef");
}

// A protocol line written from its bytes is the line its text would have been.
void TestLogFile::latin1LinesAsText()
{
    QFETCH(QByteArray, bytes);
    RecordingEcho echo;
    {
        LogFile log(logPath(), 0);
        log.viewer = &echo;
        log.write(QStringLiteral("(1) <<<< ") + QString::fromLatin1(bytes), false);
        log.writeLatin1("(1) <<<< ", bytes, false);
    }
    // Breaks inside the text became spaces, so two lines hold exactly two LFs and split into three
    // parts, the last one empty.
    const QList<QByteArray> lines = fileBytesOrEmpty(logPath()).split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(1), lines.at(0));
    QCOMPARE(echo.lines.size(), 2);
    QCOMPARE(echo.lines.at(1), echo.lines.at(0));
}

// The lines of one piece are written as each would be alone, less its CRs and LF, also
// where a line carries the log past its limit into the next generation.
void TestLogFile::linesOfAPieceAsEachAlone_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<quint32>("limit");
    QTest::newRow("CR LF lines") << QByteArray("one\r\ntwo\r\n") << 0u;
    // Three LFs make three lines, each empty once its CRs are dropped, and each still written with
    // stamp and prefix.
    QTest::newRow("empty lines") << QByteArray("\r\n\n\r\r\n") << 0u;
    // Here CRs vanish instead of turning into spaces as write() does with them: the lines are "ab"
    // and "c".
    QTest::newRow("CR inside") << QByteArray("a\rb\r\nc\r\r\n") << 0u;
    QTest::newRow("8-bit bytes") << QByteArray("caf\xe9\r\n\xff\x80 0123456789abcdef\r\n") << 0u;
    QTest::newRow("bytes after the last LF are no line") << QByteArray("whole\r\npart") << 0u;
    // Each line costs 16 of stamp, 9 of prefix, its text and LF. The first gives 46, the second 46
    // + 37 = 83 and rotates, the third 36, the fourth 36 + 32 = 68 and rotates again. So ".old"
    // ends with the last two lines and the log is empty.
    QTest::newRow("past the limit on the way")
        << QByteArray("0123456789abcdef0123\r\nsecond line\r\nthird line\r\nfourth\r\n") << 60u;
}

void TestLogFile::linesOfAPieceAsEachAlone()
{
    QFETCH(QByteArray, piece);
    QFETCH(quint32, limit);
    const QString alonePath = dir.filePath(QStringLiteral("Alone"));
    // init() does not know this second log, so its files from the previous row are removed here.
    QFile::remove(alonePath);
    QFile::remove(alonePath + QStringLiteral(".old"));
    RecordingEcho together;
    RecordingEcho alone;
    {
        LogFile log(logPath(), limit);
        log.viewer = &together;
        log.writeLatin1Lines("(1) <<<< ", piece, false);
        LogFile each(alonePath, limit);
        each.viewer = &alone;
        // The reference splits the piece by hand: one line per LF, CRs taken out, each written
        // alone. The loop ends when no LF is left, so trailing bytes are not written.
        for (QByteArrayView rest = piece; rest.contains('\n');) {
            const qsizetype lf = rest.indexOf('\n');
            QByteArray line = rest.first(lf).toByteArray();
            line.removeIf([](char c) { return c == '\r'; });
            each.writeLatin1("(1) <<<< ", line, false);
            rest = rest.sliced(lf + 1);
        }
    }
    QCOMPARE(fileBytesOrEmpty(logPath()), fileBytesOrEmpty(alonePath));
    QCOMPARE(fileBytesOrEmpty(logPath() + QStringLiteral(".old")),
             fileBytesOrEmpty(alonePath + QStringLiteral(".old")));
    QCOMPARE(together.lines, alone.lines);
    // Guards against a false match in which neither log wrote anything.
    QVERIFY(!together.lines.isEmpty());
}

// No GUI is needed, but the application object this macro creates is, since waiting lines are
// flushed while events are processed.
QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
