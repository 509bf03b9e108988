#pragma once

#include "transfer/lineclient.h"
#include "transfer/mailreplies_p.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Group;

// Drains the outbox for one SMTP account over one connection: EHLO (or HELO), STARTTLS
// when the account asks for it, a login with CRAM-MD5, PLAIN or LOGIN, then MAIL FROM,
// RCPT TO and DATA per message. Sent mail is filed in "Sent mail" or deleted; refused mail
// stays in the outbox and is reported at the end.
//
// Each command goes out with the handler of its reply.
class SMTPSender : public LineClient
{
    Q_OBJECT

public:
    enum State {
        Disconnected,
        Connecting,
        Greeting,
        EhloSent,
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
    void connectionUp() override;
    void lineReceived(const QByteArray &line) override;
    void connectionEnded() override;
    void timerExpired() override;
    void dataWritten() override;
    bool connectionActive() const override { return state != Disconnected; }

private:
    using Reply = void (SMTPSender::*)(const SmtpFullReply &reply);

    void connectToServer();
    void startTimer(int milliseconds);
    void command(const QByteArray &line, State next, Reply reply);
    void secretCommand(const QByteArray &line, const QList<QByteArray> &secrets, State next,
                       Reply reply);
    void ignoreReply(const SmtpFullReply &) {}

    // The replies, by the command they answer; each is handed over whole.
    void onGreeting(const SmtpFullReply &reply);
    void onEhlo(const SmtpFullReply &reply);
    void onHelo(const SmtpFullReply &reply);
    void onStartTls(const SmtpFullReply &reply);
    void onCram(const SmtpFullReply &reply);
    void onCramResponse(const SmtpFullReply &reply);
    void onPlain(const SmtpFullReply &reply);
    void onLogin(const SmtpFullReply &reply);
    void onLoginPassword(const SmtpFullReply &reply);
    void onEnvelope(const SmtpFullReply &reply);
    void onData(const SmtpFullReply &reply);
    void onMessageSent(const SmtpFullReply &reply);
    void onRset(const SmtpFullReply &reply);
    void onQuit(const SmtpFullReply &reply);

    // The server refused this login: the next mechanism when one is left, else the end: a
    // 535 is a refused login (reason 7, so that the next transfer asks for the login
    // details again), anything else an unexpected reply.
    void loginRefused(const SmtpFullReply &reply, bool tryPlainToo, bool tryLoginToo);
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
    // The envelope sender and the recipients in their wire form, utf8 set when MAIL FROM
    // must say SMTPUTF8; false (the message counted as failed, the address named) when one
    // cannot go to this server.
    bool encodeEnvelope(const QStringList &addresses, QByteArray *sender, bool *utf8);
    void nextRecipient();
    void writeMessage();
    void fileMessage();
    void failMessage(const QString &line);
    void sendQuit();

    QPointer<Group> outbox;
    int currentNumber = 0;
    State state = Disconnected;
    Reply onReply = &SMTPSender::ignoreReply;
    // The reply whose last line has not come yet.
    SmtpFullReply arriving;
    qint64 written = 0;
    QList<int> queue;
    QString envelopeSender;
    // In their wire form (see smtpaddress.h).
    QList<QByteArray> recipients;
    QByteArray wireData;
    QString errors;
    int index = 0;
    int count = 0;
    bool authenticated = false;
    // A login was tried on this connection: a later 530 does not start another.
    bool loginTried = false;
    bool tlsActive = false;
    SmtpOffers offers;
};
