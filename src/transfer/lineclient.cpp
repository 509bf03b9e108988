/*
 * Runs the connection beneath a line-based mail protocol: it opens the socket, passes commands out
 * and lines in, and turns silence, oversize replies, closes and socket errors into a failure or a
 * call to the derived client. Socket signals arrive in the slots, which mostly drop them unless
 * connectionActive() holds and then call hooks such as connectionUp or lineReceived. Three timers
 * run side by side: one for silence between lines, one for the greeting of a plain connection and
 * one for the whole length of a reply. The reply bounds take their time from the interval
 * restartTimer last set, so that is set before beginReply.
 */
#include "transfer/lineclient.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "toolkit/platform/hostlookup.h"
#include "toolkit/util/clock.h"
#include "transfer/osocket_p.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

// A function-local static is built on first use, so the order in which other static objects are
// set up does not matter. While it is empty, openConnection makes real sockets.
LineClient::SocketFactory &lineSocketFactory()
{
    static LineClient::SocketFactory factory;
    return factory;
}

qint64 lineTestReplyLimit = 0;
int lineTestGreetingWait = 0;

int greetingWait()
{
    return lineTestGreetingWait > 0 ? lineTestGreetingWait : LineClient::greetingWaitMs;
}

} // namespace

LineClient::LineClient(Account *account)
    : Fetcher(account)
    , timer(new QTimer(this))
    , replyDeadline(new QTimer(this))
    , greetingTimer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &LineClient::slotTimeout);
    replyDeadline->setSingleShot(true);
    connect(replyDeadline, &QTimer::timeout, this, &LineClient::slotReplyDeadline);
    greetingTimer->setSingleShot(true);
    connect(greetingTimer, &QTimer::timeout, this, &LineClient::slotGreetingWaitOver);
}

LineClient::~LineClient() = default;

void LineClient::setSocketFactoryForTesting(SocketFactory factory)
{
    lineSocketFactory() = std::move(factory);
}

void LineClient::setGreetingWaitForTesting(int milliseconds)
{
    lineTestGreetingWait = milliseconds > 0 ? milliseconds : 0;
}

void LineClient::setReplyLimitForTesting(qint64 bytes)
{
    lineTestReplyLimit = bytes > 0 ? bytes : 0;
}

qint64 LineClient::currentReplyLimit()
{
    return lineTestReplyLimit > 0 ? lineTestReplyLimit : replyLimit;
}

// Replaces an earlier socket, then resolves the host and connects. The old socket's signals are
// cut before abort(), so its closing cannot be taken for an event of the new connection, and
// deleteLater() lets a slot it is still running return first.
bool LineClient::openConnection(bool encrypted)
{
    Account *a = account();
    if (!a)
        return false;
    if (socket) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    socket = lineSocketFactory() ? lineSocketFactory()(encrypted, this) : new OSocket(encrypted, this);
    socket->setLineLimit(lineLimit);
    connect(socket, &OSocket::connected, this, &LineClient::slotConnected);
    connect(socket, &OSocket::error, this, &LineClient::slotConnectionError);
    socket->setLineReceiver<&LineClient::slotLineAvailable>(this);
    connect(socket, &OSocket::connectionClosed, this, &LineClient::slotConnectionClosed);
    connect(socket, &OSocket::bytesWritten, this, &LineClient::slotBytesWritten);
    connect(socket, &OSocket::hostFound, this, &LineClient::slotHostFound);
    connect(socket, &OSocket::lineTooLong, this, &LineClient::slotLineTooLong);

    const QString host = a->hostName();
    // The socket and the certificate check take an international name in its ACE form, as
    // the resolver does.
    const QString asciiHost = asciiHostName(host);
    if (asciiHost.isEmpty()) {
        fail(FetchConnectFailed, tr("The host name %1 is not a valid name").arg(host));
        return false;
    }
    QString address = resolveHost(host);
    if (!address.isEmpty()) {
        setStatus(tr("Connecting to %1...").arg(host), true);
    } else {
        // With no address from the look-up the socket gets the name and resolves it itself;
        // slotHostFound then moves the status on to connecting.
        address = asciiHost;
        setStatus(tr("Resolving host %1...").arg(host), true);
    }
    connecting = true;
    deferredError = -1;
    heardFromServer = false;
    greetingTimer->stop();
    setConnectionSetupFailed(false);
    // Slots run by the connect call may delete this client, so no member is touched afterwards
    // until the guard has been checked.
    QPointer<LineClient> self(this);
    socket->connectToHost(address, quint16(a->port()), asciiHost);
    if (!self)
        return false;
    // Cleared before the stored error is replayed, or slotConnectionError would only store it
    // again.
    connecting = false;
    if (deferredError >= 0) {
        const auto code = QAbstractSocket::SocketError(std::exchange(deferredError, -1));
        slotConnectionError(code);
        return false;
    }
    return true;
}

// The signals are cut before abort(), so dropping the connection does not come back as
// connectionEnded or an error. The socket object is kept, and the next openConnection disposes of
// it.
void LineClient::dropConnection()
{
    stopTimer();
    greetingTimer->stop();
    endReply();
    if (socket) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool LineClient::encryptionEstablished() const
{
    return socket && socket->isEncryptionEstablished();
}

bool LineClient::writeCommand(const QByteArray &line)
{
    if (!socket)
        return false;
    const bool written = sendLine(socket, line);
    socket->flushCommand();
    return written;
}

bool LineClient::writeSecretCommand(const QByteArray &line, const QList<QByteArray> &secrets)
{
    if (!socket || !sendSecretLine(socket, line, secrets))
        return false;
    socket->flushCommand();
    return true;
}

// A positive count from startEncryption means bytes received in clear were waiting when TLS was to
// begin; the client fails instead of reading them as part of the encrypted session.
bool LineClient::startTlsHandshake()
{
    Account *a = account();
    const qint64 injected =
        socket ? socket->startEncryption(a ? asciiHostName(a->hostName()) : QString()) : 0;
    if (injected > 0) {
        fail(FetchUnexpectedResponse, tr("The server sent data before the TLS handshake"));
        return false;
    }
    return true;
}

// A running timer is restarted only when it would fire too late for the new interval. One that
// fires too early is left alone, since slotTimeout works out the rest from lastActivity.
void LineClient::restartTimer(int milliseconds)
{
    interval = milliseconds;
    lastActivity = monotonicMillisecondsCoarse();
    if (!timer->isActive() || timer->remainingTime() > milliseconds)
        timer->start(milliseconds);
}

void LineClient::noteActivity()
{
    lastActivity = monotonicMillisecondsCoarse();
    if (!timer->isActive())
        timer->start(interval);
}

void LineClient::stopTimer()
{
    timer->stop();
}

void LineClient::slotTimeout()
{
    if (!connectionActive())
        return;
    const qint64 remaining = interval - (monotonicMillisecondsCoarse() - lastActivity);
    if (remaining > 0) {
        timer->start(int(remaining));
        return;
    }
    timerExpired();
}

void LineClient::beginReply(qint64 limit)
{
    replyClock.start();
    replyBytes = 0;
    replyMaximum = limit > 0 ? limit : currentReplyLimit();
    // Two time-outs: a server may pause for most of one now and then mid-reply.
    replyGrace = 2 * interval;
    replyRunning = true;
    armReplyDeadline();
}

// Reaching the maximum exactly is still allowed. The reply is ended before fail, so its deadline
// cannot fire as a second failure; outside a reply nothing is counted.
bool LineClient::countReplyBytes(qsizetype bytes)
{
    if (!replyRunning)
        return true;
    replyBytes += bytes;
    if (replyBytes <= replyMaximum)
        return true;
    endReply();
    fail(FetchTimedOut, QString());
    return false;
}

void LineClient::endReply()
{
    replyRunning = false;
    replyDeadline->stop();
}

// Checked when the time earned so far runs out, not per line: a reply of a million lines
// would otherwise read the clock a million times.
void LineClient::armReplyDeadline()
{
    // The time allowed grows with the bytes: at an interval of 60 s the grace is 120000 ms, and
    // 1048576 bytes add 64000 ms, so such a reply may run 184 s from beginReply.
    const qint64 allowed = replyGrace + replyBytes * 1000 / replyBytesPerSecond;
    const qint64 left = allowed - replyClock.elapsed();
    // The clamp keeps the delay from going negative and within an int. A day's cap costs nothing,
    // because slotReplyDeadline arms the timer again while time is left.
    replyDeadline->start(int(std::clamp<qint64>(left, 0, qint64(24) * 3600 * 1000)));
}

// Bytes that came since the timer was armed have earned more time, so the allowance is worked out
// afresh before the reply is given up.
void LineClient::slotReplyDeadline()
{
    if (!replyRunning || !connectionActive())
        return;
    const qint64 allowed = replyGrace + replyBytes * 1000 / replyBytesPerSecond;
    if (replyClock.elapsed() < allowed) {
        armReplyDeadline();
        return;
    }
    endReply();
    fail(FetchTimedOut, QString());
}

void LineClient::slotConnected()
{
    if (!connectionActive())
        return;
    // A TLS connection's silence is its handshake's business; a plain one waits for the
    // greeting.
    if (socket && !socket->isEncrypted() && !heardFromServer)
        greetingTimer->start(greetingWait());
    connectionUp();
}

void LineClient::slotGreetingWaitOver()
{
    if (!connectionActive() || heardFromServer)
        return;
    // Set before fail, so that whatever fail runs already sees it.
    setConnectionSetupFailed(true);
    fail(FetchConnectFailed, silentServerText());
}

QString LineClient::silentServerText() const
{
    const Account *a = account();
    if (!a)
        return QString();
    // Rounded up to whole seconds: 8000 ms gives 8, and a wait of 500 ms gives 1 rather than 0.
    const int seconds = (greetingWait() + 999) / 1000;
    const QString silence =
        tr("The server said nothing within %1 seconds of the connection to port %2.")
            .arg(seconds)
            .arg(a->port());
    const QString cause = isImplicitTlsPort(a->type(), a->port())
                              ? tr("That port expects TLS from the start of the connection.")
                              : tr("It may expect TLS from the start of the connection.");
    // POP3 has no STARTTLS here: its SSL/TLS box alone means TLS from the start. A click on
    // either box puts the usual port in the field, hence the word about the port.
    const QString change =
        a->type() == AccountType::POP3
            ? tr("In the account's properties (Server tab), tick \"Encrypt communication with "
                 "this server (SSL/TLS)\", then check the port.")
            : tr("In the account's properties (Server tab), tick \"Encrypt communication with "
                 "this server (SSL/TLS)\" and clear \"Allow encryption to be negotiated before "
                 "enabling (STARTTLS)\", then check the port; or give the server's port for "
                 "plain connections.");
    return silence + QLatin1Char(' ') + cause + QLatin1Char(' ') + change;
}

void LineClient::slotHostFound()
{
    if (Account *a = account())
        setStatus(tr("Connecting to %1...").arg(a->hostName()), true);
}

void LineClient::slotConnectionError(QAbstractSocket::SocketError code)
{
    // Tested before connectionActive(), so an error inside the connect call is kept whatever state
    // the client is in; openConnection replays it once the call has returned.
    if (connecting) {
        deferredError = int(code);
        return;
    }
    if (!connectionActive())
        return;
    if (code == QAbstractSocket::RemoteHostClosedError) {
        connectionEnded();
        return;
    }
    // A failed certificate check ends the handshake with this code, and so does a server
    // that does not speak TLS on the port.
    setConnectionSetupFailed(code == QAbstractSocket::SslHandshakeFailedError);
    fail(FetchConnectFailed, socket ? socket->errorString() : QString());
}

void LineClient::slotConnectionClosed()
{
    if (connectionActive())
        connectionEnded();
}

void LineClient::slotBytesWritten(qint64)
{
    if (connectionActive())
        dataWritten();
}

void LineClient::slotLineAvailable(const QByteArray &line)
{
    if (!connectionActive())
        return;
    if (!heardFromServer) {
        heardFromServer = true;
        greetingTimer->stop();
    }
    // The timer is renewed before the line is handed on, so a client that stops it or sets another
    // interval in lineReceived has the last word.
    noteActivity();
    lineReceived(line);
}

void LineClient::slotLineTooLong()
{
    if (connectionActive())
        fail(FetchUnexpectedResponse, tr("The server sent a line that is too long"));
}
