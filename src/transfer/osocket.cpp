#include "transfer/osocket.h"

#include <QScopeGuard>
#include <QSet>
#include <QSslSocket>

#include <cstring>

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
    if (destroyedWhileDelivering)
        *destroyedWhileDelivering = true;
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
    qint64 dropped = partialSize;
    for (const QByteArray &line : lines)
        dropped += line.size();
    dropBuffered();
    dropped += sslSocket->readAll().size();
    if (!verifyName.isEmpty())
        sslSocket->setPeerVerifyName(verifyName);
    sslSocket->startClientEncryption();
    return dropped;
}

void OSocket::dropBuffered()
{
    lines.clear();
    partialPieces.clear();
    partialSize = 0;
}

qint64 OSocket::writeBlock(const char *data, unsigned length)
{
    return sslSocket->write(data, qint64(length));
}

void OSocket::takeData(QByteArray data)
{
    if (std::memchr(data.constData(), 0, size_t(data.size())))
        data.replace('\0', ' ');
    const qsizetype size = data.size();
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = data.indexOf('\n', start);
        if (lf < 0)
            break;
        if (partialSize > 0) {
            QByteArray line;
            line.reserve(partialSize + lf + 1 - start);
            for (const QByteArray &piece : partialPieces)
                line += piece;
            line.append(data.constData() + start, lf + 1 - start);
            lines.push_back(std::move(line));
            partialPieces.clear();
            partialSize = 0;
        } else if (start == 0 && lf == size - 1) {
            // A read that is one whole line keeps its bytes without a copy.
            lines.push_back(data);
        } else {
            lines.push_back(data.mid(start, lf + 1 - start));
        }
        start = lf + 1;
    }
    if (start < size) {
        partialSize += size - start;
        partialPieces.push_back(start == 0 ? std::move(data) : data.mid(start));
    }
}

void OSocket::slotReadyRead()
{
    if (delivering)
        return;
    const quint32 generation = encryptionGeneration;
    bool destroyed = false;
    delivering = true;
    destroyedWhileDelivering = &destroyed;
    auto done = qScopeGuard([this, &destroyed] {
        if (!destroyed) {
            delivering = false;
            destroyedWhileDelivering = nullptr;
        }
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
        if (lineLimit > 0 && partialSize > lineLimit) {
            overLimit = true;
            dropBuffered();
            emit lineTooLong();
            if (destroyed)
                return;
            continue;
        }
        while (!lines.empty()) {
            emit lineAvailable(readLine());
            if (destroyed || generation != encryptionGeneration)
                return;
        }
    }
}

QByteArray OSocket::readLine()
{
    if (lines.empty())
        return QByteArray();
    QByteArray line = std::move(lines.front());
    lines.pop_front();
    return line;
}
