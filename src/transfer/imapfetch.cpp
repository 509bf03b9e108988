// Fetch mode of the IMAP client: SELECT, the download window and storing (the listing of
// what to fetch: imapuidlisting.cpp; an offline fetch stores through its batch:
// imapofflinefetch.cpp).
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
#include "store/grouptypes.h"
#include "store/messagecompression.h"
#include "store/storing.h"
#include "toolkit/settings/config.h"

#include <chrono>
#include <utility>

namespace {

int imapFetchWindowSize = IMAPFetcher::fetchWindow;
int imapFetchSetSize = IMAPFetcher::fetchSetSize;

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
    uidListing.start(command.state == IMAPState::Selecting ? IMAPState::FetchingFlags
                     : command.state == IMAPState::SelectingForBody
                         ? IMAPState::FetchingFlagsForBody
                         : IMAPState::FetchingFlagsForCommand);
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
