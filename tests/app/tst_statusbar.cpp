/*
 * Checks how a status line chooses between a lasting resting text, a passing report and a
 * temporary status bar message, and how small helpers drive a progress bar. The status code reads
 * a test clock, so a report ages only when a test adds seconds to it. Refreshes are explicit too:
 * a test sends an empty text and looks at what the label falls back to. The log tests read back a
 * file in the shared config directory, so the log is reset and its file removed after every test.
 */
#include "app/statusbartext.h"

#include "testenvironment.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/globallog.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <memory>

namespace {

// 2026-12-15 08:00:00 UTC.
constexpr qint64 fixedNow = 1797321600;

} // namespace

class StatusBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sixSecondRule_data();
    void sixSecondRule();
    void reportsEveryFewSecondsKeepTheLabel();
    void permanentTextIsTheRestingText_data();
    void permanentTextIsTheRestingText();
    void temporaryTextUsesTheBarMessage();
    void onlyTransientTextsAreLogged();
    void nothingLoggedWhileLoggingIsOff();
    void progressTotal_data();
    void progressTotal();
    void progressWithoutBar();

private:
    QString logText();

    std::unique_ptr<TestEnvironment> environment;
    // The lambda installed in init() captures this object and reads the member on each call, so
    // adding to it moves the clock at once.
    qint64 now = fixedNow;
};

void StatusBarTest::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    QVERIFY(createConfigDirectories());
}

void StatusBarTest::init()
{
    now = fixedNow;
    setClockForTesting([this] { return now; });
    // Set again before each test because nothingLoggedWhileLoggingIsOff() turns logging off, which
    // would otherwise carry over into later tests.
    Config::setBool(ConfigKey::EnableLogging, true);
    Config::setInt(ConfigKey::MainLogSize, 1024);
}

void StatusBarTest::cleanup()
{
    setClockForTesting({});
    resetGlobalLogForTesting();
    QFile::remove(configDirectory() + QStringLiteral("/Log"));
}

// Closes the log before reading, so that written lines are in the file. A file that cannot be
// opened reads as empty text, which lets "not logged" checks hold when nothing was written. The
// log can be used again afterwards: a later report is appended.
QString StatusBarTest::logText()
{
    closeGlobalLog();
    QFile file(configDirectory() + QStringLiteral("/Log"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void StatusBarTest::sixSecondRule_data()
{
    QTest::addColumn<qint64>("later");
    QTest::addColumn<QString>("shown");

    QTest::newRow("refresh at once") << qint64(0) << "Fetched 3 messages";
    QTest::newRow("5 seconds later") << qint64(5) << "Fetched 3 messages";
    QTest::newRow("6 seconds later") << qint64(6) << "7 messages, 2 unread";
    QTest::newRow("an hour later") << qint64(3600) << "7 messages, 2 unread";
    // A clock set back gives the report a negative age, which counts as fresh, so the report
    // stays.
    QTest::newRow("clock set back 1 second") << qint64(-1) << "Fetched 3 messages";
    QTest::newRow("clock set back a day") << qint64(-86400) << "Fetched 3 messages";
}

void StatusBarTest::sixSecondRule()
{
    QFETCH(qint64, later);
    QFETCH(QString, shown);

    QLabel label;
    QStatusBar bar;
    StatusText status(&label, &bar);
    // The last argument marks the resting text. With both flags false the text is a passing report
    // that covers it.
    status.setStatus(QStringLiteral("7 messages, 2 unread"), false, true);
    status.setStatus(QStringLiteral("Fetched 3 messages"), false, false);
    QCOMPARE(label.text(), QStringLiteral("Fetched 3 messages"));

    now += later;
    // An empty passing text is a refresh: it shows nothing itself, but brings back the resting
    // text once the report is six seconds old.
    status.setStatus(QString(), false, false);
    QCOMPARE(label.text(), shown);
}

void StatusBarTest::reportsEveryFewSecondsKeepTheLabel()
{
    QLabel label;
    StatusText status(&label, nullptr);
    // Each report restarts the six seconds. At the second refresh the clock is 8 seconds past the
    // first report but only 4 past the second, so the label must hold.
    for (int i = 0; i < 5; ++i) {
        status.setStatus(QStringLiteral("Sending %1").arg(i), false, false);
        now += 4;
        status.setStatus(QString(), false, false);
        QCOMPARE(label.text(), QStringLiteral("Sending %1").arg(i));
    }
    // The last report was 4 seconds old, so 2 more reach the limit. No resting text was ever set,
    // hence "Ready".
    now += 2;
    status.setStatus(QString(), false, false);
    QCOMPARE(label.text(), QStringLiteral("Ready"));
}

void StatusBarTest::permanentTextIsTheRestingText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("resting");

    QTest::newRow("counts") << "1 message, 1 unread" << "1 message, 1 unread";
    QTest::newRow("empty gives Ready") << "" << "Ready";
}

void StatusBarTest::permanentTextIsTheRestingText()
{
    QFETCH(QString, text);
    QFETCH(QString, resting);

    QLabel label;
    StatusText status(&label, nullptr);
    status.setStatus(QStringLiteral("0 messages"), false, true);
    status.setStatus(QStringLiteral("Connecting"), false, false);
    // Shown at once, even over a fresh transient report.
    status.setStatus(text, false, true);
    QCOMPARE(label.text(), resting);
    QCOMPARE(status.restingText(), resting);
    now += 6;
    status.setStatus(QString(), false, false);
    QCOMPARE(label.text(), resting);
}

void StatusBarTest::temporaryTextUsesTheBarMessage()
{
    QLabel label;
    QStatusBar bar;
    StatusText status(&label, &bar);
    status.setStatus(QStringLiteral("mailto:ann@example.org"), true, false);
    QCOMPARE(bar.currentMessage(), QStringLiteral("mailto:ann@example.org"));
    QCOMPARE(label.text(), QString());
    // Age does not remove a temporary text; it stays until an empty temporary text replaces it.
    now += 60;
    QCOMPARE(bar.currentMessage(), QStringLiteral("mailto:ann@example.org"));
    status.setStatus(QString(), true, false);
    QCOMPARE(bar.currentMessage(), QString());
    QCOMPARE(status.lastTransientTime(), qint64(0));
}

void StatusBarTest::onlyTransientTextsAreLogged()
{
    QLabel label;
    QStatusBar bar;
    StatusText status(&label, &bar);
    status.setStatus(QStringLiteral("12 messages, 4 unread"), false, true);
    status.setStatus(QStringLiteral("http://example.org/hover"), true, false);
    status.setStatus(QStringLiteral("Compacting Inbox"), false, false);
    status.setStatus(QString(), false, false);
    status.setStatus(QString(), true, false);

    const QString log = logText();
    QCOMPARE(log.count(QStringLiteral("Compacting Inbox")), 1);
    QVERIFY(!log.contains(QStringLiteral("12 messages")));
    QVERIFY(!log.contains(QStringLiteral("hover")));

    // Repeating the same text is logged again, whereas the empty refreshes above added no line.
    status.setStatus(QStringLiteral("Compacting Inbox"), false, false);
    QCOMPARE(logText().count(QStringLiteral("Compacting Inbox")), 2);
}

void StatusBarTest::nothingLoggedWhileLoggingIsOff()
{
    Config::setBool(ConfigKey::EnableLogging, false);
    QLabel label;
    StatusText status(&label, nullptr);
    status.setStatus(QStringLiteral("Compacting Inbox"), false, false);
    QCOMPARE(label.text(), QStringLiteral("Compacting Inbox"));
    QVERIFY(!logText().contains(QStringLiteral("Compacting")));
}

// Totals below 2 are raised to 2, so -4, 0 and 1 give the same maximum.
void StatusBarTest::progressTotal_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("maximum");

    QTest::newRow("0 gives 2") << 0 << 2;
    QTest::newRow("1 gives 2") << 1 << 2;
    QTest::newRow("negative gives 2") << -4 << 2;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("250") << 250 << 250;
}

void StatusBarTest::progressTotal()
{
    QFETCH(int, total);
    QFETCH(int, maximum);

    QProgressBar bar;
    setProgressTotal(&bar, total);
    QCOMPARE(bar.maximum(), maximum);
    setProgress(&bar, 1);
    QCOMPARE(bar.value(), 1);
    resetProgress(&bar);
    // A reset bar stands one below its minimum, for instance -1 with a minimum of 0, and keeps its
    // maximum.
    QCOMPARE(bar.value(), bar.minimum() - 1);
    QCOMPARE(bar.maximum(), maximum);
}

// Passes if the helpers simply return when there is no bar.
void StatusBarTest::progressWithoutBar()
{
    setProgressTotal(nullptr, 5);
    setProgress(nullptr, 3);
    resetProgress(nullptr);
}

QTEST_MAIN(StatusBarTest)
#include "tst_statusbar.moc"
