#pragma once

#include "transfer/fetcher.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Group;
class OSocket;
class QTimer;

// Drains the outbox for one SMTP account over one connection: EHLO (or HELO), STARTTLS
// when the account asks for it, a login with CRAM-MD5, PLAIN or LOGIN, then MAIL FROM,
// RCPT TO and DATA per message. Sent mail is filed in "Sent mail" or deleted; refused mail
// stays in the outbox and is reported at the end.
class SMTPSender : public Fetcher
{
    Q_OBJECT

public:
    enum State {
        Disconnected,
        Connecting,
        Greeting,
        EhloSent,
        EhloListing,
        HeloSent,
        StartTlsSent,
        CramSent,
        CramResponseSent,
        PlainSent,
        LoginSent,
        LoginUserSent,
        LoginPasswordSent,
        MailFromSent,
        RcptToSent,
        DataSent,
        Sending,
        MessageSent,
        RsetSent,
        QuitSent,
        Idle
    };

    SMTPSender(Account *account, Group *outbox);
    ~SMTPSender() override;

    bool send();
    int currentState() const { return state; }

    // The time-outs in milliseconds pass through this function (tests shorten them); an
    // empty function restores the real intervals.
    static void setTimeoutsForTesting(std::function<int(int milliseconds)> scale);

public slots:
    void abortFetch() override;

signals:
    void sendError(Fetcher *client, AccountFetchReason reason, const QString &text, bool fatal);
    void sendComplete(Fetcher *client, bool more);

protected:
    void fail(AccountFetchReason reason, const QString &text) override;

private slots:
    void slotConnected();
    void slotConnectionError(QAbstractSocket::SocketError code);
    void slotLineAvailable(QByteArray line);
    void slotBytesWritten(qint64 bytes);
    void slotConnectionClosed();
    void slotTimeout();
    void slotHostFound();

private:
    void connectToServer();
    void startTimer(int milliseconds);
    void command(const QByteArray &line, State next);
    void secretCommand(const QByteArray &line, const QList<QByteArray> &secrets, State next);
    void handleLine(const QByteArray &line, int code, char separator);
    void sendEhlo();
    QByteArray greetingName() const;
    void examineEhloLine(const QByteArray &line);
    void afterEhlo();
    void startTls();
    void logIn();
    bool tryCram();
    bool tryPlain();
    bool tryLogin();
    bool usable(bool offered) const;
    void startSending();
    void nextMessage();
    bool prepareMessage(int number);
    void nextRecipient();
    void writeMessage();
    void fileMessage();
    void failMessage(const QString &line);
    void sendQuit();
    QString host() const;

    QPointer<Group> outbox;
    int currentNumber = 0;
    OSocket *socket = nullptr;
    State state = Disconnected;
    qint64 written = 0;
    QList<int> queue;
    QTimer *timer = nullptr;
    QString envelopeSender;
    QStringList recipients;
    QByteArray wireData;
    QString errors;
    int index = 0;
    int count = 0;
    bool connecting = false;
    int deferredError = -1;
    bool authenticated = false;
    // A login was tried on this connection: a later 530 does not start another.
    bool loginTried = false;
    bool tlsActive = false;
    bool startTlsOffered = false;
    bool cramOffered = false;
    bool plainOffered = false;
    bool loginOffered = false;
};
