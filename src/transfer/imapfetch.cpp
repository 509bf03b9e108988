// Fetch mode of the IMAP client: SELECT, the next folder to bring up to date, LOGOUT and
// the flags the server reports (what to fetch is listed in imapuidlisting.cpp, fetched and
// stored in imapdownload.cpp; an offline fetch stores through its batch,
// imapofflinefetch.cpp).
#include "transfer/imapfetcher.h"

#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "store/group.h"
#include "store/grouptypes.h"

// Zero or less for either value restores its default; the sizes are shared by all clients.
void IMAPFetcher::setFetchWindowForTesting(int window, int setSize)
{
    IMAPDownload::setWindowForTesting(window, setSize);
}

bool IMAPFetcher::fetch()
{
    Account *a = account();
    if (!a)
        return false;
    mode = IMAPMode::Fetch;
    online = a->isOnlineIMAP();
    // Legacy rules out fetching headers alone unless NoUidl is set too; Disabled always does.
    headersOnly = a->hasFlag(AccountFlag::HeadersOnly)
        && !(a->hasFlag(AccountFlag::Legacy) && !a->hasFlag(AccountFlag::NoUidl))
        && !a->hasFlag(AccountFlag::Disabled);
    if (!online)
        offline.begin(*a);
    else if (!group)
        group = a->nextGroupToSync();
    // Tells lineReceived that the missing group is expected: without it, a null group in Fetch
    // mode aborts the connection at the next line.
    noGroupLeft = online && !group;
    download.clearStored();
    connectToServer();
    return true;
}

QByteArray IMAPFetcher::mailboxArgument(const QString &name)
{
    return quoteArgument(encodeMailboxName(name));
}

void IMAPFetcher::sendSelect()
{
    // Must come before mailboxArgument, which may add the folder name to this list.
    // sendLiteralPart picks literals by position, so a leftover would be sent in place of the
    // name.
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
        // Kept apart from exists, which each EXPUNGE lowers: after 500 here and 20 expunges,
        // exists is 480, but answerResponseLimit still allows for 500 messages.
        existsAtSelect = response.number;
    }
}

void IMAPFetcher::onSelectDone(InFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        unexpectedReply(command, response);
        return;
    }
    // The state the SELECT was sent with travels in its command and decides what the listing
    // serves: a fetch, a body request or a queued command.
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
        // UIDs from another validity cannot be compared: with lastUid left at 900,
        // fetchNextMessage would skip new UIDs 1 to 40 as already fetched.
        a->lastUid = 0;
        accountStore().setDirty(true);
    }
}

void IMAPFetcher::finishFolder()
{
    Account *a = account();
    if (online) {
        group = a ? a->nextGroupToSync() : nullptr;
        noGroupLeft = !group;
        // Slots of leftGroup may delete this client or make it fail, so both are checked before
        // anything more is sent.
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
    // Once idle, connectionEnded takes the server's close as a completed transfer, not as an
    // error.
    setIdle();
}

void IMAPFetcher::applyServerFlags(int number, const IMAPFlags &flags)
{
    if (!selected)
        return;
    const bool hideDeleted = selected->hasFlag(GroupFlag::HideDeleted);
    // The group may go away during any setter, hence the check after each. With HideDeleted, a
    // deleted message counts as read and unflagged: unseen, flagged and deleted on the server
    // becomes read, not flagged, deleted here.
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
