// What the store says reaches the program: its log lines the global log, its status texts
// and progress the main window, its new arrivals the new-mail notifier.
#include "mainwindowfixture.h"
#include "app/appstorehooks.h"
#include "app/newmail.h"
#include "store/overview.h"
#include "store/storeevents.h"
#include "../store/storeportfakes.h"
#include "testenvironment.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/logfile.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <memory>

namespace {

// Keeps each line the global log echoes, so a test can read it without opening the log file. The
// recorder is a local of its test, so cleanup() clears the echo pointer before the next test logs
// anything.
struct EchoRecorder : LogEcho
{
    QStringList lines;
    void append(const QString &line) override { lines << line; }
};

// The new-mail pop-up's list as the notifier fills it: each row as "number|from|subject".
class ArrivalRows : public GroupViewer
{
public:
    using GroupViewer::GroupViewer;
    // The viewer owns the summary it is handed: the fields are copied into a row first, then the
    // summary is freed, so nothing may read it afterwards.
    void addMessage(Overview *summary) override
    {
        rows << QString::number(summary->number) + QLatin1Char('|') + summary->from + QLatin1Char('|')
                + summary->subject;
        delete summary;
    }

    QStringList rows;
};

// Answers every account as account 4.
class AccountFour final : public NoAccounts
{
public:
    // Ignores its argument, so otherHooksKept() can ask with a null account.
    int accountId(const Account *) override { return 4; }
};

} // namespace

class AppStoreHooksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { environment = std::make_unique<TestEnvironment>(); }
    // Runs before every test, so the hooks are installed repeatedly over one run. The log test
    // still expects exactly one echoed line, which holds only if a second install does not connect
    // twice.
    void init()
    {
        resetWindowState();
        installNoAccounts();
        installAppStoreHooks();
    }
    void cleanup()
    {
        // The test's window was a local and is destroyed by now, so the registered pointer must go
        // before another test sends a status or progress.
        mainWindows().setMain(nullptr);
        installNoAccounts();
        setGlobalLogEcho(nullptr);
    }
    void otherHooksKept();
    void logLinesReachTheGlobalLog();
    void statusTextsReachTheWindow_data();
    void statusTextsReachTheWindow();
    void nothingHappensWithoutAWindow();
    void progress_data();
    void progress();
    void arrivalsReachTheNotifier();

private:
    std::unique_ptr<TestEnvironment> environment;
};

void AppStoreHooksTest::otherHooksKept()
{
    AccountFour accounts;
    InstalledPort<StoreAccounts> installed(storeAccounts(), accounts);
    installAppStoreHooks();
    QCOMPARE(storeAccounts().installed(), &accounts);
    QCOMPARE(storeAccounts()->accountId(nullptr), 4);
}

void AppStoreHooksTest::logLinesReachTheGlobalLog()
{
    Config::setBool(ConfigKey::EnableLogging, true);
    resetGlobalLogForTesting();
    EchoRecorder echo;
    // Logged before the echo is attached, so that whatever the freshly reset log writes on opening
    // is not counted among the echoed lines.
    globalLog(QStringLiteral("opening"));
    setGlobalLogEcho(&echo);
    storeLog(QStringLiteral("Rebuilding ID hash table..."));
    QCOMPARE(echo.lines.size(), 1);
    QVERIFY2(echo.lines.first().contains(QStringLiteral("Rebuilding ID hash table...")),
             qPrintable(echo.lines.first()));
}

void AppStoreHooksTest::statusTextsReachTheWindow_data()
{
    QTest::addColumn<bool>("permanent");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("barMessage");
    const QString text = QStringLiteral("Storing message 3");
    QTest::newRow("passing") << false << false << text << QString();
    QTest::newRow("permanent") << true << false << text << QString();
    // A temporary text goes to the status bar and leaves the label at Ready; the other two rows
    // write the label and leave the bar empty.
    QTest::newRow("temporary") << false << true << QStringLiteral("Ready") << text;
}

// The store names its flags permanent, temporary; the window takes them the other way round.
void AppStoreHooksTest::statusTextsReachTheWindow()
{
    QFETCH(bool, permanent);
    QFETCH(bool, temporary);
    QFETCH(QString, label);
    QFETCH(QString, barMessage);
    auto window = buildWindow(Arrangement::Main);
    mainWindows().setMain(window.get());
    emit storeEvents().status(QStringLiteral("Storing message 3"), permanent, temporary);
    QCOMPARE(window->statusLabel()->text(), label);
    QCOMPARE(window->statusBar()->currentMessage(), barMessage);
}

// Passes by not crashing: no main window is set, and the second progress call also has a zero
// total.
void AppStoreHooksTest::nothingHappensWithoutAWindow()
{
    storeStatus(QStringLiteral("no window"));
    emit storeEvents().progress(1, 2);
    emit storeEvents().progress(0, 0);
}

void AppStoreHooksTest::progress_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    // 3 of 12 is 25 percent; the next row has the same ratio in GiB, where 3221225472 exceeds an
    // int's 2147483647. Its first factor is qint64, so the products are computed in 64 bits.
    QTest::newRow("messages") << qint64(3) << qint64(12) << 25;
    QTest::newRow("bytes past what an int holds")
        << qint64(3) * 1024 * 1024 * 1024 << qint64(12) * 1024 * 1024 * 1024 << 25;
    QTest::newRow("finished") << qint64(5'000'000'000) << qint64(5'000'000'000) << 100;
}

void AppStoreHooksTest::progress()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    auto window = buildWindow(Arrangement::Main);
    mainWindows().setMain(window.get());
    QProgressBar *bar = window->progressIndicator();
    QVERIFY(bar);
    emit storeEvents().progress(done, total);
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(qRound(100.0 * bar->value() / bar->maximum()), percent);
    emit storeEvents().progress(0, 0);
    // A reset QProgressBar holds a value one below its minimum, so both that and the minimum count
    // as empty.
    QVERIFY(bar->value() <= bar->minimum());
}

void AppStoreHooksTest::arrivalsReachTheNotifier()
{
    Config::setBool(ConfigKey::ChimeNewMail, false);
    Config::setBool(ConfigKey::AnnounceNewArrivals, true);
    Config::setBool(ConfigKey::UseSystemTray, false);
    // Must be set before the notifier is created, because the unchecked cast below relies on its
    // list being an ArrivalRows.
    setGroupViewerFactory([](QWidget *parent, bool search, bool inTab, MainWindow *owner,
                             bool newMailList, bool history) -> GroupViewer * {
        return new ArrivalRows(parent, search, inTab, owner, newMailList, history);
    });
    // Before the notifier is made and after it is gone, an arrival reaches nothing.
    emit storeEvents().messageArrived(nullptr, 6, QStringLiteral("Ann"), QStringLiteral("Early"));
    QVERIFY(createNewMailNotifier());
    auto *rows = static_cast<ArrivalRows *>(NewMail::instance()->arrivalList());
    emit storeEvents().messageArrived(nullptr, 7, QStringLiteral("Ann"), QStringLiteral("Hello"));
    // Just the middle arrival is listed: number 6 came too early and is not replayed.
    QCOMPARE(rows->rows, QStringList{QStringLiteral("7|Ann|Hello")});
    deleteNewMailNotifier();
    emit storeEvents().messageArrived(nullptr, 8, QStringLiteral("Ann"), QStringLiteral("Again"));
    setGroupViewerFactory({});
}

QTEST_MAIN(AppStoreHooksTest)
#include "tst_appstorehooks.moc"
