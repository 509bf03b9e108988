#pragma once

// Protocol dialogues as transcripts, played in the test's own process: the client's socket
// is a scripted one (no network) whose server speaks from rows, and every byte the client
// writes is checked against them. For the dialogues a real server will not hold (refusals,
// silence, hostile and endless replies); the real servers' tests stay for interop.
//
// Rows:
//   "S: text"        the server sends text and CR LF (\r \n \t \\ \" and \xNN inside)
//   "S~ text"        the same, one byte per read
//   "S= text"        the text alone, no line end
//   "C: text"        the client's next line is exactly text; "C: text..." starts with text
//   "C: <data>"      the client's lines up to and including "." (a DATA or POST body)
//   "tls"            the client has begun its TLS handshake (after a STARTTLS go-ahead);
//                    it completes here. A connection encrypted from the start needs none.
//   "sleep s"        the server waits s seconds
//   "stall"          the server stops reading: nothing the client writes is taken any more
//   "close"          the server closes the connection
//   "wait"           the server says nothing more
//   "endless text"   text and CR LF again and again, as fast as the client takes them,
//                    until it gives up ("endless= text": the text without line ends)
//   "drip ms text"   text and CR LF every ms milliseconds until the client gives up
//
// The n-th connection any client makes plays the n-th transcript; a connection beyond them
// is refused.
#include "transfer/lineclient.h"
#include "transfer/osocket_p.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace transcript {

inline QByteArray unescape(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '\\' || i + 1 >= in.size()) {
            out += c;
            continue;
        }
        const char e = in.at(++i);
        if (e == 'r')
            out += '\r';
        else if (e == 'n')
            out += '\n';
        else if (e == 't')
            out += '\t';
        else if (e == 'x' && i + 2 < in.size()) {
            out += char(in.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else
            out += e;
    }
    return out;
}

class Connection;

// The client's end: what it writes goes to the connection, what the connection's server
// says arrives as received bytes.
class ScriptedSocket : public OSocket
{
public:
    ScriptedSocket(bool encrypted, QObject *parent, Connection *connection)
        : OSocket(encrypted, parent)
        , server(connection)
    {
    }
    ~ScriptedSocket() override;

    void connectToHost(const QString &, quint16, const QString &) override;
    bool isEncryptionEstablished() const override { return isEncrypted() && established; }
    void abort() override;
    void disconnectFromHost() override;
    QString errorString() const override { return QStringLiteral("scripted connection refused"); }
    QHostAddress localAddress() const override { return QHostAddress::LocalHost; }
    qint64 bytesToWrite() const override { return unread.size(); }
    void flushCommand() override {}
    qint64 writeBlock(const char *data, unsigned length) override;

    // The server's side.
    void deliver(const QByteArray &bytes) { receive(bytes); }
    void closeFromServer()
    {
        emit error(QAbstractSocket::RemoteHostClosedError);
        emit connectionClosed();
    }
    void completeHandshake()
    {
        established = true;
        emit connected();
    }
    bool handshakeBegun = false;
    bool established = false;
    bool closedByClient = false;
    // The server stopped reading: writes pile up here.
    bool stalled = false;
    QByteArray unread;
    Connection *server = nullptr;

protected:
    void beginHandshake(const QString &) override;
};

// One transcript and the connection that plays it.
class Connection : public QObject
{
public:
    explicit Connection(QStringList transcriptRows)
        : rows(std::move(transcriptRows))
    {
    }

    QByteArray received;
    QString failure;
    QPointer<ScriptedSocket> socket;
    bool finished() const { return next >= rows.size(); }
    // Bytes the endless and dripping rows sent.
    qint64 flooded = 0;

    void attach(ScriptedSocket *client)
    {
        socket = client;
        QTimer::singleShot(0, this, [this] { play(); });
    }

    void clientWrote(const QByteArray &bytes)
    {
        received += bytes;
        pending += bytes;
        if (waitingForClient)
            play();
    }

    void handshakeBegun()
    {
        if (waitingForHandshake)
            play();
    }

    void clientGone() { stop(); }

private:
    void fail(const QString &text)
    {
        if (failure.isEmpty())
            failure = text;
        next = rows.size();
    }

    void stop()
    {
        floodStopped = true;
        if (flood)
            flood->stop();
    }

    // The client's next complete line, without CR LF; false when none has come yet.
    bool takeLine(QByteArray *line)
    {
        const qsizetype lf = pending.indexOf('\n');
        if (lf < 0)
            return false;
        *line = pending.left(lf);
        pending.remove(0, lf + 1);
        if (line->endsWith('\r'))
            line->chop(1);
        return true;
    }

    // Plays rows until one waits for the client, for time or for nothing.
    void play()
    {
        waitingForClient = waitingForHandshake = false;
        while (socket && next < rows.size()) {
            const QString row = rows.at(next);
            if (row.startsWith(QLatin1String("C: "))) {
                if (!expectClient(row.mid(3)))
                    return;
                continue;
            }
            ++next;
            if (!serverRow(row))
                return;
        }
    }

    bool expectClient(const QString &wanted)
    {
        QByteArray line;
        if (wanted == QLatin1String("<data>")) {
            while (takeLine(&line)) {
                if (line == ".") {
                    ++next;
                    return true;
                }
            }
            waitingForClient = true;
            return false;
        }
        if (!takeLine(&line)) {
            waitingForClient = true;
            return false;
        }
        QByteArray expected = unescape(wanted);
        const bool prefix = expected.endsWith("...");
        if (prefix)
            expected.chop(3);
        if (prefix ? !line.startsWith(expected) : line != expected) {
            fail(QStringLiteral("row %1: expected \"%2\", the client sent \"%3\"")
                     .arg(next + 1)
                     .arg(wanted, QString::fromLatin1(line)));
            return false;
        }
        ++next;
        return true;
    }

    // False when the rows wait (for time, for the handshake, or for good).
    bool serverRow(const QString &row)
    {
        const QString op = row.section(QLatin1Char(' '), 0, 0);
        const QString argument = row.section(QLatin1Char(' '), 1);
        if (op == QLatin1String("S:")) {
            sendLater(unescape(argument) + "\r\n");
        } else if (op == QLatin1String("S=")) {
            sendLater(unescape(argument));
        } else if (op == QLatin1String("S~")) {
            for (const char c : unescape(argument) + "\r\n")
                sendLater(QByteArray(1, c));
        } else if (op == QLatin1String("tls")) {
            if (!socket->handshakeBegun) {
                --next;
                waitingForHandshake = true;
                return false;
            }
            QTimer::singleShot(0, this, [this] {
                if (socket)
                    socket->completeHandshake();
            });
        } else if (op == QLatin1String("sleep")) {
            QTimer::singleShot(int(argument.toDouble() * 1000), this, [this] { play(); });
            return false;
        } else if (op == QLatin1String("stall")) {
            socket->stalled = true;
        } else if (op == QLatin1String("close")) {
            QTimer::singleShot(0, this, [this] {
                if (socket && !socket->closedByClient)
                    socket->closeFromServer();
            });
            return false;
        } else if (op == QLatin1String("wait")) {
            return false;
        } else if (op == QLatin1String("endless") || op == QLatin1String("endless=")) {
            const QByteArray unit = unescape(argument) + (op == QLatin1String("endless") ? "\r\n" : "");
            QByteArray chunk;
            while (chunk.size() < 64 * 1024)
                chunk += unit;
            startFlood(0, chunk);
            return false;
        } else if (op == QLatin1String("drip")) {
            startFlood(argument.section(QLatin1Char(' '), 0, 0).toInt(),
                       unescape(argument.section(QLatin1Char(' '), 1)) + "\r\n");
            return false;
        } else {
            fail(QStringLiteral("row %1: unknown row \"%2\"").arg(next).arg(row));
            return false;
        }
        return true;
    }

    // In order, each as a read of its own, after the client's current call has returned.
    void sendLater(const QByteArray &bytes)
    {
        QTimer::singleShot(0, this, [this, bytes] {
            if (socket && !socket->closedByClient)
                socket->deliver(bytes);
        });
    }

    // Until the client gives up; a client that takes a gigabyte, or two minutes of drops,
    // never would.
    void startFlood(int everyMs, const QByteArray &bytes)
    {
        flood = std::make_unique<QTimer>();
        floodClock.start();
        QObject::connect(flood.get(), &QTimer::timeout, this, [this, bytes] {
            if (!socket || socket->closedByClient) {
                stop();
                return;
            }
            if (flooded > (qint64(1) << 30) || floodClock.elapsed() > 120000) {
                fail(QStringLiteral("the client never gave up"));
                stop();
                return;
            }
            flooded += bytes.size();
            socket->deliver(bytes);
        });
        // The rows before it go out the way sendLater sends them; a timer of no interval can
        // fire ahead of those on a busy machine, so the flood starts the same way, behind them.
        QTimer::singleShot(0, this, [this, everyMs] {
            if (flood && !floodStopped)
                flood->start(everyMs);
        });
    }

    QStringList rows;
    qsizetype next = 0;
    QByteArray pending;
    bool waitingForClient = false;
    bool waitingForHandshake = false;
    std::unique_ptr<QTimer> flood;
    bool floodStopped = false;
    QElapsedTimer floodClock;
};

inline ScriptedSocket::~ScriptedSocket()
{
    if (server)
        server->clientGone();
}

inline void ScriptedSocket::connectToHost(const QString &, quint16, const QString &)
{
    if (!server) {
        QTimer::singleShot(0, this, [this] { emit error(QAbstractSocket::ConnectionRefusedError); });
        return;
    }
    QTimer::singleShot(0, this, [this] {
        emit connected();
        if (isEncrypted())
            completeHandshake();
    });
    server->attach(this);
}

inline void ScriptedSocket::abort()
{
    closedByClient = true;
    if (server)
        server->clientGone();
}

inline void ScriptedSocket::disconnectFromHost()
{
    closedByClient = true;
    if (server)
        server->clientGone();
    QTimer::singleShot(0, this, [this] { emit connectionClosed(); });
}

inline qint64 ScriptedSocket::writeBlock(const char *data, unsigned length)
{
    if (closedByClient)
        return -1;
    const QByteArray bytes(data, qsizetype(length));
    if (stalled) {
        unread += bytes;
        return length;
    }
    QTimer::singleShot(0, this, [this, length] { emit bytesWritten(length); });
    if (server)
        server->clientWrote(bytes);
    return length;
}

inline void ScriptedSocket::beginHandshake(const QString &)
{
    handshakeBegun = true;
    if (server)
        server->handshakeBegun();
}

// The transcripts of one test: while it lives, every client connects to them.
class Server
{
public:
    explicit Server(const QList<QStringList> &transcripts)
    {
        for (const QStringList &rows : transcripts)
            connections.push_back(std::make_unique<Connection>(rows));
        LineClient::setSocketFactoryForTesting([this](bool encrypted, QObject *parent) -> OSocket * {
            Connection *next = used < connections.size() ? connections.at(used++).get() : nullptr;
            return new ScriptedSocket(encrypted, parent, next);
        });
    }
    explicit Server(const QStringList &rows)
        : Server(QList<QStringList>{rows})
    {
    }
    ~Server()
    {
        LineClient::setSocketFactoryForTesting({});
        for (const auto &connection : connections) {
            if (connection->socket)
                connection->socket->server = nullptr;
        }
    }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Everything the clients wrote, as written.
    QByteArray received() const
    {
        QByteArray all;
        for (const auto &connection : connections)
            all += connection->received;
        return all;
    }
    // The first row that did not match, or empty.
    QString failure() const
    {
        for (const auto &connection : connections) {
            if (!connection->failure.isEmpty())
                return connection->failure;
        }
        return QString();
    }
    bool finished() const
    {
        for (const auto &connection : connections) {
            if (!connection->finished())
                return false;
        }
        return true;
    }
    qint64 flooded() const
    {
        qint64 total = 0;
        for (const auto &connection : connections)
            total += connection->flooded;
        return total;
    }
    int connectionsMade() const { return int(used); }

private:
    std::vector<std::unique_ptr<Connection>> connections;
    size_t used = 0;
};

} // namespace transcript
