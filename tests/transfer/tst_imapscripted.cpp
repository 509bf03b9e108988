// The IMAP client against a scripted server, for what a real server will not say: split
// and odd literals, interleaved untagged data, alerts, hostile greetings and STARTTLS
// answers, huge literals and endless lines, odd delimiters and folder names, refused
// commands, silence, closes and a certificate for another name.
#include "imaptestsupport.h"

#include "toolkit/util/textfiles.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

using namespace imaptest;

namespace {

// One step of a scenario: wait for a client line starting with expect, or send bytes (split
// sends them one byte per write), or close the connection.
struct ScriptStep
{
    enum Kind { Expect, Send, SendSplit, Close, Wait };
    Kind kind;
    QByteArray bytes;
};

ScriptStep expect(const QByteArray &prefix) { return {ScriptStep::Expect, prefix}; }
ScriptStep send(const QByteArray &bytes) { return {ScriptStep::Send, bytes}; }
ScriptStep sendSplit(const QByteArray &bytes) { return {ScriptStep::SendSplit, bytes}; }
ScriptStep closeConnection() { return {ScriptStep::Close, {}}; }
// Sends nothing more; the client's timer has to end it.
ScriptStep silence() { return {ScriptStep::Wait, {}}; }

class ScriptedImapServer : public QTcpServer
{
public:
    explicit ScriptedImapServer(QList<ScriptStep> steps, const QString &leaf = QString())
        : script(std::move(steps))
        , tlsLeaf(leaf)
    {
        listen(QHostAddress(QStringLiteral("127.0.0.1")));
    }

    QStringList received;
    QString failure;
    bool finished() const { return position >= script.size(); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        connection = new QSslSocket(this);
        connection->setSocketDescriptor(descriptor);
        connect(connection, &QSslSocket::readyRead, this, [this] { readLines(); });
        if (!tlsLeaf.isEmpty()) {
            const QString base = transferfixture::tlsMaterial() + QLatin1Char('/') + tlsLeaf;
            connection->setLocalCertificate(base + QStringLiteral(".pem"));
            QFile keyFile(base + QStringLiteral(".key"));
            keyFile.open(QIODevice::ReadOnly);
            connection->setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
            connect(connection, &QSslSocket::encrypted, this, [this] { run(); });
            connection->startServerEncryption();
            return;
        }
        run();
    }

private:
    void readLines()
    {
        while (connection && connection->canReadLine()) {
            QByteArray line = connection->readLine();
            line.chop(line.endsWith("\r\n") ? 2 : 1);
            received << QString::fromLatin1(line);
            if (position < script.size() && script.at(position).kind == ScriptStep::Expect) {
                if (!line.startsWith(script.at(position).bytes)) {
                    failure = QStringLiteral("expected %1, got %2")
                                  .arg(QString::fromLatin1(script.at(position).bytes),
                                       QString::fromLatin1(line));
                    position = script.size();
                    return;
                }
                ++position;
                run();
            }
        }
    }

    void run()
    {
        while (connection && position < script.size()) {
            const ScriptStep &step = script.at(position);
            switch (step.kind) {
            case ScriptStep::Expect:
                return;
            case ScriptStep::Send:
                connection->write(step.bytes);
                connection->flush();
                break;
            case ScriptStep::SendSplit:
                for (const char c : step.bytes) {
                    connection->write(&c, 1);
                    connection->flush();
                    connection->waitForBytesWritten(100);
                    QCoreApplication::processEvents();
                }
                break;
            case ScriptStep::Close:
                connection->disconnectFromHost();
                break;
            case ScriptStep::Wait:
                break;
            }
            ++position;
        }
    }

    QList<ScriptStep> script;
    QString tlsLeaf;
    QSslSocket *connection = nullptr;
    qsizetype position = 0;
};

const QByteArray greeting = "* OK ready\r\n";

// A scripted offline fetch of one message whose FETCH reply is given.
QList<ScriptStep> offlineFetch(const ScriptStep &fetchReply, const QList<ScriptStep> &after = {
                                                                  expect("0005 LOGOUT"),
                                                                  send("* BYE bye\r\n0005 OK\r\n"),
                                                                  closeConnection()})
{
    QList<ScriptStep> steps{send(greeting),
                            expect("0001 LOGIN \"tester\" \"secret\""),
                            send("0001 OK logged in\r\n"),
                            expect("0002 SELECT \"INBOX\""),
                            send("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n0002 OK [READ-WRITE] done\r\n"),
                            expect("0003 UID FETCH 1:* (FLAGS)"),
                            send("* 1 FETCH (UID 5 FLAGS ())\r\n0003 OK done\r\n"),
                            expect("0004 UID FETCH 5 (FLAGS BODY.PEEK[])"),
                            fetchReply};
    return steps + after;
}

const QByteArray message = "From: a@example.org\r\nSubject: s\r\n\r\nbody\r\n";

QByteArray fetchReplyOf(const QByteArray &literal, const QByteArray &between = {})
{
    return "* 1 FETCH (UID 5 FLAGS (\\Seen) BODY[] {" + QByteArray::number(literal.size())
        + "}\r\n" + literal + ")\r\n" + between + "0004 OK done\r\n";
}

} // namespace

class TestImapScripted : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startProcess(environment, messages); }
    void init()
    {
        resetStore();
        messages->clear();
        IMAPFetcher::setTimeoutsForTesting(3000, 15000);
    }
    void cleanup() { clearStore(); }

    void offlineFetches_data();
    void offlineFetches();
    void connectionFailures_data();
    void connectionFailures();
    void folderLists_data();
    void folderLists();
    void pollFallsBackWhenSearchIsRefused();
    void literalLoginIsMasked();
    void offlineBodyConnectionLogsOutWhenIdle();
    void noSessionForGroupNeedingRepair();
    void keptConnection_data();
    void keptConnection();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestImapScripted::offlineFetches_data()
{
    QTest::addColumn<QList<ScriptStep>>("script");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("more");
    QTest::addColumn<QString>("box");
    QByteArray plain = message;
    plain.replace("\r", "");
    QTest::newRow("literal split at every byte")
        << offlineFetch(sendSplit(fetchReplyOf(message))) << plain << false << QString();
    QTest::newRow("literal ends at a line end")
        << offlineFetch(send(fetchReplyOf("a: b\r\n\r\nxy\r\n"))) << QByteArray("a: b\n\nxy\n")
        << false << QString();
    QTest::newRow("CR inside a literal line")
        << offlineFetch(send(fetchReplyOf("a: b\r\n\r\nx\ry\r\n"))) << QByteArray("a: b\n\nxy\n")
        << false << QString();
    QTest::newRow("untagged data between literal and OK")
        << offlineFetch(send(fetchReplyOf(message, "* 3 EXISTS\r\n* 1 FETCH (FLAGS (\\Seen))\r\n* 2 RECENT\r\n")))
        << plain << false << QString();
    QTest::newRow("expunge ends the run early")
        << offlineFetch(send(fetchReplyOf(message, "* 1 EXPUNGE\r\n"))) << plain << true << QString();
    QList<ScriptStep> alert = offlineFetch(send(fetchReplyOf(message)));
    alert[0] = send("* OK [ALERT] Maintenance tonight\r\n");
    QTest::newRow("alert code in the greeting")
        << alert << plain << false
        << QStringLiteral("Message from IMAP server 'Mail':\n\nMaintenance tonight");
    QList<ScriptStep> oldAlert = offlineFetch(send(fetchReplyOf(message)));
    oldAlert[2] = send("* ALERT Old style\r\n0001 OK logged in\r\n");
    QTest::newRow("old alert form")
        << oldAlert << plain << false << QStringLiteral("Message from IMAP server 'Mail':\n\nOld style");
}

void TestImapScripted::offlineFetches()
{
    QFETCH(QList<ScriptStep>, script);
    QFETCH(QByteArray, stored);
    QFETCH(bool, more);
    QFETCH(QString, box);
    ScriptedImapServer server(script);
    Account *account = imapAccount(AccountOfflineIMAP, server.serverPort());
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure.isEmpty(), qPrintable(server.failure));
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    QVERIFY(outcome.completed);
    QCOMPARE(outcome.more, more);
    QCOMPARE(inbox->messageCount, 1);
    QCOMPARE(inbox->messageData(indexNumbers(inbox).first()), stored);
    QCOMPARE(account->lastUid, 5);
    QCOMPARE(account->uidValidity, 7);
    if (box.isEmpty())
        QVERIFY(messages->texts().isEmpty());
    else
        QCOMPARE(messages->texts(), QStringList{box});
}

void TestImapScripted::connectionFailures_data()
{
    QTest::addColumn<QList<ScriptStep>>("script");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("box");
    const quint32 starttls = AccountFlag::UseTLS;
    QTest::newRow("greeting BYE, then close")
        << QList<ScriptStep>{send("* BYE too busy\r\n"), closeConnection()} << 0u << QString()
        << int(FetchConnectionClosed) << QString();
    QTest::newRow("PREAUTH greeting where STARTTLS is asked")
        << QList<ScriptStep>{send("* PREAUTH welcome\r\n"), silence()} << starttls << QString()
        << int(FetchServiceUnavailable) << QString();
    QTest::newRow("STARTTLS refused")
        << QList<ScriptStep>{send(greeting), expect("0001 STARTTLS"), send("0001 NO not today\r\n"), silence()}
        << starttls << QString() << int(FetchUnexpectedResponse) << QString();
    QTest::newRow("STARTTLS OK with a line injected behind it")
        << QList<ScriptStep>{send(greeting), expect("0001 STARTTLS"),
                             send("0001 OK begin\r\n0002 OK LOGIN done\r\n"), silence()}
        << starttls << QString() << int(FetchUnexpectedResponse) << QString();
    QTest::newRow("lower-case ok is no OK")
        << QList<ScriptStep>{send(greeting), expect("0001 LOGIN"), send("0001 ok fine\r\n"), silence()}
        << 0u << QString() << int(FetchUnexpectedResponse) << QString();
    QTest::newRow("tagged NO with an alert")
        << QList<ScriptStep>{send(greeting), expect("0001 LOGIN"),
                             send("0001 NO [ALERT] Account locked\r\n"), silence()}
        << 0u << QString() << int(FetchUnexpectedResponse)
        << QStringLiteral("Message from IMAP server 'Mail':\n\nAccount locked");
    QTest::newRow("UID FETCH answered without a literal")
        << offlineFetch(send("* 1 FETCH (UID 5 FLAGS ())\r\n0004 OK done\r\n"), {silence()}) << 0u
        << QString() << int(FetchUnexpectedResponse) << QString();
    QTest::newRow("literal of 99999999999 bytes")
        << offlineFetch(send("* 1 FETCH (UID 5 BODY[] {99999999999}\r\nabc"), {silence()}) << 0u
        << QString() << int(FetchUnexpectedResponse) << QString();
    QTest::newRow("endless line")
        << offlineFetch(send("* 1 FETCH (UID 5 " + QByteArray(9 * 1024 * 1024, 'x')), {silence()})
        << 0u << QString() << int(FetchUnexpectedResponse) << QString();
    QTest::newRow("silence") << QList<ScriptStep>{silence()} << 0u << QString()
                             << int(FetchTimedOut) << QString();
    QTest::newRow("close outside idle")
        << QList<ScriptStep>{send(greeting), expect("0001 LOGIN"), closeConnection()} << 0u
        << QString() << int(FetchConnectionClosed) << QString();
    QTest::newRow("certificate for another name")
        << QList<ScriptStep>{send(greeting), silence()}
        << quint32(AccountFlag::UseTLS | AccountFlag::NoStartTLS) << QStringLiteral("wrongname")
        << int(FetchConnectFailed) << QString();
}

void TestImapScripted::connectionFailures()
{
    QFETCH(QList<ScriptStep>, script);
    QFETCH(quint32, flags);
    QFETCH(QString, leaf);
    QFETCH(int, reason);
    QFETCH(QString, box);
    ScriptedImapServer server(script, leaf);
    Account *account = imapAccount(AccountOfflineIMAP, server.serverPort(), flags);
    Group *inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(server.failure.isEmpty(), qPrintable(server.failure));
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.errors.size(), 1);
    QCOMPARE(outcome.errors.first().first, reason);
    QCOMPARE(inbox->messageCount, 0);
    // Nothing goes in clear on a connection that asked for TLS.
    if (flags & AccountFlag::UseTLS)
        QVERIFY(!server.received.join(QLatin1Char('\n')).contains(QLatin1String("LOGIN")));
    if (box.isEmpty())
        QVERIFY(messages->texts().isEmpty());
    else
        QCOMPARE(messages->texts(), QStringList{box});
}

void TestImapScripted::folderLists_data()
{
    QTest::addColumn<QByteArray>("delimiterLine");
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("lines");
    const QByteArray sameName = "* LIST () \".\" {4}\r\nSame\r\n* LIST () \".\" \"Same\"\r\n"
                                "* LIST () \".\" Same\r\n";
    QTest::newRow("dot delimiter, one name three ways")
        << QByteArray("* LIST (\\Noselect) \".\" \"\"\r\n") << sameName << QStringLiteral(".")
        << QStringList{QStringLiteral("\"INBOX\" ?"), QStringLiteral("\"Same\" n")};
    QTest::newRow("NIL delimiter")
        << QByteArray("* LIST (\\Noselect) NIL \"\"\r\n") << QByteArray("* LIST () NIL INBOX\r\n")
        << QString() << QStringList{QStringLiteral("\"INBOX\" n")};
    QTest::newRow("backslash delimiter")
        << QByteArray("* LIST (\\Noselect) \"\\\\\" \"\"\r\n") << QByteArray("* LIST () \"\\\\\" inbox\r\n")
        << QStringLiteral("\\") << QStringList{QStringLiteral("\"inbox\" n")};
    QTest::newRow("TAB delimiter refused")
        << QByteArray("* LIST (\\Noselect) \"\t\" \"\"\r\n") << QByteArray()
        << QString() << QStringList{QStringLiteral("\"INBOX\" ?")};
    QTest::newRow("control characters in names")
        << QByteArray("* LIST (\\Noselect) \"/\" \"\"\r\n")
        << QByteArray("* LIST () \"/\" a&AAk-b\r\n* LIST () \"/\" &AAo-end\r\n"
                      "* LIST () \"/\" {11}\r\nx\n\"Evil\" y\r\n* LIST (\\Noselect) \"/\" Parent\r\n"
                      "* LIST () \"/\" Good\r\n")
        << QStringLiteral("/") << QStringList{QStringLiteral("\"Good\" n"), QStringLiteral("\"INBOX\" ?")};
}

void TestImapScripted::folderLists()
{
    QFETCH(QByteArray, delimiterLine);
    QFETCH(QByteArray, listing);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, lines);
    ScriptedImapServer server({send(greeting), expect("0001 LOGIN"), send("0001 OK in\r\n"),
                               expect("0002 LIST \"\" \"\""), send(delimiterLine + "0002 OK\r\n"),
                               expect("0003 LSUB \"\" \"*\""), send("0003 OK\r\n"),
                               expect("0004 LIST \"\" \"*\""), send(listing + "0004 OK\r\n"),
                               expect("0005 LOGOUT"), send("* BYE\r\n0005 OK\r\n"),
                               closeConnection()});
    Account *account = imapAccount(AccountOnlineIMAP, server.serverPort());
    account->setHierarchyDelimiter(QStringLiteral("?"));
    account->fetchGroupList(true, false);
    QVERIFY(waitFor([&] { return !account->groupListRunning; }));
    QVERIFY2(server.failure.isEmpty(), qPrintable(server.failure));
    QCOMPARE(account->hierarchyDelimiter(), delimiter);
    QCOMPARE(readTextFileQuietly(account->foldersPath()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             lines);
}

void TestImapScripted::pollFallsBackWhenSearchIsRefused()
{
    IMAPFetcher::setTimeoutsForTesting(3000, 150);
    const QByteArray first = "Subject: one\r\n\r\n1\r\n";
    const QByteArray second = "Subject: two\r\n\r\n2\r\n";
    const auto literalReply = [](const QByteArray &tag, int uid, const QByteArray &bytes) {
        return "* " + QByteArray::number(uid) + " FETCH (UID " + QByteArray::number(uid)
            + " FLAGS (\\Seen) BODY[] {" + QByteArray::number(bytes.size()) + "}\r\n" + bytes
            + ")\r\n" + tag + " OK done\r\n";
    };
    ScriptedImapServer server({send(greeting), expect("0001 LOGIN"), send("0001 OK in\r\n"),
                               expect("0002 SELECT \"INBOX\""),
                               send("* 1 EXISTS\r\n* OK [UIDVALIDITY 3] v\r\n0002 OK\r\n"),
                               expect("0003 UID FETCH 1:* (FLAGS)"),
                               send("* 1 FETCH (UID 1 FLAGS ())\r\n0003 OK\r\n"),
                               expect("0004 UID FETCH 1 (FLAGS BODY.PEEK[])"),
                               send(literalReply("0004", 1, first)),
                               expect("0005 NOOP"), send("* 2 EXISTS\r\n0005 OK\r\n"),
                               expect("0006 UID SEARCH UID 1:*"), send("0006 NO no search here\r\n"),
                               expect("0007 FETCH 1:2 UID"),
                               send("* 1 FETCH (UID 1)\r\n* 2 FETCH (UID 2)\r\n0007 OK\r\n"),
                               expect("0008 UID FETCH 2 (FLAGS BODY.PEEK[])"),
                               send(literalReply("0008", 2, second)), silence()});
    Account *account = imapAccount(AccountOnlineIMAP, server.serverPort());
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    auto *client = qobject_cast<IMAPFetcher *>(account->imapSession(inbox, true, false));
    QVERIFY(client);
    QVERIFY(waitFor([&] { return client->isIdle(); }));
    client->selectGroup(inbox, true);
    QVERIFY(waitFor([&] { return inbox->messageCount == 2 || !server.failure.isEmpty(); }));
    QVERIFY2(server.failure.isEmpty(), qPrintable(server.failure));
    QCOMPARE(indexNumbers(inbox), (QList<int>{1, 2}));
    QVERIFY(indexIsRead(inbox, 2));
}

void TestImapScripted::literalLoginIsMasked()
{
    // Both arguments need literals; every part is logged with the password masked.
    ScriptedImapServer server({send(greeting), expect("0001 LOGIN {4}"), send("+ go on\r\n"),
                               expect("jo\"e {6}"), send("+ go on\r\n"), expect("p\\a\"ss"),
                               send("0001 OK in\r\n"), expect("0002 LIST \"\" \"\""),
                               send("0002 NO no\r\n"), silence()});
    Account *account = imapAccount(AccountOnlineIMAP, server.serverPort(), 0,
                                   QStringLiteral("jo\"e"), QStringLiteral("p\\a\"ss"));
    account->fetchGroupList(true, false);
    QVERIFY(waitFor([&] { return !account->groupListRunning; }));
    QVERIFY2(server.failure.isEmpty(), qPrintable(server.failure));
    const QByteArray log = accountLog(account);
    QVERIFY2(log.contains("jo\"e {6}"), log.constData());
    QVERIFY2(!log.contains("p\\a\"ss"), log.constData());
}

void TestImapScripted::offlineBodyConnectionLogsOutWhenIdle()
{
    IMAPFetcher::setTimeoutsForTesting(300, 15000);
    const QByteArray body = "Subject: s\r\n\r\nwhole body\r\n";
    ScriptedImapServer server({send(greeting), expect("0001 LOGIN"), send("0001 OK in\r\n"),
                               expect("0002 SELECT \"INBOX\""),
                               send("* 1 EXISTS\r\n* OK [UIDVALIDITY 7] v\r\n0002 OK\r\n"),
                               expect("0003 UID FETCH 1:* (FLAGS)"),
                               send("* 1 FETCH (UID 5 FLAGS ())\r\n0003 OK\r\n"),
                               expect("0004 UID FETCH 5 (BODY.PEEK[])"),
                               send("* 1 FETCH (UID 5 BODY[] {" + QByteArray::number(body.size())
                                    + "}\r\n" + body + ")\r\n0004 OK\r\n"),
                               expect("0005 LOGOUT"), send("* BYE\r\n0005 OK\r\n"),
                               closeConnection()});
    Account *account = imapAccount(AccountOfflineIMAP, server.serverPort());
    // The local folder's name is not the server's: the UIDs belong to INBOX.
    Group *local = findOrCreateGroup(QStringLiteral("Filtered"), GroupType::Folder, nullptr, true);
    auto *client = new IMAPFetcher(account, nullptr);
    Outcome outcome;
    watch(client, outcome);
    QByteArray fetched;
    connect(client, &IMAPFetcher::messageFetched, client,
            [&fetched](Group *, int, QByteArray &data) { fetched = data; });
    QVERIFY(client->fetchBody(local, 5, 1));
    QVERIFY(waitFor([&] { return outcome.completed || !outcome.errors.isEmpty(); }));
    QVERIFY2(server.failure.isEmpty(), qPrintable(server.failure));
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    QCOMPARE(fetched, QByteArray("Subject: s\n\nwhole body\n"));
    delete client;
}

void TestImapScripted::noSessionForGroupNeedingRepair()
{
    Account *account = imapAccount(AccountOnlineIMAP, 9);
    Group *folder = findOrCreateGroup(QStringLiteral("Work"), GroupType::IMAPFolder, account, true);
    folder->setFlag(GroupFlag::NeedsRepair, true);
    QVERIFY(!account->imapSession(folder, false, false));
    QVERIFY(!account->keptConnection);
    QCOMPARE(account->runningTransfers, 0);
}

void TestImapScripted::keptConnection_data()
{
    QTest::addColumn<QList<ScriptStep>>("tail");
    QTest::addColumn<bool>("create");
    QTest::addColumn<int>("reason");
    QTest::newRow("refused NOOP leaves it idle")
        << QList<ScriptStep>{expect("0002 NOOP"), send("0002 NO busy\r\n"), expect("0003 NOOP"),
                             send("0003 OK\r\n"), silence()}
        << false << 0;
    QTest::newRow("refused queued command")
        << QList<ScriptStep>{expect("0002 CREATE \"New\""), send("0002 NO [CANNOT] no\r\n"), silence()}
        << true << int(FetchServerError);
}

void TestImapScripted::keptConnection()
{
    QFETCH(QList<ScriptStep>, tail);
    QFETCH(bool, create);
    QFETCH(int, reason);
    IMAPFetcher::setTimeoutsForTesting(3000, 150);
    ScriptedImapServer server(QList<ScriptStep>{send(greeting), expect("0001 LOGIN"),
                                                send("0001 OK in\r\n")}
                              + tail);
    Account *account = imapAccount(AccountOnlineIMAP, server.serverPort());
    auto *client = qobject_cast<IMAPFetcher *>(account->imapSession(nullptr, true, false));
    QVERIFY(client);
    Outcome outcome;
    watch(client, outcome);
    QPointer<IMAPFetcher> guard(client);
    QVERIFY(waitFor([&] { return !guard || client->isIdle(); }));
    if (create)
        QVERIFY(client->createFolder(QStringLiteral("New")));
    QVERIFY(waitFor([&] { return server.finished() || !outcome.errors.isEmpty(); }));
    QVERIFY2(server.failure.isEmpty(), qPrintable(server.failure));
    if (reason == 0) {
        QVERIFY(outcome.errors.isEmpty());
        QVERIFY(waitFor([&] { return guard && client->isIdle(); }));
    } else {
        QCOMPARE(outcome.errors.value(0).first, reason);
    }
}

QTEST_MAIN(TestImapScripted)
#include "tst_imapscripted.moc"
