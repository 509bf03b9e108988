#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

class QSslSocket;

// The TCP connection of every protocol client: the incoming byte stream becomes one
// lineAvailable signal per complete line, with TLS from the start or, once, after the
// server agreed to STARTTLS. A receiver may delete the socket inside lineAvailable.
//
// Accepted on purpose: LF without CR ends a line (some servers send it); a NUL byte
// arrives as a blank, since every client treats lines as text.
class OSocket : public QObject
{
    Q_OBJECT

public:
    OSocket(bool encrypted, QObject *parent);
    ~OSocket() override;

    QSslSocket *socket() const { return sslSocket; }
    bool isEncrypted() const { return encrypted; }
    // TLS is both asked for and in force on the connection now.
    bool isEncryptionEstablished() const;

    // Connects to the resolved address; with TLS the certificate must name verifyName
    // (the host the user configured), never the address.
    void connectToHost(const QString &address, quint16 port, const QString &verifyName);

    // After the server's go-ahead to STARTTLS. Lines buffered before it, and bytes unread
    // in the socket, arrived in plain text and could have been injected by anyone on the
    // path: they are dropped, never handed out, and their count returned (a client given
    // a count above 0 ends with an error). The line loop stops at once. A second call, or
    // a call on a socket that was encrypted from the start, does nothing and returns 0.
    qint64 startEncryption(const QString &verifyName = QString());

    virtual qint64 writeBlock(const char *data, unsigned length);
    qint64 writeBlock(const QByteArray &data) { return writeBlock(data.constData(), unsigned(data.size())); }

    // The next complete line with its LF (and CR), or empty when none is buffered.
    QByteArray readLine();

    // With a limit above 0, a line growing past it stops the buffering: what was buffered
    // is dropped, nothing more is read, and lineTooLong is emitted once.
    void setLineLimit(qint64 bytes) { lineLimit = bytes; }

    // Cuts received bytes into the buffered lines, as a read does (NUL bytes become
    // blanks); the fuzz target feeds it directly.
    void takeData(QByteArray data);

    // Every socket between its construction and its destruction.
    static bool isLive(const OSocket *socket);

signals:
    void connected();
    void bytesWritten(qint64 bytes);
    void lineAvailable(QByteArray line);
    void error(QAbstractSocket::SocketError code);
    void connectionClosed();
    void hostFound();
    void lineTooLong();

public slots:
    void slotReadyRead();

private:
    void dropBuffered();

    // Complete lines received and not yet read, each ending with its LF. Every byte is
    // searched once, on arrival.
    std::deque<QByteArray> lines;
    // The start of a line still arriving.
    QByteArray partialLine;
    // What each read is read into; the lines cut from it share it until they are dropped.
    QByteArray readBuffer;
    QSslSocket *sslSocket;
    bool encrypted;
    qint64 lineLimit = 0;
    bool overLimit = false;
    // Inside slotReadyRead, that is inside the QSslSocket's own readyRead.
    bool delivering = false;
    // Raised by startEncryption, so a line loop running in a receiver's call stops.
    quint32 encryptionGeneration = 0;
    // Set by the destructor while slotReadyRead delivers: cheaper per line than isLive.
    bool *destroyedWhileDelivering = nullptr;
};
