#include "transfer/osocket.h"

#include <QScopeGuard>
#include <QSet>
#include <QSslSocket>

#include <algorithm>
#include <cstring>

namespace {

QSet<const OSocket *> &liveSockets()
{
    static QSet<const OSocket *> sockets;
    return sockets;
}

// A line of a read as a view into the read's own buffer, which it shares (one more
// reference, no allocation or copy). Like any shared QByteArray it is copied the moment a
// receiver changes it, so a line kept or edited is still the receiver's own.
QByteArray osocketSharedSlice(QByteArray &block, qsizetype start, qsizetype length)
{
    // Raw data (fromRawData, literals) has no buffer to share and may not outlive the call.
    if (!block.data_ptr().isMutable())
        return block.mid(start, length);
    QByteArray::DataPointer slice = block.data_ptr();
    slice.setBegin(slice.data() + start);
    slice.size = length;
    return QByteArray(std::move(slice));
}

// Appends to the line still arriving. Growing through reserve reallocates the block (a
// large one is extended in place, without a copy), where append alone would copy it into a
// new one each time it grows.
void osocketAppendGrowing(QByteArray &line, const char *data, qsizetype length)
{
    const qsizetype needed = line.size() + length;
    if (needed > line.capacity())
        line.reserve(std::max(needed, line.capacity() * 2));
    line.append(data, length);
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
    qint64 dropped = partialLine.size();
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
    partialLine.clear();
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
        if (!partialLine.isEmpty()) {
            osocketAppendGrowing(partialLine, data.constData() + start, lf + 1 - start);
            lines.push_back(std::move(partialLine));
            partialLine = QByteArray();
        } else if (start == 0 && lf == size - 1) {
            // A read that is one whole line keeps its bytes without a copy.
            lines.push_back(data);
        } else {
            lines.push_back(osocketSharedSlice(data, start, lf + 1 - start));
        }
        start = lf + 1;
    }
    // The start of a line still arriving is copied out, so the read buffer is free for the
    // next read; a long line grows in place (a large block is extended without a copy).
    if (start < size)
        osocketAppendGrowing(partialLine, data.constData() + start, size - start);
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
        // Every read lands in the same buffer while no line of the one before is still held
        // by a receiver: fresh memory per read costs more than cutting it into lines.
        if (!readBuffer.isDetached())
            readBuffer = QByteArray();
        readBuffer.resize(qsizetype(available));
        const qint64 got = sslSocket->read(readBuffer.data(), available);
        if (got <= 0) {
            readBuffer.resize(0);
            return;
        }
        readBuffer.resize(qsizetype(got));
        if (overLimit)
            continue;
        takeData(readBuffer);
        if (lineLimit > 0 && partialLine.size() > lineLimit) {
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
