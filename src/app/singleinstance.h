#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Keeps the program to one instance per user. A later start sends its command line to the
// running one over a per-user local socket; the running one emits messageReceived.
//
// Wire form of one message: a 4-byte big-endian length, then that many bytes of UTF-8.
// The receiver answers with the single byte 0x06 once it has the whole message, so the
// sender knows it was taken.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &id, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when a running instance took the message within timeoutMs.
    bool sendMessage(const QString &message, int timeoutMs);

    // Makes this process the running instance; a socket left by a crashed instance is
    // removed first. False when another live instance holds the name.
    bool listen();
    bool isListening() const;

    // The socket's path: in the session's runtime directory when it is the user's alone,
    // else in a 0700 directory of the user's in the temporary directory; empty when no such
    // directory can be had (there is then no single instance). A sender hands its message
    // only to a socket of this user's with a process of this user's behind it, and the
    // running instance takes messages from this user's processes only.
    QString socketPath() const { return path; }

signals:
    void messageReceived(const QString &message);

private slots:
    void acceptConnection();

private:
    void readFrom(QLocalSocket *socket);

    QString path;
    QLocalServer *server = nullptr;
};
