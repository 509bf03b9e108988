// The dovecot fixture itself: all four listeners answer, a delivered message can be
// fetched and deleted over POP3, what is left is listed, and a server started over ends the
// sessions left open and serves empty mailboxes.
#include "dovecotserver.h"
#include "serverprocess.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

// Speaks POP3 and IMAP by hand over blocking sockets, so a failure here points at the server
// fixture and not at the program's own mail clients.
class DovecotServerTest : public QObject
{
    Q_OBJECT

private:
    // Returns one line with its line ending, or an empty array on a time-out or a closed
    // connection. A blank line from the server still holds "\r\n", so empty can only mean failure.
    static QByteArray readLine(QTcpSocket &socket)
    {
        // A line may arrive in pieces, so the wait repeats until one is complete. The five seconds
        // apply to each wait, not to the whole line.
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(5000))
                return QByteArray();
        }
        return socket.readLine();
    }

    // Reads only the first line of the reply. After a multi-line answer such as RETR's, the caller
    // must read the rest before sending the next command.
    static QByteArray command(QTcpSocket &socket, const QByteArray &line)
    {
        socket.write(line + "\r\n");
        return readLine(socket);
    }

    // The && chain keeps the protocol's order and stops at the first failure. The greeting has to
    // be read before USER is sent, or it would be taken for the answer to USER.
    static bool logIn(QTcpSocket &socket, quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000) && readLine(socket).startsWith("+OK")
            && command(socket, "USER tester").startsWith("+OK")
            && command(socket, "PASS secret").startsWith("+OK");
    }

    // Lives as long as the test object. The slots get the server through freshDovecot(), which
    // starts it over for them, so no slot depends on mail left by another.
    std::unique_ptr<DovecotServer> shared;

private slots:
    void initTestCase() { QVERIFY(transferfixture::ensureTlsMaterial()); }

    void listenersGreet_data()
    {
        QTest::addColumn<QString>("listener");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("greeting");
        // The TLS and plain listeners of a protocol must greet alike; only the way the connection
        // is made differs.
        QTest::newRow("pop3") << "pop3" << false << QByteArray("+OK");
        QTest::newRow("pop3s") << "pop3s" << true << QByteArray("+OK");
        QTest::newRow("imap") << "imap" << false << QByteArray("* OK");
        QTest::newRow("imaps") << "imaps" << true << QByteArray("* OK");
    }

    void listenersGreet()
    {
        QFETCH(QString, listener);
        QFETCH(bool, tls);
        QFETCH(QByteArray, greeting);
        const QString material = transferfixture::tlsMaterial();
        DovecotServer *server = transferfixture::freshDovecot(shared);
        QVERIFY(server);
        const QMap<QString, quint16> ports{{"pop3", server->pop3Port},
                                           {"pop3s", server->pop3sPort},
                                           {"imap", server->imapPort},
                                           {"imaps", server->imapsPort}};
        QSslSocket socket;
        if (tls) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            // Replaces the default authorities with the fixture's own, so the handshake succeeds
            // only with a certificate issued under ca.pem. The configuration must be set before
            // connecting.
            config.setCaCertificates(QSslCertificate::fromPath(material + "/ca.pem"));
            socket.setSslConfiguration(config);
            socket.connectToHostEncrypted("127.0.0.1", ports.value(listener));
            // The greeting is read only after the handshake, since it arrives encrypted.
            QVERIFY2(socket.waitForEncrypted(5000), qPrintable(socket.errorString()));
        } else {
            socket.connectToHost(QHostAddress::LocalHost, ports.value(listener));
            QVERIFY(socket.waitForConnected(5000));
        }
        const QByteArray line = readLine(socket);
        QVERIFY2(line.startsWith(greeting), line.constData());
        // A client computes its APOP digest from the timestamp in angle brackets, so the POP3
        // greetings must carry one.
        if (listener.startsWith("pop3"))
            QVERIFY2(line.contains('<') && line.contains('>'), line.constData()); // APOP
    }

    void deliveredMessageFetchedAndDeleted()
    {
        DovecotServer *server = transferfixture::freshDovecot(shared);
        QVERIFY(server);
        const QByteArray first = "Subject: one\r\n\r\nfirst body\r\n";
        const QByteArray second = "Subject: two\r\n\r\nsecond body\r\n";
        // The returned name is the key under which inbox() lists the message later; an empty one
        // means the delivery failed.
        const QString firstName = server->deliver("tester", first);
        const QString secondName = server->deliver("tester", second);
        QVERIFY(!firstName.isEmpty() && !secondName.isEmpty());

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server->pop3Port);
        QVERIFY(socket.waitForConnected(5000));
        QVERIFY(readLine(socket).startsWith("+OK"));
        QVERIFY(command(socket, "USER tester").startsWith("+OK"));
        const QByteArray pass = command(socket, "PASS secret");
        QVERIFY2(pass.startsWith("+OK"), qPrintable(pass + server->log()));
        // Six characters cover the message count and the space after it, so "+OK 20 ..." would not
        // pass for 2. The mailbox size that follows is left out.
        QCOMPARE(command(socket, "STAT").left(6), QByteArray("+OK 2 "));
        QVERIFY(command(socket, "RETR 1").startsWith("+OK"));
        QByteArray body;
        // Reads to the lone dot that ends the message; the empty-line test stops the loop if the
        // server falls silent. Doubled leading dots are not undone, so the test messages must have
        // no line starting with a dot.
        for (QByteArray line = readLine(socket); line != ".\r\n" && !line.isEmpty();
             line = readLine(socket))
            body += line;
        QCOMPARE(body, first);
        QVERIFY(command(socket, "DELE 1").startsWith("+OK"));
        // DELE only marks the message; the server removes it when QUIT ends the session. Dropping
        // the connection instead would leave both messages in the mailbox.
        QVERIFY(command(socket, "QUIT").startsWith("+OK"));
        // Lets the server finish the session before the mailbox is read. The result is not
        // checked, as the socket may already be closed.
        socket.waitForDisconnected(5000);

        const QMap<QString, QByteArray> left = server->inbox("tester");
        QCOMPARE(left.keys(), QStringList{secondName});
        QCOMPARE(left.value(secondName), second);
    }

    // The next case on the same server: the session the last one left open is ended (its
    // process would write into the new mailbox), and the mailbox is empty until a delivery.
    void startedOverServesEmptyMailbox()
    {
        DovecotServer *server = transferfixture::freshDovecot(shared);
        QVERIFY(server);
        QVERIFY(!server->deliver("tester", "Subject: old\r\n\r\nold body\r\n").isEmpty());
        QTcpSocket left;
        // This session is left open on purpose, with no QUIT, so that starting over has something
        // to end.
        QVERIFY2(logIn(left, server->pop3Port), qPrintable(server->log()));
        QCOMPARE(command(left, "STAT").left(6), QByteArray("+OK 1 "));

        // The server is started over in the same object, so pointers held by a test stay usable.
        QVERIFY(transferfixture::freshDovecot(shared) == server);
        // The state is tested first because waitForDisconnected() returns false on a socket that
        // is already unconnected.
        QVERIFY(left.state() == QAbstractSocket::UnconnectedState || left.waitForDisconnected(5000));
        QVERIFY(server->inbox("tester").isEmpty());
        QTcpSocket socket;
        QVERIFY2(logIn(socket, server->pop3Port), qPrintable(server->log()));
        // The old message is gone from what a new session sees, not just from the directory
        // listing above.
        QCOMPARE(command(socket, "STAT").left(6), QByteArray("+OK 0 "));
        QVERIFY(command(socket, "QUIT").startsWith("+OK"));
        socket.waitForDisconnected(5000);

        const QByteArray fresh = "Subject: new\r\n\r\nnew body\r\n";
        const QString name = server->deliver("tester", fresh);
        QTcpSocket again;
        QVERIFY2(logIn(again, server->pop3Port), qPrintable(server->log()));
        // Exactly one message: the new delivery arrives and the old one does not come back.
        QCOMPARE(command(again, "STAT").left(6), QByteArray("+OK 1 "));
        QCOMPARE(server->inbox("tester").value(name), fresh);
    }

    // A case may stop the shared server; the next one finds it running again.
    void stoppedServerStartsAgain()
    {
        DovecotServer *server = transferfixture::freshDovecot(shared);
        QVERIFY(server);
        server->stop();
        // freshDovecot() has to notice the stopped process and start it again in the same object.
        QVERIFY(transferfixture::freshDovecot(shared) == server);
        QVERIFY(server->isRunning());
        QTcpSocket socket;
        // A full login shows more than isRunning(): the listener answers and the test user is
        // still known.
        QVERIFY2(logIn(socket, server->pop3Port), qPrintable(server->log()));
    }
};

// The sockets need an application object but no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(DovecotServerTest)
#include "tst_dovecotserver.moc"
