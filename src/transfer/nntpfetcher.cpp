/*
 * Runs one NNTP connection as a state machine: a command is sent together with the state it leads
 * to and the handler for its reply, and lineReceived passes incoming lines to the current handler.
 * After the greeting, optional STARTTLS and login, startJob goes on to posting and group fetching
 * or to single requested articles. For a group the path is GROUP, XHDR for the message ids, then
 * one HEAD or ARTICLE after another. Fetched articles gather in a batch, and a group's
 * last-article entry moves on only once the batch holding the article is saved.
 */
#include "transfer/nntpfetcher.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/messageidtable.h"
#include "store/storing.h"
#include "transfer/fetchbatch_p.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"
#include "transfer/nntpparsing_p.h"
#include "transfer/osocket_p.h"

#include <QFile>
#include <QSslSocket>

#include <utility>

namespace {

// Shared by all fetchers in the program, as is the article limit below; the two setters change
// them for running clients too, from the next use on.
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

// A null outboxGroup means that fetch() queues nothing to post. With fetchAfter false, nextGroup
// quits as soon as it is reached, so the client only posts.
NNTPFetcher::NNTPFetcher(Account *account, Group *outboxGroup, bool fetchAfter)
    : LineClient(account)
    , outbox(outboxGroup)
    , fetchAfterPosting(fetchAfter)
{
}

NNTPFetcher::~NNTPFetcher()
{
    abandonListFile();
}

// --- Jobs ----------------------------------------------------------------------------

bool NNTPFetcher::fetch()
{
    // The post queue is filled before anything else is set up, so a failure here returns false
    // with no job, batch or connection begun.
    if (outbox) {
        bool ok = true;
        fillPostQueue(&ok);
        if (!ok)
            return false;
    }
    job = 2;
    batch = std::make_unique<FetchBatch>(this, true, Config::getBool(ConfigKey::FlushNews));
    connectToServer();
    return true;
}

bool NNTPFetcher::fetchArticle(Group *target, int articleNumber, int messageNumber)
{
    // A client that lists or fetches groups takes no single requests. Otherwise the request is
    // queued: a disconnected client connects, an idle one starts it at once, and a busy one
    // reaches it through nextRequest when the article in hand is done.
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
    // The client does not end here: connectionEnded reports completion when the connection closes
    // in state QuitSent.
    send("QUIT", QuitSent, &NNTPFetcher::onQuit);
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

// A non-fatal error only emits the signal; state and connection stay, and the caller has to move
// on to the next article or group itself. A fatal one shuts the client down first and emits last,
// so no member is touched here after the receivers have run.
void NNTPFetcher::error(AccountFetchReason reason, const QString &text, bool fatal)
{
    if (fatal) {
        // Set before saving, so that an abortFetch arriving from here on returns at once instead
        // of ending the client a second time.
        ended = true;
        // What the transfer stored before the failure stays stored, saved and recorded.
        saveBatch();
        saveGroups(true);
        state = Disconnected;
        onReply = &NNTPFetcher::ignoreLine;
        abandonListFile();
        dropConnection();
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
    // Both flags together mean TLS from the first byte. UseTLS alone connects in plain text, and
    // afterGreeting then asks for STARTTLS.
    const bool implicitTls =
        a->hasFlag(AccountFlag::UseTLS) && a->hasFlag(AccountFlag::NoStartTLS);
    tlsActive = implicitTls;
    // The state has to change before the connection is opened, because connectionUp does nothing
    // unless it finds Connecting or StartTlsSent.
    expect(Connecting, &NNTPFetcher::ignoreLine);
    if (openConnection(implicitTls))
        restartTimer(nntpResponseTimeout);
}

void NNTPFetcher::connectionUp()
{
    // A server sends no second greeting after STARTTLS, so a made-up 200 carries the client on
    // into afterGreeting, where tlsActive now leads past STARTTLS to the login. If the real
    // greeting was 201, the post queue is already empty and this 200 does not bring it back.
    if (tlsActive && state == StartTlsSent) {
        expect(Greeting, &NNTPFetcher::onGreeting);
        setStatus(tr("SSL negotiation complete"), true);
        onGreeting("200 ", 200);
        return;
    }
    if (state != Connecting)
        return;
    // With TLS from the start the greeting follows the handshake.
    if (tlsActive && !encryptionEstablished())
        return;
    expect(Greeting, &NNTPFetcher::onGreeting);
    setStatus(tr("Connected"), true);
}

void NNTPFetcher::connectionEnded()
{
    // Only a close that follows QUIT is a normal end; in any other state the transfer was cut off
    // and ends as a fatal error.
    if (state != QuitSent) {
        error(FetchConnectionClosed, QString(), true);
        return;
    }
    stopTimer();
    setStatus(tr("Transfer complete"), true);
    state = Disconnected;
    ended = true;
    dropConnection();
    emit fetchComplete(this, false);
}

void NNTPFetcher::timerExpired()
{
    // While idle the timer measures how long the connection is kept for another request, so its
    // end leads to a normal QUIT. In other states the server has failed to answer in time.
    if (state == Idle) {
        quit();
        return;
    }
    error(FetchTimedOut, QString(), true);
}

void NNTPFetcher::dataWritten()
{
    // Each written portion starts the wait anew, so a long post does not time out while its data
    // is still flowing.
    restartTimer(nntpResponseTimeout);
    if (state == Posting)
        writePostData();
}

void NNTPFetcher::expect(State next, Reply reply)
{
    state = next;
    onReply = reply;
}

void NNTPFetcher::send(const QByteArray &line, State next, Reply reply)
{
    if (!connection())
        return;
    // State and handler are in place before the command is written, so the reply cannot meet the
    // handler of the previous command. Without a connection neither changes.
    expect(next, reply);
    writeCommand(line);
    restartTimer(nntpResponseTimeout);
}

void NNTPFetcher::sendPassword()
{
    Account *a = account();
    if (!a)
        return;
    expect(AuthPassSent, &NNTPFetcher::onAuthPass);
    const QByteArray password = a->password().toUtf8();
    writeSecretCommand("AUTHINFO PASS " + password, {password});
    restartTimer(nntpResponseTimeout);
}

// --- Received lines ------------------------------------------------------------------

void NNTPFetcher::lineReceived(const QByteArray &raw)
{
    if (!countReplyBytes(raw.size()))
        return;
    QByteArray line = raw;
    stripLineBreaks(line);
    // Article bodies are not logged line by line beyond the protocol log's own form.
    logLine(false, line);
    const int code = nntpReplyCode(line);
    // The code is computed for text lines of articles and listings too, so 480 counts as a demand
    // for login only in states that wait for a status line.
    if (code == 480 && refusesWithoutLogin(state)) {
        error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
        return;
    }
    (this->*onReply)(line, code);
}

bool NNTPFetcher::refusesWithoutLogin(State state)
{
    // The listing and receiving states must stay out of this list: there a line beginning with 480
    // is content, and treating it as a refusal would end the transfer in the middle of an article.
    // The login states are left out as well, since their handlers turn 480 into a fatal error
    // themselves.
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
        return true;
    default:
        return false;
    }
}

void NNTPFetcher::onGreeting(const QByteArray &line, int code)
{
    // 201 means that the server takes no posts. With the queue emptied, startJob goes straight to
    // the groups.
    if (code == 201) {
        postQueue.clear();
    } else if (code != 200) {
        error(FetchServiceUnavailable, QString::fromLatin1(line), true);
        return;
    }
    afterGreeting();
}

void NNTPFetcher::onStartTls(const QByteArray &line, int code)
{
    if (code != 382) {
        error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
        return;
    }
    // The state stays StartTlsSent during the handshake; connectionUp looks for exactly this state
    // with tlsActive set.
    if (startTlsHandshake())
        tlsActive = true;
}

// A refused login (481, or 482 out of sequence) ends the client with reason 7, so that the
// next transfer asks for the login details again.
void NNTPFetcher::onAuthUser(const QByteArray &line, int code)
{
    if (code == 381)
        sendPassword();
    else
        error(code == 481 || code == 482 ? FetchLoginFailed : FetchUnexpectedResponse,
              QString::fromLatin1(line), true);
}

void NNTPFetcher::onAuthPass(const QByteArray &line, int code)
{
    if (code == 281)
        startJob();
    else
        error(code == 481 || code == 482 ? FetchLoginFailed : FetchUnexpectedResponse,
              QString::fromLatin1(line), true);
}

void NNTPFetcher::onListActive(const QByteArray &, int code)
{
    // A refused LIST ACTIVE is no error: the group keeps the flags it has and is fetched all the
    // same.
    if (code == 215) {
        expect(ListActiveListing, &NNTPFetcher::onListActiveLine);
        beginReply();
    } else {
        sendGroup();
    }
}

void NNTPFetcher::onListActiveLine(const QByteArray &line, int)
{
    if (line != ".") {
        recordGroupStatus(line);
        return;
    }
    endReply();
    sendGroup();
}

void NNTPFetcher::onGroup(const QByteArray &line, int code)
{
    // 411 says that the group does not exist on the server, and it is passed over silently. Other
    // refusals are reported but cost only this group, not the transfer.
    if (code == 211) {
        chooseRange(line);
    } else if (code == 411) {
        nextGroup();
    } else {
        error(FetchUnexpectedResponse, QString::fromLatin1(line), false);
        nextGroup();
    }
}

void NNTPFetcher::onXhdr(const QByteArray &, int code)
{
    if (code == 221) {
        expect(XhdrListing, &NNTPFetcher::onXhdrLine);
        beginReply();
    } else {
        xhdrRefused();
    }
}

void NNTPFetcher::onXhdrLine(const QByteArray &line, int)
{
    if (line == ".") {
        endReply();
        // The list may already hold ids from readFetchIds, put there by chooseRange, so the total
        // shown covers both kinds.
        total = int(fetchList.size());
        nextFromList();
        return;
    }
    qint64 number = 0;
    QByteArray id;
    // The listing is dot-stuffed like an article, so a leading dot is removed before parsing.
    // Lines that do not parse are dropped without ending the listing.
    if (!parseNntpXhdrLine(line.startsWith('.') ? line.mid(1) : line, &number, &id))
        return;
    // At most last - n entries: a number is taken once, in order, within the range.
    if (number > article && number <= last
        && (fetchList.isEmpty() || fetchList.last().number < number))
        fetchList.append(ListEntry{int(number), QString::fromLatin1(id)});
}

void NNTPFetcher::onArticle(const QByteArray &line, int code)
{
    // Taken before any next step changes the state; it decides which of the two walks goes on.
    const bool byNumber = state == ArticleByNumberSent;
    // HEAD is answered by 221 and ARTICLE by 220. The code of the other command falls through to
    // the unexpected replies below.
    if ((headInHand && code == 221) || (!headInHand && code == 220)) {
        startArticle(byNumber ? ReceivingByNumber : ReceivingFromList);
    } else if (code == 430 || code == 423) {
        // Missing articles (430, 423) are ordinary, as numbers in a range may be unused. A message
        // asked for by id is handed back to the account as not fetched, where storeArticle passes
        // true.
        if (!byNumber && !requestedId.isEmpty()) {
            if (Account *a = account())
                a->fetchIdDone(requestedId, false);
        }
        byNumber ? nextByNumber() : nextFromList();
    } else {
        const QString text = QString::fromLatin1(line);
        // The next command goes out before the report. That step can itself end in a fatal error
        // whose receiver deletes this client, so the signal is emitted only if the client still
        // exists.
        QPointer<NNTPFetcher> self(this);
        byNumber ? nextByNumber() : nextFromList();
        if (self)
            emit fetchError(this, FetchUnexpectedResponse, text, false);
    }
}

// An article past its limit is read to its end and skipped; one that goes on to twice the
// limit ends the transfer.
void NNTPFetcher::startArticle(State receiving)
{
    articleBuffer.clear();
    articleOversized = false;
    expect(receiving, &NNTPFetcher::onArticleLine);
    beginReply(2 * nntpArticleLimit);
}

void NNTPFetcher::onArticleLine(const QByteArray &line, int)
{
    if (line != ".") {
        appendArticleLine(line);
        return;
    }
    endReply();
    if (state == ReceivingRequested)
        deliverRequested();
    else
        storeArticle();
}

void NNTPFetcher::deliverRequested()
{
    Account *a = account();
    if (nntpAccountGone(group, a) || articleOversized) {
        if (articleOversized && a)
            emit fetchError(this, FetchArticleUnavailable, tr("Article too large"), false);
        nextRequest();
        return;
    }
    // Receivers of the signal may delete the group or this client, so both are watched and tested
    // again after it. The text is moved out of the buffer first and stays valid whatever happens
    // to the members.
    QPointer<Group> target = group;
    QPointer<NNTPFetcher> self(this);
    QByteArray data = std::exchange(articleBuffer, QByteArray());
    emit messageFetched(target, requestNumber, data);
    if (target)
        target->slotMessageFetched(target, requestNumber, data);
    if (self)
        nextRequest();
}

void NNTPFetcher::onRequestGroup(const QByteArray &line, int code)
{
    // Any refusal, 411 included, ends the client here, unlike in onGroup, where the next group is
    // tried.
    if (code != 211) {
        error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
        return;
    }
    if (!group || !account()) {
        nextRequest();
        return;
    }
    headInHand = false;
    articleBuffer.clear();
    send("ARTICLE " + QByteArray::number(article), RequestedArticleSent,
         &NNTPFetcher::onRequestedArticle);
}

void NNTPFetcher::onRequestedArticle(const QByteArray &line, int code)
{
    if (code == 220) {
        startArticle(ReceivingRequested);
    } else if (code == 430 || code == 423) {
        // A missing article costs only this request and the queue goes on; the other unexpected
        // codes below end the client.
        QPointer<NNTPFetcher> self(this);
        emit fetchError(this, FetchArticleUnavailable, QString::fromLatin1(line), false);
        if (self)
            nextRequest();
    } else {
        error(FetchArticleUnavailable, QString::fromLatin1(line), true);
    }
}

void NNTPFetcher::onQuit(const QByteArray &line, int code)
{
    // 205 needs no action, because the server then closes the connection and connectionEnded
    // completes the transfer.
    if (code != 205)
        error(FetchUnexpectedResponse, QString::fromLatin1(line), true);
}

void NNTPFetcher::afterGreeting()
{
    Account *a = account();
    if (!a)
        return;
    // With STARTTLS this method runs twice: the first pass sends the command and returns, the
    // second finds tlsActive set and goes on to the login. The user name and password therefore
    // follow the handshake.
    if (a->hasFlag(AccountFlag::UseTLS) && !a->hasFlag(AccountFlag::NoStartTLS) && !tlsActive) {
        send("STARTTLS", StartTlsSent, &NNTPFetcher::onStartTls);
        setStatus(tr("Negotiating SSL..."), true);
        return;
    }
    if (!a->user().isEmpty()) {
        const QByteArray user = a->user().toUtf8();
        if (!isValidToken(user)) {
            error(FetchUnexpectedResponse, tr("Invalid user name"), true);
            return;
        }
        send("AUTHINFO USER " + user, AuthUserSent, &NNTPFetcher::onAuthUser);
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
        // Posts go out before groups are fetched.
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
    // Groups whose name is no valid token are passed over, as the name becomes part of a command
    // line. The loop ends with a usable group or with null when the account has no more.
    for (;;) {
        group = a->nextGroupToSync();
        if (!group || isValidToken(group->rawName.toLatin1()))
            break;
    }
    article = 0;
    if (!group) {
        // The order matters at the end of the transfer: saving the batch moves the last-article
        // entries, and only then does writeNewsStatus write them. If either step fails, the client
        // ends with an error instead of QUIT.
        if (!saveBatch()) {
            error(FetchMessageNotStored, QString(), true);
            return;
        }
        const bool stateSaved = a->writeNewsStatus();
        if (batch)
            batch->finish(stateSaved);
        if (stateSaved) {
            quit();
            saveGroups(true);
        } else {
            error(FetchMessageNotStored, QString(), true);
        }
        return;
    }
    headersOnly = a->headersOnly() || group->hasFlag(GroupFlag::HeadersOnly);
    // A group without known status is first looked up with LIST ACTIVE; its handlers continue with
    // sendGroup whatever the answer.
    if (!group->hasFlag(GroupFlag::StatusKnown))
        send("LIST ACTIVE " + group->rawName.toLatin1(), ListActiveSent, &NNTPFetcher::onListActive);
    else
        sendGroup();
}

void NNTPFetcher::sendGroup()
{
    if (!group || !account()) {
        nextGroup();
        return;
    }
    send("GROUP " + group->rawName.toLatin1(), GroupSent, &NNTPFetcher::onGroup);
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
    // The status is the last letter of the line. "comp.lang.c 9000 8000 m" sets both flags, a
    // final y only PostingAllowed, and n clears both.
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
    // An empty group may be reported with a count of 0 or with a last number below the first, such
    // as first 1 and last 0.
    if (count == 0 || lastNumber - first + 1 <= 0) {
        nextGroup();
        return;
    }
    qint32 stored = 0;
    a->lastArticle(group, &stored);
    qint64 n = stored;
    // From here n is the last article regarded as fetched, and the range asked for begins at n +
    // 1. With last 5000 and a setting of 300, a new group (0) gives 4699 and so 4700 to 5000; -1
    // gives 5000, nothing to fetch; -50 gives 4950 and so 4951 to 5000. A positive entry is used
    // as it stands.
    if (n == 0)
        n = qint64(last) - Config::getInt(ConfigKey::NewNewsgroupArticles) - 1;
    else if (n == -1)
        n = last;
    else if (n < -1)
        n = qint64(last) + n;
    // Going back happens after the cases above: an entry of 4990 with a refetch count of 20
    // becomes 4970.
    if (a->refetchCount() != 0)
        n -= a->refetchCount();
    // Articles below first are no longer on the server. With first 4800, an n of 4699 becomes
    // 4799, so the range starts at 4800.
    if (n < first)
        n = first - 1;
    article = int(n);
    if (n >= 0 && n < last) {
        fetchList.clear();
        // Number 0 marks an entry that is fetched by its id. These go to the front, and the
        // numbers from XHDR are appended behind them.
        for (const QString &id : a->readFetchIds(false)) {
            fetchList.append(ListEntry{0, id});
        }
        send("XHDR Message-ID " + QByteArray::number(n + 1) + '-' + QByteArray::number(last),
             XhdrSent, &NNTPFetcher::onXhdr);
        setStatus(tr("Listing contents of ") + group->name() + QStringLiteral("..."), true);
        return;
    }
    // Nothing is new. Setting the entry also turns a stored -1 into a real number, so that the
    // next transfer fetches what arrives after it.
    if (n > 0 && n == last)
        a->setLastArticle(group, int(n), false);
    const QStringList ids = a->readFetchIds(false);
    if (!ids.isEmpty()) {
        // With article 0, recordLastArticle leaves the group's entry alone while only ids are
        // fetched.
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
    // Without a listing the articles are fetched one number after another. For article 4950, last
    // 5000 and two waiting ids the total is 52.
    total = last - article + int(fetchList.size());
    if (!fetchList.isEmpty()) {
        // The ids go first, and nextFromList overwrites article with their 0, so the starting
        // number is kept aside until the list is empty.
        resumeArticle = article;
        nextFromList();
    } else {
        nextByNumber();
    }
}

// The group's NewsStatus entry follows the article in hand once every article stored
// before it is saved: at once when nothing waits, else with the batch.
void NNTPFetcher::recordLastArticle()
{
    Account *a = account();
    // A message fetched by id has article 0 and no place in the group's numbering to record.
    if (article <= 0 || !a || !group)
        return;
    if (!batch || batch->isEmpty())
        a->setLastArticle(group, article, false);
    else
        unsavedArticles.append({group, article});
}

// Saves what the transfer stored since it last saved and moves the NewsStatus entries on to
// the articles it covers; false when it could not be saved (its articles are taken back,
// their entries stay).
bool NNTPFetcher::saveBatch()
{
    if (!batch || batch->isEmpty())
        return true;
    const bool saved = batch->save();
    // The waiting entries are dropped whether or not saving worked. After a failure the account
    // keeps its older numbers, so a later transfer asks for these articles again.
    const QList<QPair<QPointer<Group>, int>> articles = std::exchange(unsavedArticles, {});
    Account *a = account();
    for (const auto &entry : articles) {
        if (saved && a && entry.first)
            a->setLastArticle(entry.first, entry.second, false);
    }
    return saved;
}

void NNTPFetcher::nextByNumber()
{
    if (nntpAccountGone(group, account())) {
        nextGroup();
        return;
    }
    // article is still the one just finished here, so it must be recorded before it is counted up.
    // A number the server reported missing is passed in the same way.
    recordLastArticle();
    if (article < last) {
        ++article;
        ++position;
        articleBuffer.clear();
        // An id left over from the list would otherwise be reported as fetched when this numbered
        // article is stored.
        requestedId.clear();
        headInHand = headersOnly;
        const QString format = headersOnly ? tr("Fetching headers from %1 (%2/%3)...")
                                           : tr("Fetching messages from %1 (%2/%3)...");
        send((headersOnly ? "HEAD " : "ARTICLE ") + QByteArray::number(article),
             ArticleByNumberSent, &NNTPFetcher::onArticle);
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
            // The list is done; after a refused XHDR the walk by number still has to follow.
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
        // Messages whose id is already known are skipped without a command, which is the gain from
        // asking for XHDR. nextByNumber knows no ids and requests every number.
        if (messageIdTable().isIdStored(entry.messageId, headersOnly && entry.number != 0,
                                        true))
            continue;
        articleBuffer.clear();
        requestedId.clear();
        const QString messages = tr("Fetching messages from %1 (%2/%3)...")
                                     .arg(group->name())
                                     .arg(position)
                                     .arg(total);
        // HEAD is used only for numbered articles; a message asked for by id is fetched whole even
        // in a headers-only group.
        if (headersOnly && entry.number != 0) {
            headInHand = true;
            send("HEAD " + QByteArray::number(entry.number), ArticleFromListSent,
                 &NNTPFetcher::onArticle);
            setStatus(tr("Fetching headers from %1 (%2/%3)...")
                          .arg(group->name())
                          .arg(position)
                          .arg(total),
                      true);
        } else if (entry.number != 0) {
            headInHand = false;
            send("ARTICLE " + QByteArray::number(entry.number), ArticleFromListSent,
                 &NNTPFetcher::onArticle);
            setStatus(messages, true);
        } else {
            headInHand = false;
            requestedId = entry.messageId;
            send("ARTICLE " + id, ArticleFromListSent, &NNTPFetcher::onArticle);
            setStatus(messages, true);
        }
        return;
    }
}

void NNTPFetcher::appendArticleLine(const QByteArray &line)
{
    // A long article arrives in many segments: keep acknowledging them at once.
    if ((++receivedLines & 63) == 0 && connection())
        connection()->flushCommand();
    if (articleOversized)
        return;
    // The dot-stuffing dot is skipped in place rather than copied off.
    const QByteArrayView text = line.startsWith('.') ? QByteArrayView(line).sliced(1) : QByteArrayView(line);
    // The 1 counts the line feed appended below. Once over the limit the buffer is released, and
    // further lines are ignored until the closing dot.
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
    // The next command is sent before the report, and the client is tested in between, as in
    // onArticle.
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
    Group *newsgroup = group;
    // Messages of control.cancel are stored straight into that group, whereas other articles go
    // through storeNewsArticle, which is not given a group.
    const auto storing = [&] {
        if (newsgroup->rawName == QLatin1String("control.cancel"))
            return newsgroup->storeMessageData(data, headInHand, a, article, 0, false, false,
                                               false, 0, 0, false)
                   != 0;
        return storeNewsArticle(data, headInHand, a, article, false, false, false);
    };
    // The key joins group and article number, "12:345" for article 345 of the group with id 12, as
    // article numbers repeat between groups.
    const QByteArray key = QByteArray::number(newsgroup->id) + ':' + QByteArray::number(article);
    if (!batch->store(key, 0, data.size(), storing)) {
        error(FetchMessageNotStored, QString(), true);
        return;
    }
    // The group and account are tested again because storing may have changed what exists; the
    // steps below use both.
    if (!group || !account()) {
        nextGroup();
        return;
    }
    // A due batch is saved before this article's entry is recorded. If the batch is then empty,
    // recordLastArticle sets the entry at once; otherwise the entry waits for the next save.
    if (batch->due() && !saveBatch()) {
        error(FetchMessageNotStored, QString(), true);
        return;
    }
    recordLastArticle();
    fromList ? nextFromList() : nextByNumber();
}

// --- Requests (job 3) --------------------------------------------------------------------

void NNTPFetcher::nextRequest()
{
    for (;;) {
        // The timer started here is the idle time: if no fetchArticle call comes before it runs
        // out, timerExpired sends QUIT.
        if (requests.isEmpty()) {
            expect(Idle, &NNTPFetcher::ignoreLine);
            setStatus(tr("Idle"), true);
            restartTimer(nntpResponseTimeout);
            return;
        }
        const Request request = requests.takeFirst();
        // The group may have been deleted while its request waited; such a request is dropped
        // without a signal.
        if (!request.group || !account())
            continue;
        const QByteArray name = request.group->rawName.toLatin1();
        if (!isValidToken(name))
            continue;
        group = request.group;
        article = request.articleNumber;
        requestNumber = request.messageNumber;
        send("GROUP " + name, RequestGroupSent, &NNTPFetcher::onRequestGroup);
        return;
    }
}

