#include "transfer/osocket_p.h"

#include "toolkit/platform/hugepages.h"
#include "toolkit/platform/tcpquickack.h"

#include <QMetaMethod>
#include <QScopeGuard>
#include <QSet>
#include <QSslSocket>

#include <algorithm>
#include <cstring>
#include <utility>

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

// A line handed to receivers for the length of one call: it points into the read's buffer
// without a reference of its own, so handing it out costs no allocation and no atomic
// count. Whatever a receiver keeps (a copy, a slice, a queued signal's argument) does take
// a reference, so the buffer then counts as shared and the next read goes elsewhere.
class OSocketBorrowedLine
{
public:
    OSocketBorrowedLine(const QByteArray &block, qsizetype start, qsizetype length)
        : bytes(QByteArray::DataPointer(const_cast<QByteArray &>(block).data_ptr().d_ptr(),
                                        const_cast<char *>(block.constData()) + start, length))
    {
    }
    // Lets go without giving back a reference it never took.
    ~OSocketBorrowedLine() { bytes.data_ptr().d = nullptr; }
    OSocketBorrowedLine(const OSocketBorrowedLine &) = delete;
    OSocketBorrowedLine &operator=(const OSocketBorrowedLine &) = delete;

    const QByteArray &line() const { return bytes; }

private:
    QByteArray bytes;
};

void osocketBlankNuls(QByteArray &data)
{
    if (std::memchr(data.constData(), 0, size_t(data.size())))
        data.replace('\0', ' ');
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
    // Deleted by a receiver of a line: the QSslSocket is still emitting readyRead further
    // up the stack, so it must outlive this call, and so must the read the receiver's line
    // points into.
    if (delivering) {
        sslSocket->disconnect(this);
        sslSocket->setParent(nullptr);
        sslSocket->abort();
        connect(sslSocket, &QObject::destroyed, [heldRead = block] {});
        sslSocket->deleteLater();
    }
}

void OSocket::connectNotify(const QMetaMethod &signal)
{
    if (signal == QMetaMethod::fromSignal(&OSocket::lineAvailable))
        lineSignalConnected = true;
}

bool OSocket::isLive(const OSocket *socket)
{
    return liveSockets().contains(socket);
}

bool OSocket::isEncryptionEstablished() const
{
    return encrypted && sslSocket->isEncrypted();
}

void OSocket::abort()
{
    sslSocket->abort();
}

void OSocket::disconnectFromHost()
{
    sslSocket->disconnectFromHost();
}

QString OSocket::errorString() const
{
    return sslSocket->errorString();
}

QHostAddress OSocket::localAddress() const
{
    return sslSocket->localAddress();
}

qint64 OSocket::bytesToWrite() const
{
    return sslSocket->bytesToWrite();
}

void OSocket::flushCommand()
{
    sslSocket->flush();
    requestQuickAck(sslSocket->socketDescriptor());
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
    qint64 dropped = partialLine.size() + (block.size() - blockPos);
    dropBuffered();
    if (sslSocket->isOpen())
        dropped += sslSocket->readAll().size();
    beginHandshake(verifyName);
    return dropped;
}

void OSocket::beginHandshake(const QString &verifyName)
{
    if (!verifyName.isEmpty())
        sslSocket->setPeerVerifyName(verifyName);
    sslSocket->startClientEncryption();
}

void OSocket::dropBuffered()
{
    // The read stays: a receiver may be handling one of its lines right now.
    blockPos = block.size();
    partialLine = QByteArray();
    runLength = 0;
}

qint64 OSocket::writeBlock(const char *data, unsigned length)
{
    return sslSocket->write(data, qint64(length));
}

void OSocket::takeData(QByteArray data)
{
    osocketBlankNuls(data);
    if (blockPos < block.size())
        block = block.sliced(blockPos) + data;
    else
        block = std::move(data);
    blockPos = 0;
}

// Grows by doubling. A large line moves into a fresh block advised to huge pages instead of
// being reallocated: a mapping that realloc moved (mremap) no longer gets huge pages, and
// every 4 KB first touch of a line of many megabytes then costs far more than copying it
// once more.
void OSocket::growPartialLine(qsizetype more)
{
    const qsizetype needed = partialLine.size() + more;
    if (needed <= partialLine.capacity())
        return;
    const qsizetype capacity = std::max(needed, partialLine.capacity() * 2);
    if (capacity < 4 * 1024 * 1024) {
        partialLine.reserve(capacity);
        return;
    }
    QByteArray grown;
    grown.reserve(capacity);
    preferHugePages(grown.data(), grown.capacity());
    grown.append(partialLine.constData(), partialLine.size());
    partialLine = std::move(grown);
}

void OSocket::appendToPartialLine(const char *data, qsizetype length)
{
    growPartialLine(length);
    partialLine.append(data, length);
}

bool OSocket::findLine(qsizetype &length)
{
    const qsizetype rest = block.size() - blockPos;
    if (rest <= 0)
        return false;
    const char *start = block.constData() + blockPos;
    const auto *lf = static_cast<const char *>(std::memchr(start, '\n', size_t(rest)));
    if (!lf) {
        // Every byte is searched once: what is left of the read joins the line it starts.
        appendToPartialLine(start, rest);
        blockPos = block.size();
        return false;
    }
    length = lf + 1 - start;
    return true;
}

QByteArray OSocket::readLine()
{
    qsizetype length = 0;
    if (!findLine(length))
        return QByteArray();
    const qsizetype start = blockPos;
    blockPos += length;
    if (partialLine.isEmpty())
        return osocketSharedSlice(block, start, length);
    appendToPartialLine(block.constData() + start, length);
    return std::exchange(partialLine, QByteArray());
}

bool OSocket::deliver(const QByteArray &line, const bool &destroyed, quint32 generation)
{
    if (lineReceiver) {
        if (lineReceiverConnection) {
            // Copied first: the receiver may delete this socket during the call.
            QObject *receiver = lineReceiver;
            const LineThunk thunk = lineThunk;
            thunk(receiver, line);
            if (destroyed || generation != encryptionGeneration)
                return false;
        } else {
            lineReceiver = nullptr;
        }
    }
    if (lineSignalConnected) {
        emit lineAvailable(line);
        if (destroyed || generation != encryptionGeneration)
            return false;
    }
    return true;
}

void OSocket::prepareBlock(qsizetype bytes)
{
    if (!block.isDetached() || block.capacity() < bytes) {
        // Grown by doubling, so a stream of ever larger reads does not come into fresh
        // memory each time.
        const qsizetype capacity = std::max<qsizetype>(
            bytes, block.isDetached() ? 2 * block.capacity() : 64 * 1024);
        block = QByteArray();
        block.reserve(capacity);
        preferHugePages(block.data(), block.capacity());
    }
    block.resize(bytes);
    blockPos = 0;
}

bool OSocket::deliverBlockLines(const bool &destroyed, quint32 generation)
{
    qsizetype length = 0;
    while (findLine(length)) {
        const qsizetype start = blockPos;
        blockPos += length;
        if (partialLine.isEmpty()) {
            // The lines after this one that also end inside the run go with it.
            if (runLength > length && lineReceiver && !lineSignalConnected) {
                const qsizetype window = std::min<qint64>(block.size() - start, runLength - 1);
                const auto *last = static_cast<const char *>(
                    memrchr(block.constData() + start, '\n', size_t(window)));
                if (last && last + 1 - (block.constData() + start) > length) {
                    length = last + 1 - (block.constData() + start);
                    blockPos = start + length;
                    const OSocketBorrowedLine run(block, start, length);
                    inRun = true;
                    const bool goOn = deliver(run.line(), destroyed, generation);
                    if (!destroyed)
                        inRun = false;
                    if (!goOn)
                        return false;
                    continue;
                }
            }
            const OSocketBorrowedLine line(block, start, length);
            if (!deliver(line.line(), destroyed, generation))
                return false;
        } else {
            appendToPartialLine(block.constData() + start, length);
            const QByteArray line = std::exchange(partialLine, QByteArray());
            if (!deliver(line, destroyed, generation))
                return false;
        }
    }
    return true;
}

bool OSocket::readIntoPartialLine(qint64 available, const bool &destroyed, quint32 generation)
{
    const qsizetype old = partialLine.size();
    growPartialLine(qsizetype(available));
    partialLine.resize(old + qsizetype(available));
    const qint64 got = sslSocket->read(partialLine.data() + old, available);
    if (got <= 0) {
        partialLine.resize(old);
        return false;
    }
    partialLine.resize(old + qsizetype(got));
    char *added = partialLine.data() + old;
    if (std::memchr(added, 0, size_t(got)))
        std::replace(added, added + got, '\0', ' ');
    const auto *lf = static_cast<const char *>(std::memchr(added, '\n', size_t(got)));
    if (!lf)
        return true;
    // What follows the line's end starts the next lines: it becomes the current read.
    const qsizetype end = lf + 1 - partialLine.constData();
    const qsizetype rest = partialLine.size() - end;
    prepareBlock(rest);
    std::memcpy(block.data(), partialLine.constData() + end, size_t(rest));
    partialLine.resize(end);
    const QByteArray line = std::exchange(partialLine, QByteArray());
    return deliver(line, destroyed, generation) && deliverBlockLines(destroyed, generation);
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
        if (overLimit) {
            sslSocket->skip(available);
            continue;
        }
        // Every line of the read before has been handed out by now. A long line still
        // arriving is read into directly: a line of many megabytes then costs one copy per
        // byte, as short lines do, not a second one out of the read.
        if (partialLine.size() >= directReadLength) {
            if (!readIntoPartialLine(available, destroyed, generation))
                return;
        } else {
            // Each read lands in the same buffer while no line of the one before is still
            // held by a receiver: fresh memory per read costs more than cutting it into lines.
            prepareBlock(qsizetype(available));
            const qint64 got = sslSocket->read(block.data(), available);
            if (got <= 0) {
                block.resize(0);
                return;
            }
            block.resize(qsizetype(got));
            osocketBlankNuls(block);
            if (!deliverBlockLines(destroyed, generation))
                return;
        }
        if (!checkLineLimit(destroyed))
            return;
    }
}

bool OSocket::checkLineLimit(const bool &destroyed)
{
    if (overLimit || lineLimit <= 0 || partialLine.size() <= lineLimit)
        return true;
    overLimit = true;
    dropBuffered();
    emit lineTooLong();
    return !destroyed;
}

void OSocket::receive(QByteArray data)
{
    // A line handed out now may point into the current read: the bytes wait their turn.
    if (delivering) {
        QMetaObject::invokeMethod(
            this, [this, data] { receive(data); }, Qt::QueuedConnection);
        return;
    }
    if (overLimit)
        return;
    const quint32 generation = encryptionGeneration;
    bool destroyed = false;
    delivering = true;
    destroyedWhileDelivering = &destroyed;
    takeData(std::move(data));
    if (deliverBlockLines(destroyed, generation))
        checkLineLimit(destroyed);
    if (!destroyed) {
        delivering = false;
        destroyedWhileDelivering = nullptr;
    }
}
