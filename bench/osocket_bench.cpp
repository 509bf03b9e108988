// OSocket's line delivery against a bare QSslSocket that only counts line feeds, over
// loopback, plain and TLS. A server thread sends a stream of 80-byte lines, then, on a
// second connection, one long line; each client receives the same bytes. Reported: MB/s of
// each, their ratio, and for OSocket the cost per byte of the long line against the short
// lines (it should be the same: a line is searched only where it was not searched before).
//
//   osocket_bench [short-line MB=1024] [long-line MB=64] [rounds=5]
// TLS uses certificates made by tests/transfer/make-tls-material.sh in a temporary
// directory; the client trusts the test CA through SORVELLE_EXTRA_CA_FILE.

#include "toolkit/platform/extratrust.h"
#include "transfer/osocket_p.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr qint64 inFlight = 4 << 20;
constexpr qint64 megabyte = 1 << 20;

struct Payload
{
    bool longLine = false;
    qint64 bytes = 0;
};

// Writes one payload to each connection it accepts, keeping a few MB queued, then closes.
class StreamServer : public QTcpServer
{
public:
    StreamServer(bool tls, const QString &material)
        : tls(tls)
    {
        if (tls) {
            QFile certificateFile(material + QStringLiteral("/good.pem"));
            QFile keyFile(material + QStringLiteral("/good.key"));
            certificateFile.open(QIODevice::ReadOnly);
            keyFile.open(QIODevice::ReadOnly);
            certificate = QSslCertificate(certificateFile.readAll());
            key = QSslKey(keyFile.readAll(), QSsl::Ec);
        }
        QByteArray line(79, 'a');
        line += '\n';
        shortBlock.reserve(megabyte);
        for (qint64 i = 0; i < megabyte / line.size(); ++i)
            shortBlock += line;
        longBlock = QByteArray(megabyte, 'b');
    }

    void setNext(Payload payload)
    {
        QMutexLocker lock(&nextMutex);
        next = payload;
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        Payload payload;
        {
            QMutexLocker lock(&nextMutex);
            payload = next;
        }
        auto sent = std::make_shared<qint64>(0);
        auto topUp = [this, socket, payload, sent] {
            while (*sent < payload.bytes && socket->bytesToWrite() < inFlight) {
                const QByteArray &block = payload.longLine ? longBlock : shortBlock;
                const qint64 size = std::min<qint64>(block.size(), payload.bytes - *sent);
                // Short-line payloads are whole lines, and blocks hold whole lines.
                socket->write(block.constData(), size);
                *sent += size;
                if (payload.longLine && *sent == payload.bytes)
                    socket->write("\n", 1);
            }
            if (*sent >= payload.bytes && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        connect(socket, &QSslSocket::bytesWritten, socket, topUp);
        connect(socket, &QSslSocket::encryptedBytesWritten, socket, topUp);
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        if (tls) {
            socket->setLocalCertificate(certificate);
            socket->setPrivateKey(key);
            connect(socket, &QSslSocket::encrypted, socket, topUp);
            socket->startServerEncryption();
        } else {
            topUp();
        }
    }

private:
    QMutex nextMutex;
    Payload next;
    bool tls;
    QSslCertificate certificate;
    QSslKey key;
    QByteArray shortBlock;
    QByteArray longBlock;
};

// The receiving thread's processor time: on a shared machine the wall clock mostly
// measures waiting for a processor.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Result
{
    qint64 bytes = 0;
    qint64 lines = 0;
    double seconds = 0;
    double cpuSeconds = 0;
    double mbPerSecond() const { return seconds > 0 ? double(bytes) / megabyte / seconds : 0; }
    double mbPerCpuSecond() const
    {
        return cpuSeconds > 0 ? double(bytes) / megabyte / cpuSeconds : 0;
    }
};

// Receives lines the way the protocol clients do: as the socket's line receiver.
class LineCounter : public QObject
{
public:
    void onLine(const QByteArray &line)
    {
        result.bytes += line.size();
        ++result.lines;
    }
    Result result;
};

Result receiveWithOSocket(bool tls, quint16 port)
{
    LineCounter counter;
    OSocket socket(tls, nullptr);
    socket.setLineReceiver<&LineCounter::onLine>(&counter);
    QEventLoop loop;
    QElapsedTimer timer;
    QObject::connect(&socket, &OSocket::connectionClosed, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &OSocket::error, &loop, [&](QAbstractSocket::SocketError code) {
        if (code != QAbstractSocket::RemoteHostClosedError)
            std::fprintf(stderr, "OSocket error %d: %s\n", int(code),
                         qPrintable(socket.socket()->errorString()));
        loop.quit();
    });
    const double cpuStart = threadSeconds();
    timer.start();
    socket.connectToHost(QStringLiteral("127.0.0.1"), port, QStringLiteral("localhost"));
    loop.exec();
    Result result = counter.result;
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = threadSeconds() - cpuStart;
    return result;
}

Result receiveWithBareSocket(bool tls, quint16 port)
{
    Result result;
    QSslSocket socket;
    QEventLoop loop;
    QElapsedTimer timer;
    QObject::connect(&socket, &QSslSocket::readyRead, [&] {
        const QByteArray data = socket.readAll();
        result.bytes += data.size();
        result.lines += std::count(data.cbegin(), data.cend(), '\n');
    });
    QObject::connect(&socket, &QSslSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QSslSocket::errorOccurred, &loop,
                     [&](QAbstractSocket::SocketError code) {
                         if (code != QAbstractSocket::RemoteHostClosedError)
                             std::fprintf(stderr, "QSslSocket error %d: %s\n", int(code),
                                          qPrintable(socket.errorString()));
                         loop.quit();
                     });
    const double cpuStart = threadSeconds();
    timer.start();
    if (tls)
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port, QStringLiteral("localhost"));
    else
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = threadSeconds() - cpuStart;
    return result;
}

class ServerThread
{
public:
    ServerThread(bool tls, const QString &material)
    {
        server = new StreamServer(tls, material);
        server->listen(QHostAddress::LocalHost, 0);
        port = server->serverPort();
        server->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, server, &QObject::deleteLater);
        thread.start();
    }
    ~ServerThread()
    {
        thread.quit();
        thread.wait();
    }
    // What the server sends on the next connection it accepts.
    void setNext(Payload payload) { server->setNext(payload); }

    quint16 port = 0;

private:
    QThread thread;
    StreamServer *server;
};

double ratio(double ours, double bare)
{
    return bare > 0 ? ours / bare : 0.0;
}

// Rounds of one side, ordered by the receiving thread's processor time (best first).
struct Rounds
{
    std::vector<Result> results;
    void add(const Result &result)
    {
        results.push_back(result);
        std::sort(results.begin(), results.end(),
                  [](const Result &x, const Result &y) { return x.cpuSeconds < y.cpuSeconds; });
    }
    const Result &best() const { return results.front(); }
    const Result &median() const { return results[results.size() / 2]; }
};

double nsPerByte(const Result &result)
{
    return result.cpuSeconds * 1e9 / double(std::max<qint64>(1, result.bytes));
}

void report(const char *what, const Rounds &ours, const Rounds &bare)
{
    std::printf("  %-14s wall (best): OSocket %7.1f MB/s, bare %7.1f MB/s, ratio %.2f\n", what,
                ours.best().mbPerSecond(), bare.best().mbPerSecond(),
                ratio(ours.best().mbPerSecond(), bare.best().mbPerSecond()));
    for (const bool median : {false, true}) {
        const Result &o = median ? ours.median() : ours.best();
        const Result &b = median ? bare.median() : bare.best();
        std::printf("  %-14s CPU %-6s OSocket %7.1f MB/s, bare %7.1f MB/s, ratio %.2f "
                    "(receiving thread)\n",
                    "", median ? "median" : "best", o.mbPerCpuSecond(), b.mbPerCpuSecond(),
                    ratio(o.mbPerCpuSecond(), b.mbPerCpuSecond()));
    }
    for (const Result &o : ours.results) {
        const Result &b = bare.results.front();
        if (o.bytes != b.bytes || o.lines != b.lines)
            std::printf("  !! received %lld bytes in %lld lines against %lld bytes and %lld LFs\n",
                        static_cast<long long>(o.bytes), static_cast<long long>(o.lines),
                        static_cast<long long>(b.bytes), static_cast<long long>(b.lines));
    }
}

// What touching fresh memory costs here (a long line must be held whole; on virtual
// machines each first touch of a page is an expensive fault).
double firstTouchNsPerByte(qint64 bytes)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray fresh(bytes, Qt::Uninitialized);
    for (qint64 i = 0; i < bytes; i += 4096)
        fresh.data()[i] = char(i);
    const double ns = double(timer.nsecsElapsed());
    return fresh.at(4096) == 1 ? 0 : ns / double(bytes);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 shortMb = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 longMb = argc > 2 ? QByteArray(argv[2]).toLongLong() : 64;
    const int rounds = argc > 3 ? std::max(1, QByteArray(argv[3]).toInt()) : 5;

    QTemporaryDir material;
    QProcess script;
    script.start(QStringLiteral("sh"), {QStringLiteral(SORVELLE_SOURCE_DIR "/tests/transfer/make-tls-material.sh"),
                                        material.path()});
    if (!script.waitForFinished(60000) || script.exitCode() != 0) {
        std::fprintf(stderr, "could not make the TLS material\n");
        return 1;
    }
    qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(material.path() + QStringLiteral("/ca.pem")));
    installExtraTrustFromEnvironment();

    for (const bool tls : {false, true}) {
        ServerThread server(tls, material.path());
        std::printf("%s (%lld MB of 80-byte lines, one %lld MB line)\n", tls ? "TLS" : "plain",
                    static_cast<long long>(shortMb), static_cast<long long>(longMb));
        // Whole lines only: a cut-off last line would never reach a line reader.
        const Payload shortLines{false, shortMb * megabyte / 80 * 80};
        const Payload longLine{true, longMb * megabyte};
        // Interleaved, so a change in the machine's load shows on both sides, in turns with
        // either side first (the first run of a process also pays for growing its heap); the
        // best and the median round of each side are reported.
        Rounds ourShort, bareShort, ourLong, bareLong;
        for (int round = 0; round < rounds; ++round) {
            for (int side = 0; side < 2; ++side) {
                const bool ours = (side == 0) == (round % 2 == 0);
                server.setNext(shortLines);
                (ours ? ourShort : bareShort)
                    .add(ours ? receiveWithOSocket(tls, server.port)
                              : receiveWithBareSocket(tls, server.port));
                server.setNext(longLine);
                (ours ? ourLong : bareLong)
                    .add(ours ? receiveWithOSocket(tls, server.port)
                              : receiveWithBareSocket(tls, server.port));
            }
        }
        report("80-byte lines", ourShort, bareShort);
        report("one long line", ourLong, bareLong);
        for (const bool median : {false, true}) {
            const double shortCost = nsPerByte(median ? ourShort.median() : ourShort.best());
            const double longCost = nsPerByte(median ? ourLong.median() : ourLong.best());
            std::printf("  OSocket CPU ns per byte (%s): short lines %.3f, long line %.3f "
                        "(long/short %.2f)\n",
                        median ? "median" : "best", shortCost, longCost, ratio(longCost, shortCost));
        }
        std::printf("  first touch of fresh memory: %.3f ns per byte\n",
                    firstTouchNsPerByte(std::max<qint64>(longMb, 1) * megabyte));
    }
    return 0;
}
