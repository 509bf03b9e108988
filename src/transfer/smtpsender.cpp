#include "transfer/smtpsender.h"

#include "accounts/account.h"
#include "message/addresses.h"
#include "message/crammd5.h"
#include "message/message.h"
#include "message/rawlines.h"
#include "message/transferencoding.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "toolkit/platform/hostlookup.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/onlinestate.h"
#include "toolkit/util/texthelpers.h"
#include "transfer/mailreplies.h"
#include "transfer/osocket.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QTimer>

#include <cstdlib>

namespace {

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
        if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<')
            || c == QLatin1Char('>'))
            return true;
    }
    return false;
}

bool smtpLoginStop(int code)
{
    return code == 502 || code == 503 || code == 504;
}

} // namespace

SMTPSender::SMTPSender(Account *account, Group *outboxGroup)
    : Fetcher(account)
    , outbox(outboxGroup)
    , timer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &SMTPSender::slotTimeout);
}

SMTPSender::~SMTPSender() = default;

void SMTPSender::setTimeoutsForTesting(std::function<int(int)> scale)
{
    smtpTimeoutScale() = std::move(scale);
}

QString SMTPSender::host() const
{
    Account *a = account();
    return a ? a->host() : QString();
}

bool SMTPSender::send()
{
    Account *a = account();
    if (!a || !outbox)
        return false;
    const QList<int> numbers = outbox->messageNumbers(a);
    QList<int> remaining = numbers;
    queue.clear();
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

void SMTPSender::fail(AccountFetchReason reason, const QString &text)
{
    state = Disconnected;
    timer->stop();
    if (socket) {
        socket->disconnect(this);
        socket->socket()->abort();
    }
    emit sendError(this, reason, text, true);
}

void SMTPSender::startTimer(int milliseconds)
{
    const auto &scale = smtpTimeoutScale();
    timer->start(scale ? scale(milliseconds) : milliseconds);
}

void SMTPSender::connectToServer()
{
    if (state != Disconnected)
        return;
    Account *a = account();
    const bool implicitTls =
        a->hasFlag(AccountFlag::UseTLS) && a->hasFlag(AccountFlag::NoStartTLS);
    socket = new OSocket(implicitTls, this);
    tlsActive = implicitTls;
    connect(socket, &OSocket::connected, this, &SMTPSender::slotConnected);
    connect(socket, &OSocket::error, this, &SMTPSender::slotConnectionError);
    socket->setLineReceiver<&SMTPSender::slotLineAvailable>(this);
    connect(socket, &OSocket::bytesWritten, this, &SMTPSender::slotBytesWritten);
    connect(socket, &OSocket::connectionClosed, this, &SMTPSender::slotConnectionClosed);
    connect(socket, &OSocket::hostFound, this, &SMTPSender::slotHostFound);
    state = Connecting;
    const QString name = a->host();
    const QString address = resolveHost(name);
    if (!address.isEmpty())
        setStatus(tr("Connecting to %1...").arg(name), true);
    else
        setStatus(tr("Resolving host %1...").arg(name), true);
    connecting = true;
    deferredError = -1;
    socket->connectToHost(address.isEmpty() ? name : address, quint16(a->port()), name);
    connecting = false;
    if (deferredError >= 0)
        slotConnectionError(QAbstractSocket::SocketError(deferredError));
    else
        startTimer(60000);
}

void SMTPSender::command(const QByteArray &line, State next)
{
    state = next;
    sendLine(socket, line);
    startTimer(next == DataSent ? 120000 : 300000);
}

void SMTPSender::secretCommand(const QByteArray &line, const QList<QByteArray> &secrets,
                               State next)
{
    state = next;
    if (!sendSecretLine(socket, line, secrets))
        return;
    startTimer(300000);
}

void SMTPSender::slotConnected()
{
    if (state == Disconnected)
        return;
    if (tlsActive && state == StartTlsSent) {
        setStatus(tr("SSL negotiation complete"), true);
        sendEhlo();
        return;
    }
    state = Greeting;
    startTimer(300000);
    setStatus(tr("Connected"), true);
}

void SMTPSender::slotHostFound()
{
    setStatus(tr("Connecting to %1...").arg(host()), true);
}

void SMTPSender::slotConnectionError(QAbstractSocket::SocketError code)
{
    if (connecting) {
        deferredError = int(code);
        return;
    }
    if (code == QAbstractSocket::RemoteHostClosedError) {
        slotConnectionClosed();
        return;
    }
    if (state == Disconnected)
        return;
    fail(FetchConnectFailed, socket ? socket->socket()->errorString() : QString());
}

void SMTPSender::slotConnectionClosed()
{
    if (state != Idle && state != Disconnected) {
        fail(FetchConnectionClosed, QString());
        return;
    }
    if (state == Disconnected && !socket)
        return;
    setStatus(tr("Transfer complete"), true);
    state = Disconnected;
    timer->stop();
    if (socket)
        socket->disconnect(this);
    if (!errors.isEmpty())
        emit sendError(this, FetchCompletedWithErrors, errors, true);
    else
        emit sendComplete(this, false);
}

void SMTPSender::slotTimeout()
{
    if (state == Disconnected)
        return;
    // Everything is done; the server only failed to close after its 221.
    if (state == Idle) {
        slotConnectionClosed();
        return;
    }
    fail(FetchTimedOut, QString());
}

void SMTPSender::slotBytesWritten(qint64)
{
    if (state == Disconnected)
        return;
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
    if (state == Sending)
        writeMessage();
}

void SMTPSender::slotLineAvailable(QByteArray raw)
{
    if (state == Disconnected)
        return;
    startTimer(60000);
    if (!account() || !outbox) {
        fail(FetchAborted, QString());
        return;
    }
    const QByteArray line = receivedLine(raw);
    const SmtpReply reply = parseSmtpReply(line);
    handleLine(line, reply.code, reply.separator);
}

void SMTPSender::handleLine(const QByteArray &line, int code, char separator)
{
    Account *a = account();
    const QString text = QString::fromLatin1(line);
    switch (state) {
    case Disconnected:
    case Connecting:
    case Sending:
    case Idle:
        return;
    case Greeting:
        if (separator == '-')
            return;
        if (code == 220)
            sendEhlo();
        else
            fail(FetchServiceUnavailable, text);
        return;
    case EhloSent:
        if (code != 250) {
            // HELO cannot ask for TLS: without it the outbox would go out in clear.
            if (a->hasFlag(AccountFlag::UseTLS) && !tlsActive) {
                fail(FetchUnexpectedResponse, text);
                return;
            }
            command("HELO " + greetingName(), HeloSent);
            return;
        }
        examineEhloLine(line);
        if (separator == '-')
            state = EhloListing;
        else
            afterEhlo();
        return;
    case EhloListing:
        if (code != 250) {
            fail(FetchUnexpectedResponse, text);
            return;
        }
        examineEhloLine(line);
        if (separator != '-')
            afterEhlo();
        return;
    case HeloSent:
        if (code == 250)
            startSending();
        else
            fail(FetchUnexpectedResponse, text);
        return;
    case StartTlsSent:
        if (code == 220) {
            authenticated = false;
            loginTried = false;
            startTlsOffered = cramOffered = plainOffered = loginOffered = false;
            tlsActive = true;
            // Lines after the go-ahead arrived in clear and could be anyone's.
            if (socket->startEncryption(a->host()) > 0)
                fail(FetchUnexpectedResponse, text);
            return;
        }
        // Without TLS neither the password nor the mail may go out.
        fail(FetchUnexpectedResponse, text);
        return;
    case CramSent:
        if (code == 334) {
            const QByteArray challenge = line.mid(4).trimmed();
            const QByteArray response = cramMD5Response(challenge, a->user(), a->password());
            secretCommand(response, {response}, CramResponseSent);
            return;
        }
        if (code == 530 && startTlsOffered && !tlsActive) {
            startTls();
            return;
        }
        if (!tryPlain() && !tryLogin())
            fail(FetchUnexpectedResponse, text);
        return;
    case CramResponseSent:
        if (code == 235) {
            authenticated = true;
            startSending();
            return;
        }
        if (!tryPlain() && !tryLogin())
            fail(FetchUnexpectedResponse, text);
        return;
    case PlainSent:
        if (code == 235) {
            authenticated = true;
            startSending();
            return;
        }
        if (code == 530 && startTlsOffered && !tlsActive) {
            startTls();
            return;
        }
        if (!tryLogin())
            fail(FetchUnexpectedResponse, text);
        return;
    case LoginSent:
    case LoginUserSent:
        if (code == 334) {
            if (state == LoginSent) {
                const QByteArray user = encodeBase64(a->user().toUtf8(), true);
                secretCommand(user, {user}, LoginUserSent);
            } else {
                const QByteArray password = encodeBase64(a->password().toUtf8(), true);
                secretCommand(password, {password}, LoginPasswordSent);
            }
            return;
        }
        if (smtpLoginStop(code)) {
            startSending();
            return;
        }
        if (code == 530 && startTlsOffered && !tlsActive) {
            startTls();
            return;
        }
        fail(FetchUnexpectedResponse, text);
        return;
    case LoginPasswordSent:
        if (code == 235) {
            authenticated = true;
            startSending();
        } else if (smtpLoginStop(code)) {
            startSending();
        } else {
            fail(FetchUnexpectedResponse, text);
        }
        return;
    case MailFromSent:
    case RcptToSent:
        if (code == 250) {
            nextRecipient();
            return;
        }
        if (code == 530) {
            if (!a->user().isEmpty() && !authenticated && !loginTried
                && (usable(cramOffered) || usable(plainOffered) || usable(loginOffered))) {
                logIn();
                return;
            }
            if (!tlsActive && startTlsOffered) {
                startTls();
                return;
            }
        }
        failMessage(text);
        return;
    case DataSent:
        if (code == 354)
            writeMessage();
        else
            failMessage(text);
        return;
    case MessageSent:
        if (code == 250)
            fileMessage();
        else
            failMessage(text);
        return;
    case RsetSent:
        if (code == 250)
            nextMessage();
        else
            fail(FetchUnexpectedResponse, text);
        return;
    case QuitSent:
        if (code == 221) {
            state = Idle;
            if (socket)
                socket->socket()->disconnectFromHost();
        } else {
            fail(FetchUnexpectedResponse, text);
        }
        return;
    }
}

QByteArray SMTPSender::greetingName() const
{
    const QString name = localHostName();
    if (name.contains(QLatin1Char('.')))
        return name.toUtf8();
    return '[' + socket->socket()->localAddress().toString().toLatin1() + ']';
}

void SMTPSender::sendEhlo()
{
    command("EHLO " + greetingName(), EhloSent);
}

void SMTPSender::examineEhloLine(const QByteArray &line)
{
    SmtpOffers offers{startTlsOffered, cramOffered, plainOffered, loginOffered};
    readSmtpEhloLine(line, &offers);
    startTlsOffered = offers.startTls;
    cramOffered = offers.cramMd5;
    plainOffered = offers.plain;
    loginOffered = offers.login;
}

void SMTPSender::afterEhlo()
{
    Account *a = account();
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
    command("STARTTLS", StartTlsSent);
}

bool SMTPSender::usable(bool offered) const
{
    // Only what the server offered: a server offering nothing gets no password.
    Account *a = account();
    return offered && !a->user().isEmpty() && !a->password().isEmpty();
}

void SMTPSender::logIn()
{
    loginTried = true;
    if (!tryCram() && !tryPlain() && !tryLogin())
        startSending();
}

bool SMTPSender::tryCram()
{
    if (!usable(cramOffered))
        return false;
    setStatus(tr("Authenticating..."), true);
    command("AUTH CRAM-MD5", CramSent);
    return true;
}

bool SMTPSender::tryPlain()
{
    if (!usable(plainOffered))
        return false;
    Account *a = account();
    setStatus(tr("Authenticating..."), true);
    const QByteArray user = a->user().toUtf8();
    const QByteArray blob = encodeBase64(user + '\0' + user + '\0' + a->password().toUtf8(), true);
    secretCommand("AUTH PLAIN " + blob, {blob}, PlainSent);
    return true;
}

bool SMTPSender::tryLogin()
{
    if (!usable(loginOffered))
        return false;
    setStatus(tr("Authenticating..."), true);
    command("AUTH LOGIN", LoginSent);
    return true;
}

void SMTPSender::startSending()
{
    if (currentNumber != 0 && prepareMessage(currentNumber))
        return;
    nextMessage();
}

void SMTPSender::nextMessage()
{
    currentNumber = 0;
    while (!queue.isEmpty()) {
        const int number = queue.takeFirst();
        ++index;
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
    if (!self)
        return true;
    if (raw.isEmpty()) {
        errors += tr("Message %1 of %2 could not be read").arg(index).arg(count)
            + QLatin1Char('\n');
        return false;
    }
    currentNumber = number;
    const Message message(raw);
    // The queue header is the program's own, but a message bounced by a filter carries the
    // header its sender wrote: after a bounce's "Resent-" lines it is not obeyed.
    const bool resent = raw.startsWith("Resent-") || raw.startsWith("resent-")
        || raw.left(7).toLower() == "resent-";
    QString from = message.header(QStringLiteral("Resent-From"), true);
    if (from.trimmed().isEmpty())
        from = message.header(QStringLiteral("Sender"));
    if (from.trimmed().isEmpty())
        from = message.header(QStringLiteral("From"));
    envelopeSender = extractAddress(from).trimmed();

    QString to = resent ? QString() : message.header(QStringLiteral("X-ORVANE-RCPT-TO"), true);
    if (to.trimmed().isEmpty())
        to = message.header(QStringLiteral("Resent-To"));
    if (to.trimmed().isEmpty()) {
        QStringList parts;
        for (const char *name : {"To", "Cc", "Bcc"}) {
            const QString value = message.header(QLatin1String(name));
            if (!value.trimmed().isEmpty())
                parts << value;
        }
        to = parts.join(QLatin1Char(','));
    }
    recipients.clear();
    for (const QString &address : splitAddresses(to)) {
        if (!address.trimmed().isEmpty())
            recipients << address.trimmed();
    }
    const QByteArray stripped = removeHeaders(
        raw,
        {QStringLiteral("x-orvane-mail-from"), QStringLiteral("x-orvane-rcpt-to"),
         QStringLiteral("bcc")},
        false);
    wireData = dotStuffMessage(stripped);
    written = 0;

    bool unsafe = smtpUnsafeAddress(envelopeSender);
    for (const QString &address : std::as_const(recipients))
        unsafe = unsafe || smtpUnsafeAddress(address);
    if (unsafe) {
        failMessage(tr("Message %1 of %2 has an invalid envelope address").arg(index).arg(count));
        return true;
    }
    command("MAIL FROM:<" + envelopeSender.toUtf8() + '>', MailFromSent);
    setStatus(tr("Sending message %1 of %2...").arg(index).arg(count), true);
    return true;
}

void SMTPSender::nextRecipient()
{
    if (!recipients.isEmpty()) {
        const QString address = recipients.takeFirst();
        command("RCPT TO:<" + address.toUtf8() + '>', RcptToSent);
        return;
    }
    command("DATA", DataSent);
}

void SMTPSender::writeMessage()
{
    const qint64 size = wireData.size();
    state = Sending;
    while (written < size && socket->socket()->bytesToWrite() < 4 * smtpChunk) {
        const qint64 length = qMin(smtpChunk, size - written);
        const qint64 accepted = socket->writeBlock(wireData.constData() + written, unsigned(length));
        if (accepted <= 0)
            break;
        written += accepted;
    }
    if (written >= size) {
        state = MessageSent;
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
    currentNumber = 0;
    wireData.clear();
    QPointer<SMTPSender> self(this);
    bool filed = false;
    if (Config::getBool(ConfigKey::KeepSentMail) && !indexNoSentCopy(outbox, number)
        && sentMailGroup) {
        filed = outbox->copyMessage(number, sentMailGroup, true) != 0;
    } else {
        filed = outbox->deleteMessage(number, false);
    }
    if (!self)
        return;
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

void SMTPSender::failMessage(const QString &line)
{
    QPointer<SMTPSender> self(this);
    emit sendError(this, FetchUnexpectedResponse, line, false);
    if (!self || state == Disconnected)
        return;
    errors += line + QLatin1Char('\n');
    currentNumber = 0;
    wireData.clear();
    command("RSET", RsetSent);
}

void SMTPSender::sendQuit()
{
    setStatus(tr("Disconnecting..."), true);
    command("QUIT", QuitSent);
}
