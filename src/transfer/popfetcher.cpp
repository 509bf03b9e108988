#include "transfer/popfetcher_p.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "store/fetchedmessage.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messagecompression.h"
#include "store/storing.h"
#include "message/message.h"
#include "transfer/fetchbatch_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/texthelpers.h"
#include "transfer/mailreplies_p.h"
#include "transfer/osocket_p.h"

#include <QCryptographicHash>

#include <chrono>
#include <cstring>


POPFetcher::POPFetcher(Account *account, Group *targetGroup)
    : LineClient(account)
    , target(targetGroup)
{
}

// Messages still waiting to be stored are dropped: they are left on the server and their
// UIDLs were not recorded, so the next transfer fetches them again. Those stored and not
// yet saved are saved with their group, and the journal then counts them as fetched.
POPFetcher::~POPFetcher() = default;

int POPFetcher::popTimeout()
{
    return qMax(1, Config::getInt(ConfigKey::POPTimeout)) * 1000;
}

bool POPFetcher::fetch()
{
    mode = Mode::Transfer;
    Account *a = account();
    headersOnly = a && a->headersOnly();
    deleteAfterFetch = a && a->hasFlag(AccountFlag::DeleteFromServer) && !headersOnly;
    // A UIDL cannot be told from a stored copy: the journal is synced before each save.
    batch = std::make_unique<FetchBatch>(this, true, Config::getBool(ConfigKey::FlushMail));
    connectToServer();
    return true;
}

bool POPFetcher::fetchMessage(Group *group, int number, const QString &uidl)
{
    mode = Mode::Request;
    headersOnly = false;
    Account *a = account();
    deleteAfterFetch = a && a->hasFlag(AccountFlag::DeleteFromServer);
    requests.append(Request{group, number, uidl});
    if (state == Disconnected) {
        target = group;
        connectToServer();
    } else if (state == Idle) {
        nextRequest();
    }
    return true;
}

void POPFetcher::quit()
{
    if (!storeWaiting() || !saveBatch())
        return;
    bool stateSaved = true;
    if (Account *a = account())
        stateSaved = a->writeUidls(true);
    if (batch)
        batch->finish(stateSaved);
    setStatus(tr("Disconnecting..."), false);
    send("QUIT", QuitSent, &POPFetcher::onQuit);
}

void POPFetcher::abortFetch()
{
    fail(FetchAborted, QString());
}

void POPFetcher::fail(AccountFetchReason reason, const QString &text)
{
    if (state == Disconnected && !connection())
        return;
    QPointer<POPFetcher> self(this);
    storeWaitingQuietly();
    if (!self)
        return;
    // What this run stored stays stored, saved now, and seen, or the next transfer would
    // store it again: the server keeps it, as a session that ends without QUIT deletes
    // nothing. The list is written only once its listing completed (before that it is not
    // marked changed).
    if (batch && !batch->isEmpty())
        saveBatchQuietly();
    saveGroups(true);
    bool stateSaved = true;
    if (Account *a = account(); a && mode == Mode::Transfer)
        stateSaved = a->writeUidls(true);
    if (batch)
        batch->finish(stateSaved);
    state = Disconnected;
    onReply = &POPFetcher::ignoreLine;
    dropConnection();
    // The groups that asked for bodies still show what they have.
    const QList<Request> asking = requests;
    requests.clear();
    for (const Request &request : asking) {
        if (request.group)
            showStoredCopy(request.group, request.number);
    }
    emit fetchError(this, reason, text, true);
}

void POPFetcher::nonFatal(AccountFetchReason reason, const QString &text)
{
    emit fetchError(this, reason, text, false);
}

void POPFetcher::connectToServer()
{
    if (state != Disconnected)
        return;
    Account *a = account();
    if (!a) {
        fail(FetchAborted, QString());
        return;
    }
    expect(Connecting, &POPFetcher::ignoreLine);
    pipelining = false;
    pipelined.clear();
    pipelinedBytes = 0;
    pipelinedDeletes.clear();
    // This client has no STLS: TLS is asked for from the start of the connection.
    if (openConnection(a->hasFlag(AccountFlag::UseTLS)))
        restartTimer(popTimeout());
}

void POPFetcher::expect(State next, Reply reply)
{
    state = next;
    onReply = reply;
}

void POPFetcher::send(const QByteArray &line, State next, Reply reply)
{
    if (!connection())
        return;
    expect(next, reply);
    writeCommand(line);
    restartTimer(popTimeout());
}

void POPFetcher::sendSecret(const QByteArray &line, const QByteArray &secret, State next,
                            Reply reply)
{
    if (!connection())
        return;
    expect(next, reply);
    if (!writeSecretCommand(line, {secret}))
        return;
    restartTimer(popTimeout());
}

void POPFetcher::connectionUp()
{
    expect(Greeting, &POPFetcher::onGreeting);
    setStatus(tr("Connected"), true);
}

void POPFetcher::connectionEnded()
{
    saveGroups(true);
    if (state != Idle) {
        fail(FetchConnectionClosed, QString());
        return;
    }
    setStatus(tr("Transfer complete"), true);
    state = Disconnected;
    dropConnection();
    emit fetchComplete(this, false);
}

void POPFetcher::timerExpired()
{
    if (state == Idle)
        quit();
    else
        fail(FetchTimedOut, QString());
}

void POPFetcher::lineReceived(const QByteArray &raw)
{
    if (!account() || (!target && mode == Mode::Transfer)) {
        fail(FetchAborted, QString());
        return;
    }
    if (!countReplyBytes(raw.size()))
        return;
    const bool messageLine = state == Receiving || state == ReceivingForRequest;
    // The lines of a message, the bulk of every transfer, go into its buffer without a copy
    // of their own when CR stands only at their end, as it does (a line ends at its first
    // LF, so no other LF is inside).
    if (messageLine) {
        QByteArrayView text(raw);
        while (!text.isEmpty() && (text.back() == '\n' || text.back() == '\r'))
            text.chop(1);
        if (!std::memchr(text.data(), '\r', size_t(text.size()))) {
            logLine(false, text);
            takeMessageLine(text);
            return;
        }
    }
    const QByteArray line = receivedLine(raw);
    if (messageLine)
        takeMessageLine(line);
    else
        (this->*onReply)(line);
}

void POPFetcher::onGreeting(const QByteArray &line)
{
    if (popReplyOk(line))
        login(line);
    else
        fail(FetchServiceUnavailable, QString::fromLatin1(line));
}

// A refused login ends the transfer with reason 7, so that the next one asks for the login
// details again; a refusal whose code blames the mailbox or the server ends it as the
// server's trouble, and the login stays as it was.
void POPFetcher::onApop(const QByteArray &line)
{
    if (popReplyOk(line))
        afterLogin();
    else if (popLoginRefusedByServer(line))
        fail(FetchServiceUnavailable, QString::fromLatin1(line));
    else if (encryptionEstablished())
        sendUserCommand();
    else
        // USER and PASS here would send the password in clear after the server refused
        // the digest.
        fail(FetchLoginFailed, QString::fromLatin1(line));
}

void POPFetcher::onUser(const QByteArray &line)
{
    Account *a = account();
    if (popReplyOk(line))
        sendSecret("PASS " + a->password().toUtf8(), a->password().toUtf8(), PassSent,
                   &POPFetcher::onPass);
    else
        fail(FetchUnexpectedResponse, QString::fromLatin1(line));
}

void POPFetcher::onPass(const QByteArray &line)
{
    if (popReplyOk(line))
        afterLogin();
    else
        fail(popLoginRefusedByServer(line) ? FetchServiceUnavailable : FetchLoginFailed,
             QString::fromLatin1(line));
}

void POPFetcher::onStat(const QByteArray &line)
{
    if (popReplyOk(line))
        readStat(line);
    else
        fail(FetchUnexpectedResponse, QString::fromLatin1(line));
}

void POPFetcher::onUidl(const QByteArray &line)
{
    if (!popReplyOk(line)) {
        uidlRefused(line);
        return;
    }
    total = 0;
    expect(UidlListing, &POPFetcher::onUidlLine);
    beginReply();
    // The server lists UIDLs again: a no-UIDL mark from an earlier run goes.
    account()->setFlag(AccountFlag::NoUidl, false);
}

void POPFetcher::onUidlLine(const QByteArray &line)
{
    if (line != ".") {
        recordUidlLine(line);
        return;
    }
    endReply();
    account()->uidlsDirty = true;
    setStatus(tr("Listing mailbox contents..."), true);
    send("LIST", ListSent, &POPFetcher::onList);
}

void POPFetcher::onList(const QByteArray &line)
{
    if (!popReplyOk(line)) {
        listRefused();
        return;
    }
    expect(ListListing, &POPFetcher::onListLine);
    beginReply();
}

void POPFetcher::onListLine(const QByteArray &line)
{
    if (line != ".") {
        queueListLine(line);
        return;
    }
    endReply();
    // Only messages whose size is known are sent ahead (the window is bounded by bytes).
    if (!headersOnly && !pipelining && bySize.size() >= pipelineDepth) {
        send("CAPA", CapaSent, &POPFetcher::onCapa);
        return;
    }
    nextMessage();
}

// A server without CAPA takes one command at a time, as before.
void POPFetcher::onCapa(const QByteArray &line)
{
    if (!popReplyOk(line)) {
        nextMessage();
        return;
    }
    expect(CapaListing, &POPFetcher::onCapaLine);
    beginReply();
}

void POPFetcher::onCapaLine(const QByteArray &line)
{
    if (line != ".") {
        // A capability is a word, perhaps with arguments after it.
        const qsizetype blank = line.indexOf(' ');
        if (line.first(blank < 0 ? line.size() : blank).compare("PIPELINING", Qt::CaseInsensitive) == 0)
            pipelining = true;
        return;
    }
    endReply();
    nextMessage();
}

void POPFetcher::onListOne(const QByteArray &line)
{
    if (popReplyOk(line)) {
        const auto [number, size] = popTwoNumbers(line.mid(3));
        if (number != 0)
            currentNumber = number;
        currentSize = size;
    } else {
        currentSize = 0;
    }
    sendRetr();
}

void POPFetcher::onTop(const QByteArray &line)
{
    if (popReplyOk(line)) {
        startReceiving(Receiving);
        return;
    }
    headersOnly = false;
    setStatus(tr("Fetching message %1 of %2...").arg(position).arg(total), true);
    send("RETR " + QByteArray::number(currentNumber), RetrSent, &POPFetcher::onRetr);
}

void POPFetcher::onRetr(const QByteArray &line)
{
    if (!popReplyOk(line)) {
        nonFatal(FetchUnexpectedResponse, QString::fromLatin1(line));
        if (state == Disconnected)
            return;
        if (pipelined.empty()) {
            nextMessage();
        } else {
            takePipelined();
            fillPipeline();
        }
        return;
    }
    startReceiving(Receiving);
    // The size the server gave is room enough for the message (it counts CR LF); one that
    // lies beyond reason is not believed.
    buffer.reserve(qsizetype(qMin<quint32>(currentSize, 16 * 1024 * 1024)));
    if (currentSize > 0 && statusRow()) {
        currentSizeText = formatSize(currentSize);
        showReceivingProgress(0);
    }
}

void POPFetcher::onDele(const QByteArray &line)
{
    if (!popReplyOk(line)) {
        fail(FetchUnexpectedResponse, QString::fromLatin1(line));
        return;
    }
    QPointer<POPFetcher> self(this);
    reachedFetchStep(FetchStep::ForgetAnswered);
    if (!self)
        return;
    if (pipelinedDeletes.empty()) {
        forgetOrFetchNext();
        return;
    }
    // The reply to the next DELE sent ahead comes next; its log lines come with it.
    const quint32 number = pipelinedDeletes.front();
    pipelinedDeletes.pop_front();
    setStatus(tr("Deleting message %1...").arg(number), true);
    logLine(true, QByteArray("DELE " + QByteArray::number(number)));
    expect(DeleSent, &POPFetcher::onDele);
}

void POPFetcher::onDeleList(const QByteArray &line)
{
    if (popReplyOk(line))
        deletePass();
    else
        fail(FetchUnexpectedResponse, QString::fromLatin1(line));
}

void POPFetcher::onRequestUidl(const QByteArray &line)
{
    if (popReplyOk(line)) {
        total = 0;
        expect(UidlListingForRequest, &POPFetcher::onRequestUidlLine);
        beginReply();
        return;
    }
    showStoredCopy(target, requestNumber);
    fail(FetchUnexpectedResponse, QString::fromLatin1(line));
}

void POPFetcher::onRequestUidlLine(const QByteArray &line)
{
    if (line != ".") {
        requestListingLine(line);
        return;
    }
    endReply();
    if (requestServerNumber != 0) {
        buffer.clear();
        setStatus(tr("Fetching message %1...").arg(requestServerNumber), true);
        send("RETR " + QByteArray::number(requestServerNumber), RetrSentForRequest,
             &POPFetcher::onRequestRetr);
        return;
    }
    QPointer<POPFetcher> self(this);
    showStoredCopy(target, requestNumber);
    if (!self)
        return;
    nonFatal(FetchArticleUnavailable, tr("Message no longer exists"));
    if (self && state != Disconnected)
        nextRequest();
}

void POPFetcher::onRequestRetr(const QByteArray &line)
{
    if (popReplyOk(line)) {
        startReceiving(ReceivingForRequest);
        return;
    }
    showStoredCopy(target, requestNumber);
    fail(FetchUnexpectedResponse, QString::fromLatin1(line));
}

void POPFetcher::onRequestDele(const QByteArray &line)
{
    if (popReplyOk(line))
        nextRequest();
    else
        fail(FetchUnexpectedResponse, QString::fromLatin1(line));
}

void POPFetcher::onQuit(const QByteArray &line)
{
    if (!popReplyOk(line)) {
        fail(FetchUnexpectedResponse, QString::fromLatin1(line));
        return;
    }
    if (mode == Mode::Transfer)
        reachedFetchStep(FetchStep::EndAnswered);
    expect(Idle, &POPFetcher::ignoreLine);
    setStatus(tr("Idle"), true);
}

// A message may hold lines longer than any reply line; it is bounded as a whole instead.
void POPFetcher::startReceiving(State receiving)
{
    expect(receiving, &POPFetcher::ignoreLine);
    beginReply();
    connection()->setLineLimit(currentReplyLimit());
}

void POPFetcher::login(const QByteArray &greeting)
{
    Account *a = account();
    setStatus(tr("Logging in to mailbox %1...").arg(a->user()), true);
    const QByteArray timestamp = popApopTimestamp(greeting);
    if (a->hasFlag(AccountFlag::SecureLogin) && !timestamp.isEmpty()) {
        const QByteArray digest =
            QCryptographicHash::hash(timestamp + a->password().toUtf8(), QCryptographicHash::Md5)
                .toHex();
        sendSecret("APOP " + a->user().toUtf8() + ' ' + digest, digest, ApopSent,
                   &POPFetcher::onApop);
        return;
    }
    sendUserCommand();
}

void POPFetcher::sendUserCommand()
{
    Account *a = account();
    // The user name is no secret, but with TLS asked for it must not go out in clear either.
    sendSecret("USER " + a->user().toUtf8(), QByteArray(), UserSent, &POPFetcher::onUser);
}

void POPFetcher::afterLogin()
{
    if (mode == Mode::Request) {
        nextRequest();
        return;
    }
    setStatus(tr("Listing mailbox contents..."), true);
    send("STAT", StatSent, &POPFetcher::onStat);
}

void POPFetcher::readStat(const QByteArray &line)
{
    const auto [count, size] = popTwoNumbers(line.mid(3));
    messageCount = count;
    mailboxSize = size;
    // Only an empty mailbox is known to hold nothing new: an equal size can hide one
    // message deleted and another of the same size arrived.
    if (messageCount == 0) {
        quit();
        return;
    }
    startListing();
}

void POPFetcher::startListing()
{
    fetchQueue.clear();
    deleteQueue.clear();
    sizes.clear();
    bySize.clear();
    newUidls.clear();
    total = 0;
    position = 0;
    Account *a = account();
    // UIDL is tried in every run, even after a refusal in an earlier one: without it the
    // client cannot tell what it has already stored.
    if (!a->readUidls()) {
        quit();
        return;
    }
    setStatus(tr("Listing mailbox contents..."), true);
    send("UIDL", UidlSent, &POPFetcher::onUidl);
}

void POPFetcher::uidlRefused(const QByteArray &line)
{
    Account *a = account();
    a->setFlag(AccountFlag::NoUidl, true);
    accountStore().setDirty(true);
    // Without UIDLs every message is new in every run: fetching is safe only when each one
    // leaves the server once stored, that is when the account deletes from the server.
    if (!a->hasFlag(AccountFlag::DeleteFromServer)) {
        fail(FetchUnexpectedResponse, QString::fromLatin1(line));
        return;
    }
    headersOnly = false;
    deleteAfterFetch = true;
    for (quint32 number = 1; number <= messageCount; ++number) {
        fetchQueue.insert(number);
        deleteQueue.insert(number);
    }
    total = messageCount;
    nextMessage();
}

void POPFetcher::listRefused()
{
    Account *a = account();
    a->setFlag(AccountFlag::NoUidl, true);
    accountStore().setDirty(true);
    headersOnly = false;
    // The UIDLs are known, so what is fetched here is recorded; it is deleted only when the
    // account says so.
    deleteAfterFetch = a->hasFlag(AccountFlag::DeleteFromServer);
    for (auto it = newUidls.cbegin(); it != newUidls.cend(); ++it)
        queueForFetching(it.key(), deleteAfterFetch);
    nextMessage();
}

void POPFetcher::recordUidlLine(const QByteArray &line)
{
    quint32 number = 0;
    QByteArray text;
    if (!parsePopListingLine(line, &number, &text))
        return;
    const QString uidl = QString::fromLatin1(text);
    if (account()->seenUidl(uidl))
        return;
    newUidls.insert(number, uidl);
}

void POPFetcher::queueForFetching(quint32 number, bool alsoDelete)
{
    if (!fetchQueue.insert(number).second)
        return;
    if (alsoDelete)
        deleteQueue.insert(number);
    ++total;
}

void POPFetcher::queueListLine(const QByteArray &line)
{
    const auto [number, size] = popTwoNumbers(line);
    // A message seen before stays on the server untouched.
    if (!newUidls.contains(number) || fetchQueue.count(number))
        return;
    sizes.insert(number, size);
    bySize.insert({size, number});
    queueForFetching(number, deleteAfterFetch && !headersOnly);
}

void POPFetcher::nextMessage()
{
    Account *a = account();
    if (fetchQueue.empty()) {
        // Every message fetched is saved, and deleted when the account says so, before the
        // messages asked for by UIDL are looked for.
        if (!storeWaiting() || !saveBatch())
            return;
        if (!forgetQueue.empty()) {
            forgetOrFetchNext();
            return;
        }
        a->uidValidity = qint32(mailboxSize);
        a->lastUid = 0;
        accountStore().setDirty(true);
        fetchQueue.clear();
        deleteQueue.clear();
        sizes.clear();
        bySize.clear();
        if (!newUidls.isEmpty()) {
            const QStringList fetchIds = a->readFetchIds(false);
            const QStringList deleteIds = a->readFetchIds(true);
            for (auto it = newUidls.cbegin(); it != newUidls.cend(); ++it) {
                if (fetchIds.contains(it.value()))
                    fetchQueue.insert(it.key());
                if (deleteIds.contains(it.value()))
                    deleteQueue.insert(it.key());
            }
        }
        position = 0;
        total = quint32(fetchQueue.size());
        if (fetchQueue.empty()) {
            deletePass();
            return;
        }
    }
    buffer.clear();
    ++position;
    received = 0;

    bool sized = false;
    Pipelined next = takeQueued(&sized);
    const quint32 number = next.number;
    const quint32 knownSize = next.size;
    currentNumber = number;
    currentUidl = std::move(next.uidl);
    if (headersOnly) {
        setStatus(tr("Fetching header %1 of %2...").arg(position).arg(total), true);
        send("TOP " + QByteArray::number(number) + " 0", TopSent, &POPFetcher::onTop);
    } else if (sized) {
        currentSize = knownSize;
        send("RETR " + QByteArray::number(number), RetrSent, &POPFetcher::onRetr);
        fillPipeline();
    } else {
        setStatus(tr("Fetching message %1 of %2...").arg(position).arg(total), true);
        send("LIST " + QByteArray::number(number), ListOneSent, &POPFetcher::onListOne);
    }
}

POPFetcher::Pipelined POPFetcher::takeQueued(bool *sized)
{
    Pipelined next;
    next.number = !headersOnly && !bySize.empty() ? bySize.begin()->second : *fetchQueue.begin();
    fetchQueue.erase(next.number);
    next.uidl = newUidls.take(next.number);
    const auto size = sizes.constFind(next.number);
    *sized = size != sizes.cend();
    if (*sized) {
        next.size = size.value();
        bySize.erase({next.size, next.number});
        sizes.remove(next.number);
    }
    return next;
}

// Sends the next RETRs behind the current one, in one write, up to the window. Their log
// lines wait until each one's reply begins, so that the log reads as the dialogue of one
// command at a time does.
void POPFetcher::fillPipeline()
{
    if (!pipelining || headersOnly || !forgetQueue.empty() || !pipelinedDeletes.empty()
        || !connection())
        return;
    QByteArray commands;
    while (pipelined.size() + 1 < pipelineDepth && !bySize.empty()
           && (pipelined.empty() || pipelinedBytes + bySize.begin()->first <= pipelineBytes)) {
        bool sized = false;
        Pipelined next = takeQueued(&sized);
        pipelinedBytes += next.size;
        commands += "RETR " + QByteArray::number(next.number) + "\r\n";
        pipelined.push_back(std::move(next));
    }
    if (commands.isEmpty())
        return;
    connection()->writeBlock(commands);
    connection()->flushCommand();
    restartTimer(popTimeout());
}

// The reply to the first RETR sent ahead comes next: it becomes the current command.
void POPFetcher::takePipelined()
{
    Pipelined next = std::move(pipelined.front());
    pipelined.pop_front();
    pipelinedBytes -= next.size;
    buffer.clear();
    ++position;
    received = 0;
    currentNumber = next.number;
    currentUidl = std::move(next.uidl);
    currentSize = next.size;
    logLine(true, QByteArray("RETR " + QByteArray::number(currentNumber)));
    expect(RetrSent, &POPFetcher::onRetr);
}

void POPFetcher::sendRetr()
{
    send("RETR " + QByteArray::number(currentNumber), RetrSent, &POPFetcher::onRetr);
}

// A line of the message being received; the closing "." hands the message on.
void POPFetcher::takeMessageLine(QByteArrayView line)
{
    if (line.size() == 1 && line.front() == '.') {
        endReply();
        connection()->setLineLimit(lineLimit);
        if (state == Receiving)
            messageArrived();
        else
            deliverRequest();
        return;
    }
    buffer.append(line.startsWith('.') ? line.sliced(1) : line);
    buffer.append('\n');
    // The status text changes only with the percentage; rebuilding it per line costs more
    // than the line itself, and it is built at all only where a status row shows it.
    if (state == Receiving && currentSize > 0 && statusRow()) {
        const quint32 before = quint32(quint64(received) * 100 / currentSize);
        received += quint32(line.size()) + 2;
        const quint32 percent = quint32(quint64(received) * 100 / currentSize);
        if (percent != before)
            showReceivingProgress(percent);
    }
}

void POPFetcher::showReceivingProgress(quint32 percent)
{
    // One pass over the text: four chained arg() calls and a size formatted again at each
    // percent were a tenth of the work per fetched message.
    setStatus(tr("Fetching message %1 of %2 (%3% of %4)...")
                  .arg(QString::number(position), QString::number(total),
                       QString::number(percent), currentSizeText),
              false);
}

void POPFetcher::messageArrived()
{
    Arrived arrived{currentNumber, currentUidl, headersOnly, std::exchange(buffer, QByteArray()), {}};
    QPointer<POPFetcher> self(this);
    // The next command goes out before this message is stored, so that the server's work on
    // the next message and the round trip overlap ours: only when nothing is to be said
    // first (the DELE of a saved message) and another one is queued. Without pipelining the
    // answer to this message is complete, so one command is outstanding as before; with it
    // the next reply may be arriving already, and the window is topped up.
    const bool followed = !pipelined.empty();
    if (followed || (forgetQueue.empty() && !fetchQueue.empty())) {
        if (followed) {
            takePipelined();
            fillPipeline();
        } else {
            nextMessage();
        }
        // A few may wait: a worker that falls behind then holds the fetch back, not memory.
        if (!self || state == Disconnected || !storeWaiting(3))
            return;
        arrived.compressed = compressMessageAhead(arrived.raw);
        waiting.push_back(std::move(arrived));
        return;
    }
    if (!storeWaiting())
        return;
    if (!storeArrived(arrived)) {
        if (self && state != Disconnected)
            fail(FetchMessageNotStored, QString());
        return;
    }
    forgetOrFetchNext();
}

// With no command outstanding: the DELE of the next saved message to delete, or the next
// message.
void POPFetcher::forgetOrFetchNext()
{
    if (forgetQueue.empty()) {
        nextMessage();
        return;
    }
    const quint32 number = forgetQueue.front();
    forgetQueue.pop_front();
    setStatus(tr("Deleting message %1...").arg(number), true);
    send("DELE " + QByteArray::number(number), DeleSent, &POPFetcher::onDele);
    // Every message of the queue is saved: a server that pipelines gets their DELEs at once.
    // A session that ends before QUIT deletes none of them.
    if (!pipelining || forgetQueue.empty() || !connection())
        return;
    QByteArray commands;
    for (const quint32 next : forgetQueue) {
        commands += "DELE " + QByteArray::number(next) + "\r\n";
        pipelinedDeletes.push_back(next);
    }
    forgetQueue.clear();
    connection()->writeBlock(commands);
    connection()->flushCommand();
}

// False when the message was not stored (not stored, so not seen: the next transfer fetches
// it again), its batch could not be saved, or this client is gone.
bool POPFetcher::storeArrived(const Arrived &arrived)
{
    Account *a = account();
    if (!a || !target)
        return false;
    // Its entry reaches the UIDLs file once its batch is saved.
    const qint32 id = arrived.uidl.isEmpty() ? 0 : a->addPendingUidl(arrived.uidl);
    FetchedMessage fetched;
    fetched.target = target;
    fetched.raw = arrived.raw;
    if (arrived.compressed.valid())
        fetched.compressedRaw = arrived.compressed.get();
    fetched.headerOnly = arrived.headerOnly;
    fetched.account = a;
    fetched.serverId = id;
    QPointer<POPFetcher> self(this);
    QPointer<Account> owner(a);
    // Without a UIDL the message is known by its number in this session alone.
    const QByteArray key = arrived.uidl.isEmpty() ? "#" + QByteArray::number(arrived.number)
                                                  : arrived.uidl.toLatin1();
    const bool stored = batch->store(key, 0, arrived.raw.size(),
                                     [&fetched] { return storeFetchedMessage(fetched); });
    if (!self)
        return false;
    if (!stored) {
        if (owner)
            owner->forgetUidl(id);
        return false;
    }
    unsavedIds.append(id);
    // Deleted on the server only once it is saved.
    if (deleteQueue.erase(arrived.number) > 0)
        unsavedDeletes.append(arrived.number);
    reachedFetchStep(FetchStep::Stored);
    return !self || !batch->due() || saveBatch();
}

// Saves what the transfer stored since it last saved: then its UIDLs count as seen and its
// messages to delete may be deleted. A batch that cannot be saved is taken back, as if
// never fetched, and the transfer fails (false). False too when this client is gone.
bool POPFetcher::saveBatch()
{
    QPointer<POPFetcher> self(this);
    if (!saveBatchQuietly()) {
        if (self && state != Disconnected)
            fail(FetchMessageNotStored, QString());
        return false;
    }
    return self;
}

bool POPFetcher::saveBatchQuietly()
{
    if (!batch || batch->isEmpty())
        return true;
    QPointer<POPFetcher> self(this);
    const bool saved = batch->save();
    Account *a = account();
    for (const qint32 id : std::as_const(unsavedIds)) {
        if (a && saved)
            a->confirmUidl(id);
        else if (a)
            a->forgetUidl(id);
    }
    if (saved)
        forgetQueue.insert(forgetQueue.end(), unsavedDeletes.cbegin(), unsavedDeletes.cend());
    unsavedIds.clear();
    unsavedDeletes.clear();
    if (saved && self)
        reachedFetchStep(FetchStep::Recorded);
    return saved && self;
}

// Stores the waiting messages in arrival order: each whose compressed form is done, and the
// others (waiting for the worker) while more than keepAtMost remain. False when one could
// not be stored (the transfer then fails; the rest stay unseen, as they would not have
// been fetched) or this client is gone.
bool POPFetcher::storeWaiting(std::size_t keepAtMost)
{
    QPointer<POPFetcher> self(this);
    while (!waiting.empty()) {
        const std::shared_future<QByteArray> &compressed = waiting.front().compressed;
        const bool ready = !compressed.valid()
            || compressed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        if (!ready && waiting.size() <= keepAtMost)
            break;
        const Arrived arrived = std::move(waiting.front());
        waiting.pop_front();
        if (storeArrived(arrived))
            continue;
        if (!self)
            return false;
        waiting.clear();
        if (state != Disconnected)
            fail(FetchMessageNotStored, QString());
        return false;
    }
    return true;
}

// On the way out of a failed transfer: the messages taken in whole are kept, as they would
// have been had each been stored at once; from one that cannot be stored on they stay unseen.
void POPFetcher::storeWaitingQuietly()
{
    QPointer<POPFetcher> self(this);
    while (!waiting.empty()) {
        const Arrived arrived = std::move(waiting.front());
        waiting.pop_front();
        if (!storeArrived(arrived)) {
            if (self)
                waiting.clear();
            return;
        }
    }
}

void POPFetcher::deletePass()
{
    if (deleteQueue.empty()) {
        quit();
        return;
    }
    const quint32 number = *deleteQueue.begin();
    deleteQueue.erase(deleteQueue.begin());
    setStatus(tr("Deleting message %1...").arg(number), true);
    send("DELE " + QByteArray::number(number), DeleListSent, &POPFetcher::onDeleList);
}

void POPFetcher::nextRequest()
{
    while (!requests.isEmpty()) {
        const Request request = requests.takeFirst();
        if (!request.group)
            continue;
        target = request.group;
        requestUidl = request.uidl;
        requestNumber = request.number;
        requestServerNumber = 0;
        setStatus(tr("Listing mailbox contents..."), true);
        send("UIDL", UidlSentForRequest, &POPFetcher::onRequestUidl);
        return;
    }
    expect(Idle, &POPFetcher::ignoreLine);
    setStatus(tr("Idle"), true);
}

void POPFetcher::requestListingLine(const QByteArray &line)
{
    quint32 number = 0;
    QByteArray uidl;
    if (parsePopListingLine(line, &number, &uidl) && QString::fromLatin1(uidl) == requestUidl)
        requestServerNumber = number;
}

void POPFetcher::deliverRequest()
{
    QPointer<POPFetcher> self(this);
    QPointer<Group> group = target;
    const int number = requestNumber;
    // The store's answer slot is called directly (the kept-connection contract); the signal
    // is for other listeners.
    if (group)
        group->slotMessageFetched(group, number, buffer);
    if (!self)
        return;
    emit messageFetched(group, number, buffer);
    if (!self)
        return;
    // Deleted on the server only once the body has replaced the header block; a body the
    // group refused stays there.
    const bool replaced = group && !indexIsHeaderOnly(group, number)
        && !indexIsDeleted(group, number, true);
    if (deleteAfterFetch && replaced) {
        setStatus(tr("Deleting message %1...").arg(requestServerNumber), true);
        send("DELE " + QByteArray::number(requestServerNumber), DeleSentForRequest,
             &POPFetcher::onRequestDele);
    } else {
        nextRequest();
    }
}

void POPFetcher::showStoredCopy(Group *group, int number)
{
    if (!group)
        return;
    const QByteArray raw = group->messageData(number, true);
    if (raw.isEmpty())
        return;
    Message message(raw, group, number, account());
    emit group->messageFetched(group, number, message);
}
