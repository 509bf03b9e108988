/*
 * Checks what transfer clients share whatever their protocol: serial numbers in the log, status
 * rows, the busy count, aborts, masking of secrets and the stuffing of dots in a message. Most
 * tests build a logging account, attach one or more client doubles to it and drive them by direct
 * calls, with an OSocket that is never connected. They then read the account's log file or the
 * failures the double noted. Accounts and the fetcher control outlive a single test, so cleanup
 * removes both before the next one starts.
 */
#include "messagerecorder.h"
#include "testenvironment.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "transfer/fetcher.h"
#include "transfer/fetchercontrol.h"
#include "transfer/osocket_p.h"

#include <QPushButton>
#include <QSslSocket>

#include <QFile>
#include <QTest>

#include <memory>

namespace {

// A client double: its idle state is set by the test, its failures are recorded.
class RecordingClient : public Fetcher
{
    Q_OBJECT

public:
    using Fetcher::Fetcher;
    bool isIdle() const override { return idle; }
    // Notes the abort in the same list as failures, with an empty text, so that a test can tell
    // that the account reached this client.
    void abortFetch() override { failures << qMakePair(FetchAborted, QString()); }

    // False from the start, so a new double counts as busy until a test says otherwise;
    // busyCountSkipsIdleClients relies on this.
    bool idle = false;
    QList<QPair<AccountFetchReason, QString>> failures;

protected:
    void fail(AccountFetchReason reason, const QString &text) override
    {
        failures << qMakePair(reason, text);
    }
};

// Closes the account's log before reading the file through a handle of its own. A file that can't
// be opened gives an empty array, so a check that some text is absent proves nothing unless
// another check shows that the log has lines.
QByteArray accountLog(Account *account)
{
    account->closeLog();
    QFile file(account->logPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Logging is always added to the flags because the tests judge the clients by the log. The
// password is the text that secretLinesAreMasked searches for, so the two must change together.
Account *loggingAccount(quint32 flags = 0)
{
    return new Account(QStringLiteral("Box"), AccountType::POP3, QStringLiteral("h"), 110,
                       QStringLiteral("joe"), QStringLiteral("Pa55word"),
                       AccountFlag::Logging | flags, 0, 0, 0, 0, 0, 0, 0, 0, QString(),
                       QString(), 0, 0, 0, 1);
}

} // namespace

class TestFetcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void serialInEveryLogLine();
    void statusWithAndWithoutWindow();
    void accountDeletedMidRun();
    void busyCountSkipsIdleClients();
    void abortReachesEveryClient();
    void secretLinesAreMasked_data();
    void secretLinesAreMasked();
    void secretRefusedWithoutTls();
    void dotStuffing_data();
    void dotStuffing();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestFetcher::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
}

void TestFetcher::cleanup()
{
    // The files go while the account objects still exist, since the next step takes those objects
    // away.
    for (Account *account : accountStore().accounts())
        account->deleteFiles(false);
    deleteAllAccounts();
    // A control left over from statusWithAndWithoutWindow would outlast that test, whose first
    // half expects a client to have no status row.
    FetcherControl::destroyInstance();
}

void TestFetcher::serialInEveryLogLine()
{
    Account *account = loggingAccount();
    RecordingClient first(account);
    RecordingClient second(account);
    RecordingClient third(account);
    // Serials are compared with the first client's, not with fixed numbers, so the test doesn't
    // depend on how many clients were made before it.
    QCOMPARE(second.serial(), first.serial() + 1);
    QCOMPARE(third.serial(), first.serial() + 2);
    OSocket socket(false, nullptr);
    third.sendLine(&socket, "NOOP");
    third.receivedLine("+OK fine\r\n");
    const QByteArray log = accountLog(account);
    const QByteArray serial = QByteArray::number(third.serial());
    QVERIFY2(log.contains("(" + serial + ") >>>> NOOP\n"), log.constData());
    QVERIFY2(log.contains("(" + serial + ") <<<< +OK fine\n"), log.constData());
}

void TestFetcher::statusWithAndWithoutWindow()
{
    Account *account = loggingAccount();
    {
        // The inner block ends this client before the control is created, so the single row
        // counted later can only belong to the second client. Without a control there is no row,
        // yet the text still reaches the log.
        RecordingClient client(account);
        QVERIFY(!client.statusRow());
        client.setStatus(QStringLiteral("Connecting to h..."), true);
        QVERIFY(accountLog(account).contains(") Connecting to h...\n"));
    }
    FetcherControl::createInstance(nullptr);
    RecordingClient client(account);
    QVERIFY(client.statusRow());
    QCOMPARE(FetcherControl::instance()->rows(), 1);
    client.setStatus(QStringLiteral("Fetching"), false);
    QCOMPARE(client.statusRow()->statusText(), QStringLiteral("Fetching"));
    QVERIFY(client.statusRow()->stopButton()->isEnabled());
}

void TestFetcher::accountDeletedMidRun()
{
    Account *account = loggingAccount();
    // The path has to be read before the delete; afterwards the client's account() is null and its
    // calls must do nothing, or return false, without the account.
    const QString path = account->logPath();
    RecordingClient client(account);
    delete account;
    QVERIFY(!client.account());
    client.log(QStringLiteral("nobody hears this"));
    client.setStatus(QStringLiteral("nor this"), true);
    OSocket socket(false, nullptr);
    QVERIFY(!client.sendSecretLine(&socket, "PASS x"));
    QVERIFY(!QFile::exists(path) || !QFile(path).size());
}

void TestFetcher::busyCountSkipsIdleClients()
{
    Account *account = loggingAccount();
    // Taken as a baseline so that the checks measure only the clients made here. The sender adds
    // one, the idle client none, and the one in the inner block counts until it is destroyed.
    const int before = Fetcher::busyCount();
    RecordingClient sender(account);
    RecordingClient kept(account);
    kept.idle = true;
    QCOMPARE(Fetcher::busyCount(), before + 1);
    {
        RecordingClient another(account);
        QCOMPARE(Fetcher::busyCount(), before + 2);
    }
    QCOMPARE(Fetcher::busyCount(), before + 1);
}

void TestFetcher::abortReachesEveryClient()
{
    Account *account = loggingAccount();
    RecordingClient one(account);
    RecordingClient two(account);
    account->abort();
    QCOMPARE(one.failures.size(), 1);
    QCOMPARE(two.failures.first().first, FetchAborted);
}

void TestFetcher::secretLinesAreMasked_data()
{
    QTest::addColumn<QByteArray>("line");
    // Texts the caller names as secret in addition to the password. Rows with an empty list show
    // that the account's password is masked without being named, both plain and in base64.
    QTest::addColumn<QList<QByteArray>>("secrets");

    const QByteArray password = "Pa55word";
    QTest::newRow("USER/PASS") << QByteArray("PASS " + password) << QList<QByteArray>{};
    QTest::newRow("IMAP LOGIN") << QByteArray("a1 LOGIN joe \"" + password + "\"")
                                << QList<QByteArray>{};
    QTest::newRow("base64 password") << password.toBase64() << QList<QByteArray>{};
    // The length of 5 is needed because the literal begins with a NUL: without it the array would
    // end before its first character.
    const QByteArray plain = (QByteArray("\0joe\0", 5) + password).toBase64();
    QTest::newRow("PLAIN blob") << QByteArray("AUTH PLAIN " + plain) << QList<QByteArray>{plain};
    QTest::newRow("CRAM-MD5 answer")
        << QByteArray("am9lIDNmNjRlYzQ5") << QList<QByteArray>{"am9lIDNmNjRlYzQ5"};
    QTest::newRow("APOP digest") << QByteArray("APOP joe c4c9334bac560ecc979e58001b3e22fb")
                                 << QList<QByteArray>{"c4c9334bac560ecc979e58001b3e22fb"};
}

void TestFetcher::secretLinesAreMasked()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<QByteArray>, secrets);

    Account *account = loggingAccount();
    RecordingClient client(account);
    OSocket socket(false, nullptr);
    client.sendSecretLine(&socket, line, secrets);
    const QByteArray log = accountLog(account);
    // Shows that the line was logged at all; with an empty log the checks below would pass for
    // nothing.
    QVERIFY(log.contains(">>>> "));
    QVERIFY2(!log.contains("Pa55word"), log.constData());
    QVERIFY2(!log.contains(QByteArray("Pa55word").toBase64()), log.constData());
    for (const QByteArray &secret : secrets)
        QVERIFY2(!log.contains(secret), log.constData());
    QVERIFY(client.failures.isEmpty());
}

void TestFetcher::secretRefusedWithoutTls()
{
    Account *account = loggingAccount(AccountFlag::UseTLS);
    RecordingClient client(account);
    OSocket socket(false, nullptr);
    QVERIFY(!client.sendSecretLine(&socket, "PASS Pa55word"));
    QCOMPARE(client.failures.size(), 1);
    QCOMPARE(client.failures.first().first, FetchUnexpectedResponse);
    QCOMPARE(client.failures.first().second, QStringLiteral("TLS required"));
    QVERIFY(!accountLog(account).contains("PASS"));
    // Nothing waits in the socket either, so the refusal came before the line was written and not
    // just before it was logged.
    QCOMPARE(socket.socket()->bytesToWrite(), qint64(0));
}

void TestFetcher::dotStuffing_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("wire");

    // An empty message still becomes one empty line, followed by the line with the closing dot.
    QTest::newRow("empty") << QByteArray() << QByteArray("\r\n.\r\n");
    // A line starting with a dot gains one more, so one dot becomes two and two become three. The
    // three line feeds at the end shrink to the single line end before the closing dot.
    QTest::newRow("leading dots, trailing empty lines")
        << QByteArray("plain\n.one dot\n..two dots\n\n\n")
        << QByteArray("plain\r\n..one dot\r\n...two dots\r\n.\r\n");
    QTest::newRow("single dot") << QByteArray(".") << QByteArray("..\r\n.\r\n");
    QTest::newRow("CR LF input keeps one CR") << QByteArray("a\r\nb\r\n")
                                             << QByteArray("a\r\nb\r\n.\r\n");
    QTest::newRow("no final LF") << QByteArray("x\ny") << QByteArray("x\r\ny\r\n.\r\n");
}

void TestFetcher::dotStuffing()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, wire);
    QCOMPARE(dotStuffMessage(message), wire);
}

QTEST_MAIN(TestFetcher)
#include "tst_fetcher.moc"
