// Fetch mode of the IMAP client: SELECT, the UID listing, the download loop and storing.
// Several message fetches go out at once (the fetch window); their replies are taken in
// the order the fetches were sent, so the store sees the messages in the order it would
// one at a time.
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

namespace {

int imapFetchWindowSize = IMAPFetcher::fetchWindow;

// An offline fetch stops after this many stored messages on one connection; the account
// fetches again at once.
constexpr int imapMessagesPerConnection = 50;

} // namespace

void IMAPFetcher::setFetchWindowForTesting(int window)
{
    imapFetchWindowSize = window > 0 ? window : fetchWindow;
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
    setStatus(tr("Fetching message flags..."), true);
    sendCommand("UID FETCH 1:* (FLAGS)", nextState, &IMAPFetcher::onFlagListingDone,
                &IMAPFetcher::onFlagListingData);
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
    startFetching();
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

void IMAPFetcher::startFetching()
{
    position = 0;
    total = int(uids.size());
    highestSent = 0;
    discardFetched = false;
    fetchNextMessage();
}

// An offline fetch stops at an expunge by another client, and after its messages of this
// connection; what is in flight then still arrives.
bool IMAPFetcher::moreMayBeFetched() const
{
    if (online)
        return true;
    return !expungeSeen && stored + fetchesInFlight() < imapMessagesPerConnection;
}

// Fills the fetch window with the next UIDs above the highest fetched; when nothing is
// left in flight, the folder is done.
void IMAPFetcher::fetchNextMessage()
{
    Account *a = account();
    while (fetchesInFlight() < imapFetchWindowSize && moreMayBeFetched() && !discardFetched) {
        const quint32 last = qMax(highestSent, online ? (selected ? selected->highestUid : 0)
                                                      : (a ? quint32(a->lastUid) : 0));
        quint32 next = 0;
        while (!uids.isEmpty() && next <= last) {
            ++position;
            next = uids.takeFirst();
        }
        if (next <= last)
            break;
        highestSent = next;
        sendMessageFetch(next);
    }
    if (inFlight.empty())
        finishFolder();
}

void IMAPFetcher::sendMessageFetch(quint32 next)
{
    const bool first = fetchesInFlight() == 0;
    sendCommand(imapPrintf(headersOnly ? "UID FETCH %u (FLAGS BODY.PEEK[HEADER])"
                                       : "UID FETCH %u (FLAGS BODY.PEEK[])",
                           next),
                IMAPFetchingMessage, &IMAPFetcher::onMessageDone, &IMAPFetcher::onMessageData);
    InFlight &command = inFlight.back();
    command.fetchesMessage = true;
    command.uid = next;
    command.position = position;
    if (first)
        showFetchStatus(command);
}

void IMAPFetcher::showFetchStatus(const InFlight &command)
{
    setStatus((headersOnly ? tr("Fetching header %1 of %2...") : tr("Fetching message %1 of %2..."))
                  .arg(command.position)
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
        setStatus(tr("Expunging deleted messages..."), true);
        sendCommand("EXPUNGE", IMAPExpunging, &IMAPFetcher::onExpungeDone);
    } else {
        sendLogout();
    }
}

// The message's bytes and flags; a FETCH of another message (a flag change another client
// made) is not this one's.
void IMAPFetcher::onMessageData(InFlight &command, const IMAPResponse &response)
{
    IMAPFetchItems items;
    if (!items.read(response))
        return;
    quint32 fetchedUid = 0;
    QByteArray data;
    const bool hasBody = items.body(headersOnly, &data);
    if (items.uid(&fetchedUid) ? fetchedUid != command.uid : !hasBody)
        return;
    IMAPFlags flags;
    if (items.flags(&flags))
        command.flags = flags;
    if (hasBody) {
        command.data = data;
        command.received = true;
    }
}

void IMAPFetcher::onMessageDone(InFlight &command, const IMAPResponse &response)
{
    // A message that vanished between the listing and its fetch comes without its bytes.
    if (!response.isOk() || !command.received) {
        unexpectedReply(command, response);
        return;
    }
    // An expunge by another client ends the run after the message it came with: what was
    // fetched behind it is fetched again by the next transfer, as it would not have been
    // asked for one at a time.
    if (!discardFetched && !storeMessage(command))
        return;
    if (!online && expungeSeen)
        discardFetched = true;
    for (const InFlight &next : inFlight) {
        if (next.fetchesMessage) {
            if (!discardFetched)
                showFetchStatus(next);
            break;
        }
    }
    fetchNextMessage();
}

// False when the client has failed.
bool IMAPFetcher::storeMessage(const InFlight &command)
{
    Account *a = account();
    FetchedMessage fetched;
    fetched.target = selected;
    fetched.raw = command.data;
    fetched.headerOnly = headersOnly;
    fetched.account = a;
    fetched.serverId = int(command.uid);
    fetched.number = online ? int(command.uid) : 0;
    fetched.read = online && command.flags.seen;
    fetched.replied = online && command.flags.answered;
    fetched.flagged = online && command.flags.flagged;
    fetched.junk = online && command.flags.junk;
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
    if (online) {
        if (selected)
            selected->setHighestUid(command.uid);
    } else if (a) {
        a->lastUid = qint32(command.uid);
        accountsDirty = true;
    }
    if (deleteFromServer && !headersOnly) {
        const bool fetching = fetchesInFlight() > 0;
        sendCommand(imapPrintf("UID STORE %u +FLAGS (\\Deleted)", command.uid),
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
