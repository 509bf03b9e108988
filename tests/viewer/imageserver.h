/*
 * Accepts plain and TLS connections on loopback and hands both to one handler, so recording and
 * answers are the same for either. The bytes of a connection gather until the blank line that ends
 * a request head; the head is then recorded, counted and answered by its path. Everything is
 * driven by signals and a timer, so the event loop must run before a request is seen or answered.
 * stop() leaves the request list and the counters as they are, so a test can still read them
 * afterwards.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A small HTTP server on 127.0.0.1 for the remote-image tests. It records every request
// (request line and headers) and how many were open at once, and answers by path:
// "/good...", "/slow..." (after 300 ms), "/404...", "/empty..." (200, no body), "/hang..."
// (never), "/auth..." (401 with a Basic challenge), "/big..." (a body of bigSize bytes).
class ImageServer
{
public:
    ImageServer()
    {
        QObject::connect(&server, &QTcpServer::newConnection, [this] { takeConnections(); });
        // A TLS socket joins the queue after its handshake, later than newConnection, so this
        // signal is the one that finds a socket to take.
        QObject::connect(&tlsServer, &QSslServer::pendingConnectionAvailable,
                         [this] { takeTlsConnections(); });
    }
    ~ImageServer() { stop(); }

    // Port 0 lets the system pick a free port, so port() and base() mean something only after this
    // has returned true.
    bool start() { return server.listen(QHostAddress::LocalHost, 0); }

    // An HTTPS listener whose certificate nobody trusts.
    bool startTls(const QSslCertificate &certificate, const QSslKey &key)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        tlsServer.setSslConfiguration(configuration);
        return tlsServer.listen(QHostAddress::LocalHost, 0);
    }

    void stop()
    {
        server.close();
        tlsServer.close();
        // Entries turn null once their socket has deleted itself. abort() drops the connection at
        // once, without flushing what is still to be written.
        for (const QPointer<QTcpSocket> &socket : sockets)
            if (socket)
                socket->abort();
        sockets.clear();
    }

    quint16 port() const { return server.serverPort(); }
    quint16 tlsPort() const { return tlsServer.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

    static QByteArray pngBytes()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    QList<QByteArray> requests;      // the raw request heads, in arrival order
    // Goes up when a head is complete and down when a reply runs, so a "/hang" request stays
    // counted.
    int open = 0;                    // requests received and not yet answered
    // The peak of open: two overlapping "/slow" requests give 2, the same two one after the other
    // give 1.
    int maximumOpen = 0;
    int connections = 0;
    // Read when a "/big" request is answered, so it has to be set before that request arrives.
    qsizetype bigSize = 0;

    // The second word of each request line: "GET /good1 HTTP/1.1" gives "/good1". A head without a
    // space gives an empty string, as value(1) tolerates a missing part.
    QStringList targets() const
    {
        QStringList list;
        for (const QByteArray &request : requests)
            list << QString::fromLatin1(request.split(' ').value(1));
        return list;
    }

private:
    void takeConnections()
    {
        while (QTcpSocket *socket = server.nextPendingConnection())
            serve(socket);
    }

    void takeTlsConnections()
    {
        while (QTcpSocket *socket = tlsServer.nextPendingConnection())
            serve(socket);
    }

    void serve(QTcpSocket *socket)
    {
        ++connections;
        sockets.append(socket);
        // On the heap because it must outlast this call and be shared by later readyRead signals;
        // it is freed with the socket.
        auto *head = new QByteArray;
        QObject::connect(socket, &QObject::destroyed, [head] { delete head; });
        // Deferred, since disconnected can be emitted from inside one of the socket's own calls,
        // such as abort() in stop().
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            *head += socket->readAll();
            // A head may arrive in several pieces, so nothing is recorded until its closing blank
            // line is there.
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray request = head->left(end);
            head->clear();
            requests.append(request);
            // Counted before answer(), which for most paths replies within the call and takes the
            // count down again.
            ++open;
            maximumOpen = qMax(maximumOpen, open);
            answer(socket, QString::fromLatin1(request.split(' ').value(1)));
        });
    }

    void answer(QTcpSocket *socket, const QString &target)
    {
        // The reply may run later from the timer, when the socket could be gone, so it holds a
        // weak pointer.
        QPointer<QTcpSocket> guarded(socket);
        auto reply = [this, guarded](const QByteArray &status, const QByteArray &body,
                                     const QByteArray &extra = QByteArray()) {
            --open;
            if (!guarded)
                return;
            // extra has to be whole header lines, each ending in CR LF, because the blank line
            // that closes the head follows it directly.
            guarded->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: "
                           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extra
                           + "\r\n" + body);
            // Closes only after the pending bytes are written, unlike abort().
            guarded->disconnectFromHost();
        };
        // Paths match by prefix, so "/good1" and "/good2" are different URLs with the same answer.
        if (target.startsWith(QLatin1String("/good")))
            reply("200 OK", pngBytes());
        else if (target.startsWith(QLatin1String("/slow")))
            QTimer::singleShot(300, guarded, [reply] { reply("200 OK", pngBytes()); });
        else if (target.startsWith(QLatin1String("/empty")))
            reply("200 OK", QByteArray());
        else if (target.startsWith(QLatin1String("/auth")))
            reply("401 Unauthorized", QByteArray(), "WWW-Authenticate: Basic realm=\"x\"\r\n");
        else if (target.startsWith(QLatin1String("/big")))
            reply("200 OK", QByteArray(bigSize, 'x'));
        else if (target.startsWith(QLatin1String("/hang")))
            return;
        else
            reply("404 Not Found", QByteArray());
    }

    QTcpServer server;
    QSslServer tlsServer;
    // Weak pointers: the sockets delete themselves on disconnection, and stop() must not touch one
    // that has gone.
    QList<QPointer<QTcpSocket>> sockets;
};
