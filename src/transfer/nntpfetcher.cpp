#include "transfer/nntpfetcher.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/storing.h"
#include "toolkit/platform/hostlookup.h"
#include "toolkit/platform/tcpquickack.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/texthelpers.h"
#include "transfer/nntpparsing.h"
#include "transfer/osocket.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTimer>

#include <utility>

namespace {

int nntpResponseTimeout = 60000;
qint64 nntpArticleLimit = NNTPFetcher::maxArticleBytes;

bool nntpAccountGone(const QPointer<Group> &group, Account *account)
{
    return !group || !account;
}

} // namespace

void NNTPFetcher::setResponseTimeoutForTesting(int milliseconds)
{
    nntpResponseTimeout = milliseconds > 0 ? milliseconds : 60000;
}

void NNTPFetcher::setArticleLimitForTesting(qint64 bytes)
{
    nntpArticleLimit = bytes > 0 ? bytes : maxArticleBytes;
}

bool NNTPFetcher::isValidToken(const QByteArray &token)
{
    return isValidNntpToken(token);
}

NNTPFetcher::NNTPFetcher(Account *account, Group *outboxGroup, bool fetchAfter)
    : Fetcher(account)
    , outbox(outboxGroup)
    , fetchAfterPosting(fetchAfter)
    , timer(new QTimer(this))
{
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &NNTPFetcher::slotTimeout);
}

NNTPFetcher::~NNTPFetcher()
{
    closeListFile();
    delete socket;
}

// --- Jobs ----------------------------------------------------------------------------

bool NNTPFetcher::fetch()
{
    if (outbox) {
        bool ok = true;
        fillPostQueue(&ok);
        if (!ok)
            return false;
    }
    job = 2;
    connectToServer();
    return true;
}

bool NNTPFetcher::listGroups(const QString &fileName, qint64 sinceTime)
{
    closeListFile();
    since = sinceTime;
    listFileName = fileName;
    listFile = std::make_unique<QFile>(since == 0 ? fileName + QLatin1Char('~') : fileName);
    const QIODevice::OpenMode mode = since == 0 ? (QIODevice::WriteOnly | QIODevice::Truncate)
                                                : (QIODevice::WriteOnly | QIODevice::Append);
    if (!listFile->open(mode)) {
        listFile.reset();
        showMessage(MessageWarning, "Unable to write newsgroup list file");
        return false;
    }
    job = 1;
    connectToServer();
    return true;
}

bool NNTPFetcher::fetchArticle(Group *target, int articleNumber, int messageNumber)
{
    if (job == 1 || job == 2)
        return false;
    job = 3;
    requests.append(Request{QPointer<Group>(target), articleNumber, messageNumber});
    if (state == Disconnected)
        connectToServer();
    else if (state == Idle)
        nextRequest();
    return true;
}

void NNTPFetcher::quit()
{
    send("QUIT", QuitSent);
    setStatus(tr("Disconnecting..."), true);
}

void NNTPFetcher::abortFetch()
{
    // A client that has already ended has nothing left to abort (and was counted out).
    if (ended)
        return;
    error(FetchAborted, QString(), true);
}

void NNTPFetcher::fail(AccountFetchReason reason, const QString &text)
{
    error(reason, text, true);
}

void NNTPFetcher::error(AccountFetchReason reason, const QString &text, bool fatal)
{
    if (fatal) {
        ended = true;
        saveGroups(true);
        state = Disconnected;
        timer->stop();
        closeListFile();
        if (socket) {
            socket->disconnect(this);
            socket->socket()->abort();
        }
    }
    emit fetchError(this, reason, text, fatal);
}

// --- Connection ------------------------------------------------------------------------

void NNTPFetcher::connectToServer()
{
    if (state != Disconnected)
        return;
    Account *a = account();
    if (!a)
        return;
    delete socket;
    const bool implicitTls =
        a->hasFlag(AccountFlag::UseTLS) && a->hasFlag(AccountFlag::NoStartTLS);
    tlsActive = implicitTls;
    socket = new OSocket(implicitTls, nullptr);
    socket->setLineLimit(maxLineBytes);
    connect(socket, &OSocket::connected, this, &NNTPFetcher::slotConnected);
    connect(socket, &OSocket::error, this, &NNTPFetcher::slotConnectionError);
    socket->setLineReceiver<&NNTPFetcher::slotLineAvailable>(this);
    connect(socket, &OSocket::bytesWritten, this, &NNTPFetcher::slotBytesWritten);
    connect(socket, &OSocket::connectionClosed, this, &NNTPFetcher::slotConnectionClosed);
    connect(socket, &OSocket::hostFound, this, &NNTPFetcher::slotHostFound);
    connect(socket, &OSocket::lineTooLong, this, &NNTPFetcher::slotLineTooLong);
    state = Connecting;
    const QString host = a->host();
    QString address = resolveHost(host);
    if (address.isEmpty()) {
        setStatus(tr("Resolving host ") + host + QStringLiteral("..."), true);
        address = host;
    } else {
        setStatus(tr("Connecting to ") + host + QStringLiteral("..."), true);
    }
    deferredError = -1;
    connecting = true;
    QPointer<NNTPFetcher> self(this);
    socket->connectToHost(address, quint16(a->port()), host);
    if (!self)
        return;
    connecting = false;
    if (deferredError >= 0) {
        const auto code = QAbstractSocket::SocketError(deferredError);
        deferredError = -1;
        slotConnectionError(code);
        return;
    }
    restartTimer();
}

void NNTPFetcher::restartTimer()
{
    timer->start(nntpResponseTimeout);
}

void NNTPFetcher::slotConnected()
{
    if (tlsActive && state == StartTlsSent) {
        state = Greeting;
        setStatus(tr("SSL negotiation complete"), true);
        handleLine("200 ");
        return;
    }
    if (state != Connecting)
        return;
    // With TLS from the start the greeting follows the handshake.
    if (tlsActive && !socket->isEncryptionEstablished())
        return;
    state = Greeting;
    setStatus(tr("Connected"), true);
}

void NNTPFetcher::slotConnectionError(QAbstractSocket::SocketError code)
{
    if (connecting) {
        deferredError = int(code);
        return;
    }
    if (state == Disconnected)
        return;
    if (code == QAbstractSocket::RemoteHostClosedError) {
        slotConnectionClosed();
        return;
    }
    error(FetchConnectFailed, socket ? socket->socket()->errorString() : QString(), true);
}

void NNTPFetcher::slotConnectionClosed()
{
    if (state == Disconnected)
        return;
    if (state == QuitSent) {
        timer->stop();
        setStatus(tr("Transfer complete"), true);
        state = Disconnected;
        ended = true;
        emit fetchComplete(this, false);
        return;
    }
    error(FetchConnectionClosed, QString(), true);
}

void NNTPFetcher::slotTimeout()
{
    if (state == Disconnected)
        return;
    if (state == Idle) {
        quit();
        return;
    }
    error(FetchTimedOut, QString(), true);
}

void NNTPFetcher::slotHostFound()
{
    if (Account *a = account())
        setStatus(tr("Connecting to ") + a->host() + QStringLiteral("..."), true);
}

void NNTPFetcher::slotLineTooLong()
{
    if (state != Disconnected)
        error(FetchUnexpectedResponse, tr("Line too long"), true);
}

void NNTPFetcher::slotBytesWritten(qint64)
{
    if (state == Disconnected)
        return;
    restartTimer();
    if (state == Posting)
        writePostData();
}

void NNTPFetcher::send(const QByteArray &line, State next)
{
    if (!socket)
        return;
    state = next;
    sendLine(socket, line);
    // The command must be on the wire before the quick acknowledgement is asked for:
    // sending re-enters the delayed mode.
    socket->socket()->flush();
    requestQuickAck(socket->socket()->socketDescriptor());
    restartTimer();
}

void NNTPFetcher::sendPassword()
{
    Account *a = account();
    if (!a)
        return;
    state = AuthPassSent;
    const QByteArray password = a->password().toUtf8();
    sendSecretLine(socket, "AUTHINFO PASS " + password, {password});
    restartTimer();
}

// --- Received lines ------------------------------------------------------------------

void NNTPFetcher::slotLineAvailable(QByteArray raw)
{
    if (state == Disconnected || !socket)
        return;
    restartTimer();
    QByteArray line = std::move(raw);
    stripLineBreaks(line);
    // Article bodies are not logged line by line beyond the protocol log's own form.
    if (logging())
        log(QStringLiteral("<<<< ") + QString::fromLatin1(line));
    handleLine(line);
}

void NNTPFetcher::handleLine(const QByteArray &line)
{
    const int code = nntpReplyCode(line);
    switch (state) {
    case GroupSent:
    case XhdrSent:
    case ListActiveSent:
    case ArticleByNumberSent:
    case ArticleFromListSent:
    case RequestGroupSent:
    case RequestedArticleSent:
    case PostSent:
    case ListNewsgroupsSent:
    case ListSent:
    case NewgroupsSent:
    case DescriptionSent:
        if (code == 480) {
            error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
            return;
        }
        break;
    default:
        break;
    }

    switch (state) {
    case Disconnected:
    case Connecting:
    case Idle:
        return;
    case Greeting:
        if (code == 201) {
            postQueue.clear();
        } else if (code != 200) {
            error(FetchServiceUnavailable, QString::fromLatin1(line), true);
            return;
        }
        afterGreeting();
        return;
    case StartTlsSent: {
        if (code != 382) {
            error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
            return;
        }
        Account *a = account();
        const qint64 injected = socket->startEncryption(a ? a->host() : QString());
        if (injected > 0) {
            error(FetchUnexpectedResponse, tr("Data received before the TLS handshake"), true);
            return;
        }
        tlsActive = true;
        return;
    }
    case AuthUserSent:
        if (code == 381)
            sendPassword();
        else
            error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
        return;
    case AuthPassSent:
        if (code == 281)
            startJob();
        else
            error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
        return;
    case ListActiveSent:
        if (code == 215)
            state = ListActiveListing;
        else
            sendGroup();
        return;
    case ListActiveListing:
        if (line == ".")
            sendGroup();
        else
            recordGroupStatus(line);
        return;
    case GroupSent:
        if (code == 211) {
            chooseRange(line);
        } else if (code == 411) {
            nextGroup();
        } else {
            error(FetchUnexpectedResponse, QString::fromLatin1(line), false);
            nextGroup();
        }
        return;
    case XhdrSent:
        if (code == 221)
            state = XhdrListing;
        else
            xhdrRefused();
        return;
    case XhdrListing: {
        if (line == ".") {
            total = int(fetchList.size());
            nextFromList();
            return;
        }
        qint64 number = 0;
        QByteArray id;
        if (!parseNntpXhdrLine(line.startsWith('.') ? line.mid(1) : line, &number, &id))
            return;
        // At most last - n entries: a number is taken once, in order, within the range.
        if (number > article && number <= last
            && (fetchList.isEmpty() || fetchList.last().number < number))
            fetchList.append(ListEntry{int(number), QString::fromLatin1(id)});
        return;
    }
    case ArticleByNumberSent:
    case ArticleFromListSent: {
        const bool byNumber = state == ArticleByNumberSent;
        if ((headInHand && code == 221) || (!headInHand && code == 220)) {
            articleBuffer.clear();
            articleOversized = false;
            state = byNumber ? ReceivingByNumber : ReceivingFromList;
        } else if (code == 430 || code == 423) {
            if (!byNumber && !requestedId.isEmpty()) {
                if (Account *a = account())
                    a->fetchIdDone(requestedId, false);
            }
            byNumber ? nextByNumber() : nextFromList();
        } else {
            const QString text = QString::fromLatin1(line);
            QPointer<NNTPFetcher> self(this);
            byNumber ? nextByNumber() : nextFromList();
            if (self)
                emit fetchError(this, FetchUnexpectedResponse, text, false);
        }
        return;
    }
    case ReceivingByNumber:
    case ReceivingFromList:
    case ReceivingRequested:
        if (line != ".") {
            appendArticleLine(line);
            return;
        }
        if (state == ReceivingRequested) {
            Account *a = account();
            if (nntpAccountGone(group, a) || articleOversized) {
                if (articleOversized && a)
                    emit fetchError(this, FetchArticleUnavailable, tr("Article too large"),
                                    false);
                nextRequest();
                return;
            }
            QPointer<Group> target = group;
            QPointer<NNTPFetcher> self(this);
            QByteArray data = std::exchange(articleBuffer, QByteArray());
            emit messageFetched(target, requestNumber, data);
            if (target)
                target->slotMessageFetched(target, requestNumber, data);
            if (self)
                nextRequest();
            return;
        }
        storeArticle();
        return;
    case RequestGroupSent:
        if (code == 211) {
            if (!group || !account()) {
                nextRequest();
                return;
            }
            headInHand = false;
            articleBuffer.clear();
            send("ARTICLE " + QByteArray::number(article), RequestedArticleSent);
        } else {
            error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
        }
        return;
    case RequestedArticleSent:
        if (code == 220) {
            articleBuffer.clear();
            articleOversized = false;
            state = ReceivingRequested;
        } else if (code == 430 || code == 423) {
            QPointer<NNTPFetcher> self(this);
            emit fetchError(this, FetchArticleUnavailable, QString::fromLatin1(line), false);
            if (self)
                nextRequest();
        } else {
            error(FetchArticleUnavailable, QString::fromLatin1(line), true);
        }
        return;
    case PostSent:
    case Posting:
    case ArticlePosted:
        postAnswered(code, line);
        return;
    case ListNewsgroupsSent:
        if (code == 215) {
            state = NewsgroupsListing;
        } else {
            setStatus(tr("Listing newsgroups..."), true);
            send("LIST", ListSent);
        }
        return;
    case ListSent:
        if (code == 215)
            state = ListListing;
        else
            error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
        return;
    case NewgroupsSent:
        if (code == 231)
            state = NewgroupsListing;
        else
            error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
        return;
    case NewsgroupsListing:
        if (line == ".")
            send("LIST", ListSent);
        else
            writeListLine(line, false);
        return;
    case ListListing:
        if (line == ".")
            finishFullList();
        else
            writeListLine(line, true);
        return;
    case NewgroupsListing: {
        if (line == ".") {
            nextDescription();
            return;
        }
        const QByteArray name =
            nntpListedName((line.startsWith('.') ? line.mid(1) : line).trimmed());
        if (!name.isEmpty())
            newGroupNames.append(name);
        return;
    }
    case DescriptionSent:
        if (code == 215) {
            descriptionWritten = false;
            state = DescriptionListing;
        } else {
            writeRestWithoutDescriptions();
        }
        return;
    case DescriptionListing:
        if (line == ".") {
            // A group the server knows no description for still belongs in the list.
            if (!descriptionWritten)
                writeListLine(descriptionName, false);
            nextDescription();
        } else {
            writeListLine(line, false);
            descriptionWritten = true;
        }
        return;
    case QuitSent:
        if (code != 205)
            error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
        return;
    }
}

void NNTPFetcher::afterGreeting()
{
    Account *a = account();
    if (!a)
        return;
    if (a->hasFlag(AccountFlag::UseTLS) && !a->hasFlag(AccountFlag::NoStartTLS) && !tlsActive) {
        send("STARTTLS", StartTlsSent);
        setStatus(tr("Negotiating SSL..."), true);
        return;
    }
    if (!a->user().isEmpty()) {
        const QByteArray user = a->user().toUtf8();
        if (!isValidToken(user)) {
            error(FetchUnexpectedResponse, tr("Invalid user name"), true);
            return;
        }
        send("AUTHINFO USER " + user, AuthUserSent);
        setStatus(tr("Logging in..."), true);
        return;
    }
    startJob();
}

void NNTPFetcher::startJob()
{
    if (job == 1) {
        startListing();
    } else if (job == 2) {
        if (!postQueue.isEmpty())
            nextPost();
        else
            nextGroup();
    } else {
        nextRequest();
    }
}

// --- Fetching groups (job 2) -------------------------------------------------------------

void NNTPFetcher::nextGroup()
{
    if (!fetchAfterPosting) {
        quit();
        return;
    }
    position = 0;
    total = 0;
    Account *a = account();
    if (!a) {
        quit();
        return;
    }
    for (;;) {
        group = a->nextGroupToSync();
        if (!group || isValidToken(group->rawName.toLatin1()))
            break;
    }
    article = 0;
    if (!group) {
        if (a->writeNewsStatus()) {
            quit();
            saveGroups(true);
        } else {
            error(FetchMessageNotStored, QString(), true);
        }
        return;
    }
    headersOnly = a->headersOnly() || group->hasFlag(GroupFlag::HeadersOnly);
    if (!group->hasFlag(GroupFlag::StatusKnown))
        send("LIST ACTIVE " + group->rawName.toLatin1(), ListActiveSent);
    else
        sendGroup();
}

void NNTPFetcher::sendGroup()
{
    if (!group || !account()) {
        nextGroup();
        return;
    }
    send("GROUP " + group->rawName.toLatin1(), GroupSent);
    setStatus(tr("Changing to group ") + group->name() + QStringLiteral("..."), true);
}

void NNTPFetcher::recordGroupStatus(const QByteArray &raw)
{
    if (!group)
        return;
    const QByteArray line = raw.trimmed();
    const QByteArray name = group->rawName.toLatin1();
    if (!line.startsWith(name))
        return;
    const QByteArray lower = line.toLower();
    const bool moderated = lower.endsWith('m');
    const bool posting = moderated || lower.endsWith('y');
    group->setFlag(GroupFlag::Moderated, moderated);
    group->setFlag(GroupFlag::PostingAllowed, posting);
}

void NNTPFetcher::chooseRange(const QByteArray &line)
{
    Account *a = account();
    if (nntpAccountGone(group, a)) {
        nextGroup();
        return;
    }
    qint64 count = 0;
    qint64 first = 0;
    qint64 lastNumber = 0;
    if (!parseNntpGroupReply(line, &count, &first, &lastNumber)) {
        QPointer<NNTPFetcher> self(this);
        emit fetchError(this, FetchUnexpectedResponse, QString::fromLatin1(line), false);
        if (self)
            nextGroup();
        return;
    }
    last = int(lastNumber);
    if (count == 0 || lastNumber - first + 1 <= 0) {
        nextGroup();
        return;
    }
    qint32 stored = 0;
    a->lastArticle(group, &stored);
    qint64 n = stored;
    if (n == 0)
        n = qint64(last) - Config::getInt(ConfigKey::NewNewsgroupArticles) - 1;
    else if (n == -1)
        n = last;
    else if (n < -1)
        n = qint64(last) + n;
    if (a->refetchCount() != 0)
        n -= a->refetchCount();
    if (n < first)
        n = first - 1;
    article = int(n);
    if (n >= 0 && n < last) {
        fetchList.clear();
        for (const QString &id : a->readFetchIds(false)) {
            fetchList.append(ListEntry{0, id});
        }
        send("XHDR Message-ID " + QByteArray::number(n + 1) + '-' + QByteArray::number(last),
             XhdrSent);
        setStatus(tr("Listing contents of ") + group->name() + QStringLiteral("..."), true);
        return;
    }
    if (n > 0 && n == last)
        a->setLastArticle(group, int(n), false);
    const QStringList ids = a->readFetchIds(false);
    if (!ids.isEmpty()) {
        article = 0;
        fetchList.clear();
        for (const QString &id : ids)
            fetchList.append(ListEntry{0, id});
        total = int(fetchList.size());
        nextFromList();
        return;
    }
    nextGroup();
}

void NNTPFetcher::xhdrRefused()
{
    total = last - article + int(fetchList.size());
    if (!fetchList.isEmpty()) {
        resumeArticle = article;
        nextFromList();
    } else {
        nextByNumber();
    }
}

void NNTPFetcher::recordLastArticle()
{
    Account *a = account();
    if (article > 0 && a && group)
        a->setLastArticle(group, article, false);
}

void NNTPFetcher::nextByNumber()
{
    if (nntpAccountGone(group, account())) {
        nextGroup();
        return;
    }
    recordLastArticle();
    if (article < last) {
        ++article;
        ++position;
        articleBuffer.clear();
        requestedId.clear();
        headInHand = headersOnly;
        const QString format = headersOnly ? tr("Fetching headers from %1 (%2/%3)...")
                                           : tr("Fetching messages from %1 (%2/%3)...");
        send((headersOnly ? "HEAD " : "ARTICLE ") + QByteArray::number(article),
             ArticleByNumberSent);
        setStatus(format.arg(group->name()).arg(position).arg(total), true);
        return;
    }
    nextGroup();
}

void NNTPFetcher::nextFromList()
{
    Account *a = account();
    if (nntpAccountGone(group, a)) {
        nextGroup();
        return;
    }
    recordLastArticle();
    for (;;) {
        if (fetchList.isEmpty()) {
            if (resumeArticle != 0) {
                article = std::exchange(resumeArticle, 0);
                nextByNumber();
            } else {
                nextGroup();
            }
            return;
        }
        ++position;
        const ListEntry entry = fetchList.takeFirst();
        article = entry.number;
        const QByteArray id = entry.messageId.toLatin1();
        if (entry.number == 0 && !isValidToken(id)) {
            // A FetchIDs entry that would change the command line is never sent.
            a->fetchIdDone(entry.messageId, false);
            continue;
        }
        if (messageIdTable().isIdStored(entry.messageId, headersOnly && entry.number != 0,
                                        true))
            continue;
        articleBuffer.clear();
        requestedId.clear();
        const QString messages = tr("Fetching messages from %1 (%2/%3)...")
                                     .arg(group->name())
                                     .arg(position)
                                     .arg(total);
        if (headersOnly && entry.number != 0) {
            headInHand = true;
            send("HEAD " + QByteArray::number(entry.number), ArticleFromListSent);
            setStatus(tr("Fetching headers from %1 (%2/%3)...")
                          .arg(group->name())
                          .arg(position)
                          .arg(total),
                      true);
        } else if (entry.number != 0) {
            headInHand = false;
            send("ARTICLE " + QByteArray::number(entry.number), ArticleFromListSent);
            setStatus(messages, true);
        } else {
            headInHand = false;
            requestedId = entry.messageId;
            send("ARTICLE " + id, ArticleFromListSent);
            setStatus(messages, true);
        }
        return;
    }
}

void NNTPFetcher::appendArticleLine(const QByteArray &line)
{
    // A long article arrives in many segments: keep acknowledging them at once.
    if ((++receivedLines & 63) == 0 && socket)
        requestQuickAck(socket->socket()->socketDescriptor());
    if (articleOversized)
        return;
    // The dot-stuffing dot is skipped in place rather than copied off.
    const QByteArrayView text = line.startsWith('.') ? QByteArrayView(line).sliced(1) : QByteArrayView(line);
    if (articleBuffer.size() + text.size() + 1 > nntpArticleLimit) {
        articleOversized = true;
        articleBuffer = QByteArray();
        return;
    }
    if (articleBuffer.isEmpty())
        articleBuffer.reserve(16384);
    articleBuffer.append(text.data(), text.size());
    articleBuffer += '\n';
}

void NNTPFetcher::storeArticle()
{
    const bool fromList = state == ReceivingFromList;
    Account *a = account();
    if (nntpAccountGone(group, a)) {
        nextGroup();
        return;
    }
    if (articleOversized) {
        articleOversized = false;
        QPointer<NNTPFetcher> self(this);
        fromList ? nextFromList() : nextByNumber();
        if (self)
            emit fetchError(this, FetchUnexpectedResponse, tr("Article too large"), false);
        return;
    }
    if (!requestedId.isEmpty())
        a->fetchIdDone(requestedId, true);
    QByteArray data = std::exchange(articleBuffer, QByteArray());
    if (!headInHand)
        data += '\n';
    bool stored;
    if (group->rawName == QLatin1String("control.cancel"))
        stored = group->storeMessageData(data, headInHand, a, article, 0, false, false, false, 0,
                                         0, false)
            != 0;
    else
        stored = storeNewsArticle(data, headInHand, a, article, false, false, false);
    if (!stored) {
        error(FetchMessageNotStored, QString(), true);
        return;
    }
    if (!group || !account()) {
        nextGroup();
        return;
    }
    if (Config::getBool(ConfigKey::FlushNews))
        group->flush(true);
    recordLastArticle();
    fromList ? nextFromList() : nextByNumber();
}

// --- Requests (job 3) --------------------------------------------------------------------

void NNTPFetcher::nextRequest()
{
    for (;;) {
        if (requests.isEmpty()) {
            state = Idle;
            setStatus(tr("Idle"), true);
            restartTimer();
            return;
        }
        const Request request = requests.takeFirst();
        if (!request.group || !account())
            continue;
        const QByteArray name = request.group->rawName.toLatin1();
        if (!isValidToken(name))
            continue;
        group = request.group;
        article = request.articleNumber;
        requestNumber = request.messageNumber;
        send("GROUP " + name, RequestGroupSent);
        return;
    }
}

// --- Posting ---------------------------------------------------------------------------

void NNTPFetcher::fillPostQueue(bool *ok)
{
    Account *a = account();
    postQueue.clear();
    if (!outbox || !a)
        return;
    postQueue = outbox->messageNumbers(a);
    for (qsizetype i = postQueue.size() - 1; i > 0; --i)
        postQueue.swapItemsAt(i, qsizetype(QRandomGenerator::global()->bounded(quint32(i + 1))));
    postCount = int(postQueue.size());
    *ok = true;
}

void NNTPFetcher::nextPost()
{
    while (!postQueue.isEmpty()) {
        ++postIndex;
        const int number = postQueue.takeFirst();
        if (!outbox) {
            postQueue.clear();
            break;
        }
        if (indexIsDeleted(outbox, number, false) || indexIsLocked(outbox, number))
            continue;
        const QByteArray message = outbox->messageData(number, false);
        if (message.isEmpty()) {
            postQueue.clear();
            break;
        }
        written = 0;
        postData = dotStuffMessage(message);
        requestNumber = number;
        setStatus(tr("Posting article %1 of %2...").arg(postIndex).arg(postCount), true);
        send("POST", PostSent);
        return;
    }
    nextGroup();
}

void NNTPFetcher::writePostData()
{
    if (!socket)
        return;
    while (written < postData.size()) {
        const qint64 n = socket->writeBlock(postData.constData() + written,
                                            unsigned(postData.size() - written));
        if (n <= 0)
            break;
        written += int(n);
    }
    state = written < postData.size() ? Posting : ArticlePosted;
    const int size = int(postData.size());
    setStatus(tr("Posting article %1 of %2 (%3% of %4)...")
                  .arg(postIndex)
                  .arg(postCount)
                  .arg(size > 0 ? qint64(written) * 100 / size : 100)
                  .arg(formatSize(quint32(size))),
              false);
}

void NNTPFetcher::postAnswered(int code, const QByteArray &line)
{
    if (state == PostSent) {
        if (code == 340) {
            state = Posting;
            writePostData();
            return;
        }
        postQueue.clear();
        const QString text = QString::fromLatin1(line);
        QPointer<NNTPFetcher> self(this);
        emit fetchError(this, FetchUnexpectedResponse, text, false);
        if (self)
            nextGroup();
        return;
    }
    if (state == Posting)
        return; // the server answers only after the closing "."
    postData.clear();
    if (code == 240) {
        Group *sent = sentNewsGroup;
        if (outbox) {
            if (Config::getBool(ConfigKey::KeepSentNews) && sent
                && !indexNoSentCopy(outbox, requestNumber))
                outbox->copyMessage(requestNumber, sent, true);
            else
                outbox->deleteMessage(requestNumber, false);
        }
    } else {
        QPointer<NNTPFetcher> self(this);
        emit fetchError(this, FetchPostRejected, QString::fromLatin1(line), false);
        if (!self)
            return;
    }
    nextPost();
}

// --- Group lists (job 1) -----------------------------------------------------------------

void NNTPFetcher::startListing()
{
    setStatus(tr("Listing newsgroups..."), true);
    if (since != 0) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(since, Qt::UTC);
        newGroupNames.clear();
        send(when.toString(QStringLiteral("'NEWGROUPS 'yyMMdd HHmmss' GMT'")).toLatin1(),
             NewgroupsSent);
    } else {
        send("LIST NEWSGROUPS", ListNewsgroupsSent);
    }
}

void NNTPFetcher::writeListLine(QByteArray line, bool nameOnly)
{
    if (line.startsWith('.'))
        line.remove(0, 1);
    line = line.trimmed();
    if (nameOnly) {
        for (int i = 0; i < line.size(); ++i) {
            if (line.at(i) == ' ' || line.at(i) == '\t') {
                line.truncate(i);
                break;
            }
        }
    }
    // The name (up to the first blank) must be a valid newsgroup name.
    if (nntpListedName(line).isEmpty() || !listFile)
        return;
    const QByteArray quoted = quoteString(QString::fromLatin1(line), false).toLatin1();
    listFile->write(quoted + '\n');
    ++listedLines;
    if (listedLines % 10 == 0)
        setStatus(tr("Listing newsgroups (%1)...").arg(listedLines), false);
}

void NNTPFetcher::closeListFile()
{
    if (listFile) {
        listFile->close();
        listFile.reset();
    }
}

void NNTPFetcher::finishFullList()
{
    bool ok = listFile && listFile->flush();
    closeListFile();
    if (ok)
        ok = replaceFile(listFileName + QLatin1Char('~'), listFileName);
    if (!ok) {
        error(FetchMessageNotStored, QString(), true);
        return;
    }
    quit();
}

void NNTPFetcher::nextDescription()
{
    if (newGroupNames.isEmpty()) {
        closeListFile();
        quit();
        return;
    }
    descriptionName = newGroupNames.takeFirst();
    send("LIST NEWSGROUPS " + descriptionName, DescriptionSent);
}

void NNTPFetcher::writeRestWithoutDescriptions()
{
    writeListLine(descriptionName, false);
    for (const QByteArray &name : std::as_const(newGroupNames))
        writeListLine(name, false);
    newGroupNames.clear();
    closeListFile();
    quit();
}
