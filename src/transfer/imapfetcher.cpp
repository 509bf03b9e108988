// The IMAP client's object, its connection, its commands in flight and the reading of
// responses: each response is typed, the untagged ones every command shares are handled
// here, and the rest go to the handlers of the command they answer.
#include "transfer/imapfetcher.h"

#include "transfer/imaptext.h"
#include "transfer/osocket_p.h"

#include "accounts/account.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "toolkit/util/showmessage.h"

#include <algorithm>
#include <limits>

namespace {

QList<IMAPFetcher *> &imapClients()
{
    static QList<IMAPFetcher *> clients;
    return clients;
}

int imapResponseTimeoutMs = 60000;
int imapIdleIntervalMs = 15000;
qint64 imapAnswerAllowance = IMAPFetcher::answerResponseAllowance;

int imapClampedNumber(quint32 value)
{
    return int(qMin<quint32>(value, quint32(std::numeric_limits<int>::max())));
}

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

void IMAPFetcher::setAnswerAllowanceForTesting(qint64 responses)
{
    imapAnswerAllowance = responses > 0 ? responses : answerResponseAllowance;
}

bool IMAPFetcher::listFolders(const QString &path)
{
    if (!folderListing.open(path))
        return false;
    mode = IMAPMode::List;
    connectToServer();
    return true;
}

void IMAPFetcher::quit()
{
    if (isIdle() && connection())
        sendLogout();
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
    if (state != IMAPState::Disconnected)
        return;
    Account *a = account();
    if (!a)
        return;
    failed = false;
    inFlight.clear();
    login.reset();
    tls = a->hasFlag(AccountFlag::UseTLS) && a->hasFlag(AccountFlag::NoStartTLS);
    state = IMAPState::Connecting;
    if (!openConnection(tls))
        return;
    // A line outside literals is capped; while a literal arrives, its bytes may come as
    // one line (see lineReceived).
    connection()->setLineLimit(IMAPResponseReader::lineLimit);
    armTimer();
}

void IMAPFetcher::connectionUp()
{
    if (tls && state == IMAPState::StartingTls) {
        setStatus(tr("SSL negotiation complete"), true);
        login.step();
        return;
    }
    if (state == IMAPState::Connecting || state == IMAPState::Connected) {
        state = IMAPState::Connected;
        setStatus(tr("Connected"), true);
    }
}

void IMAPFetcher::connectionEnded()
{
    saveGroups(true);
    if (state != IMAPState::Idle) {
        emitError(FetchConnectionClosed, QString(), true);
        return;
    }
    stopTimer();
    setStatus(tr("Transfer complete"), true);
    state = IMAPState::Disconnected;
    QPointer<IMAPFetcher> self(this);
    // An offline fetch goes on from round to round itself: it never asks for another.
    emit fetchComplete(this, false);
    if (self && (session.hasBodyRequests() || !queue.isEmpty()))
        connectToServer();
}

void IMAPFetcher::dataWritten()
{
    armTimer();
    // What the client sends (an APPEND's message) takes its time before any answer can.
    if (!inFlight.empty() && inReply())
        beginAnswer();
}

void IMAPFetcher::timerExpired()
{
    // No poll or LOGOUT while waiting for another client: the wait holds work in hand.
    if (state == IMAPState::Idle && session.isWaiting()) {
        armTimer();
        return;
    }
    if (state == IMAPState::Idle && online && mode == IMAPMode::Kept) {
        session.sendPoll();
        return;
    }
    // A job whose LOGOUT was answered is done; the server only failed to close.
    if (state == IMAPState::Idle && mode != IMAPMode::Kept) {
        connectionEnded();
        return;
    }
    // A kept connection that does not poll (bodies of an offline account) ends cleanly.
    if (state == IMAPState::Idle) {
        quit();
        return;
    }
    emitError(FetchTimedOut, QString(), true);
}

void IMAPFetcher::armTimer()
{
    restartTimer(online && state == IMAPState::Idle ? imapIdleIntervalMs : imapResponseTimeoutMs);
}

void IMAPFetcher::emitError(AccountFetchReason reason, const QString &text, bool fatal)
{
    resetResponse();
    if (fatal) {
        // What the transfer took in whole before the failure is stored, saved and
        // recorded; nothing more is marked on the server.
        if (mode == IMAPMode::Fetch && !online)
            offline.failing();
        saveGroups(true);
        folderListing.abandon();
        state = IMAPState::Disconnected;
        failed = true;
        literalPartsSent = 0;
        commandRest.clear();
        // Nothing more of this connection is read or sent. The commands in flight stay
        // until the next connection: a handler on the stack may still hold one.
        dropConnection();
    }
    emit fetchError(this, reason, text, fatal);
}

void IMAPFetcher::setIdle()
{
    setStatus(tr("Idle"), true);
    state = IMAPState::Idle;
    armTimer();
}

void IMAPFetcher::resetResponse()
{
    reader.reset();
    if (connection())
        connection()->setRunLength(0);
    download.forgetLiteralSize();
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

int IMAPFetcher::nextTag()
{
    return ++tag;
}

IMAPFetcher::InFlight &IMAPFetcher::expectReply(int commandTag, IMAPState nextState,
                                                IMAPReply onDone, IMAPReply onData)
{
    state = nextState;
    InFlight command;
    command.tag = commandTag;
    command.state = nextState;
    command.onDone = std::move(onDone);
    command.onData = std::move(onData);
    inFlight.push_back(std::move(command));
    return inFlight.back();
}

void IMAPFetcher::sendCommand(const QByteArray &command, IMAPState nextState, Reply onDone,
                              Reply onData)
{
    sendCommand(command, nextState, imapReply(this, onDone),
                onData ? imapReply(this, onData) : IMAPReply());
}

void IMAPFetcher::sendCommandWithLiterals(const QByteArray &command, IMAPState nextState,
                                          Reply onDone, Reply onData)
{
    sendCommandWithLiterals(command, nextState, imapReply(this, onDone),
                            onData ? imapReply(this, onData) : IMAPReply());
}

void IMAPFetcher::sendCommand(const QByteArray &command, IMAPState nextState, IMAPReply onDone,
                              IMAPReply onData)
{
    const int commandTag = nextTag();
    currentIsLogin = command.startsWith("LOGIN ");
    literalPartsSent = 0;
    commandRest.clear();
    expectReply(commandTag, nextState, std::move(onDone), std::move(onData));
    writePart(imapPrintf("%04d ", commandTag) + command);
    beginAnswer();
}

void IMAPFetcher::sendCommandWithLiterals(const QByteArray &command, IMAPState nextState,
                                          IMAPReply onDone, IMAPReply onData)
{
    if (findLiteralMarker(command) < 0) {
        sendCommand(command, nextState, std::move(onDone), std::move(onData));
        return;
    }
    const int commandTag = nextTag();
    currentIsLogin = command.startsWith("LOGIN ");
    commandRest = imapPrintf("%04d ", commandTag) + command + "\r\n";
    literalPartsSent = 0;
    expectReply(commandTag, nextState, std::move(onDone), std::move(onData));
    sendLiteralPart(0);
    beginAnswer();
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

// --- Responses ------------------------------------------------------------------------

void IMAPFetcher::lineReceived(const QByteArray &line)
{
    if (failed)
        return;
    if (!account() || (!group && mode == IMAPMode::Fetch && !noGroupLeft)) {
        emitError(FetchAborted, QString(), true);
        return;
    }
    if (connection() && connection()->deliveringRun())
        literalRunReceived(line);
    else
        oneLineReceived(line);
}

void IMAPFetcher::oneLineReceived(const QByteArray &line)
{
    // The logged form is built only for an account that logs.
    const bool logs = logging();
    QByteArrayView logged;
    const auto result = reader.addLine(line, logs ? &logged : nullptr);
    limitNextLines();
    if (logs)
        logLine(false, logged);
    if (result == IMAPResponseReader::Result::TooLarge) {
        emitError(FetchUnexpectedResponse,
                  tr("The server sent a response that is too large"), true);
        return;
    }
    if (!countLiteralBytes(line.size()))
        return;
    if (result != IMAPResponseReader::Result::Complete)
        return;
    if (inFlight.empty())
        endReply();
    else if (!countAnswerResponse())
        return;
    handleResponse();
}

// A line is bounded by what the literal still holds; the lines inside a literal may come
// together (the socket's run).
void IMAPFetcher::limitNextLines()
{
    OSocket *socket = connection();
    if (!socket)
        return;
    const bool literal = reader.literalArriving();
    socket->setLineLimit(literal ? reader.literalRemaining() + IMAPResponseReader::lineLimit
                                 : IMAPResponseReader::lineLimit);
    socket->setRunLength(literal ? reader.literalRemaining() : 0);
}

// Lines that all lie inside the literal arriving, none of them its last: each is what it
// would have been alone (copied into the literal, logged, counted), in one pass. Where the
// reply's bound falls inside them they go one at a time, so that the fetch ends at the
// same line.
void IMAPFetcher::literalRunReceived(const QByteArray &lines)
{
    if (!replyHasRoom(lines.size()) || !reader.literalArriving()
        || lines.size() >= reader.literalRemaining()) {
        QPointer<IMAPFetcher> self(this);
        for (qsizetype at = 0; self && !failed && at < lines.size();) {
            const qsizetype lf = lines.indexOf('\n', at);
            const qsizetype end = lf < 0 ? lines.size() : lf + 1;
            oneLineReceived(lines.mid(at, end - at));
            at = end;
        }
        return;
    }
    reader.addLine(lines, nullptr);
    limitNextLines();
    if (logging())
        logLines(false, lines);
    countLiteralBytes(lines.size());
}

// Counts bytes just read against the reply's bound (false: the fetch has failed on it) and
// shows how far the literal arriving has come.
bool IMAPFetcher::countLiteralBytes(qsizetype bytes)
{
    // Outside an answer (nothing in flight), a response with literals is bounded alone.
    if (reader.literalArriving() && !inReply())
        beginReply(IMAPResponseReader::literalLimit + IMAPResponseReader::lineLimit);
    if (!countReplyBytes(bytes))
        return false;
    if ((state == IMAPState::FetchingMessage || state == IMAPState::FetchingBody)
        && reader.literalSize() > 0 && reader.literalArriving()) {
        const qint64 size = reader.literalSize();
        const qint64 done = size - qMax<qint64>(reader.literalRemaining(), 0);
        download.showLiteralProgress(size, int(done * 100 / size));
    }
    return true;
}

// The answers to the commands in flight are bounded as one, from the last command sent,
// reply completed or bytes written on: in responses, however small each is, in bytes and in
// time (the reply bound of LineClient), by what those commands may bring. A server that
// answers with untagged lines for ever ("* OK still working" every few seconds, FETCH lines
// without end) ends with reason 10; a line arriving restarts only the silence timer.
void IMAPFetcher::beginAnswer()
{
    answerResponses = 0;
    beginReply(answerByteLimit());
}

bool IMAPFetcher::countAnswerResponse()
{
    if (!inReply() || ++answerResponses <= answerResponseLimit())
        return true;
    endReply();
    emitError(FetchTimedOut, QString(), true);
    return false;
}

// A listing of the folder brings a line per message, and EXISTS says how many there are
// (counted up to a very large folder, so that no count a server claims unbinds it); a
// message fetch brings a few per message asked for.
qint64 IMAPFetcher::answerResponseLimit() const
{
    const quint32 folder = qMin<quint32>(qMax(exists, existsAtSelect), 1u << 22);
    qint64 limit = imapAnswerAllowance + 2 * qint64(folder);
    for (const InFlight &command : inFlight)
        limit += 4 * qint64(command.messages.size());
    return limit;
}

// Each message or body asked for may bring a literal of its own.
qint64 IMAPFetcher::answerByteLimit() const
{
    constexpr qint64 perMessage = IMAPResponseReader::literalLimit + IMAPResponseReader::lineLimit;
    qint64 limit = currentReplyLimit();
    for (const InFlight &command : inFlight) {
        if (command.fetchesMessage)
            limit += perMessage * qint64(command.messages.size());
        else if (command.state == IMAPState::FetchingBody)
            limit += perMessage;
    }
    return limit;
}

void IMAPFetcher::showMessageAlert(const QString &alert)
{
    const QString name = account() ? account()->name() : QString();
    showMessage(MessageInformation, "Message from IMAP server '%s':\n\n%s",
                name.toUtf8().constData(), alert.toUtf8().constData());
}

void IMAPFetcher::handleResponse()
{
    const IMAPResponse response = parseImapResponse(reader.response(), reader.literals());
    QPointer<IMAPFetcher> self(this);
    QString alert;
    if (readImapAlert(response, reader.literals(), &alert)) {
        showMessageAlert(alert);
        if (!self || failed)
            return;
    }
    if (response.kind == IMAPResponse::Continuation && literalPartsSent > 0
        && literalPartsSent <= commandLiterals.size()) {
        resetResponse();
        sendLiteralPart(literalPartsSent);
        return;
    }
    if (response.kind == IMAPResponse::Untagged) {
        handleUntagged(response);
        if (!self || failed)
            return;
    }
    if (state == IMAPState::Connected)
        login.onGreeting(response);
    else if (response.kind == IMAPResponse::Untagged)
        routeUntagged(response);
    else if (response.kind == IMAPResponse::Tagged)
        completeTagged(response);
    else
        unexpected(response);
    if (self && !failed)
        resetResponse();
}

// What every state does with untagged data: flags of the selected folder, expunges, the
// counts, BYE and capabilities.
void IMAPFetcher::handleUntagged(const IMAPResponse &response)
{
    login.recordCapabilities(response);
    if (online && selected && response.isData("FETCH") && response.numbered) {
        IMAPFetchItems items;
        quint32 fetchedUid = 0;
        IMAPFlags flags;
        // The UID names the message; only without one is it found by its place, a walk
        // over the folder's records that every message of a fetch would pay.
        const int messageNumber = items.read(response) && items.uid(&fetchedUid)
                                      ? imapClampedNumber(fetchedUid)
                                      : indexNumberAt(selected, imapClampedNumber(response.number));
        if (messageNumber > 0 && items.flags(&flags))
            applyServerFlags(messageNumber, flags);
        return;
    }
    if (response.isData("EXPUNGE") && response.numbered) {
        // Each expunge takes one message from the count, as the next SELECT would give it.
        if (exists > 0)
            --exists;
        if (mode == IMAPMode::Fetch && !online) {
            offline.noteExpunge();
        } else if (online && selected) {
            const int messageNumber = indexNumberAt(selected, imapClampedNumber(response.number));
            if (messageNumber > 0)
                selected->deleteMessage(messageNumber, false, true, false);
        }
        return;
    }
    if (response.isData("EXISTS") && response.numbered)
        exists = response.number;
    else if (response.isData("RECENT") && response.numbered)
        recent = response.number;
    else if (response.isStatus() && imapSameName(response.status, "BYE"))
        state = IMAPState::LoggingOut;
}

// Untagged data belongs to the oldest command in flight; a fetched message belongs to the
// fetch whose set holds its UID (or, without one, to the oldest fetch).
void IMAPFetcher::routeUntagged(const IMAPResponse &response)
{
    if (inFlight.empty())
        return;
    InFlight *target = &inFlight.front();
    IMAPFetchItems items;
    if (response.isData("FETCH") && download.fetchesInFlight() > 0 && items.read(response)) {
        quint32 fetchedUid = 0;
        const bool hasUid = items.uid(&fetchedUid);
        target = download.oldestFetch();
        for (InFlight &command : inFlight) {
            const auto asked = [&](const FetchSlot &message) { return message.uid == fetchedUid; };
            if (hasUid && command.fetchesMessage
                && std::any_of(command.messages.begin(), command.messages.end(), asked)) {
                target = &command;
                break;
            }
        }
    }
    if (target->onData)
        target->onData(*target, response);
}

// Replies are handled in the order the commands went out, so a reply that overtakes an
// earlier one waits for it.
void IMAPFetcher::completeTagged(const IMAPResponse &response)
{
    auto answered = std::find_if(inFlight.begin(), inFlight.end(), [&](const InFlight &command) {
        return response.tag == imapPrintf("%04d", command.tag);
    });
    if (answered == inFlight.end()) {
        unexpected(response);
        return;
    }
    answered->answered = true;
    answered->reply = response;
    QPointer<IMAPFetcher> self(this);
    while (!inFlight.empty() && inFlight.front().answered) {
        InFlight done = std::move(inFlight.front());
        inFlight.pop_front();
        done.onDone(done, done.reply);
        if (!self || failed)
            return;
    }
    if (inFlight.empty())
        endReply();
    else
        beginAnswer();
}

// A line no command asked for: ignored where the state lets stray lines pass, else the
// end of the connection.
void IMAPFetcher::unexpected(const IMAPResponse &response)
{
    switch (state) {
    case IMAPState::Connecting:
    case IMAPState::Idle:
    case IMAPState::MarkingDeleted:
    case IMAPState::Polling:
    case IMAPState::RunningCommand:
        return;
    case IMAPState::Disconnected:
    case IMAPState::Connected:
    case IMAPState::LoggingIn:
    case IMAPState::Listing:
    case IMAPState::ListingDelimiter:
    case IMAPState::ListingSubscribed:
    case IMAPState::Selecting:
    case IMAPState::Searching:
    case IMAPState::FetchingUids:
    case IMAPState::FetchingMessage:
    case IMAPState::MessageReceived:
    case IMAPState::FetchingFlags:
    case IMAPState::FetchingFlagsForCommand:
    case IMAPState::FetchingFlagsForBody:
    case IMAPState::LoggingOut:
    case IMAPState::SelectingForBody:
    case IMAPState::FetchingBody:
    case IMAPState::BodyReceived:
    case IMAPState::SelectingForCommand:
    case IMAPState::Closing:
    case IMAPState::Appending:
    case IMAPState::Expunging:
    case IMAPState::CheckingFolder:
    case IMAPState::StartingTls:
    case IMAPState::AskingCapabilities:
        break;
    }
    if (!inFlight.empty())
        emitError(FetchUnexpectedResponse, QString::fromLatin1(response.line), true);
}

void IMAPFetcher::unexpectedReply(InFlight &, const IMAPResponse &response)
{
    emitError(FetchUnexpectedResponse, QString::fromLatin1(response.line), true);
}

