#pragma once

#include "transfer/fetcher.h"

#include <QAbstractSocket>
#include <QElapsedTimer>

#include <functional>

class OSocket;
class QTimer;

// What the POP3, SMTP, NNTP and IMAP clients share beneath their protocols: the connection
// (host look-up, the connect with its status texts, TLS from the start or after STARTTLS),
// the reply timer, the bounds on one reply, and what a close, a time-out or a socket error
// means. The client sends its commands and reads its replies; the base tells it when the
// connection is up, when a line arrives, when the server closed and when the timer ran out.
class LineClient : public Fetcher
{
    Q_OBJECT

public:
    explicit LineClient(Account *account);
    ~LineClient() override;

    // The longest line a server may send, outside an IMAP literal or a POP3 message.
    static constexpr qint64 lineLimit = qint64(1) << 20;
    // The most one reply (a listing, a message, an article) may bring.
    static constexpr qint64 replyLimit = qint64(256) << 20;
    // The least a reply must bring each second, after the reply time-out, to go on.
    static constexpr qint64 replyBytesPerSecond = 16 * 1024;

    // Tests: every connection is made by this function instead (a scripted socket that
    // plays the server); an empty function restores real sockets.
    using SocketFactory = std::function<OSocket *(bool encrypted, QObject *parent)>;
    static void setSocketFactoryForTesting(SocketFactory factory);
    // How long a plain connection may stay silent before its greeting. Every server greets
    // at once, or within a greeting pause of a few seconds; one that says nothing waits for
    // a TLS handshake (a port of TLS from the first byte), and waiting the whole reply
    // time-out for it only hides the cause from the user.
    static constexpr int greetingWaitMs = 8000;
    // Tests: another greeting wait (0 restores it).
    static void setGreetingWaitForTesting(int milliseconds);
    // Tests: a smaller replyLimit (0 restores it).
    static void setReplyLimitForTesting(qint64 bytes);
    static qint64 currentReplyLimit();

protected:
    // Connects to the account's host and port, encrypted from the start when asked, with
    // the status "Connecting to %1..." (or "Resolving host %1..." when the name gives no
    // address). A socket error raised inside the connect call is handled once it returns.
    // False when the account is gone or the connect failed at once (the client has failed);
    // otherwise the client starts its timer.
    bool openConnection(bool encrypted);
    OSocket *connection() const { return socket; }
    // Nothing more of the connection is read or sent; the socket stays until this goes.
    void dropConnection();
    // The connection runs TLS now.
    bool encryptionEstablished() const;

    // One protocol line out with CR LF, logged as ">>>> " and the line.
    bool writeCommand(const QByteArray &line);
    // The same for a line that carries a secret (see Fetcher::sendSecretLine).
    bool writeSecretCommand(const QByteArray &line, const QList<QByteArray> &secrets);

    // After the server's go-ahead to STARTTLS. Lines that came with or after it arrived in
    // clear and could be anyone's: when there were any, the client fails with reason 5 and
    // false comes back.
    bool startTlsHandshake();

    // The reply timer runs out milliseconds after the last command or received line.
    void restartTimer(int milliseconds);
    // A line arrived: the timer counts from now, at the interval the last command set.
    void noteActivity();
    void stopTimer();
    int timerInterval() const { return interval; }

    // A multi-line reply or one message, from its first line to its end. It may bring at
    // most limit bytes (0: the reply limit), and must end within twice the reply time-out
    // plus one second per replyBytesPerSecond it has brought, however steadily its lines
    // come.
    // Past either the client fails with reason 10 and false comes back.
    void beginReply(qint64 limit = 0);
    bool countReplyBytes(qsizetype bytes);
    void endReply();
    bool inReply() const { return replyRunning; }
    // Whether that many more bytes stay within the reply's bound (always, outside a reply).
    bool replyHasRoom(qint64 bytes) const { return !replyRunning || replyBytes + bytes <= replyMaximum; }

    // The client's side.
    // The socket connected, or finished the TLS handshake (a TLS connection signals both).
    virtual void connectionUp() = 0;
    virtual void lineReceived(const QByteArray &line) = 0;
    // The server closed the connection (also the socket's remote-close error).
    virtual void connectionEnded() = 0;
    virtual void timerExpired() = 0;
    virtual void dataWritten() {}
    // Events of a client that is not connected are ignored.
    virtual bool connectionActive() const = 0;

private slots:
    void slotConnected();
    void slotConnectionError(QAbstractSocket::SocketError code);
    void slotLineAvailable(const QByteArray &line);
    void slotConnectionClosed();
    void slotBytesWritten(qint64 bytes);
    void slotHostFound();
    void slotLineTooLong();
    void slotTimeout();
    void slotReplyDeadline();
    void slotGreetingWaitOver();

private:
    void armReplyDeadline();
    // What the user should change when the server stayed silent.
    QString silentServerText() const;

    OSocket *socket = nullptr;
    QTimer *timer = nullptr;
    // The time-out counts from the last line or command, on the coarse monotonic clock (read
    // for every line, at a tenth of the precise clock's cost); the timer is re-armed only
    // when it fires early, not for every line of a message.
    qint64 lastActivity = 0;
    int interval = 60000;
    bool connecting = false;
    int deferredError = -1;
    QTimer *replyDeadline = nullptr;
    QTimer *greetingTimer = nullptr;
    // A line has arrived on the connection since it was opened.
    bool heardFromServer = false;
    QElapsedTimer replyClock;
    qint64 replyBytes = 0;
    qint64 replyMaximum = 0;
    int replyGrace = 0;
    bool replyRunning = false;
};
