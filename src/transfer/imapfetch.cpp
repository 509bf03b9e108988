// Fetch mode of the IMAP client: SELECT, the UID listing, the download window and storing
// (an offline fetch stores through its batch, imapofflinefetch.cpp).
// Each UID FETCH asks for a set of UIDs, and more than one may be in flight (the fetch
// window): the server then pays its cost per command once for many messages. Each message
// is stored once it and every message before it have arrived, so the store sees them in
// UID order, as it would one at a time, and holds no more than one at a time does.
#include "transfer/imapfetcher.h"

#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "store/fetchedmessage.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouptypes.h"
#include "store/messagecompression.h"
#include "store/storing.h"
#include "toolkit/settings/config.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

namespace {

int imapFetchWindowSize = IMAPFetcher::fetchWindow;
int imapFetchSetSize = IMAPFetcher::fetchSetSize;

// A count for the progress texts from what the server says: bounded, so that counting on
// from it cannot overflow whatever a hostile server claims.
int imapShownCount(quint32 value)
{
    return int(qMin<quint32>(value, quint32(std::numeric_limits<int>::max() / 2)));
}

} // namespace

void IMAPFetcher::setFetchWindowForTesting(int window, int setSize)
{
    imapFetchWindowSize = window > 0 ? window : fetchWindow;
    imapFetchSetSize = setSize > 0 ? setSize : fetchSetSize;
}

bool IMAPFetcher::fetch()
{
    Account *a = account();
    if (!a)
        return false;
    mode = IMAPMode::Fetch;
    online = a->isOnlineIMAP();
    headersOnly = a->hasFlag(AccountFlag::HeadersOnly)
        && !(a->hasFlag(AccountFlag::Legacy) && !a->hasFlag(AccountFlag::NoUidl))
        && !a->hasFlag(AccountFlag::Disabled);
    if (!online)
        offline.begin(*a);
    else if (!group)
        group = a->nextGroupToSync();
    noGroupLeft = online && !group;
    stored = 0;
    connectToServer();
    return true;
}

QByteArray IMAPFetcher::mailboxArgument(const QString &name)
{
    return quoteArgument(encodeMailboxName(name));
}

void IMAPFetcher::sendSelect()
{
    commandLiterals.clear();
    selected = group;
    exists = 0;
    setStatus(tr("Selecting folder..."), true);
    if (!online) {
        sendCommand("SELECT \"INBOX\"", IMAPState::Selecting, &IMAPFetcher::onSelectDone,
                    &IMAPFetcher::onSelectData);
        return;
    }
    sendCommandWithLiterals("SELECT " + mailboxArgument(group ? group->name(false) : QString()),
                            IMAPState::Selecting, &IMAPFetcher::onSelectDone,
                            &IMAPFetcher::onSelectData);
}

void IMAPFetcher::onSelectData(InFlight &, const IMAPResponse &response)
{
    quint32 value = 0;
    if (response.isStatus() && response.code == "UIDVALIDITY"
        && !response.codeArguments.isEmpty() && response.codeArguments.first().toNumber(&value))
        serverUidValidity = value;
    if (response.isData("EXISTS") && response.numbered) {
        exists = response.number;
        existsAtSelect = response.number;
    }
}

void IMAPFetcher::onSelectDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    sendFetchFlags(command.state == IMAPState::Selecting          ? IMAPState::FetchingFlags
                   : command.state == IMAPState::SelectingForBody ? IMAPState::FetchingFlagsForBody
                                                                  : IMAPState::FetchingFlagsForCommand);
}

void IMAPFetcher::sendFetchFlags(IMAPState nextState)
{
    localNumbers.clear();
    // Only an online folder deletes what the server no longer lists; offline, the numbers
    // would be discarded unread, and filling them costs a pass over the whole target group
    // on every connection of a long fetch.
    if (online && selected) {
        for (const int number : indexNumbers(selected)) {
            if (!indexIsLocked(selected, number))
                localNumbers.insert(number, number);
        }
    }
    flagListingState = nextState;
    uids.clear();
    leftFromListing.clear();
    listingKeepsLeft = false;
    listedAbove = newUidsListedAbove();
    sendUidListing();
}

// A round that goes on on the same connection fetches what the last listing left, and
// lists only the UIDs above the highest one listed: listing all that is left again each
// round costs the server and the client time growing with the square of the folder.
void IMAPFetcher::listNewUids()
{
    // No UID lies above the highest there can be.
    if (highestListed == std::numeric_limits<quint32>::max()) {
        const int left = int(uids.size());
        const int before = qMax(imapShownCount(exists) - left, 0);
        startFetching(before, qMax(imapShownCount(exists), before + left));
        return;
    }
    flagListingState = IMAPState::FetchingFlags;
    leftFromListing = std::exchange(uids, {});
    listingKeepsLeft = true;
    listedAbove = highestListed;
    sendUidListing();
}

void IMAPFetcher::sendUidListing()
{
    firstNew = {};
    highestListed = listedAbove;
    setStatus(tr("Fetching message flags..."), true);
    sendCommand(imapPrintf("UID FETCH %u:* (FLAGS)", listedAbove + 1), flagListingState,
                &IMAPFetcher::onFlagListingDone, &IMAPFetcher::onFlagListingData);
}

// An offline run lists only the UIDs above the last one fetched when the folder is still
// the one it fetched from: it deletes nothing locally, so it needs none of the others, and
// listing them all on every connection of a long run costs the server time growing with
// the folder. Sequence numbers and UIDs ascend together, so the first new message's
// sequence number says how many come before it, and the progress texts stay as a full
// listing gives them. 0 lists every UID.
quint32 IMAPFetcher::newUidsListedAbove() const
{
    const Account *a = account();
    if (offline.listsEveryMessage())
        return 0;
    if (online || mode != IMAPMode::Fetch || !a || existsAtSelect == 0
        || quint32(a->uidValidity) != serverUidValidity)
        return 0;
    const quint32 last = quint32(a->lastUid);
    return last == std::numeric_limits<quint32>::max() ? 0 : last;
}

void IMAPFetcher::onFlagListingData(InFlight &, const IMAPResponse &response)
{
    IMAPFetchItems items;
    quint32 value = 0;
    if (!items.read(response) || !items.uid(&value))
        return;
    if (!localNumbers.isEmpty())
        localNumbers.remove(int(qMin<quint32>(value, 0x7fffffff)));
    uids.append(value);
    highestListed = qMax(highestListed, value);
    IMAPFlags flags;
    if (offline.listsEveryMessage() && items.flags(&flags) && !flags.deleted)
        offline.noteUnmarked(value);
    // "n:*" also names the highest message when its UID is below n; only a new one counts.
    if (listedAbove > 0 && value > listedAbove && response.numbered
        && (firstNew.uid == 0 || value < firstNew.uid))
        firstNew = {value, response.number};
}

void IMAPFetcher::onFlagListingDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    if (online && selected) {
        const QList<int> gone = localNumbers.keys();
        for (const int number : gone)
            selected->deleteMessage(number, false, true, true);
    }
    localNumbers.clear();
    if (command.state == IMAPState::FetchingFlagsForCommand) {
        queue.runNext(false);
        return;
    }
    if (command.state == IMAPState::FetchingFlagsForBody) {
        session.sendBodyFetch();
        return;
    }
    if (mode != IMAPMode::Fetch && mode != IMAPMode::Kept) {
        queue.runNext(true);
        return;
    }
    checkUidValidity();
    offline.markLeftovers();
    std::sort(uids.begin(), uids.end());
    // Anything listed at or below the UID the listing started above is known already.
    const auto known = std::upper_bound(uids.begin(), uids.end(), listedAbove);
    if (std::exchange(listingKeepsLeft, false)) {
        // What the last listing left lies below every new UID. Before it come as many
        // messages as the folder holds besides, as a listing of them all would count them.
        uids.erase(uids.begin(), known);
        uids = std::exchange(leftFromListing, {}) + uids;
        const int left = int(uids.size());
        const int before = qMax(imapShownCount(exists) - left, 0);
        startFetching(before, qMax(imapShownCount(exists), before + left));
        return;
    }
    if (listedAbove == 0) {
        startFetching();
        return;
    }
    // The messages before the first new one count as a full listing would count them;
    // anything else listed is at or below the last UID fetched and would be skipped.
    uids.erase(uids.begin(), known);
    const int before = firstNew.sequence > 0 ? imapShownCount(firstNew.sequence - 1) : 0;
    startFetching(before, qMax(imapShownCount(exists), before + int(uids.size())));
}

void IMAPFetcher::checkUidValidity()
{
    if (online) {
        if (selected && selected->uidValidity != serverUidValidity)
            selected->setUidValidity(serverUidValidity);
        return;
    }
    Account *a = account();
    if (a && quint32(a->uidValidity) != serverUidValidity) {
        a->uidValidity = qint32(serverUidValidity);
        a->lastUid = 0;
        accountsDirty = true;
    }
}

void IMAPFetcher::startFetching(int before, int all)
{
    position = before;
    total = all >= 0 ? all : int(uids.size());
    highestSent = 0;
    discardFetched = false;
    fetchNextMessage();
}

// How many of the next UIDs the next fetch asks for: no more than a set, than the window
// holds, than the UIDs left, nor (offline) than this connection may still store; an
// expunge by another client ends an offline run, and what is in flight then still arrives.
int IMAPFetcher::messagesWanted() const
{
    if (discardFetched)
        return 0;
    int wanted = qMin(qMin(imapFetchSetSize, imapFetchWindowSize), int(uids.size()));
    if (!online)
        wanted = offline.expungeSeen()
                     ? 0
                     : qMin(wanted, offline.messagesPerRound() - stored - fetchesInFlight());
    return qMax(wanted, 0);
}

// Fills the fetch window with sets of the next UIDs above the highest fetched; a set goes
// out whole or waits for room. When nothing is left in flight, the folder is done.
void IMAPFetcher::fetchNextMessage()
{
    Account *a = account();
    for (;;) {
        const quint32 last = qMax(highestSent, online ? (selected ? selected->highestUid : 0)
                                                      : (a ? quint32(a->lastUid) : 0));
        while (!uids.isEmpty() && uids.first() <= last) {
            ++position;
            uids.removeFirst();
        }
        const int wanted = messagesWanted();
        if (wanted == 0 || fetchesInFlight() + wanted > imapFetchWindowSize)
            break;
        sendMessageFetch(wanted);
    }
    if (inFlight.empty())
        finishFolder();
}

// One UID FETCH for the next count UIDs (a set of one is the single UID); a UID listed
// twice is asked for once.
void IMAPFetcher::sendMessageFetch(int count)
{
    const bool first = fetchesInFlight() == 0;
    std::vector<FetchSlot> messages;
    QList<quint32> set;
    while (!uids.isEmpty() && int(set.size()) < count) {
        ++position;
        const quint32 next = uids.takeFirst();
        if (!set.isEmpty() && next <= set.last())
            continue;
        FetchSlot message;
        message.uid = next;
        message.position = position;
        messages.push_back(std::move(message));
        set.append(next);
    }
    highestSent = set.last();
    sendCommand(imapPrintf(headersOnly ? "UID FETCH %s (FLAGS BODY.PEEK[HEADER])"
                                       : "UID FETCH %s (FLAGS BODY.PEEK[])",
                           imapUidSet(set).constData()),
                IMAPState::FetchingMessage, &IMAPFetcher::onMessageDone, &IMAPFetcher::onMessageData);
    InFlight &command = inFlight.back();
    command.fetchesMessage = true;
    command.messages = std::move(messages);
    if (first)
        showFetchStatus(command.messages.front());
}

void IMAPFetcher::showFetchStatus(const FetchSlot &message)
{
    setStatus((headersOnly ? tr("Fetching header %1 of %2...") : tr("Fetching message %1 of %2..."))
                  .arg(message.position)
                  .arg(total),
              true);
}

void IMAPFetcher::finishFolder()
{
    Account *a = account();
    if (online) {
        group = a ? a->nextGroupToSync() : nullptr;
        noGroupLeft = !group;
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return;
        if (group)
            sendSelect();
        else if (mode == IMAPMode::Kept)
            queue.runNext(true);
        else
            sendLogout();
        return;
    }
    offline.finishFolder();
}

IMAPFetcher::InFlight *IMAPFetcher::oldestFetch()
{
    for (InFlight &command : inFlight) {
        if (command.fetchesMessage)
            return &command;
    }
    return nullptr;
}

// The message that arrives next: the first one not yet in of the oldest fetches.
const IMAPFetcher::FetchSlot *IMAPFetcher::arrivingMessage() const
{
    for (const InFlight &command : inFlight) {
        if (!command.fetchesMessage)
            continue;
        for (size_t i = command.settled; i < command.messages.size(); ++i) {
            if (!command.messages[i].received)
                return &command.messages[i];
        }
    }
    return nullptr;
}

// The message's bytes and flags go to the message of the set with its UID; a FETCH of
// another message (a flag change another client made) is not this fetch's. A message
// without its UID is taken for the first one still awaited, as the server answers in
// UID order.
void IMAPFetcher::onMessageData(InFlight &command, const IMAPResponse &response)
{
    IMAPFetchItems items;
    if (!items.read(response))
        return;
    quint32 fetchedUid = 0;
    QByteArray data;
    const bool hasBody = items.body(headersOnly, &data);
    const bool hasUid = items.uid(&fetchedUid);
    if (!hasUid && !hasBody)
        return;
    FetchSlot *message = nullptr;
    for (size_t i = command.settled; i < command.messages.size() && !message; ++i) {
        FetchSlot &candidate = command.messages[i];
        if (hasUid ? candidate.uid == fetchedUid : !candidate.received)
            message = &candidate;
    }
    if (!message)
        return;
    IMAPFlags flags;
    if (items.flags(&flags))
        message->flags = flags;
    if (!hasBody || message->received)
        return;
    message->data = data;
    message->received = true;
    // Offline the store compresses the message: that runs on its worker while the next
    // ones arrive.
    if (!online && Config::getInt(ConfigKey::CompressionThreshold) > 0)
        message->compressed = compressMessageAhead(data);
    // An expunge by another client ends the round with this message: nothing more is shown.
    if (const FetchSlot *next = arrivingMessage();
        next && !discardFetched && !(!online && offline.expungeSeen()))
        showFetchStatus(*next);
    // Only the oldest fetch stores: the messages of a later one wait for it.
    if (&command == oldestFetch() && storeArrived(command))
        fetchNextMessage();
}

// Stores, in order, the messages of a fetch that have arrived with every one before them;
// false when the client has failed.
bool IMAPFetcher::storeArrived(InFlight &command, bool all)
{
    QPointer<IMAPFetcher> self(this);
    while (command.settled < command.messages.size() && command.messages[command.settled].received) {
        const std::shared_future<QByteArray> &compressed = command.messages[command.settled].compressed;
        if (!all && compressed.valid()
            && compressed.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            // A few may wait: a worker that falls behind then holds the fetch back, not memory.
            int waiting = 0;
            for (size_t i = command.settled; i < command.messages.size(); ++i)
                waiting += command.messages[i].received ? 1 : 0;
            if (waiting <= 3)
                break;
        }
        FetchSlot message = std::move(command.messages[command.settled]);
        command.messages[command.settled].data.clear();
        ++command.settled;
        // An expunge by another client ends the run after the message it came with: what
        // was fetched behind it is fetched again by the next transfer, as it would not have
        // been asked for one at a time.
        if (!discardFetched && !storeMessage(message))
            return false;
        if (!self || failed)
            return false;
        if (!online && offline.expungeSeen())
            discardFetched = true;
    }
    return true;
}

void IMAPFetcher::onMessageDone(InFlight &command, const IMAPResponse &response)
{
    // A message that vanished between the listing and its fetch comes without its bytes:
    // those before it are stored, and the job ends there, as it would one at a time.
    if (!storeArrived(command, true))
        return;
    if (!response.isOk() || command.settled < command.messages.size()) {
        unexpectedReply(command, response);
        return;
    }
    // A later fetch whose messages came before this one's reply stores them now.
    if (InFlight *next = oldestFetch(); next && !storeArrived(*next))
        return;
    fetchNextMessage();
}

// False when the client has failed.
bool IMAPFetcher::storeMessage(const FetchSlot &message)
{
    Account *a = account();
    FetchedMessage fetched;
    fetched.target = selected;
    fetched.raw = message.data;
    if (message.compressed.valid())
        fetched.compressedRaw = message.compressed.get();
    fetched.headerOnly = headersOnly;
    fetched.account = a;
    fetched.serverId = int(message.uid);
    fetched.number = online ? int(message.uid) : 0;
    fetched.read = online && message.flags.seen;
    fetched.replied = online && message.flags.answered;
    fetched.flagged = online && message.flags.flagged;
    fetched.junk = online && message.flags.junk;
    QPointer<IMAPFetcher> self(this);
    const auto storing = [&fetched] { return storeFetchedMessage(fetched); };
    const bool ok = online ? storing() : offline.store(message, serverUidValidity, storing);
    if (!self || failed)
        return false;
    // A message that did not reach the store stays on the server, unmarked, and its UID is
    // not recorded: the next transfer fetches it again.
    if (!ok) {
        // Nor is any message behind it stored on the way out, for the same reason.
        discardFetched = true;
        emitError(FetchMessageNotStored, QString(), true);
        return false;
    }
    ++stored;
    if (online) {
        if (selected)
            selected->setHighestUid(message.uid);
        return true;
    }
    return offline.stored(message);
}

void IMAPFetcher::sendLogout()
{
    setStatus(tr("Disconnecting..."), true);
    sendCommand("LOGOUT", IMAPState::LoggingOut, &IMAPFetcher::onLogoutDone);
}

void IMAPFetcher::onLogoutDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    setIdle();
}

void IMAPFetcher::applyServerFlags(int number, const IMAPFlags &flags)
{
    if (!selected)
        return;
    const bool hideDeleted = selected->hasFlag(GroupFlag::HideDeleted);
    QPointer<Group> target = selected;
    target->setRead(number, flags.seen || (flags.deleted && hideDeleted), true);
    if (!target)
        return;
    target->setReplied(number, flags.answered, true);
    if (!target)
        return;
    target->setFlagged(number, flags.flagged && !(flags.deleted && hideDeleted), true);
    if (!target)
        return;
    target->setDeleted(number, flags.deleted, true);
    if (!target)
        return;
    target->setJunk(number, flags.junk, true);
}
