// Fetch mode of the IMAP client: SELECT, the UID listing, the download loop and storing.
#include "transfer/imapfetcher.h"

#include "transfer/imapparsing.h"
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
    state = IMAPSelecting;
    exists = 0;
    setStatus(tr("Selecting folder..."), true);
    if (!online) {
        sendCommand("SELECT \"INBOX\"");
        return;
    }
    sendCommandWithLiterals("SELECT " + mailboxArgument(group ? group->name(false) : QString()));
}

void IMAPFetcher::takeSelectData()
{
    const QByteArray &response = reader.response();
    quint32 value = 0;
    if (imapNumberAfter(response, "UIDVALIDITY", &value))
        serverUidValidity = value;
    if (imapUntaggedNumber(response, "EXISTS", &value)) {
        exists = value;
        existsAtSelect = value;
    }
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
    state = nextState;
    uids.clear();
    setStatus(tr("Fetching message flags..."), true);
    sendCommand("UID FETCH 1:* (FLAGS)");
}

void IMAPFetcher::takeFlagListing()
{
    quint32 value = 0;
    if (!imapNumberAfter(reader.response(), "UID", &value))
        return;
    if (!localNumbers.isEmpty())
        localNumbers.remove(int(qMin<quint32>(value, 0x7fffffff)));
    uids.append(value);
}

void IMAPFetcher::finishFlagListing()
{
    resetResponse();
    if (online && selected) {
        const QList<int> gone = localNumbers.keys();
        for (const int number : gone)
            selected->deleteMessage(number, false, true, true);
    }
    localNumbers.clear();
    if (state == IMAPFetchingFlagsForCommand) {
        runNextCommand(false);
        return;
    }
    if (state == IMAPFetchingFlagsForBody) {
        sendBodyFetch();
        return;
    }
    if (mode != IMAPModeFetch && mode != IMAPModeKept) {
        runNextCommand(true);
        return;
    }
    checkUidValidity();
    std::sort(uids.begin(), uids.end());
    position = 0;
    total = int(uids.size());
    fetchNextMessage();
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

void IMAPFetcher::fetchNextMessage()
{
    resetResponse();
    uid = 0;
    messageData.clear();
    Account *a = account();
    if (!online && (expungeSeen || (!uids.isEmpty() && stored >= 50))) {
        more = true;
        uids.clear();
    }
    const quint32 last = online ? (selected ? selected->highestUid : 0)
                                : (a ? quint32(a->lastUid) : 0);
    while (!uids.isEmpty() && uid <= last) {
        ++position;
        uid = uids.takeFirst();
    }
    if (uid > last) {
        const bool header = headersOnly;
        sendCommand(imapPrintf(header ? "UID FETCH %u (FLAGS BODY.PEEK[HEADER])"
                                                : "UID FETCH %u (FLAGS BODY.PEEK[])",
                                         uid));
        setStatus((header ? tr("Fetching header %1 of %2...") : tr("Fetching message %1 of %2..."))
                      .arg(position)
                      .arg(total),
                  true);
        fetchedSeen = fetchedAnswered = fetchedFlagged = fetchedJunk = false;
        state = IMAPFetchingMessage;
        return;
    }
    if (online) {
        group = a ? a->nextGroupToSync() : nullptr;
        QPointer<IMAPFetcher> self(this);
        emit leftGroup();
        if (!self || failed)
            return;
        if (group) {
            sendSelect();
        } else if (mode == IMAPModeKept) {
            runNextCommand(true);
        } else {
            state = IMAPLoggingOut;
            setStatus(tr("Disconnecting..."), true);
            sendCommand("LOGOUT");
        }
        return;
    }
    if (deleteFromServer) {
        state = IMAPExpunging;
        setStatus(tr("Expunging deleted messages..."), true);
        sendCommand("EXPUNGE");
    } else {
        state = IMAPLoggingOut;
        setStatus(tr("Disconnecting..."), true);
        sendCommand("LOGOUT");
    }
}

void IMAPFetcher::takeMessageLiteral()
{
    const QByteArray &response = reader.response();
    const QByteArray lowered = response.toLower();
    if (lowered.contains("\\seen"))
        fetchedSeen = true;
    if (lowered.contains("\\answered"))
        fetchedAnswered = true;
    if (lowered.contains("\\flagged"))
        fetchedFlagged = true;
    fetchedJunk = (lowered.contains("$junk") || lowered.contains("$autojunk"))
        && !lowered.contains("$notjunk");
    const int index = imapBodyLiteralIndex(response, headersOnly, int(reader.literals().size()));
    if (index > 0) {
        messageData = reader.literals().at(index - 1);
        state = IMAPMessageReceived;
    }
}

void IMAPFetcher::storeMessage()
{
    resetResponse();
    Account *a = account();
    FetchedMessage fetched;
    fetched.target = selected;
    fetched.raw = messageData;
    fetched.headerOnly = headersOnly;
    fetched.account = a;
    fetched.serverId = int(uid);
    fetched.number = online ? int(uid) : 0;
    fetched.read = online && fetchedSeen;
    fetched.replied = online && fetchedAnswered;
    fetched.flagged = online && fetchedFlagged;
    fetched.junk = online && fetchedJunk;
    QPointer<IMAPFetcher> self(this);
    StoredMessage where;
    // Offline, stored means on the disk when "FlushMail" asks for it, in the group the
    // filters filed it into.
    const bool ok = storeFetchedMessage(fetched, &where) && (online || flushStoredMessage(where));
    if (!self || failed)
        return;
    // A message that did not reach the store stays on the server, unmarked, and its UID is
    // not recorded: the next transfer fetches it again.
    if (!ok) {
        emitError(FetchMessageNotStored, QString(), true);
        return;
    }
    ++stored;
    if (online) {
        if (selected)
            selected->setHighestUid(uid);
    } else if (a) {
        a->lastUid = qint32(uid);
        accountsDirty = true;
    }
    if (deleteFromServer && !headersOnly) {
        state = IMAPMarkingDeleted;
        sendCommand(imapPrintf("UID STORE %u +FLAGS (\\Deleted)", uid));
        return;
    }
    fetchNextMessage();
}

void IMAPFetcher::applyServerFlags(int number, const QByteArray &flagList)
{
    if (!selected)
        return;
    const IMAPFlags flags = parseImapFlags(flagList);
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
