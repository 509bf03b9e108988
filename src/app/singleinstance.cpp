#include "app/singleinstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char acknowledgement = 0x06;
// A command line is a few URLs and paths; anything far larger is not one of ours.
constexpr quint32 maximumMessageBytes = 1 << 20;

// A directory of this user's alone: no link in its place, owned by this user, closed to
// group and others.
bool isPrivateDirectory(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The session's runtime directory when it is the user's own; without one, a directory of
// the user's in the temporary directory, made 0700 and checked as Qt's runtime location is.
// A name in the shared temporary directory itself could be taken first by another user,
// who would then receive every later start's command line. Empty when neither will do.
QString runtimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateDirectory(runtime))
        return runtime;
    const QString fallback = QDir::tempPath() + QStringLiteral("/sorvelle-runtime-") + QString::number(::getuid());
    const QByteArray name = QFile::encodeName(fallback);
    ::mkdir(name.constData(), 0700);
    struct stat info;
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return QString();
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return QString();
    return fallback;
}

QString socketPathFor(const QString &id)
{
    const QString directory = runtimeDirectory();
    return directory.isEmpty() ? QString() : directory + QLatin1Char('/') + id;
}

// The process at the other end of a connected socket runs as this user.
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && credentials.uid == ::getuid();
}

// The socket file is this user's: whoever listens there could have made it only by being
// this user, or by being let into the directory.
bool socketIsThisUsers(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
        && info.st_uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(const QString &id, QObject *parent)
    : QObject(parent), path(socketPathFor(id))
{
}

SingleInstance::~SingleInstance()
{
    if (server)
        server->close();
}

bool SingleInstance::sendMessage(const QString &message, int timeoutMs)
{
    // The command line names files and URLs to open: it goes to no one but this user's
    // own running instance.
    if (path.isEmpty() || !socketIsThisUsers(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs) || !peerIsThisUser(socket.socketDescriptor()))
        return false;

    const QByteArray body = message.toUtf8();
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame += body;
    socket.write(frame);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;

    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == acknowledgement;
}

bool SingleInstance::listen()
{
    if (server)
        return server->isListening();
    if (path.isEmpty())
        return false;
    // Ask first: Qt's listen with access options renames its socket over an existing
    // path, which would take the name from a live instance. A socket that nobody answers
    // on was left by a killed instance and is removed.
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000))
            return false;
    }
    QLocalServer::removeServer(path);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path))
        return false;
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

bool SingleInstance::isListening() const
{
    return server && server->isListening();
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        // Another user's process has no command line to hand to this instance.
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    uchar header[4];
    socket->peek(reinterpret_cast<char *>(header), 4);
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length > maximumMessageBytes) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < qint64(4 + length))
        return;
    socket->read(4);
    const QString message = QString::fromUtf8(socket->read(length));
    socket->write(&acknowledgement, 1);
    socket->flush();
    emit messageReceived(message);
}
