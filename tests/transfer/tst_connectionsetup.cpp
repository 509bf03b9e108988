// Connections that cannot be set up as the account asks. A plain or STARTTLS account on a
// port that speaks TLS from the first byte meets a server that says nothing: the transfer
// ends within seconds with what to change, not after the minute of the reply time-out. A
// failed TLS handshake (a certificate the system does not trust) or such a silent server on
// a transfer the user started is shown to the user once, whatever "SilentTransferErrors"
// says; an automatic transfer only lists it.
#include "dovecotserver.h"
#include "mailfixture.h"
#include "transcript.h"

#include "accounts/transferscheduling.h"
#include "store/fetchedmessage.h"
#include "store/storing.h"
#include "toolkit/util/queuederrortexts.h"
#include "transfer/imapregistration.h"
#include "transfer/lineclient.h"
#include "transfer/nntpregistration.h"

#include <QElapsedTimer>
#include <QTcpServer>

using namespace mailfixture;

namespace {

const QString startTlsAdvice = QStringLiteral(
    "tick \"Encrypt communication with this server (SSL/TLS)\" and clear \"Allow encryption to "
    "be negotiated before enabling (STARTTLS)\"");
const QString pop3Advice =
    QStringLiteral("tick \"Encrypt communication with this server (SSL/TLS)\", then check the port.");

Account *account(AccountType type, quint16 port, quint32 flags, qint32 connections = 1,
                 qint32 autoSeconds = 0)
{
    return new Account(QStringLiteral("Box"), type, QStringLiteral("localhost"), port,
                       QStringLiteral("tester"), QStringLiteral("secret"),
                       flags | AccountFlag::Logging, autoSeconds, 0, connections, 0, 0, 0, 0, 0,
                       QString(), QString(), 0, 0, 0, 1);
}

// Something for an SMTP account to send, so that it connects.
bool queueMail(Account *sender)
{
    FetchedMessage queued;
    queued.target = groupStore().outbox();
    queued.account = sender;
    queued.raw = "X-ORVANE-RCPT-TO: <friend@example.org>\nFrom: tester@example.org\n"
                 "To: friend@example.org\nSubject: queued\nMessage-ID: <q.1@example.org>\n\nHi\n";
    return storeFetchedMessage(queued);
}

bool transferEnded(Account *a, int ms)
{
    return runUntil([a] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return a->runningTransfers == 0;
    }, ms);
}

QString errorTexts(const Account *a)
{
    QStringList texts;
    for (const FetcherError &error : a->errors)
        texts << error.text;
    return texts.join(QStringLiteral(" | "));
}

} // namespace

class TestConnectionSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dovecotListeners_data();
    void dovecotListeners();
    void silentServerSaysWhatToChange_data();
    void silentServerSaysWhatToChange();
    void userStartedFailureShownOnce_data();
    void userStartedFailureShownOnce();
    void userRequestWaitingForASlotStaysTheUsers();
    void userAskingWhileAnAutomaticTransferConnects();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<DovecotServer> dovecot;
};

void TestConnectionSetup::initTestCase()
{
    QVERIFY(startStore(environment, messages));
    const QString material = transferfixture::tlsMaterial();
    dovecot = std::make_unique<DovecotServer>(material + QStringLiteral("/good.pem"),
                                              material + QStringLiteral("/good.key"));
    dovecot->addUser(QStringLiteral("tester"), QStringLiteral("secret"));
    QVERIFY2(dovecot->start(), qPrintable(dovecot->log()));
    // Left on the server: every fetching row takes it once.
    dovecot->deliver(QStringLiteral("tester"), "Subject: one\r\nMessage-ID: <one@x>\r\n\r\nHi\r\n");
}

void TestConnectionSetup::cleanupTestCase()
{
    dovecot.reset();
}

void TestConnectionSetup::init()
{
    QVERIFY(resetStore());
    registerImapClients();
    registerNntpClient();
    transferTestPorts()->addImap();
    transferTestPorts()->addNews();
    errorTextQueue().texts().clear();
}

void TestConnectionSetup::cleanup()
{
    LineClient::setGreetingWaitForTesting(0);
    errorTextQueue().texts().clear();
    clearStore();
}

void TestConnectionSetup::dovecotListeners_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<QString>("listener");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("advice"); // empty: the transfer completes
    const quint32 tls = AccountFlag::UseTLS, fromStart = tls | AccountFlag::NoStartTLS;
    const AccountType imap = AccountType::OfflineIMAP, pop = AccountType::POP3;
    QTest::newRow("IMAP STARTTLS, plain listener") << imap << "imap" << tls << QString();
    QTest::newRow("IMAP TLS from the start, TLS listener") << imap << "imaps" << fromStart
                                                           << QString();
    QTest::newRow("IMAP STARTTLS, TLS listener") << imap << "imaps" << tls << startTlsAdvice;
    QTest::newRow("IMAP plain, TLS listener") << imap << "imaps" << quint32(0) << startTlsAdvice;
    QTest::newRow("POP3 plain, plain listener") << pop << "pop3" << quint32(0) << QString();
    QTest::newRow("POP3 SSL/TLS, TLS listener") << pop << "pop3s" << fromStart << QString();
    QTest::newRow("POP3 plain, TLS listener") << pop << "pop3s" << quint32(0) << pop3Advice;
}

// Against the real server, with the program's own greeting wait: a listener of TLS from the
// first byte never greets a plain client, and the transfer says so within seconds.
void TestConnectionSetup::dovecotListeners()
{
    QFETCH(AccountType, type);
    QFETCH(QString, listener);
    QFETCH(quint32, flags);
    QFETCH(QString, advice);
    const QMap<QString, quint16> ports = {{"imap", dovecot->imapPort},
                                          {"imaps", dovecot->imapsPort},
                                          {"pop3", dovecot->pop3Port},
                                          {"pop3s", dovecot->pop3sPort}};
    Account *a = account(type, ports.value(listener), flags);
    const qsizetype before = groupStore().inbox()->messageNumbers(a).size();
    QElapsedTimer clock;
    clock.start();
    a->transfer(true, true);
    QVERIFY(transferEnded(a, 30000));
    if (advice.isEmpty()) {
        QVERIFY2(a->errors.isEmpty(), qPrintable(errorTexts(a)));
        QCOMPARE(groupStore().inbox()->messageNumbers(a).size(), before + 1);
        return;
    }
    QVERIFY2(clock.elapsed() < LineClient::greetingWaitMs + 5000,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(a->errors.size(), 1);
    const QString text = a->errors.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("Unable to connect to account 'Box': The server said "
                                            "nothing within 8 seconds of the connection to port ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("It may expect TLS from the start of the connection.")),
             qPrintable(text));
    QVERIFY2(text.contains(advice), qPrintable(text));
    QVERIFY2(type == AccountType::POP3 || !text.contains(pop3Advice), qPrintable(text));
}

void TestConnectionSetup::silentServerSaysWhatToChange_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<int>("port");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("advice");
    const QString known = QStringLiteral("That port expects TLS from the start of the connection.");
    const QString maybe = QStringLiteral("It may expect TLS from the start of the connection.");
    const quint32 tls = AccountFlag::UseTLS;
    QTest::newRow("IMAP STARTTLS on 993") << AccountType::OfflineIMAP << 993 << tls << known
                                          << startTlsAdvice;
    QTest::newRow("online IMAP plain on 993") << AccountType::OnlineIMAP << 993 << quint32(0)
                                              << known << startTlsAdvice;
    QTest::newRow("POP3 plain on 995") << AccountType::POP3 << 995 << quint32(0) << known
                                       << pop3Advice;
    QTest::newRow("news STARTTLS on 563") << AccountType::News << 563 << tls << known
                                          << startTlsAdvice;
    QTest::newRow("SMTP STARTTLS on 465") << AccountType::SMTP << 465 << tls << known
                                          << startTlsAdvice;
    QTest::newRow("SMTP plain on 2525") << AccountType::SMTP << 2525 << quint32(0) << maybe
                                        << startTlsAdvice;
}

// A server that accepts and says nothing, for every client: the error names the port and
// the boxes to change, and comes after the greeting wait.
void TestConnectionSetup::silentServerSaysWhatToChange()
{
    QFETCH(AccountType, type);
    QFETCH(int, port);
    QFETCH(quint32, flags);
    QFETCH(QString, cause);
    QFETCH(QString, advice);
    LineClient::setGreetingWaitForTesting(300);
    transcript::Server server(QStringList{"wait"});
    Account *a = account(type, quint16(port), flags);
    if (type == AccountType::SMTP)
        QVERIFY(queueMail(a));
    a->transfer(true, true);
    QVERIFY(transferEnded(a, 10000));
    QCOMPARE(server.connectionsMade(), 1);
    QCOMPARE(server.received(), QByteArray());
    QCOMPARE(a->errors.size(), 1);
    const QString text = a->errors.first().text;
    QVERIFY2(text.contains(QStringLiteral("within 1 seconds of the connection to port %1.").arg(port)),
             qPrintable(text));
    QVERIFY2(text.contains(cause), qPrintable(text));
    QVERIFY2(text.contains(advice), qPrintable(text));
    // An automatic kind of report: only listed, as the setting asks.
    QVERIFY(errorTextQueue().texts().isEmpty());
}

void TestConnectionSetup::userStartedFailureShownOnce_data()
{
    QTest::addColumn<QString>("server"); // "untrusted", "silent", "refused"
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<int>("connections");
    QTest::addColumn<bool>("byUser");
    QTest::addColumn<bool>("silentSetting");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("listed");
    const AccountType pop = AccountType::POP3, news = AccountType::News;
    QTest::newRow("certificate, by hand") << "untrusted" << pop << 1 << true << true << 1 << 1;
    QTest::newRow("certificate, automatic") << "untrusted" << pop << 1 << false << true << 0 << 1;
    QTest::newRow("certificate, automatic, errors not silenced")
        << "untrusted" << pop << 1 << false << false << 1 << 1;
    QTest::newRow("certificate, by hand, errors not silenced")
        << "untrusted" << pop << 1 << true << false << 1 << 1;
    QTest::newRow("silent server, by hand") << "silent" << pop << 1 << true << true << 1 << 1;
    QTest::newRow("silent server, automatic") << "silent" << pop << 1 << false << true << 0 << 1;
    QTest::newRow("news, two silent connections, by hand")
        << "silent" << news << 2 << true << true << 1 << 2;
    // A refused connection is no fault of the account's setup: the setting decides.
    QTest::newRow("refused, by hand") << "refused" << pop << 1 << true << true << 0 << 1;
}

void TestConnectionSetup::userStartedFailureShownOnce()
{
    QFETCH(QString, server);
    QFETCH(AccountType, type);
    QFETCH(int, connections);
    QFETCH(bool, byUser);
    QFETCH(bool, silentSetting);
    QFETCH(int, boxes);
    QFETCH(int, listed);
    Config::setBool(ConfigKey::SilentTransferErrors, silentSetting);
    LineClient::setGreetingWaitForTesting(300);
    transferfixture::ServerProcess tlsServer;
    std::unique_ptr<transcript::Server> scripted;
    quint16 port = 110;
    quint32 flags = 0;
    if (server == QLatin1String("untrusted")) {
        QVERIFY2(tlsServer.startTlsServer(QStringLiteral("untrusted")), qPrintable(tlsServer.log()));
        port = tlsServer.port;
        flags = AccountFlag::UseTLS | AccountFlag::NoStartTLS;
    } else if (server == QLatin1String("silent")) {
        scripted = std::make_unique<transcript::Server>(
            QList<QStringList>(connections, QStringList{"wait"}));
    } else {
        scripted = std::make_unique<transcript::Server>(QList<QStringList>{});
    }
    Account *a = account(type, port, flags, connections, 60);
    if (byUser) {
        const UserTransferRequest request;
        a->transfer(true, true);
    } else {
        autoTransfer(false);
    }
    QVERIFY(transferEnded(a, 15000));
    QCOMPARE(a->errors.size(), listed);
    QCOMPARE(errorTextQueue().texts().size(), boxes);
    if (boxes == 0)
        return;
    // The box says what the list says, the socket's own words included.
    const QString box = errorTextQueue().texts().first();
    QVERIFY2(box.startsWith(QStringLiteral("Unable to connect to account 'Box':\n\n")), qPrintable(box));
    QCOMPARE(box.simplified(), a->errors.first().text);
    if (server == QLatin1String("untrusted"))
        QVERIFY2(box.contains(QStringLiteral("certificate"), Qt::CaseInsensitive), qPrintable(box));

    // The next automatic transfer of the account, failing the same way, is only listed.
    if (byUser && silentSetting) {
        errorTextQueue().texts().clear();
        transferfixture::ServerProcess again;
        if (server == QLatin1String("untrusted")) {
            QVERIFY2(again.startTlsServer(QStringLiteral("untrusted")), qPrintable(again.log()));
            a->setPort(again.port);
        } else {
            // The old transcripts go first: their destructor removes the scripted sockets.
            scripted.reset();
            scripted = std::make_unique<transcript::Server>(
                QList<QStringList>(connections, QStringList{"wait"}));
        }
        a->lastTransfer = 0;
        autoTransfer(false);
        QVERIFY(transferEnded(a, 15000));
        QCOMPARE(a->errors.size(), 2 * listed);
        QCOMPARE(a->errors.last().text, a->errors.first().text);
        QVERIFY2(errorTextQueue().texts().isEmpty(), qPrintable(errorTextQueue().texts().join(" | ")));
    }
}

// A transfer the user asked for while "FetchConcurrency" accounts were busy starts later,
// from the queue, and is still the user's.
void TestConnectionSetup::userRequestWaitingForASlotStaysTheUsers()
{
    Config::setInt(ConfigKey::FetchConcurrency, 1);
    LineClient::setGreetingWaitForTesting(300);
    // A real listener that accepts and says nothing: the scripted sockets would take the
    // other account's connection too.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    transferfixture::ServerProcess tlsServer;
    QVERIFY2(tlsServer.startTlsServer(QStringLiteral("untrusted")), qPrintable(tlsServer.log()));
    Account *busy = account(AccountType::POP3, silent.serverPort(), 0, 1, 60);
    Account *asked = new Account(QStringLiteral("Asked"), AccountType::POP3, QStringLiteral("localhost"),
                                 tlsServer.port, QStringLiteral("tester"), QStringLiteral("secret"),
                                 AccountFlag::UseTLS | AccountFlag::NoStartTLS, 0, 0, 1, 0, 0, 0,
                                 0, 0, QString(), QString(), 0, 0, 0, 2);
    autoTransfer(false);
    QCOMPARE(busy->runningTransfers, 1);
    {
        const UserTransferRequest request;
        asked->transfer(true, true);
    }
    QCOMPARE(asked->runningTransfers, 0);
    QCOMPARE(transferQueue().pending().size(), 1);
    QVERIFY(transferEnded(busy, 10000));
    QVERIFY(runUntil([asked] { return !asked->errors.isEmpty() && asked->runningTransfers == 0; },
                     15000));
    QCOMPARE(busy->errors.size(), 1);
    QCOMPARE(errorTextQueue().texts().size(), 1);
    QVERIFY2(errorTextQueue().texts().first().startsWith(QStringLiteral("Unable to connect to account 'Asked'")),
             qPrintable(errorTextQueue().texts().first()));
}

// Send and Receive while the account's automatic transfer is still connecting starts
// nothing new; the running transfer's failure is the answer the user waits for.
void TestConnectionSetup::userAskingWhileAnAutomaticTransferConnects()
{
    LineClient::setGreetingWaitForTesting(300);
    transcript::Server silent(QStringList{"wait"});
    Account *a = account(AccountType::OfflineIMAP, 10993, AccountFlag::UseTLS, 1, 60);
    autoTransfer(false);
    QCOMPARE(a->runningTransfers, 1);
    {
        const UserTransferRequest request;
        a->transfer(true, true);
    }
    QCOMPARE(a->runningTransfers, 1);
    QVERIFY(transferEnded(a, 10000));
    QCOMPARE(silent.connectionsMade(), 1);
    QCOMPARE(a->errors.size(), 1);
    QCOMPARE(errorTextQueue().texts().size(), 1);
    QCOMPARE(errorTextQueue().texts().first().simplified(), a->errors.first().text);
}

QTEST_MAIN(TestConnectionSetup)
#include "tst_connectionsetup.moc"
