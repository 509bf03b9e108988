/*
 * Tests how fetch errors reported on an account travel to its log, the error text queue, the
 * account's own error list, the status rows and the errors window. Tests create accounts with
 * newAccount() and mostly call reportFetchError() directly, while the status window tests
 * construct a Fetcher. The process-wide state behind these is set up in init() and taken down in
 * cleanup(), so each test starts with no accounts and no errors. A fixed clock and time zone make
 * the copied timestamps predictable.
 */
#include "messagerecorder.h"
#include "testenvironment.h"
#include "transferports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountevents.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/queuederrortexts.h"
#include "transfer/fetcher.h"
#include "transfer/fetchercontrol.h"
#include "transfer/fetchererrorlist.h"
#include "transfer/transferregistration.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <ctime>
#include <memory>

namespace {

// Logging is switched on so that accountLog() has a file to read. Tests don't delete the returned
// account; cleanup() does that through deleteAllAccounts(). Tests with two accounts give them
// different ids.
Account *newAccount(const QString &name, qint32 id)
{
    return new Account(name, AccountType::POP3, QStringLiteral("h"), 110, QString(), QString(),
                       AccountFlag::Logging, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0,
                       0, id);
}

// Closes the log before reading the file back. A file that can't be opened gives an empty array,
// so a log that was never written and an empty one look the same to the caller.
QByteArray accountLog(Account *account)
{
    account->closeLog();
    QFile file(account->logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTransferErrors : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reasons_data();
    void reasons();
    void loginRefusalAsksAgain();
    void multiLineDetailIsOneLine();
    void copyAllAndClearAll();
    void errorsWindowFollowsAccounts();
    void statusWindowOpensAndHides_data();
    void statusWindowOpensAndHides();
    void stopButtonAbortsClient();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    // One entry per transfersChanged signal: the transfer count, or -1 if any fetch error exists
    // at that moment.
    QList<int> indicator;
};

void TestTransferErrors::initTestCase()
{
    // tzset() makes the C library pick up the changed TZ, so local times come out as UTC on every
    // machine.
    qputenv("TZ", "UTC");
    tzset();
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
    // 1797314400 seconds is 20802 days and 6 hours after the epoch, 2026-12-15 06:00:00 UTC, the
    // time copyAllAndClearAll() expects in the copied text.
    setClockForTesting([] { return qint64(1797314400); });
}

void TestTransferErrors::init()
{
    // Settings changed by one test, such as SilentTransferErrors, must not reach the next.
    Config::resetToDefaults();
    installTransferHooks();
    transferTestPorts().emplace();
    indicator.clear();
    connect(&accountEvents(), &AccountEvents::transfersChanged, this,
            [this](int transfers) { indicator << (hasFetcherErrors() ? -1 : transfers); });
    errorTextQueue().texts().clear();
    FetcherControl::createInstance(nullptr);
}

void TestTransferErrors::cleanup()
{
    // The files have to go while the account objects still exist, so this loop comes before
    // deleteAllAccounts().
    for (Account *account : accountStore().accounts())
        account->deleteFiles(false);
    clearFetcherErrors();
    deleteAllAccounts();
    // Tests that never opened the errors window are fine here if instance() is null, since
    // deleting a null pointer does nothing.
    delete FetcherErrorList::instance();
    FetcherControl::destroyInstance();
    transferTestPorts().reset();
    // The test object outlives each test, so without this every init() would add another
    // connection and one signal would append several entries to indicator.
    disconnect(&accountEvents(), &AccountEvents::transfersChanged, this, nullptr);
}

void TestTransferErrors::reasons_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<bool>("listed");

    // The position in this list is the reason number, so its 14 entries must match the loop's 0 to
    // 13. An empty text marks a reason that is reported nowhere.
    const QStringList texts = {
        QString(),
        QString(),
        QString(),
        "Unable to connect to account 'Box':\n\nthe detail",
        "Service unavailable for account 'Box':\n\nthe detail",
        "Unexpected response received from account 'Box':\n\nthe detail",
        "Account 'Box' completed transfer with errors:\n\nthe detail",
        "Unable to login to account 'Box':\n\nthe detail",
        "Unexpected response received from account 'Box':\n\nthe detail",
        "Unexpected response received from account 'Box':\n\nthe detail",
        "Account 'Box' has timed out",
        "Error received from account 'Box':\n\nthe detail",
        "Account 'Box' closed connection unexpectedly",
        QString(),
    };
    for (int reason = 0; reason <= 13; ++reason) {
        for (bool silent : {true, false}) {
            // Reason 10 is listed in both modes but queued only when loud. Reason 11 is queued in
            // both modes and never listed. Reason 0 has no text, so it is neither.
            const bool worded = !texts.at(reason).isEmpty();
            QTest::addRow("%d %s", reason, silent ? "silent" : "loud")
                << reason << silent << texts.at(reason) << (worded && (reason == 11 || !silent))
                << (worded && reason != 11);
        }
    }
}

void TestTransferErrors::reasons()
{
    QFETCH(int, reason);
    QFETCH(bool, silent);
    QFETCH(QString, text);
    QFETCH(bool, queued);
    QFETCH(bool, listed);

    Config::setBool(ConfigKey::SilentTransferErrors, silent);
    Account *account = newAccount(QStringLiteral("Box"), 1);
    // The window is opened before the report, so the item count below checks that an open window
    // picks up a new error.
    FetcherErrorList::open(nullptr);
    account->reportFetchError(AccountFetchReason(reason), QStringLiteral("the detail"));

    const QByteArray log = accountLog(account);
    // The log holds the text on a single line, with the blank line after the colon folded to a
    // space, while the queue below keeps the original line breaks.
    if (text.isEmpty())
        QVERIFY(log.isEmpty());
    else
        QVERIFY2(log.contains(text.simplified().toUtf8() + '\n'), log.constData());
    QCOMPARE(errorTextQueue().texts(), queued ? QStringList{text} : QStringList());
    QCOMPARE(account->errors.size(), listed ? 1 : 0);
    QCOMPARE(bool(account->errorRow), listed);
    QCOMPARE(FetcherErrorList::instance()->view()->topLevelItemCount(), listed ? 1 : 0);
    QCOMPARE(hasFetcherErrors(), listed);
    if (listed) {
        QCOMPARE(account->errors.first().text, text.simplified());
        QCOMPARE(account->errorRow->statusText(), QStringLiteral("Errors"));
        QVERIFY(!account->errorRow->stopButton()->isEnabled());
        // value() returns 0 for an index out of range, so an empty list fails the comparison
        // instead of asserting inside QList.
        QCOMPARE(indicator.value(indicator.size() - 1), -1);
    }
}

void TestTransferErrors::loginRefusalAsksAgain()
{
    Account *account = newAccount(QStringLiteral("Box"), 1);
    // A new account starts out logged in. Only the login failure clears the flag here; the
    // unexpected response before it leaves it set.
    QVERIFY(account->loggedIn);
    account->reportFetchError(FetchUnexpectedResponse, QStringLiteral("no"));
    QVERIFY(account->loggedIn);
    account->reportFetchError(FetchLoginFailed, QStringLiteral("bad password"));
    QVERIFY(!account->loggedIn);
}

void TestTransferErrors::multiLineDetailIsOneLine()
{
    Account *account = newAccount(QStringLiteral("Box"), 1);
    account->reportFetchError(FetchUnexpectedResponse,
                              QStringLiteral("-ERR first\r\n  second\tpart\n"));
    QCOMPARE(account->errors.first().text,
             QStringLiteral("Unexpected response received from account 'Box': -ERR first second "
                            "part"));
    // One newline in the whole log shows that the CR LF, the tab and the trailing newline in the
    // detail did not split the entry.
    QCOMPARE(accountLog(account).count('\n'), 1);
}

void TestTransferErrors::copyAllAndClearAll()
{
    Account *first = newAccount(QStringLiteral("First"), 1);
    Account *second = newAccount(QStringLiteral("Second"), 2);
    // Second reports before First, yet the copied text has First's errors on top: lines are
    // grouped by account, not by time of report.
    second->reportFetchError(FetchTimedOut, QString());
    first->reportFetchError(FetchConnectionClosed, QString());
    first->reportFetchError(FetchTimedOut, QString());
    // Three errors but two rows, because an account's errors share one status row.
    QCOMPARE(FetcherControl::instance()->rows(), 2);

    FetcherErrorList::open(FetcherControl::instance());
    FetcherErrorList *list = FetcherErrorList::instance();
    list->slotCopy();
    QCOMPARE(QApplication::clipboard()->text(),
             QStringLiteral("First\t2026-12-15 06:00:00\tAccount 'First' closed connection "
                            "unexpectedly\n"
                            "First\t2026-12-15 06:00:00\tAccount 'First' has timed out\n"
                            "Second\t2026-12-15 06:00:00\tAccount 'Second' has timed out"));
    QCOMPARE(list->view()->topLevelItemCount(), 3);

    // Clearing also removes the status rows, which exist here only because of errors, and hides
    // the window. The last indicator entry then falls from -1 to 0.
    list->slotClear();
    QVERIFY(!hasFetcherErrors());
    QVERIFY(!first->errorRow);
    QCOMPARE(FetcherControl::instance()->rows(), 0);
    QVERIFY(!list->isVisible());
    QCOMPARE(list->view()->topLevelItemCount(), 0);
    QCOMPARE(indicator.last(), 0);
}

void TestTransferErrors::errorsWindowFollowsAccounts()
{
    Account *gone = newAccount(QStringLiteral("Gone"), 1);
    Account *kept = newAccount(QStringLiteral("Kept"), 2);
    gone->reportFetchError(FetchTimedOut, QString());
    kept->reportFetchError(FetchTimedOut, QString());
    FetcherErrorList::open(nullptr);
    QTreeWidget *view = FetcherErrorList::instance()->view();
    QCOMPARE(view->topLevelItemCount(), 2);
    kept->setName(QStringLiteral("Renamed"));
    // Renaming updates the existing item in place. Once the first account is removed, the same
    // item moves from index 1 to 0.
    QCOMPARE(view->topLevelItem(1)->text(0), QStringLiteral("Renamed"));
    gone->remove();
    QCOMPARE(view->topLevelItemCount(), 1);
    QCOMPARE(view->topLevelItem(0)->text(0), QStringLiteral("Renamed"));
}

void TestTransferErrors::statusWindowOpensAndHides_data()
{
    QTest::addColumn<bool>("openOnFetch");
    QTest::addColumn<bool>("userOpens");
    QTest::addColumn<bool>("visibleWhileRunning");
    QTest::addColumn<bool>("visibleAfter");

    QTest::newRow("opens itself, hides after") << true << false << true << false;
    QTest::newRow("opened by the user stays") << true << true << true << true;
    QTest::newRow("without the setting stays hidden") << false << false << false << false;
}

void TestTransferErrors::statusWindowOpensAndHides()
{
    QFETCH(bool, openOnFetch);
    QFETCH(bool, userOpens);
    QFETCH(bool, visibleWhileRunning);
    QFETCH(bool, visibleAfter);

    Config::setBool(ConfigKey::OpenStatusOnFetch, openOnFetch);
    Account *account = newAccount(QStringLiteral("Box"), 1);
    FetcherControl *control = FetcherControl::instance();
    {
        // The inner scope stands for the transfer's lifetime: constructing the client starts it in
        // the status window, and the closing brace ends it.
        Fetcher client(account);
        QCOMPARE(control->isVisible(), visibleWhileRunning);
        // In the row that uses this the window is already visible, so the call changes only
        // whether it stays open once the client is gone.
        if (userOpens)
            FetcherControl::showWindow(true, false);
    }
    QCOMPARE(control->isVisible(), visibleAfter);
    FetcherControl::showWindow(false, false);
    QVERIFY(!control->isVisible());
}

void TestTransferErrors::stopButtonAbortsClient()
{
    class StoppableClient : public Fetcher
    {
    public:
        using Fetcher::Fetcher;
        // Counts the call instead of aborting, so the test sees exactly one abort per click.
        void abortFetch() override { ++aborts; }
        int aborts = 0;
    };
    Account *account = newAccount(QStringLiteral("Box"), 1);
    StoppableClient client(account);
    // click() runs directly connected slots before it returns, so the count can be checked without
    // spinning the event loop.
    client.statusRow()->stopButton()->click();
    QCOMPARE(client.aborts, 1);
}

QTEST_MAIN(TestTransferErrors)
#include "tst_transfererrors.moc"
