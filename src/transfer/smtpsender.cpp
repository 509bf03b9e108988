/*
 * Sends the mail of an outbox over one SMTP connection. Each command sets the state and the
 * handler of its reply; lineReceived gathers a whole reply and passes it to that handler, which
 * picks the next step. The dialogue runs from the greeting through EHLO, STARTTLS and login where
 * they apply, to the envelope and text of each message, and ends with QUIT. currentNumber holds
 * the message under way, so that it can be started afresh after a TLS handshake or login in the
 * middle. Trouble with one message is collected in errors for the end; trouble with the connection
 * ends the transfer through fail.
 */
#include "transfer/smtpsender_p.h"

#include "accounts/account.h"
#include "message/addresses.h"
#include "message/crammd5.h"
#include "message/message.h"
#include "message/rawlines.h"
#include "message/transferencoding.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/onlinestate.h"
#include "toolkit/util/texthelpers.h"
#include "transfer/mailreplies_p.h"
#include "transfer/osocket_p.h"
#include "transfer/smtpaddress_p.h"

#include <QHostAddress>

#include <cstdlib>

namespace {

// One function shared by all senders, since it is static. It is empty until setTimeoutsForTesting
// sets it, and startTimer then uses the plain milliseconds.
std::function<int(int)> &smtpTimeoutScale()
{
    static std::function<int(int)> scale;
    return scale;
}

// Wire data is handed to the socket in pieces, so progress can be shown and a slow
// server does not make the whole message sit in memory twice.
constexpr qint64 smtpChunk = 64 * 1024;

// An address that would change the command it is put in, or that no server could parse.
bool smtpUnsafeAddress(const QString &address)
{
    for (const QChar c : address) {
        // isSpace covers CR and LF, which would end the command line early and let the rest pass
        // as a command of its own. An angle bracket would close or reopen the pair that MAIL FROM
        // and RCPT TO put round the address.
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<')
            || c == QLatin1Char('>'))
            return true;
    }
    return false;
}

// Replies to AUTH LOGIN that mean the server does not do this login here (not implemented, out of
// sequence, parameter not known) rather than that the password is wrong. The transfer then goes on
// without a login.
bool smtpLoginStop(int code)
{
    return code == 502 || code == 503 || code == 504;
}

} // namespace

SMTPSender::SMTPSender(Account *account, Group *outboxGroup)
    : LineClient(account)
    , outbox(outboxGroup)
{
}

SMTPSender::~SMTPSender() = default;

void SMTPSender::setTimeoutsForTesting(std::function<int(int)> scale)
{
    smtpTimeoutScale() = std::move(scale);
}

// True means the transfer has started or there was nothing to send; the outcome comes by signal.
// With an empty outbox sendComplete is emitted from within this call and no connection is made.
bool SMTPSender::send()
{
    Account *a = account();
    if (!a || !outbox)
        return false;
    const QList<int> numbers = outbox->messageNumbers(a);
    QList<int> remaining = numbers;
    queue.clear();
    // Draws the messages in random order. takeAt removes what it draws, so each number enters the
    // queue exactly once.
    while (!remaining.isEmpty())
        queue.append(remaining.takeAt(std::rand() % remaining.size()));
    count = int(queue.size());
    if (queue.isEmpty()) {
        setStatus(tr("Transfer complete"), true);
        emit sendComplete(this, false);
        return true;
    }
    connectToServer();
    return true;
}

void SMTPSender::abortFetch()
{
    fail(FetchAborted, QString());
}

// Ends the transfer at once. The state is Disconnected before the connection is dropped, so that
// code which looks at the state afterwards, such as nextMessage and failMessage, stops. The signal
// comes last because its receiver may delete this object.
void SMTPSender::fail(AccountFetchReason reason, const QString &text)
{
    state = Disconnected;
    onReply = &SMTPSender::ignoreReply;
    arriving = SmtpFullReply();
    dropConnection();
    emit sendError(this, reason, text, true);
}

void SMTPSender::startTimer(int milliseconds)
{
    const auto &scale = smtpTimeoutScale();
    restartTimer(scale ? scale(milliseconds) : milliseconds);
}

void SMTPSender::connectToServer()
{
    if (state != Disconnected)
        return;
    Account *a = account();
    // Both flags together mean TLS from the first byte. UseTLS alone connects in clear, and
    // afterEhlo then asks for STARTTLS.
    const bool implicitTls =
        a->hasFlag(AccountFlag::UseTLS) && a->hasFlag(AccountFlag::NoStartTLS);
    tlsActive = implicitTls;
    state = Connecting;
    if (openConnection(implicitTls))
        startTimer(60000);
}

void SMTPSender::command(const QByteArray &line, State next, Reply reply)
{
    state = next;
    onReply = reply;
    writeCommand(line);
    // The server gets two minutes to answer DATA and five for the other commands. dataWritten
    // starts the time again once bytes have gone out.
    startTimer(next == DataSent ? 120000 : 300000);
}

void SMTPSender::secretCommand(const QByteArray &line, const QList<QByteArray> &secrets,
                               State next, Reply reply)
{
    state = next;
    onReply = reply;
    if (!writeSecretCommand(line, secrets))
        return;
    startTimer(300000);
}

void SMTPSender::connectionUp()
{
    // Reached a second time when the handshake after STARTTLS is done. The state tells the two
    // apart, as tlsActive is also true on a connection that used TLS from the start. No new
    // greeting comes after STARTTLS, so EHLO is sent straight away.
    if (tlsActive && state == StartTlsSent) {
        setStatus(tr("SSL negotiation complete"), true);
        sendEhlo();
        return;
    }
    state = Greeting;
    onReply = &SMTPSender::onGreeting;
    startTimer(300000);
    setStatus(tr("Connected"), true);
}

void SMTPSender::connectionEnded()
{
    // Idle is set by onQuit after the server's 221, so a close in any other state has cut the
    // dialogue short and is a failure. In Idle the close is the regular end, and the errors
    // collected on the way decide which signal reports it.
    if (state != Idle) {
        fail(FetchConnectionClosed, QString());
        return;
    }
    setStatus(tr("Transfer complete"), true);
    state = Disconnected;
    dropConnection();
    if (!errors.isEmpty())
        emit sendError(this, FetchCompletedWithErrors, errors, true);
    else
        emit sendComplete(this, false);
}

void SMTPSender::timerExpired()
{
    // Everything is done; the server only failed to close after its 221.
    if (state == Idle)
        connectionEnded();
    else
        fail(FetchTimedOut, QString());
}

void SMTPSender::dataWritten()
{
    switch (state) {
    case EhloSent:
    case HeloSent:
    case MailFromSent:
    case RcptToSent:
    case QuitSent:
    case RsetSent:
        startTimer(300000);
        break;
    case DataSent:
        startTimer(120000);
        break;
    case Sending:
        startTimer(180000);
        break;
    case MessageSent:
        // The whole text is handed over and the server may work on it for long before it answers,
        // hence ten minutes. Giving up early risks sending a message twice that the server has in
        // fact accepted.
        startTimer(600000);
        break;
    default:
        startTimer(60000);
        break;
    }
    if (!account() || !outbox) {
        fail(FetchAborted, QString());
        return;
    }
    // The socket has room again, so the next pieces go out. This is what carries a message larger
    // than the write limit to its end.
    if (state == Sending)
        writeMessage();
}

void SMTPSender::lineReceived(const QByteArray &raw)
{
    startTimer(60000);
    if (!account() || !outbox) {
        fail(FetchAborted, QString());
        return;
    }
    const QByteArray line = receivedLine(raw);
    const SmtpReply parsed = parseSmtpReply(line);
    // A reply of continued lines is one reply: bounded as a whole, however slowly its
    // lines come, and acted on only at its last line (a "550-" first line is not yet the
    // answer, and the "550 " after it is no answer to the next command).
    const bool continued = parsed.separator == '-';
    if (continued && !inReply())
        beginReply(lineLimit);
    if (!countReplyBytes(raw.size()))
        return;
    arriving.lines.append(line);
    if (continued)
        return;
    endReply();
    // arriving is emptied before the handler runs, so the reply to the next command starts from
    // nothing. For "250-SIZE" followed by "250 HELP" the handler is called once, with both lines
    // and the code 250 of the last.
    SmtpFullReply reply = std::exchange(arriving, SmtpFullReply());
    reply.code = parsed.code;
    (this->*onReply)(reply);
}

void SMTPSender::onGreeting(const SmtpFullReply &reply)
{
    if (reply.code == 220)
        sendEhlo();
    else
        fail(FetchServiceUnavailable, QString::fromLatin1(reply.text()));
}

void SMTPSender::onEhlo(const SmtpFullReply &reply)
{
    Account *a = account();
    if (reply.code != 250) {
        // HELO cannot ask for TLS: without it the outbox would go out in clear.
        if (a->hasFlag(AccountFlag::UseTLS) && !tlsActive) {
            fail(FetchUnexpectedResponse, QString::fromLatin1(reply.text()));
            return;
        }
        // HELO brings no list of extensions, so onHelo goes straight to the mail without trying a
        // login.
        command("HELO " + greetingName(), HeloSent, &SMTPSender::onHelo);
        return;
    }
    if (!reply.codeOnEveryLine()) {
        fail(FetchUnexpectedResponse, QString::fromLatin1(reply.text()));
        return;
    }
    for (const QByteArray &line : reply.lines)
        examineEhloLine(line);
    afterEhlo();
}

void SMTPSender::onHelo(const SmtpFullReply &reply)
{
    if (reply.code == 250)
        startSending();
    else
        fail(FetchUnexpectedResponse, QString::fromLatin1(reply.text()));
}

void SMTPSender::onStartTls(const SmtpFullReply &reply)
{
    // Without TLS neither the password nor the mail may go out.
    if (reply.code != 220) {
        fail(FetchUnexpectedResponse, QString::fromLatin1(reply.text()));
        return;
    }
    // What the server said in clear does not count under TLS: the offers are dropped and the login
    // state is reset, to be built again from the EHLO that follows the handshake. The state stays
    // StartTlsSent meanwhile, which is how connectionUp knows what has finished.
    authenticated = false;
    loginTried = false;
    offers = SmtpOffers();
    tlsActive = true;
    startTlsHandshake();
}

void SMTPSender::onCram(const SmtpFullReply &reply)
{
    Account *a = account();
    if (reply.code == 334) {
        // The challenge is what follows the code and its separator: mid(4) turns "334 abc" into
        // "abc".
        const QByteArray challenge = reply.lines.last().mid(4).trimmed();
        const QByteArray response = cramMD5Response(challenge, a->user(), a->password());
        secretCommand(response, {response}, CramResponseSent, &SMTPSender::onCramResponse);
        return;
    }
    // 530 asks for something else first. If the server offers TLS and it is not yet on, the
    // handshake is done, and afterEhlo then starts the login over.
    if (reply.code == 530 && offers.startTls && !tlsActive) {
        startTls();
        return;
    }
    loginRefused(reply, true, true);
}

void SMTPSender::onCramResponse(const SmtpFullReply &reply)
{
    if (reply.code == 235) {
        authenticated = true;
        startSending();
        return;
    }
    loginRefused(reply, true, true);
}

void SMTPSender::onPlain(const SmtpFullReply &reply)
{
    if (reply.code == 235) {
        authenticated = true;
        startSending();
        return;
    }
    if (reply.code == 530 && offers.startTls && !tlsActive) {
        startTls();
        return;
    }
    loginRefused(reply, false, true);
}

void SMTPSender::onLogin(const SmtpFullReply &reply)
{
    Account *a = account();
    if (reply.code == 334) {
        // Handles both prompts of AUTH LOGIN. The state tells which one it is: the first 334 comes
        // in LoginSent and gets the user name, the second in LoginUserSent and gets the password.
        // The text of the prompt is not looked at.
        if (state == LoginSent) {
            const QByteArray user = encodeBase64(a->user().toUtf8(), true);
            secretCommand(user, {user}, LoginUserSent, &SMTPSender::onLogin);
        } else {
            const QByteArray password = encodeBase64(a->password().toUtf8(), true);
            secretCommand(password, {password}, LoginPasswordSent, &SMTPSender::onLoginPassword);
        }
        return;
    }
    if (smtpLoginStop(reply.code)) {
        startSending();
        return;
    }
    if (reply.code == 530 && offers.startTls && !tlsActive) {
        startTls();
        return;
    }
    loginRefused(reply, false, false);
}

void SMTPSender::onLoginPassword(const SmtpFullReply &reply)
{
    if (reply.code == 235) {
        authenticated = true;
        startSending();
    } else if (smtpLoginStop(reply.code)) {
        startSending();
    } else {
        loginRefused(reply, false, false);
    }
}

// Falls back from one login method to the next in the order CRAM-MD5, PLAIN, LOGIN. The flags name
// the methods still left: after CRAM-MD5 both others, after PLAIN just LOGIN, after LOGIN none, so
// the chain cannot go round. With nothing left the transfer fails, and 535 is reported as a failed
// login.
void SMTPSender::loginRefused(const SmtpFullReply &reply, bool tryPlainToo, bool tryLoginToo)
{
    if ((tryPlainToo && tryPlain()) || (tryLoginToo && tryLogin()))
        return;
    fail(reply.code == 535 ? FetchLoginFailed : FetchUnexpectedResponse,
         QString::fromLatin1(reply.text()));
}

// Answers both MAIL FROM and RCPT TO, since a 250 to either leads to the next recipient or, when
// none is left, to DATA.
void SMTPSender::onEnvelope(const SmtpFullReply &reply)
{
    Account *a = account();
    if (reply.code == 250) {
        nextRecipient();
        return;
    }
    // currentNumber is kept here, so after the login or handshake startSending prepares the same
    // message again and repeats its envelope from MAIL FROM. loginTried keeps a server that goes
    // on answering 530 from causing login after login.
    if (reply.code == 530) {
        if (!a->user().isEmpty() && !authenticated && !loginTried
            && (usable(offers.cramMd5) || usable(offers.plain) || usable(offers.login))) {
            logIn();
            return;
        }
        if (!tlsActive && offers.startTls) {
            startTls();
            return;
        }
    }
    failMessage(QString::fromLatin1(reply.text()));
}

void SMTPSender::onData(const SmtpFullReply &reply)
{
    if (reply.code == 354)
        writeMessage();
    else
        failMessage(QString::fromLatin1(reply.text()));
}

void SMTPSender::onMessageSent(const SmtpFullReply &reply)
{
    if (reply.code == 250)
        fileMessage();
    else
        failMessage(QString::fromLatin1(reply.text()));
}

void SMTPSender::onRset(const SmtpFullReply &reply)
{
    if (reply.code == 250)
        nextMessage();
    else
        fail(FetchUnexpectedResponse, QString::fromLatin1(reply.text()));
}

void SMTPSender::onQuit(const SmtpFullReply &reply)
{
    if (reply.code != 221) {
        fail(FetchUnexpectedResponse, QString::fromLatin1(reply.text()));
        return;
    }
    // Idle marks the work as done. The result is not reported here but in connectionEnded, when
    // the socket closes or the timer lineReceived started runs out.
    state = Idle;
    onReply = &SMTPSender::ignoreReply;
    connection()->disconnectFromHost();
}

QByteArray SMTPSender::greetingName() const
{
    // A name without a dot is no full domain name, so the local address of the connection is given
    // in brackets instead.
    const QString name = localHostName();
    if (name.contains(QLatin1Char('.')))
        return name.toUtf8();
    return '[' + connection()->localAddress().toString().toLatin1() + ']';
}

void SMTPSender::sendEhlo()
{
    command("EHLO " + greetingName(), EhloSent, &SMTPSender::onEhlo);
}

void SMTPSender::examineEhloLine(const QByteArray &line)
{
    readSmtpEhloLine(line, &offers);
}

void SMTPSender::afterEhlo()
{
    Account *a = account();
    // Runs after the EHLO in clear and again after the one under TLS; tlsActive keeps the second
    // from asking for STARTTLS again. The offers are not consulted: the account demands TLS, and a
    // server that refuses the command ends the transfer in onStartTls.
    if (a->hasFlag(AccountFlag::UseTLS) && !a->hasFlag(AccountFlag::NoStartTLS) && !tlsActive) {
        startTls();
        return;
    }
    if (!a->user().isEmpty() && !authenticated) {
        logIn();
        return;
    }
    startSending();
}

void SMTPSender::startTls()
{
    command("STARTTLS", StartTlsSent, &SMTPSender::onStartTls);
}

bool SMTPSender::usable(bool offered) const
{
    // Only what the server offered: a server offering nothing gets no password.
    Account *a = account();
    return offered && !a->user().isEmpty() && !a->password().isEmpty();
}

void SMTPSender::logIn()
{
    // Set before the first attempt, whatever comes of it. If no method is usable the mail is tried
    // without a login, and the server's answer to the envelope decides.
    loginTried = true;
    if (!tryCram() && !tryPlain() && !tryLogin())
        startSending();
}

bool SMTPSender::tryCram()
{
    if (!usable(offers.cramMd5))
        return false;
    setStatus(tr("Authenticating..."), true);
    command("AUTH CRAM-MD5", CramSent, &SMTPSender::onCram);
    return true;
}

bool SMTPSender::tryPlain()
{
    if (!usable(offers.plain))
        return false;
    Account *a = account();
    setStatus(tr("Authenticating..."), true);
    const QByteArray user = a->user().toUtf8();
    // The blob holds the authorization identity, the user name and the password, separated by zero
    // bytes; the user name serves for the first two. For user "u" and password "p" that is u, 0,
    // u, 0, p before encoding.
    const QByteArray blob = encodeBase64(user + '\0' + user + '\0' + a->password().toUtf8(), true);
    secretCommand("AUTH PLAIN " + blob, {blob}, PlainSent, &SMTPSender::onPlain);
    return true;
}

bool SMTPSender::tryLogin()
{
    if (!usable(offers.login))
        return false;
    setStatus(tr("Authenticating..."), true);
    command("AUTH LOGIN", LoginSent, &SMTPSender::onLogin);
    return true;
}

void SMTPSender::startSending()
{
    // A number other than 0 means a message was interrupted by a login or handshake, and it goes
    // first. At the start of the transfer the number is 0 and the queue is taken up.
    if (currentNumber != 0 && prepareMessage(currentNumber))
        return;
    nextMessage();
}

void SMTPSender::nextMessage()
{
    currentNumber = 0;
    while (!queue.isEmpty()) {
        const int number = queue.takeFirst();
        // Counted for skipped messages too, so the index in the texts is the place in the queue:
        // if the second of five is locked, the third is still shown as 3 of 5.
        ++index;
        // Looked up just before each message is taken, since it may have been deleted or locked
        // after the queue was filled.
        if (!outbox || indexIsDeleted(outbox, number, false) || indexIsLocked(outbox, number))
            continue;
        if (prepareMessage(number))
            return;
        if (state == Disconnected || state == RsetSent)
            return;
    }
    sendQuit();
}

// Reads the message, works out its envelope and starts it with MAIL FROM. False when the
// message could not be read (counted as failed; the caller goes on).
bool SMTPSender::prepareMessage(int number)
{
    QPointer<SMTPSender> self(this);
    const QByteArray raw = outbox->messageData(number, false);
    // This object may be gone after the read. True makes the callers return without touching a
    // member.
    if (!self)
        return true;
    if (raw.isEmpty()) {
        errors += tr("Message %1 of %2 could not be read").arg(index).arg(count)
            + QLatin1Char('\n');
        return false;
    }
    currentNumber = number;
    const Message message(raw);
    // The queue headers are the program's own, but a message bounced by a filter carries
    // the headers its sender wrote: after a bounce's "Resent-" lines they are not obeyed.
    const bool resent = raw.startsWith("Resent-") || raw.startsWith("resent-")
        || raw.left(7).toLower() == "resent-";
    // The envelope sender comes from the first of these headers that is not blank: the program's
    // own, Resent-From, Sender, From.
    QString from =
        resent ? QString() : message.header(QStringLiteral("X-ORVANE-MAIL-FROM"), true);
    if (from.trimmed().isEmpty())
        from = message.header(QStringLiteral("Resent-From"), true);
    if (from.trimmed().isEmpty())
        from = message.header(QStringLiteral("Sender"));
    if (from.trimmed().isEmpty())
        from = message.header(QStringLiteral("From"));
    envelopeSender = extractAddress(from).trimmed();

    QString to = resent ? QString() : message.header(QStringLiteral("X-ORVANE-RCPT-TO"), true);
    if (to.trimmed().isEmpty())
        to = message.header(QStringLiteral("Resent-To"));
    // With neither the program's own header nor Resent-To, the recipients are those of To, Cc and
    // Bcc together, joined by commas so that splitAddresses can take them as one list.
    if (to.trimmed().isEmpty()) {
        QStringList parts;
        for (const char *name : {"To", "Cc", "Bcc"}) {
            const QString value = message.header(QLatin1String(name));
            if (!value.trimmed().isEmpty())
                parts << value;
        }
        to = parts.join(QLatin1Char(','));
    }
    QStringList addresses;
    for (const QString &address : splitAddresses(to)) {
        if (!address.trimmed().isEmpty())
            addresses << address.trimmed();
    }
    // The envelope has been read from these headers by now. They must not go out: Bcc would show
    // the hidden recipients to everyone who gets the message.
    const QByteArray stripped = removeHeaders(
        raw,
        {QStringLiteral("x-orvane-mail-from"), QStringLiteral("x-orvane-rcpt-to"),
         QStringLiteral("bcc")},
        false);
    wireData = dotStuffMessage(stripped);
    written = 0;

    // Tested before any part of the envelope is sent. failMessage sends RSET, and its reply moves
    // the queue on; the true returned here tells the caller that a command is under way.
    bool unsafe = smtpUnsafeAddress(envelopeSender);
    for (const QString &address : std::as_const(addresses))
        unsafe = unsafe || smtpUnsafeAddress(address);
    if (unsafe) {
        failMessage(tr("Message %1 of %2 has an invalid envelope address").arg(index).arg(count));
        return true;
    }
    QByteArray sender;
    bool utf8 = false;
    if (!encodeEnvelope(addresses, &sender, &utf8))
        return false;
    // One address that needs SMTPUTF8 is enough to ask for it, and it is asked for once, for the
    // whole envelope.
    command("MAIL FROM:<" + sender + '>' + (utf8 ? " SMTPUTF8" : ""), MailFromSent,
            &SMTPSender::onEnvelope);
    setStatus(tr("Sending message %1 of %2...").arg(index).arg(count), true);
    return true;
}

// Nothing of a message this server cannot take goes out: it stays in the outbox, and the
// report at the end names the address.
bool SMTPSender::encodeEnvelope(const QStringList &addresses, QByteArray *sender, bool *utf8)
{
    QString refused;
    const auto encode = [&](const QString &address, QByteArray *wire) {
        const SmtpEnvelopeAddress encoded = smtpEnvelopeAddress(address);
        // %1 and %2 the message's place in the queue, %3 the address.
        QString why;
        switch (encoded.form) {
        case SmtpEnvelopeAddress::Form::Ascii:
            break;
        case SmtpEnvelopeAddress::Form::NeedsSmtpUtf8:
            if (offers.smtpUtf8)
                *utf8 = true;
            else
                why = tr("Message %1 of %2 was not sent: the server does not offer SMTPUTF8, "
                         "which the address %3 needs");
            break;
        case SmtpEnvelopeAddress::Form::Invalid:
            why = tr("Message %1 of %2 was not sent: the domain of the address %3 is not a "
                     "valid name");
            break;
        }
        if (!why.isEmpty()) {
            // The address is filled in last, so a percent sign followed by a digit in it is not
            // taken for a place to fill.
            refused = why.arg(index).arg(count).arg(address);
            return false;
        }
        *wire = encoded.wire;
        return true;
    };
    *utf8 = false;
    recipients.clear();
    bool ok = encode(envelopeSender, sender);
    // Stops at the first address refused. All recipients are encoded before MAIL FROM goes out, so
    // a bad last address does not leave the message sent to the ones before it.
    for (qsizetype i = 0; ok && i < addresses.size(); ++i) {
        QByteArray wire;
        ok = encode(addresses.at(i), &wire);
        recipients << wire;
    }
    if (ok)
        return true;
    errors += refused + QLatin1Char('\n');
    recipients.clear();
    currentNumber = 0;
    wireData.clear();
    return false;
}

// recipients shrinks by one with each call, and the 250 to each RCPT TO comes back here through
// onEnvelope until DATA is due.
void SMTPSender::nextRecipient()
{
    if (!recipients.isEmpty()) {
        command("RCPT TO:<" + recipients.takeFirst() + '>', RcptToSent, &SMTPSender::onEnvelope);
        return;
    }
    command("DATA", DataSent, &SMTPSender::onData);
}

void SMTPSender::writeMessage()
{
    const qint64 size = wireData.size();
    state = Sending;
    onReply = &SMTPSender::ignoreReply;
    // Stops filling once 256 KiB wait in the socket; dataWritten calls again when some have gone.
    // If each piece is taken whole, a text of 150000 bytes goes in as 65536, 65536 and 18928.
    // written counts what the socket accepted, so a piece taken in part is continued from the
    // right byte.
    while (written < size && connection()->bytesToWrite() < 4 * smtpChunk) {
        const qint64 length = qMin(smtpChunk, size - written);
        const qint64 accepted = connection()->writeBlock(wireData.constData() + written, unsigned(length));
        if (accepted <= 0)
            break;
        written += accepted;
    }
    // The reply counts from here on: the handler is set as soon as the last byte is handed over,
    // not when it has left the socket.
    if (written >= size) {
        state = MessageSent;
        onReply = &SMTPSender::onMessageSent;
        startTimer(600000);
    } else {
        startTimer(180000);
    }
    setStatus(tr("Sending message %1 of %2 (%3% of %4)...")
                  .arg(index)
                  .arg(count)
                  .arg(size > 0 ? int(written * 100 / size) : 100)
                  .arg(formatSize(quint32(size))),
              false);
}

void SMTPSender::fileMessage()
{
    const int number = currentNumber;
    // Cleared before filing: the server has accepted the message, and startSending must not take
    // it up again.
    currentNumber = 0;
    wireData.clear();
    QPointer<SMTPSender> self(this);
    bool filed = false;
    // A copy goes to the sent mail if the setting asks for it, the message does not decline it and
    // that group exists; otherwise the message is deleted from the outbox.
    if (Config::getBool(ConfigKey::KeepSentMail) && !indexNoSentCopy(outbox, number)
        && groupStore().sentMail()) {
        filed = outbox->copyMessage(number, groupStore().sentMail(), true) != 0;
    } else {
        filed = outbox->deleteMessage(number, false);
    }
    if (!self)
        return;
    // A message already marked deleted needs no lock, even if the call above reported failure.
    if (!filed && outbox && !indexIsDeleted(outbox, number, false)) {
        // Sent but still in the outbox: locked, so no later transfer sends it again.
        outbox->setLocked(number, true);
        errors += tr("Message %1 of %2 was sent but could not be filed; it is locked in the "
                     "outbox")
                      .arg(index)
                      .arg(count)
            + QLatin1Char('\n');
    }
    nextMessage();
}

// Gives up one message but not the transfer. The message stays in the outbox, and its line in
// errors makes the transfer end as completed with errors.
void SMTPSender::failMessage(const QString &line)
{
    QPointer<SMTPSender> self(this);
    emit sendError(this, FetchUnexpectedResponse, line, false);
    // A receiver of the signal may have deleted this object or aborted the transfer; no command
    // may follow then.
    if (!self || state == Disconnected)
        return;
    errors += line + QLatin1Char('\n');
    currentNumber = 0;
    wireData.clear();
    // RSET makes the server forget the sender and recipients it has already taken, so that they do
    // not mix with the next message. onRset goes on with the queue.
    command("RSET", RsetSent, &SMTPSender::onRset);
}

void SMTPSender::sendQuit()
{
    setStatus(tr("Disconnecting..."), true);
    command("QUIT", QuitSent, &SMTPSender::onQuit);
}
