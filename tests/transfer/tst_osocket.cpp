/*
 * Tests how OSocket cuts received bytes into lines, delivers them to a client and moves the
 * connection to TLS. The network tests start a ServerProcess, attach a LineRecorder and signal
 * spies, connect over loopback, and then run the event loop until a condition holds. Clients must
 * be attached and their reaction flags set before connecting, since lines can arrive as soon as
 * the loop runs. Tests of buffering and of runs of lines skip the network and push bytes into the
 * socket directly. The TLS tests also rely on the test CA that initTestCase installs.
 */
#include "serverprocess.h"

#include "toolkit/platform/extratrust.h"
#include "transfer/osocket_p.h"

#include <QPointer>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTest>

using namespace transferfixture;

namespace {

// Records what a client of the socket sees.
// How a client takes the lines: as the socket's line receiver or through the signal.
enum class Delivery { Signal, Receiver };

// Attaches itself to a socket on construction and reacts in onLine according to the public flags,
// so a test picks the awkward behaviour first and inspects the collected data afterwards.
class LineRecorder : public QObject
{
    Q_OBJECT

public:
    explicit LineRecorder(OSocket *socket, Delivery delivery = Delivery::Signal)
        : socket(socket)
    {
        // Only the lines depend on the delivery; errors and connects come through signals in both
        // cases.
        if (delivery == Delivery::Receiver)
            socket->setLineReceiver<&LineRecorder::onLine>(this);
        else
            connect(socket, &OSocket::lineAvailable, this, &LineRecorder::onLine);
        connect(socket, &OSocket::error, this, [this](QAbstractSocket::SocketError code) {
            errors << code;
            // The member is meant here, not the constructor parameter of the same name: it is null
            // once the socket is gone, which the check relies on.
            errorText = this->socket ? this->socket->socket()->errorString() : QString();
        });
        connect(socket, &OSocket::connected, this, [this] { ++connections; });
    }

    // Becomes null when the socket is deleted, so tests can wait for the deletion and a later
    // delete does nothing.
    QPointer<OSocket> socket;
    QList<QByteArray> lines;
    QList<QAbstractSocket::SocketError> errors;
    QString errorText;
    // Counts emissions of connected, not sockets: implicitTls expects two for one successful
    // connection.
    int connections = 0;
    bool deleteOnFirstLine = false;
    // The line is kept only after the socket is gone: it must still be there.
    bool deleteBeforeKeeping = false;
    bool disconnectOnFirstLine = false;
    bool deleteSelfOnFirstLine = false;
    // Counts the lines seen, also by a recorder that deleted itself.
    int *seen = nullptr;
    // Tells the server after each line that the client has read it.
    bool acknowledge = false;
    // On a line starting with this, STARTTLS goes ahead (once or twice).
    QByteArray startTlsOn;
    int startTlsCalls = 1;
    // What startEncryption returned, one entry per call; the tests expect the number of buffered
    // plain bytes it threw away.
    QList<qint64> dropped;

private:
    // Runs inside the socket's delivery of a line, so whatever it deletes or disconnects happens
    // while the socket may still hold further lines. The order of the checks matters: a branch
    // that destroys something returns at once.
    void onLine(const QByteArray &line)
    {
        // Counted first and through a pointer to the test's own variable, so the count survives
        // when the recorder deletes itself below.
        if (seen)
            ++*seen;
        if (deleteBeforeKeeping) {
            // The reference is read after this delete on purpose: the append below works only if
            // the line's bytes outlive the socket.
            delete socket.data();
            lines << line;
            return;
        }
        lines << line;
        if (acknowledge)
            socket->writeBlock("ok\n");
        if (disconnectOnFirstLine) {
            // Drops the signal connections to this recorder, errors and connects included.
            // receiverEndsItsLines expects it to stop a line receiver too.
            socket->disconnect(this);
            return;
        }
        if (deleteSelfOnFirstLine) {
            // No member may be touched after this, hence the immediate return.
            delete this;
            return;
        }
        if (deleteOnFirstLine) {
            delete socket.data();
            return;
        }
        if (!startTlsOn.isEmpty() && line.startsWith(startTlsOn)) {
            // Called from within the handler, while bytes that came in the same read can still be
            // buffered behind this line.
            for (int i = 0; i < startTlsCalls; ++i)
                dropped << socket->startEncryption(QStringLiteral("localhost"));
        }
    }
};

// A socket fed by the test as reads would feed it, its pieces recorded with whether each
// came as a run.
class FedSocket : public OSocket
{
    Q_OBJECT

public:
    // Registers its own method as line receiver, so no second object is needed and the pieces
    // arrive during feed itself, without an event loop.
    FedSocket()
        : OSocket(false, nullptr)
    {
        setLineReceiver<&FedSocket::onPiece>(this);
    }
    void feed(const QByteArray &bytes) { receive(bytes); }

    QList<QByteArray> pieces;
    QList<bool> runs;

private:
    void onPiece(const QByteArray &piece)
    {
        pieces << piece;
        // Asked while the piece is being handled, so that the answer belongs to this piece.
        runs << deliveringRun();
    }
};

// Runs the event loop until the condition holds, and returns false if it still does not after ms
// milliseconds. Socket signals are handled meanwhile, which a plain sleep would prevent.
bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    return QTest::qWaitFor(done, ms);
}

// The data functions loop over this list, so a new way of delivery has to be added here and given
// a name in deliveryName to be tested.
QList<Delivery> deliveries()
{
    return {Delivery::Signal, Delivery::Receiver};
}

const char *deliveryName(Delivery delivery)
{
    return delivery == Delivery::Signal ? "signal" : "line receiver";
}

} // namespace

// Lets the enum travel through the test data table, which stores values as QVariant. It has to
// stand outside the unnamed namespace because it specialises a global Qt template.
Q_DECLARE_METATYPE(Delivery)

class TestOSocket : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and calls a slot ending in _data first to fill the
    // rows of its partner.
    void initTestCase();

    void lineSplitOverTwoReads_data();
    void lineSplitOverTwoReads();
    void receivedLines_data();
    void receivedLines();
    void socketDeletedInFirstHandler_data();
    void socketDeletedInFirstHandler();
    void lineOutlivesTheSocket_data();
    void lineOutlivesTheSocket();
    void receiverEndsItsLines_data();
    void receiverEndsItsLines();
    void linesKeptAcrossReads_data();
    void linesKeptAcrossReads();
    void longLineOverSeveralReads_data();
    void longLineOverSeveralReads();
    void lineLimit();
    void keptLinesStayIntact();
    void linesInsideTheRunComeTogether_data();
    void linesInsideTheRunComeTogether();
    void noRunWhileTheSignalIsConnected();
    void implicitTls_data();
    void implicitTls();
    void injectedBeforeStartTlsIsDropped_data();
    void injectedBeforeStartTlsIsDropped();
    void startTlsWithWrongName();
    void startEncryptionTwice();
    void startEncryptionOnEncryptedSocket();

private:
    // Kept out of the slots section, so Qt Test does not take it for a test.
    bool connectPlain(ServerProcess &server, const QString &scenario, OSocket &socket);
};

// Runs once before the tests; if it fails, Qt Test runs none of them. The certificates must exist
// and the variable must be set before the trust is installed from the environment.
void TestOSocket::initTestCase()
{
    QVERIFY2(ensureTlsMaterial(), "the test certificates could not be made");
    qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(tlsMaterial() + QStringLiteral("/ca.pem")));
    QVERIFY(installExtraTrustFromEnvironment());
}

// Starts the scripted scenario and blocks up to ten seconds for the TCP connection. On false the
// caller prints the server's log, so clients should already be attached to the socket when this is
// called.
bool TestOSocket::connectPlain(ServerProcess &server, const QString &scenario, OSocket &socket)
{
    if (!server.startScripted(scenario)) {
        qWarning("%s", qPrintable(server.log()));
        return false;
    }
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port, QStringLiteral("localhost"));
    return socket.socket()->waitForConnected(10000);
}

// One row per way of delivery; several other data functions call this one to get the same rows.
void TestOSocket::lineSplitOverTwoReads_data()
{
    QTest::addColumn<Delivery>("delivery");
    for (const Delivery delivery : deliveries())
        QTest::newRow(deliveryName(delivery)) << delivery;
}

void TestOSocket::lineSplitOverTwoReads()
{
    QFETCH(Delivery, delivery);
    ServerProcess server;
    OSocket socket(false, nullptr);
    LineRecorder recorder(&socket, delivery);
    QVERIFY2(connectPlain(server, QStringLiteral("split"), socket), qPrintable(server.log()));
    QSignalSpy reads(socket.socket(), &QSslSocket::readyRead);
    QVERIFY(waitFor([&] { return !reads.isEmpty(); }));
    // That no line comes cannot be waited for, so the loop runs a little longer to give a wrongly
    // delivered half line time to show up.
    QTest::qWait(50);
    QVERIFY(recorder.lines.isEmpty());
    // The first read ended without a complete line; both lines are expected only after this write.
    socket.writeBlock("next\r\n");
    QVERIFY(waitFor([&] { return recorder.lines.size() == 2; }));
    QCOMPARE(recorder.lines, (QList<QByteArray>{"first line\r\n", "second line\r\n"}));
}

void TestOSocket::receivedLines_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QList<QByteArray>>("lines");

    QTest::newRow("NUL becomes a blank") << "nul" << QList<QByteArray>{"a b\r\n"};
    // Lines are cut at LF alone, and the ending stays in the line as it was received.
    QTest::newRow("CR LF and LF") << "lineends"
                                  << QList<QByteArray>{"crlf\r\n", "lf only\n", "last\r\n"};
    QTest::newRow("bytes after the last LF are never a line")
        << "unterminated" << QList<QByteArray>{"whole\r\n"};
}

void TestOSocket::receivedLines()
{
    QFETCH(QString, scenario);
    QFETCH(QList<QByteArray>, lines);

    ServerProcess server;
    OSocket socket(false, nullptr);
    LineRecorder recorder(&socket, Delivery::Receiver);
    // A listener connected through the meta-object system, as QSignalSpy is, gets them too.
    QSignalSpy signalled(&socket, &OSocket::lineAvailable);
    QSignalSpy closed(&socket, &OSocket::connectionClosed);
    QVERIFY2(connectPlain(server, scenario, socket), qPrintable(server.log()));
    // Waiting for the close means all input has been handled, so an unfinished tail wrongly
    // delivered as a line would be in the list by now.
    QVERIFY(waitFor([&] { return !closed.isEmpty(); }));
    QCOMPARE(recorder.lines, lines);
    QList<QByteArray> signalledLines;
    for (const QList<QVariant> &arguments : signalled)
        signalledLines << arguments.first().toByteArray();
    QCOMPARE(signalledLines, lines);
}

void TestOSocket::socketDeletedInFirstHandler_data()
{
    lineSplitOverTwoReads_data();
}

void TestOSocket::socketDeletedInFirstHandler()
{
    QFETCH(Delivery, delivery);
    ServerProcess server;
    // On the heap because the handler deletes it; a local socket would be destroyed a second time
    // at the end of the test.
    auto *socket = new OSocket(false, nullptr);
    LineRecorder recorder(socket, delivery);
    recorder.deleteOnFirstLine = true;
    QVERIFY2(connectPlain(server, QStringLiteral("three"), *socket), qPrintable(server.log()));
    QVERIFY(waitFor([&] { return recorder.socket.isNull(); }));
    // Gives the loop time to deliver a wrong second line or to touch the deleted socket.
    QTest::qWait(100);
    QCOMPARE(recorder.lines, QList<QByteArray>{"one\r\n"});
}

// The line a receiver is handling stays readable after it deleted the socket.
void TestOSocket::lineOutlivesTheSocket_data()
{
    lineSplitOverTwoReads_data();
}

void TestOSocket::lineOutlivesTheSocket()
{
    QFETCH(Delivery, delivery);
    ServerProcess server;
    auto *socket = new OSocket(false, nullptr);
    LineRecorder recorder(socket, delivery);
    // Unlike in the test before, the line is copied into the list only after the socket is gone.
    recorder.deleteBeforeKeeping = true;
    QVERIFY2(connectPlain(server, QStringLiteral("three"), *socket), qPrintable(server.log()));
    QVERIFY(waitFor([&] { return recorder.socket.isNull(); }));
    QTest::qWait(100);
    QCOMPARE(recorder.lines, QList<QByteArray>{"one\r\n"});
}

// A receiver that disconnects from the socket, or is deleted, in its first line's handler
// gets none of the lines buffered after it.
void TestOSocket::receiverEndsItsLines_data()
{
    QTest::addColumn<Delivery>("delivery");
    QTest::addColumn<bool>("deleteReceiver");
    for (const Delivery delivery : deliveries()) {
        QTest::addRow("%s disconnects", deliveryName(delivery)) << delivery << false;
        QTest::addRow("%s deleted", deliveryName(delivery)) << delivery << true;
    }
}

void TestOSocket::receiverEndsItsLines()
{
    QFETCH(Delivery, delivery);
    QFETCH(bool, deleteReceiver);
    ServerProcess server;
    OSocket socket(false, nullptr);
    int seen = 0;
    // The recorder may delete itself, so the pointer has to notice it.
    QPointer<LineRecorder> recorder = new LineRecorder(&socket, delivery);
    recorder->seen = &seen;
    if (deleteReceiver)
        recorder->deleteSelfOnFirstLine = true;
    else
        recorder->disconnectOnFirstLine = true;
    QSignalSpy closed(&socket, &OSocket::connectionClosed);
    QVERIFY2(connectPlain(server, QStringLiteral("three"), socket), qPrintable(server.log()));
    QVERIFY(waitFor([&] { return !closed.isEmpty(); }));
    // The connection has closed by now, so a count of 1 means the later lines were withheld and
    // are not merely late.
    QCOMPARE(seen, 1);
    QCOMPARE(recorder.isNull(), deleteReceiver);
    // Frees the recorder that only disconnected; for the one that deleted itself the pointer is
    // null and this does nothing.
    delete recorder.data();
}

// Lines a receiver keeps from one read must not change when the next read arrives.
void TestOSocket::linesKeptAcrossReads_data()
{
    lineSplitOverTwoReads_data();
}

void TestOSocket::linesKeptAcrossReads()
{
    QFETCH(Delivery, delivery);
    ServerProcess server;
    OSocket socket(false, nullptr);
    LineRecorder recorder(&socket, delivery);
    recorder.acknowledge = true;
    QSignalSpy closed(&socket, &OSocket::connectionClosed);
    QVERIFY2(connectPlain(server, QStringLiteral("tworeads"), socket), qPrintable(server.log()));
    QVERIFY(waitFor([&] { return !closed.isEmpty(); }));
    // The X line is longer than both kept lines together (20 bytes). If those still pointed into a
    // buffer that the next read reuses, X bytes would appear in them.
    QCOMPARE(recorder.lines, (QList<QByteArray>{"kept one\r\n", "kept two\r\n",
                                               "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\r\n",
                                               "last\r\n"}));
}

// A line of several reads arrives whole (its NUL as a blank), and the lines after it in
// its last read follow it.
void TestOSocket::longLineOverSeveralReads_data()
{
    lineSplitOverTwoReads_data();
}

void TestOSocket::longLineOverSeveralReads()
{
    QFETCH(Delivery, delivery);
    ServerProcess server;
    OSocket socket(false, nullptr);
    LineRecorder recorder(&socket, delivery);
    QSignalSpy closed(&socket, &OSocket::connectionClosed);
    QSignalSpy reads(socket.socket(), &QSslSocket::readyRead);
    QVERIFY2(connectPlain(server, QStringLiteral("longline"), socket), qPrintable(server.log()));
    // The server waits for a line from the client before each further part.
    for (int part = 0; part < 3; ++part) {
        // Counted before the wait, so that each round needs a new readyRead. A close also ends the
        // wait, which keeps a broken connection from costing the full timeout.
        const qsizetype before = reads.size();
        QVERIFY(waitFor([&] { return reads.size() > before || !closed.isEmpty(); }));
        // A part of this size can arrive in several reads; the pause lets the rest come in before
        // the next part is requested.
        QTest::qWait(50);
        socket.writeBlock("next\n");
    }
    QVERIFY(waitFor([&] { return !closed.isEmpty(); }));
    // 100000 a, 100000 b, "c" with the blank that replaced the NUL, 99998 d and CR LF: 300002
    // bytes in one line.
    const QByteArray longLine = QByteArray(100000, 'a') + QByteArray(100000, 'b') + "c "
        + QByteArray(99998, 'd') + "\r\n";
    QCOMPARE(recorder.lines.size(), 3);
    QVERIFY(recorder.lines.at(0) == longLine);
    QCOMPARE(recorder.lines.at(1), QByteArray("after\r\n"));
    QCOMPARE(recorder.lines.at(2), QByteArray("rest of it\n"));
}

void TestOSocket::lineLimit()
{
    ServerProcess server;
    OSocket socket(false, nullptr);
    // Set before connecting, so it already applies to the first read.
    socket.setLineLimit(1000);
    LineRecorder recorder(&socket);
    QSignalSpy tooLong(&socket, &OSocket::lineTooLong);
    QVERIFY2(connectPlain(server, QStringLiteral("long"), socket), qPrintable(server.log()));
    QVERIFY(waitFor([&] { return !tooLong.isEmpty(); }));
    // Leaves time for a second lineTooLong or a late line, which the two checks below rule out.
    QTest::qWait(100);
    QCOMPARE(tooLong.size(), 1);
    QVERIFY(recorder.lines.isEmpty());
}

// Lines of one read share its bytes: a line a receiver keeps or changes must not change
// the lines after it, nor they it.
void TestOSocket::keptLinesStayIntact()
{
    OSocket socket(false, nullptr);
    // Needs no server: takeData adds bytes as a read would, and readLine takes the next complete
    // line. The trailing "fo" stays behind until its LF arrives.
    socket.takeData(QByteArray("one\r\ntwo\nthree\nfo"));
    QByteArray first = socket.readLine();
    // "one\r\n" becomes "one", then "one+appended", then "One+appended". Growing it in place would
    // overwrite "two\n", which follows it in the read.
    first.chop(2);
    first += "+appended";
    first[0] = 'O';
    QByteArray second = socket.readLine();
    QCOMPARE(second, QByteArray("two\n"));
    QByteArray third = socket.readLine();
    // Completes "fo" to "four\n" while three lines of the earlier read are still held.
    socket.takeData(QByteArray("ur\n"));
    // Written in place, this would run over "three\n", which is already in the test's hands.
    second += "grown past its own line";
    QCOMPARE(first, QByteArray("One+appended"));
    QCOMPARE(third, QByteArray("three\n"));
    QCOMPARE(socket.readLine(), QByteArray("four\n"));
    QCOMPARE(second, QByteArray("two\ngrown past its own line"));
    // A line outliving the read that brought it, then changed once it is the last holder.
    third += "!";
    QCOMPARE(third, QByteArray("three\n!"));
    // An empty array means that no complete line is left.
    QCOMPARE(socket.readLine(), QByteArray());
}

// The lines that end inside the run length come as one piece; the line that reaches its
// end, and every line once it is 0, come alone.
void TestOSocket::linesInsideTheRunComeTogether_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The rows cast their numbers to qint64 because the type of a value must match its column
    // exactly.
    QTest::addColumn<qint64>("runLength");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::newRow("no run") << QByteArray("a\r\nb\r\nc\r\n") << qint64(0)
                            << QList<QByteArray>{"a\r\n", "b\r\n", "c\r\n"};
    // The lines end at bytes 3, 6 and 9. Ends 3 and 6 lie inside the run of 9 and come together;
    // the third reaches its end and comes alone.
    QTest::newRow("the last line reaches the end: alone")
        << QByteArray("a\r\nb\r\nc\r\n") << qint64(9) << QList<QByteArray>{"a\r\nb\r\n", "c\r\n"};
    QTest::newRow("a run past the read") << QByteArray("a\nb\nc\n") << qint64(100)
                                         << QList<QByteArray>{"a\nb\nc\n"};
    // The first line uses up all 5 bytes of the run, so it comes alone, and the next one finds the
    // length at 0.
    QTest::newRow("the first line as long as the run")
        << QByteArray("abc\r\nd\r\n") << qint64(5) << QList<QByteArray>{"abc\r\n", "d\r\n"};
    // The lines end at bytes 2, 4 and 7. A run of 5 stops within "cd", so only the first two are
    // joined.
    QTest::newRow("a run ending inside a line") << QByteArray("a\nb\ncd\n") << qint64(5)
                                                << QList<QByteArray>{"a\nb\n", "cd\n"};
    QTest::newRow("an unfinished line waits") << QByteArray("a\nb\npartial") << qint64(100)
                                              << QList<QByteArray>{"a\nb\n"};
}

void TestOSocket::linesInsideTheRunComeTogether()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, runLength);
    QFETCH(QList<QByteArray>, pieces);
    FedSocket socket;
    socket.setRunLength(runLength);
    socket.feed(bytes);
    QCOMPARE(socket.pieces, pieces);
    // A piece counts as a run only if it holds more than one line: "a\nb\n" then "cd\n" gives
    // true, then false. A single line is not a run even when the run length covers it.
    for (qsizetype i = 0; i < pieces.size(); ++i)
        QCOMPARE(socket.runs.at(i), pieces.at(i).count('\n') > 1);
}

// Slots of lineAvailable get single lines, whatever the run length says.
void TestOSocket::noRunWhileTheSignalIsConnected()
{
    FedSocket socket;
    // The spy is itself a connected listener, and that alone must split the run: the same bytes
    // with the same length came as one piece in the test above.
    QSignalSpy signalled(&socket, &OSocket::lineAvailable);
    socket.setRunLength(100);
    socket.feed(QByteArray("a\nb\nc\n"));
    QCOMPARE(socket.pieces, (QList<QByteArray>{"a\n", "b\n", "c\n"}));
    QCOMPARE(signalled.size(), 3);
}

void TestOSocket::implicitTls_data()
{
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("passes");

    // The host decides as much as the certificate does: the same good leaf is accepted by name and
    // by address, while the address-only leaf fails for a name.
    QTest::newRow("good leaf by name") << "good" << "localhost" << true;
    QTest::newRow("good leaf by address") << "good" << "127.0.0.1" << true;
    QTest::newRow("name-only leaf by name") << "dnsonly" << "localhost" << true;
    QTest::newRow("address-only leaf by name") << "iponly" << "localhost" << false;
    QTest::newRow("leaf for another name") << "wrongname" << "localhost" << false;
    QTest::newRow("leaf of an untrusted CA") << "untrusted" << "localhost" << false;
    QTest::newRow("self-signed leaf") << "selfsigned" << "localhost" << false;
}

void TestOSocket::implicitTls()
{
    QFETCH(QString, leaf);
    QFETCH(QString, host);
    QFETCH(bool, passes);

    ServerProcess server;
    QVERIFY2(server.startTlsServer(leaf), qPrintable(server.log()));
    OSocket socket(true, nullptr);
    LineRecorder recorder(&socket);
    // The connection goes to the address; the certificate is checked against host.
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port, host);
    // Stops at success or at the first error, so the rows that must fail do not wait for the
    // timeout.
    QVERIFY(waitFor([&] { return socket.socket()->isEncrypted() || !recorder.errors.isEmpty(); }));
    if (passes) {
        QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errorText));
        QVERIFY(socket.isEncryptionEstablished());
        server.send("hello over tls\n");
        QVERIFY(waitFor([&] { return !recorder.lines.isEmpty(); }));
        QCOMPARE(recorder.lines.first(), QByteArray("hello over tls\n"));
        QCOMPARE(recorder.connections, 2);
    } else {
        QCOMPARE(recorder.errors.first(), QAbstractSocket::SslHandshakeFailedError);
        QVERIFY(!recorder.errorText.isEmpty());
        // Sent after the failed handshake: nothing from a server whose certificate was refused may
        // reach the client as a line.
        server.send("never seen\n");
        QTest::qWait(200);
        QVERIFY(recorder.lines.isEmpty());
    }
}

void TestOSocket::injectedBeforeStartTlsIsDropped_data()
{
    lineSplitOverTwoReads_data();
}

void TestOSocket::injectedBeforeStartTlsIsDropped()
{
    QFETCH(Delivery, delivery);
    ServerProcess server;
    OSocket socket(false, nullptr);
    LineRecorder recorder(&socket, delivery);
    // The recorder starts TLS from the handler of the "220" line, when the injected plain line is
    // already waiting behind it.
    recorder.startTlsOn = "220";
    QVERIFY2(connectPlain(server, QStringLiteral("inject"), socket), qPrintable(server.log()));
    QVERIFY(waitFor([&] { return recorder.lines.size() == 2 || !recorder.errors.isEmpty(); }));
    QVERIFY2(recorder.errors.isEmpty(), qPrintable(recorder.errorText));
    QCOMPARE(recorder.lines, (QList<QByteArray>{"220 go ahead\r\n", "secure line\r\n"}));
    // The 19 characters and CR LF make 21 bytes, which startEncryption has to report as dropped.
    // The line must also be missing from the recorded ones.
    QCOMPARE(recorder.dropped, QList<qint64>{qint64(strlen("INJECTED plain line\r\n"))});
    QVERIFY(socket.isEncryptionEstablished());
}

void TestOSocket::startTlsWithWrongName()
{
    ServerProcess server;
    OSocket socket(false, nullptr);
    LineRecorder recorder(&socket);
    recorder.startTlsOn = "220";
    QVERIFY2(connectPlain(server, QStringLiteral("starttls-wrongname"), socket),
             qPrintable(server.log()));
    QVERIFY(waitFor([&] { return !recorder.errors.isEmpty(); }));
    QCOMPARE(recorder.errors.first(), QAbstractSocket::SslHandshakeFailedError);
    // Time for a line to slip through after the refused certificate; only the plain greeting may
    // be recorded.
    QTest::qWait(300);
    QCOMPARE(recorder.lines, QList<QByteArray>{"220 go ahead\r\n"});
    // One call, and 0 because no plain bytes were waiting behind the greeting.
    QCOMPARE(recorder.dropped, QList<qint64>{0});
}

void TestOSocket::startEncryptionTwice()
{
    ServerProcess server;
    OSocket socket(false, nullptr);
    LineRecorder recorder(&socket);
    recorder.startTlsOn = "220";
    // Both calls are made in the same handler, before the handshake can finish in the event loop.
    recorder.startTlsCalls = 2;
    QSignalSpy encrypted(socket.socket(), &QSslSocket::encrypted);
    QVERIFY2(connectPlain(server, QStringLiteral("twice"), socket), qPrintable(server.log()));
    QVERIFY(waitFor([&] { return recorder.lines.size() == 2 || !recorder.errors.isEmpty(); }));
    // value gives an empty array if the wait ended on an error with fewer lines, so the comparison
    // fails instead of reading past the list.
    QCOMPARE(recorder.lines.value(1), QByteArray("secure line\r\n"));
    // The second call must neither start another handshake nor report dropped bytes.
    QCOMPARE(encrypted.size(), 1);
    QCOMPARE(recorder.dropped, (QList<qint64>{0, 0}));
}

// The socket is made for TLS from the start but never connected. startEncryption must return 0 and
// leave the inner socket in its unencrypted mode.
void TestOSocket::startEncryptionOnEncryptedSocket()
{
    OSocket socket(true, nullptr);
    QSignalSpy encrypted(socket.socket(), &QSslSocket::encrypted);
    QCOMPARE(socket.startEncryption(), qint64(0));
    QCOMPARE(socket.socket()->mode(), QSslSocket::UnencryptedMode);
}

// Supplies main with an application object, which the event loop needs. The moc output is included
// below because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestOSocket)
#include "tst_osocket.moc"
