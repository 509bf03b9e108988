// Fetch mode of the IMAP client: SELECT, the UID listing, the download loop and storing.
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
#include "store/storing.h"
#include "toolkit/settings/config.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

int imapFetchWindowSize = IMAPFetcher::fetchWindow;
int imapFetchSetSize = IMAPFetcher::fetchSetSize;

// An offline fetch stops after this many stored messages on one connection; the account
// fetches again at once.
constexpr int imapMessagesPerConnection = 50;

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
    mode = IMAPModeFetch;
    online = a->isOnlineIMAP();
    headersOnly = a->hasFlag(AccountFlag::HeadersOnly)
        && !(a->hasFlag(AccountFlag::Legacy) && !a->hasFlag(AccountFlag::NoUidl))
        && !a->hasFlag(AccountFlag::Disabled);
    if (!online)
        deleteFromServer = a->hasFlag(AccountFlag::DeleteFromServer);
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
        sendCommand("SELECT \"INBOX\"", IMAPSelecting, &IMAPFetcher::onSelectDone,
                    &IMAPFetcher::onSelectData);
        return;
    }
    sendCommandWithLiterals("SELECT " + mailboxArgument(group ? group->name(false) : QString()),
                            IMAPSelecting, &IMAPFetcher::onSelectDone, &IMAPFetcher::onSelectData);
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
    sendFetchFlags(command.state == IMAPSelecting          ? IMAPFetchingFlags
                   : command.state == IMAPSelectingForBody ? IMAPFetchingFlagsForBody
                                                           : IMAPFetchingFlagsForCommand);
}

void IMAPFetcher::sendFetchFlags(int nextState)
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
    firstNew = {};
    listedAbove = newUidsListedAbove();
    setStatus(tr("Fetching message flags..."), true);
    sendCommand(imapPrintf("UID FETCH %u:* (FLAGS)", listedAbove + 1), nextState,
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
    if (online || mode != IMAPModeFetch || !a || existsAtSelect == 0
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
    if (command.state == IMAPFetchingFlagsForCommand) {
        runNextCommand(false);
        return;
    }
    if (command.state == IMAPFetchingFlagsForBody) {
        sendBodyFetch();
        return;
    }
    if (mode != IMAPModeFetch && mode != IMAPModeKept) {
        runNextCommand(true);
        return;
    }
    checkUidValidity();
    std::sort(uids.begin(), uids.end());
    if (listedAbove == 0) {
        startFetching();
        return;
    }
    // The messages before the first new one count as a full listing would count them;
    // anything else listed is at or below the last UID fetched and would be skipped.
    const auto known = std::upper_bound(uids.begin(), uids.end(), listedAbove);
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
        wanted = expungeSeen ? 0 : qMin(wanted, imapMessagesPerConnection - stored - fetchesInFlight());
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
                IMAPFetchingMessage, &IMAPFetcher::onMessageDone, &IMAPFetcher::onMessageData);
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
    if (!online && (expungeSeen || (!uids.isEmpty() && stored >= imapMessagesPerConnection))) {
        more = true;
        uids.clear();
    }
    if (online) {
        group = a ? a->nextGroupToSync() : nullptr;
        noGroupLeft = !group;
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return;
        if (group)
            sendSelect();
        else if (mode == IMAPModeKept)
            runNextCommand(true);
        else
            sendLogout();
        return;
    }
    if (deleteFromServer) {
        // The server forgets the messages at the EXPUNGE: their copies here must be on the
        // disk by then, whatever FlushMail says.
        if (!syncStoredGroups()) {
            emitError(FetchMessageNotStored, QString(), true);
            return;
        }
        setStatus(tr("Expunging deleted messages..."), true);
        sendCommand("EXPUNGE", IMAPExpunging, &IMAPFetcher::onExpungeDone);
    } else {
        sendLogout();
    }
}

bool IMAPFetcher::runGoesOn() const
{
    return mode == IMAPModeFetch && !online && more;
}

bool IMAPFetcher::syncStoredGroups()
{
    const QList<QPointer<Group>> groups = std::exchange(storedInto, {});
    for (Group *target : groups) {
        if (target && !target->flush(true))
            return false;
    }
    return true;
}

IMAPFetcher::InFlight *IMAPFetcher::oldestFetch()
{
    for (InFlight &command : inFlight) {
        if (command.fetchesMessage)
            return &command;
    }
    return nullptr;
}

// The message that arrives next: the first one not yet settled of the oldest fetch.
const IMAPFetcher::FetchSlot *IMAPFetcher::arrivingMessage() const
{
    for (const InFlight &command : inFlight) {
        if (command.fetchesMessage && command.settled < command.messages.size())
            return &command.messages.at(command.settled);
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
    // Only the oldest fetch stores: the messages of a later one wait for it.
    if (&command == oldestFetch() && storeArrived(command))
        fetchNextMessage();
}

// Stores, in order, the messages of a fetch that have arrived with every one before them;
// false when the client has failed.
bool IMAPFetcher::storeArrived(InFlight &command)
{
    QPointer<IMAPFetcher> self(this);
    while (command.settled < command.messages.size() && command.messages[command.settled].received) {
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
        if (!online && expungeSeen)
            discardFetched = true;
        if (const FetchSlot *next = arrivingMessage(); next && !discardFetched)
            showFetchStatus(*next);
    }
    return true;
}

void IMAPFetcher::onMessageDone(InFlight &command, const IMAPResponse &response)
{
    // A message that vanished between the listing and its fetch comes without its bytes:
    // those before it are stored, and the job ends there, as it would one at a time.
    if (!storeArrived(command))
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
    fetched.headerOnly = headersOnly;
    fetched.account = a;
    fetched.serverId = int(message.uid);
    fetched.number = online ? int(message.uid) : 0;
    fetched.read = online && message.flags.seen;
    fetched.replied = online && message.flags.answered;
    fetched.flagged = online && message.flags.flagged;
    fetched.junk = online && message.flags.junk;
    QPointer<IMAPFetcher> self(this);
    StoredMessage where;
    // Offline, stored means on the disk when "FlushMail" asks for it, in the group the
    // filters filed it into.
    const bool ok = storeFetchedMessage(fetched, &where) && (online || flushStoredMessage(where));
    if (!self || failed)
        return false;
    // A message that did not reach the store stays on the server, unmarked, and its UID is
    // not recorded: the next transfer fetches it again.
    if (!ok) {
        emitError(FetchMessageNotStored, QString(), true);
        return false;
    }
    ++stored;
    if (where.group && !storedInto.contains(where.group))
        storedInto.append(where.group);
    if (online) {
        if (selected)
            selected->setHighestUid(message.uid);
    } else if (a) {
        a->lastUid = qint32(message.uid);
        accountsDirty = true;
    }
    if (deleteFromServer && !headersOnly) {
        const bool fetching = fetchesInFlight() > 0;
        sendCommand(imapPrintf("UID STORE %u +FLAGS (\\Deleted)", message.uid),
                    IMAPMarkingDeleted, &IMAPFetcher::onMarkedDeleted);
        // Still fetching, as far as the progress and the state are concerned.
        if (fetching)
            state = IMAPFetchingMessage;
    }
    return true;
}

void IMAPFetcher::onMarkedDeleted(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    fetchNextMessage();
}

void IMAPFetcher::onSearchData(InFlight &, const IMAPResponse &response)
{
    uids += readImapSearch(response);
}

void IMAPFetcher::onSearchDone(InFlight &, const IMAPResponse &response)
{
    if (response.isOk()) {
        std::sort(uids.begin(), uids.end());
        startFetching();
        return;
    }
    uids.clear();
    if (exists == 0) {
        startFetching();
        return;
    }
    setStatus(tr("Searching..."), true);
    sendCommand(imapPrintf("FETCH 1:%u UID", exists), IMAPFetchingUids,
                &IMAPFetcher::onUidListDone, &IMAPFetcher::onUidListData);
}

void IMAPFetcher::onUidListData(InFlight &, const IMAPResponse &response)
{
    IMAPFetchItems items;
    quint32 value = 0;
    if (items.read(response) && items.uid(&value))
        uids.append(value);
}

void IMAPFetcher::onUidListDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    startFetching();
}

void IMAPFetcher::onExpungeDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    sendLogout();
}

void IMAPFetcher::sendLogout()
{
    setStatus(tr("Disconnecting..."), true);
    sendCommand("LOGOUT", IMAPLoggingOut, &IMAPFetcher::onLogoutDone);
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
