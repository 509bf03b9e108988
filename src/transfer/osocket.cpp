#include "transfer/osocket.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QSslSocket>

namespace {

QSet<const OSocket *> &liveSockets()
{
    static QSet<const OSocket *> sockets;
    return sockets;
}

} // namespace

OSocket::OSocket(bool encrypted, QObject *parent)
    : QObject(parent)
    , sslSocket(new QSslSocket(this))
    , encrypted(encrypted)
{
    connect(sslSocket, &QSslSocket::readyRead, this, &OSocket::slotReadyRead);
    connect(sslSocket, &QSslSocket::connected, this, &OSocket::connected);
    connect(sslSocket, &QSslSocket::encrypted, this, &OSocket::connected);
    connect(sslSocket, &QSslSocket::bytesWritten, this, &OSocket::bytesWritten);
    connect(sslSocket, &QSslSocket::errorOccurred, this, &OSocket::error);
    connect(sslSocket, &QSslSocket::hostFound, this, &OSocket::hostFound);
    connect(sslSocket, &QSslSocket::disconnected, this, &OSocket::connectionClosed);
    liveSockets().insert(this);
}

OSocket::~OSocket()
{
    liveSockets().remove(this);
    // Deleted by a receiver of lineAvailable: the QSslSocket is still emitting readyRead
    // further up the stack, so it must outlive this call.
    if (delivering) {
        sslSocket->disconnect(this);
        sslSocket->setParent(nullptr);
        sslSocket->abort();
        sslSocket->deleteLater();
    }
}

bool OSocket::isLive(const OSocket *socket)
{
    return liveSockets().contains(socket);
}

bool OSocket::isEncryptionEstablished() const
{
    return encrypted && sslSocket->isEncrypted();
}

void OSocket::connectToHost(const QString &address, quint16 port, const QString &verifyName)
{
    if (encrypted) {
        sslSocket->connectToHostEncrypted(address, port, verifyName);
    } else {
        sslSocket->setPeerVerifyName(verifyName);
        sslSocket->connectToHost(address, port);
    }
}

qint64 OSocket::startEncryption(const QString &verifyName)
{
    if (encrypted)
        return 0;
    encrypted = true;
    ++encryptionGeneration;
    qint64 dropped = pending.size();
    for (const QByteArray &chunk : chunks)
        dropped += chunk.size();
    dropBuffered();
    dropped += sslSocket->readAll().size();
    if (!verifyName.isEmpty())
        sslSocket->setPeerVerifyName(verifyName);
    sslSocket->startClientEncryption();
    return dropped;
}

void OSocket::dropBuffered()
{
    chunks.clear();
    pending.clear();
    pendingSearched = 0;
    completeLines = 0;
    partialBytes = 0;
}

qint64 OSocket::writeBlock(const char *data, unsigned length)
{
    return sslSocket->write(data, qint64(length));
}

void OSocket::takeData(QByteArray data)
{
    data.replace('\0', ' ');
    const qsizetype size = data.size();
    qsizetype start = 0;
    qsizetype lastLf = -1;
    for (;;) {
        const qsizetype lf = data.indexOf('\n', start);
        if (lf < 0)
            break;
        ++completeLines;
        lastLf = lf;
        // A read that is one whole line (or ends a line) keeps its bytes without a copy.
        if (start == 0 && lf == size - 1)
            chunks.push_back(data);
        else
            chunks.push_back(data.mid(start, lf + 1 - start));
        start = lf + 1;
    }
    if (start < size)
        chunks.push_back(start == 0 ? data : data.mid(start));
    partialBytes = lastLf < 0 ? partialBytes + size : size - (lastLf + 1);
}

void OSocket::slotReadyRead()
{
    if (delivering)
        return;
    const quint32 generation = encryptionGeneration;
    delivering = true;
    auto done = qScopeGuard([this, alive = QPointer<OSocket>(this)] {
        if (alive)
            delivering = false;
    });
    for (;;) {
        if (!sslSocket->isOpen())
            return;
        const qint64 available = sslSocket->bytesAvailable();
        if (available <= 0)
            return;
        QByteArray data = sslSocket->read(available);
        if (data.isEmpty())
            return;
        if (overLimit)
            continue;
        takeData(std::move(data));
        if (lineLimit > 0 && partialBytes > lineLimit) {
            overLimit = true;
            dropBuffered();
            emit lineTooLong();
            if (!isLive(this))
                return;
            continue;
        }
        if (completeLines == 0)
            continue;
        for (QByteArray line = readLine(); !line.isEmpty(); line = readLine()) {
            emit lineAvailable(line);
            if (!isLive(this))
                return;
            if (generation != encryptionGeneration)
                return;
        }
    }
}

QByteArray OSocket::readLine()
{
    for (;;) {
        if (completeLines > 0) {
            const qsizetype lf = pending.indexOf('\n', pendingSearched);
            if (lf >= 0) {
                --completeLines;
                QByteArray line;
                if (lf == pending.size() - 1) {
                    line = std::move(pending);
                    pending = QByteArray();
                } else {
                    line = pending.left(lf + 1);
                    pending.remove(0, lf + 1);
                }
                pendingSearched = 0;
                return line;
            }
            pendingSearched = pending.size();
        }
        if (chunks.empty())
            return QByteArray();
        if (pending.isEmpty())
            pending = std::move(chunks.front());
        else
            pending += chunks.front();
        chunks.pop_front();
    }
}
