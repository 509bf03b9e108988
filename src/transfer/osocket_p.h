#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <type_traits>

class QSslSocket;

// The TCP connection of every protocol client: the incoming byte stream becomes one
// delivery per complete line, in order, with TLS from the start or, once, after the
// server agreed to STARTTLS. A receiver may delete the socket inside its handler.
//
// Each line goes first to the line receiver (setLineReceiver), called directly, then as
// lineAvailable to whatever is connected to that signal. The clients use the receiver: a
// signal emission costs several times what handing out an 80-byte line costs otherwise.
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

    // The connection as the clients use it. A test's scripted socket overrides these and
    // plays the server itself, handing its lines out through receive().
    //
    // TLS is both asked for and in force on the connection now.
    virtual bool isEncryptionEstablished() const;
    // Connects to the resolved address; with TLS the certificate must name verifyName
    // (the host the user configured), never the address.
    virtual void connectToHost(const QString &address, quint16 port, const QString &verifyName);
    virtual void abort();
    virtual void disconnectFromHost();
    virtual QString errorString() const;
    virtual QHostAddress localAddress() const;
    virtual qint64 bytesToWrite() const;
    // Puts what was written on the wire and asks for the answer to be acknowledged at once:
    // servers write a reply in pieces with Nagle's algorithm on, and a delayed
    // acknowledgement would cost a wait per command. The command must be on the wire first
    // (sending re-enters the delayed mode).
    virtual void flushCommand();

    // After the server's go-ahead to STARTTLS. Lines buffered before it, and bytes unread
    // in the socket, arrived in plain text and could have been injected by anyone on the
    // path: they are dropped, never handed out, and their count returned (a client given
    // a count above 0 ends with an error). The line loop stops at once. A second call, or
    // a call on a socket that was encrypted from the start, does nothing and returns 0.
    qint64 startEncryption(const QString &verifyName = QString());

    virtual qint64 writeBlock(const char *data, unsigned length);
    qint64 writeBlock(const QByteArray &data) { return writeBlock(data.constData(), unsigned(data.size())); }

    // The receiver's Slot gets every line, called directly, as long as the receiver lives
    // and stays connected to this socket (disconnect(receiver) ends it, as it ends the
    // signals). One receiver at a time; a later call replaces it. The line passed may
    // share the read it came in: a receiver keeping or changing it gets its own copy, as
    // with any QByteArray.
    template <auto Slot, typename Receiver>
    void setLineReceiver(Receiver *receiver);

    // The next complete line with its LF (and CR), or empty when none is buffered.
    QByteArray readLine();

    // With a limit above 0, a line growing past it stops the buffering: what was buffered
    // is dropped, nothing more is read, and lineTooLong is emitted once.
    void setLineLimit(qint64 bytes) { lineLimit = bytes; }

    // The lines that end within this many bytes from where the stream stands now may reach
    // the line receiver together, as one piece (the lines of a literal, which its receiver
    // takes apart once instead of a call per line); 0 (the default) hands out every line
    // alone. Never while lineAvailable is connected: its slots get single lines.
    void setRunLength(qint64 bytes) { runLength = bytes; }
    // The piece now being handed to the line receiver holds more than one line.
    bool deliveringRun() const { return inRun; }

    // Takes received bytes as a read does (NUL bytes become blanks); readLine hands out
    // their lines. The fuzz target feeds it directly.
    void takeData(QByteArray data);

    // Every socket between its construction and its destruction.
    static bool isLive(const OSocket *socket);

signals:
    void connected();
    void bytesWritten(qint64 bytes);
    void lineAvailable(const QByteArray &line);
    void error(QAbstractSocket::SocketError code);
    void connectionClosed();
    void hostFound();
    void lineTooLong();
    // Never emitted: the line receiver is connected to it, so that Qt's own bookkeeping
    // says when the receiver is gone or has disconnected from this socket.
    void lineReceiverBinding(const QByteArray &line);

public slots:
    void slotReadyRead();

protected:
    void connectNotify(const QMetaMethod &signal) override;
    // Starts the client side of the TLS handshake on the open connection.
    virtual void beginHandshake(const QString &verifyName);
    // Bytes the connection received, handed out as lines exactly as a read's are.
    void receive(QByteArray data);

private:
    using LineThunk = void (*)(QObject *receiver, const QByteArray &line);

    // Where the next line lies, without taking it; false when no complete line is buffered
    // (the unfinished rest has then moved to partialLine).
    bool findLine(qsizetype &length);
    void dropBuffered();
    void growPartialLine(qsizetype more);
    void appendToPartialLine(const char *data, qsizetype length);
    // Makes block a buffer of that many bytes to read into, reusing it when no line of it
    // is held.
    void prepareBlock(qsizetype bytes);
    // Hands out the complete lines of block; false when delivery must stop.
    bool deliverBlockLines(const bool &destroyed, quint32 generation);
    // Past the line limit: drops what is buffered and tells the receiver; false when the
    // receiver deleted the socket.
    bool checkLineLimit(const bool &destroyed);
    // Reads into the end of the long line still arriving; false when delivery must stop.
    bool readIntoPartialLine(qint64 available, const bool &destroyed, quint32 generation);
    // Hands one line to the receiver and the signal; false when delivery must stop (the
    // socket was deleted or STARTTLS began).
    bool deliver(const QByteArray &line, const bool &destroyed, quint32 generation);

    // The latest read; the bytes before blockPos are handed out. Lines handed out are views
    // into it: it is read into again only while no receiver still holds one of them.
    QByteArray block;
    qsizetype blockPos = 0;
    // The start of a line still arriving (the reads before the current one).
    QByteArray partialLine;
    // From this length on, a line still arriving is read into directly.
    static constexpr qsizetype directReadLength = 64 * 1024;
    QSslSocket *sslSocket;
    bool encrypted;
    qint64 lineLimit = 0;
    qint64 runLength = 0;
    bool inRun = false;
    bool overLimit = false;
    // Inside slotReadyRead, that is inside the QSslSocket's own readyRead.
    bool delivering = false;
    // Something is connected to lineAvailable: emitting costs even when nothing is.
    bool lineSignalConnected = false;
    // Raised by startEncryption, so a line loop running in a receiver's call stops.
    quint32 encryptionGeneration = 0;
    // Set by the destructor while slotReadyRead delivers: cheaper per line than isLive.
    bool *destroyedWhileDelivering = nullptr;
    QObject *lineReceiver = nullptr;
    LineThunk lineThunk = nullptr;
    QMetaObject::Connection lineReceiverConnection;
};

template <auto Slot, typename Receiver>
void OSocket::setLineReceiver(Receiver *receiver)
{
    static_assert(std::is_base_of_v<QObject, Receiver>);
    disconnect(lineReceiverConnection);
    lineReceiver = receiver;
    lineThunk = [](QObject *object, const QByteArray &line) {
        (static_cast<Receiver *>(object)->*Slot)(line);
    };
    lineReceiverConnection = connect(this, &OSocket::lineReceiverBinding, receiver, Slot);
}
