#include "transfer/imapfetcher.h"

#include "transfer/imapparsing.h"
#include "transfer/imaptext.h"
#include "transfer/osocket.h"

#include "accounts/account.h"
#include "store/grouplist.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/texthelpers.h"

#include <QFile>
#include <QTextStream>
#include <QTimer>

namespace {

QList<IMAPFetcher *> &imapClients()
{
    static QList<IMAPFetcher *> clients;
    return clients;
}

int imapResponseTimeoutMs = 60000;
int imapIdleIntervalMs = 15000;

} // namespace

IMAPFetcher::IMAPFetcher(Account *account, Group *group)
    : LineClient(account)
    , group(group)
{
    imapClients().append(this);
}

IMAPFetcher::~IMAPFetcher()
{
    imapClients().removeAll(this);
    closeFolderListFile();
}

const QList<IMAPFetcher *> &IMAPFetcher::liveClients()
{
    return imapClients();
}

IMAPFetcher *IMAPFetcher::fetcherUsingGroup(Group *group, IMAPFetcher *except)
{
    for (IMAPFetcher *client : imapClients()) {
        if (client != except && client->group == group)
            return client;
    }
    return nullptr;
}

void IMAPFetcher::setTimeoutsForTesting(int responseMs, int idleMs)
{
    imapResponseTimeoutMs = responseMs > 0 ? responseMs : 60000;
    imapIdleIntervalMs = idleMs > 0 ? idleMs : 15000;
}

void IMAPFetcher::quit()
{
    if (isIdle() && connection()) {
        sendCommand("LOGOUT");
        state = IMAPLoggingOut;
        setStatus(tr("Disconnecting..."), true);
    }
}

void IMAPFetcher::abortFetch()
{
    emitError(FetchAborted, QString(), true);
}

void IMAPFetcher::fail(AccountFetchReason reason, const QString &text)
{
    emitError(reason, text, true);
}

// --- Connection -----------------------------------------------------------------------

void IMAPFetcher::connectToServer()
{
    if (state != IMAPDisconnected)
        return;
    Account *a = account();
    if (!a)
        return;
    failed = false;
    tls = a->hasFlag(AccountFlag::UseTLS) && a->hasFlag(AccountFlag::NoStartTLS);
    state = IMAPConnecting;
    if (!openConnection(tls))
        return;
    // A line outside literals is capped; while a literal arrives, its bytes may come as
    // one line (see lineReceived).
    connection()->setLineLimit(IMAPResponseReader::lineLimit);
    armTimer();
}

void IMAPFetcher::connectionUp()
{
    if (tls && state == IMAPStartingTls) {
        setStatus(tr("SSL negotiation complete"), true);
        sendLogin();
        return;
    }
    if (state == IMAPConnecting || state == IMAPConnected) {
        state = IMAPConnected;
        setStatus(tr("Connected"), true);
    }
}

void IMAPFetcher::connectionEnded()
{
    saveGroups(true);
    if (state != IMAPIdle) {
        emitError(FetchConnectionClosed, QString(), true);
        return;
    }
    stopTimer();
    setStatus(tr("Transfer complete"), true);
    state = IMAPDisconnected;
    QPointer<IMAPFetcher> self(this);
    emit fetchComplete(this, more);
    if (self && (!bodyRequests.isEmpty() || !commands.isEmpty()))
        connectToServer();
}

void IMAPFetcher::dataWritten()
{
    armTimer();
}

void IMAPFetcher::timerExpired()
{
    // No poll or LOGOUT while waiting for another client: the wait holds work in hand.
    if (state == IMAPIdle && waitingOn) {
        armTimer();
        return;
    }
    if (state == IMAPIdle && online) {
        sendCommand("NOOP");
        state = IMAPPolling;
        return;
    }
    // A kept connection that does not poll (bodies of an offline account) ends cleanly.
    if (state == IMAPIdle) {
        quit();
        return;
    }
    emitError(FetchTimedOut, QString(), true);
}

void IMAPFetcher::armTimer()
{
    restartTimer(online && state == IMAPIdle ? imapIdleIntervalMs : imapResponseTimeoutMs);
}

void IMAPFetcher::emitError(AccountFetchReason reason, const QString &text, bool fatal)
{
    resetResponse();
    if (fatal) {
        saveGroups(true);
        state = IMAPDisconnected;
        failed = true;
        literalPartsSent = 0;
        commandRest.clear();
        // Nothing more of this connection is read or sent.
        dropConnection();
    }
    emit fetchError(this, reason, text, fatal);
}

void IMAPFetcher::setIdle()
{
    setStatus(tr("Idle"), true);
    state = IMAPIdle;
    armTimer();
}

void IMAPFetcher::resetResponse()
{
    reader.reset();
    progress.size = -1;
}

// --- Commands -------------------------------------------------------------------------

QByteArray IMAPFetcher::quoteArgument(const QByteArray &data)
{
    return quoteImapArgument(data, commandLiterals);
}

void IMAPFetcher::writePart(const QByteArray &part)
{
    if (!connection() || failed)
        return;
    const QByteArray tagged = part.endsWith("\r\n") ? part.chopped(2) : part;
    // Every part of LOGIN is logged with the password masked, wherever it stands.
    if (currentIsLogin) {
        Account *a = account();
        const QList<QByteArray> secrets = a ? QList<QByteArray>{a->password().toLatin1()}
                                            : QList<QByteArray>{};
        if (!writeSecretCommand(tagged, secrets))
            return;
    } else {
        writeCommand(tagged);
    }
    armTimer();
}

void IMAPFetcher::sendCommand(const QByteArray &command)
{
    ++tag;
    currentIsLogin = command.startsWith("LOGIN ");
    literalPartsSent = 0;
    commandRest.clear();
    writePart(imapPrintf("%04d ", tag) + command);
    resetResponse();
}

void IMAPFetcher::sendCommandWithLiterals(const QByteArray &command)
{
    if (findLiteralMarker(command) < 0) {
        sendCommand(command);
        return;
    }
    resetResponse();
    ++tag;
    currentIsLogin = command.startsWith("LOGIN ");
    commandRest = imapPrintf("%04d ", tag) + command + "\r\n";
    literalPartsSent = 0;
    sendLiteralPart(0);
}

void IMAPFetcher::sendLiteralPart(int n)
{
    const int marker = findLiteralMarker(commandRest);
    QByteArray part;
    if (marker >= 0) {
        part = commandRest.left(marker + 1);
        commandRest.remove(0, marker + 1);
        ++literalPartsSent;
    } else {
        part = commandRest;
        commandRest.clear();
        literalPartsSent = 0;
    }
    if (n > 0 && n <= commandLiterals.size())
        part.prepend(commandLiterals.at(n - 1));
    writePart(part);
}

void IMAPFetcher::sendLogin()
{
    Account *a = account();
    if (!a)
        return;
    commandLiterals.clear();
    const QByteArray user = quoteArgument(a->user().toLatin1());
    const QByteArray password = quoteArgument(a->password().toLatin1());
    state = IMAPLoggingIn;
    setStatus(tr("Logging in..."), true);
    sendCommandWithLiterals("LOGIN " + user + ' ' + password);
}

// --- Responses ------------------------------------------------------------------------

QString IMAPFetcher::responseText() const
{
    QByteArray text = reader.response();
    while (text.endsWith('\n'))
        text.chop(1);
    return QString::fromLatin1(text);
}

bool IMAPFetcher::isOk() const
{
    return reader.response().startsWith(imapPrintf("%04d OK", tag));
}

bool IMAPFetcher::isTagged() const
{
    return reader.response().startsWith(imapPrintf("%04d ", tag));
}

void IMAPFetcher::unexpected()
{
    emitError(FetchUnexpectedResponse, responseText(), true);
}

void IMAPFetcher::lineReceived(const QByteArray &line)
{
    if (failed)
        return;
    if (!account() || (!group && mode == IMAPModeFetch)) {
        emitError(FetchAborted, QString(), true);
        return;
    }
    // The logged form is built only for an account that logs.
    const bool logs = logging();
    QByteArray logged;
    const auto result = reader.addLine(line, logs ? &logged : nullptr);
    if (connection())
        connection()->setLineLimit(reader.literalArriving()
                                 ? reader.literalRemaining() + IMAPResponseReader::lineLimit
                                 : IMAPResponseReader::lineLimit);
    if (logs)
        log(QStringLiteral("<<<< ") + QString::fromLatin1(logged));
    if (result == IMAPResponseReader::Result::TooLarge) {
        emitError(FetchUnexpectedResponse,
                  tr("The server sent a response that is too large"), true);
        return;
    }
    if ((state == IMAPFetchingMessage || state == IMAPFetchingBody) && reader.literalSize() > 0
        && reader.literalArriving()) {
        const qint64 size = reader.literalSize();
        const qint64 done = size - qMax<qint64>(reader.literalRemaining(), 0);
        showLiteralProgress(size, int(done * 100 / size));
    }
    if (result != IMAPResponseReader::Result::Complete)
        return;
    handleResponse();
}

void IMAPFetcher::showLiteralProgress(qint64 size, int percent)
{
    // A message arrives in many lines: the text is built only when it would change, and
    // the size is formatted once per literal.
    if (size == progress.size && position == progress.position && percent == progress.percent)
        return;
    if (size != progress.size)
        progress.sizeText = formatSize(quint32(qMin<qint64>(size, 0xffffffff)));
    progress.size = size;
    progress.position = position;
    progress.percent = percent;
    setStatus(tr("Fetching %1 %2 of %3 (%4% of %5)...")
                  .arg(headersOnly ? tr("header") : tr("message"), QString::number(position),
                       QString::number(total), QString::number(percent), progress.sizeText),
              false);
}

void IMAPFetcher::handleResponse()
{
    const QByteArray &response = reader.response();
    QPointer<IMAPFetcher> self(this);
    QString alert;
    if (imapAlertText(response, reader.literals(), &alert)) {
        const QString name = account() ? account()->name() : QString();
        showMessage(MessageInformation, "Message from IMAP server '%s':\n\n%s",
                    name.toUtf8().constData(), alert.toUtf8().constData());
        if (!self || failed)
            return;
    }
    if (response.startsWith('*')) {
        handleUntagged();
        if (!self || failed)
            return;
    } else if (response.startsWith('+') && literalPartsSent > 0
               && literalPartsSent <= commandLiterals.size()) {
        reader.reset();
        sendLiteralPart(literalPartsSent);
        return;
    }
    handleState();
}

void IMAPFetcher::handleUntagged()
{
    const QByteArray &response = reader.response();
    quint32 number = 0;
    if (online && selected && imapUntaggedNumber(response, "FETCH", &number)) {
        int messageNumber = indexNumberAt(selected, int(qMin<quint32>(number, 0x7fffffff)));
        quint32 fetchedUid = 0;
        if (imapNumberAfter(response, "UID", &fetchedUid))
            messageNumber = int(qMin<quint32>(fetchedUid, 0x7fffffff));
        QByteArray flagList;
        if (messageNumber > 0 && imapFetchFlagsList(response, &flagList))
            applyServerFlags(messageNumber, flagList);
        return;
    }
    if (imapUntaggedNumber(response, "EXPUNGE", &number)) {
        if (mode == IMAPModeFetch && !online)
            expungeSeen = true;
        else if (online && selected) {
            const int messageNumber = indexNumberAt(selected, int(qMin<quint32>(number, 0x7fffffff)));
            if (messageNumber > 0)
                selected->deleteMessage(messageNumber, false, true, false);
        }
        return;
    }
    if (imapUntaggedNumber(response, "EXISTS", &number)) {
        exists = number;
    } else if (imapUntaggedNumber(response, "RECENT", &number)) {
        recent = number;
    } else if (response.startsWith("* BYE")) {
        state = IMAPLoggingOut;
    }
}
