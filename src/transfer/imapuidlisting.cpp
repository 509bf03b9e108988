// The UID and flag listing of the IMAP client after each SELECT.
#include "transfer/imapuidlisting.h"

#include "transfer/imapfetcher.h"
#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "store/group.h"
#include "store/groupindex.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// A count for the progress texts from what the server says: bounded, so that counting on
// from it cannot overflow whatever a hostile server claims.
int imapShownCount(quint32 value)
{
    return int(qMin<quint32>(value, quint32(std::numeric_limits<int>::max() / 2)));
}

} // namespace

IMAPUidListing::IMAPUidListing(IMAPFetcher &client)
    : client(client)
{
}

void IMAPUidListing::start(IMAPState nextState)
{
    localNumbers.clear();
    // Only an online folder deletes what the server no longer lists; offline, the numbers
    // would be discarded unread, and filling them costs a pass over the whole target group
    // on every connection of a long fetch.
    if (client.online && client.selected) {
        for (const int number : indexNumbers(client.selected)) {
            if (!indexIsLocked(client.selected, number))
                localNumbers.insert(number, number);
        }
    }
    state = nextState;
    client.download.listedUids().clear();
    leftFromListing.clear();
    keepsLeft = false;
    listedAbove = newUidsListedAbove();
    send();
}

void IMAPUidListing::listNew()
{
    // No UID lies above the highest there can be.
    if (highestListed == std::numeric_limits<quint32>::max()) {
        const int left = int(client.download.listedUids().size());
        const int before = qMax(imapShownCount(client.exists) - left, 0);
        client.download.startFetching(before, qMax(imapShownCount(client.exists), before + left));
        return;
    }
    state = IMAPState::FetchingFlags;
    leftFromListing = std::exchange(client.download.listedUids(), {});
    keepsLeft = true;
    listedAbove = highestListed;
    send();
}

void IMAPUidListing::send()
{
    firstNew = {};
    highestListed = listedAbove;
    client.setStatus(IMAPFetcher::tr("Fetching message flags..."), true);
    client.sendCommand(imapPrintf("UID FETCH %u:* (FLAGS)", listedAbove + 1), state,
                       imapReply(this, &IMAPUidListing::onDone),
                       imapReply(this, &IMAPUidListing::onData));
}

// An offline run lists only the UIDs above the last one fetched when the folder is still
// the one it fetched from: it deletes nothing locally, so it needs none of the others, and
// listing them all on every connection of a long run costs the server time growing with
// the folder. Sequence numbers and UIDs ascend together, so the first new message's
// sequence number says how many come before it, and the progress texts stay as a full
// listing gives them. 0 lists every UID.
quint32 IMAPUidListing::newUidsListedAbove() const
{
    const Account *a = client.account();
    if (client.offline.listsEveryMessage())
        return 0;
    if (client.online || client.mode != IMAPMode::Fetch || !a || client.existsAtSelect == 0
        || quint32(a->uidValidity) != client.serverUidValidity)
        return 0;
    const quint32 last = quint32(a->lastUid);
    return last == std::numeric_limits<quint32>::max() ? 0 : last;
}

void IMAPUidListing::onData(IMAPInFlight &, const IMAPResponse &response)
{
    IMAPFetchItems items;
    quint32 value = 0;
    if (!items.read(response) || !items.uid(&value))
        return;
    if (!localNumbers.isEmpty())
        localNumbers.remove(int(qMin<quint32>(value, 0x7fffffff)));
    client.download.listedUids().append(value);
    highestListed = qMax(highestListed, value);
    IMAPFlags flags;
    if (client.offline.listsEveryMessage() && items.flags(&flags) && !flags.deleted)
        client.offline.noteUnmarked(value);
    // "n:*" also names the highest message when its UID is below n; only a new one counts.
    if (listedAbove > 0 && value > listedAbove && response.numbered
        && (firstNew.uid == 0 || value < firstNew.uid))
        firstNew = {value, response.number};
}

void IMAPUidListing::onDone(IMAPInFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    if (client.online && client.selected) {
        const QList<int> gone = localNumbers.keys();
        for (const int number : gone)
            client.selected->deleteMessage(number, false, true, true);
    }
    localNumbers.clear();
    if (command.state == IMAPState::FetchingFlagsForCommand) {
        client.queue.runNext(false);
        return;
    }
    if (command.state == IMAPState::FetchingFlagsForBody) {
        client.session.sendBodyFetch();
        return;
    }
    if (client.mode != IMAPMode::Fetch && client.mode != IMAPMode::Kept) {
        client.queue.runNext(true);
        return;
    }
    client.checkUidValidity();
    client.offline.markLeftovers();
    fetchListed();
}

void IMAPUidListing::fetchListed()
{
    QList<quint32> &uids = client.download.listedUids();
    std::sort(uids.begin(), uids.end());
    // Anything listed at or below the UID the listing started above is known already.
    const auto known = std::upper_bound(uids.begin(), uids.end(), listedAbove);
    const int exists = imapShownCount(client.exists);
    if (std::exchange(keepsLeft, false)) {
        // What the last listing left lies below every new UID. Before it come as many
        // messages as the folder holds besides, as a listing of them all would count them.
        uids.erase(uids.begin(), known);
        uids = std::exchange(leftFromListing, {}) + uids;
        const int left = int(uids.size());
        const int before = qMax(exists - left, 0);
        client.download.startFetching(before, qMax(exists, before + left));
        return;
    }
    if (listedAbove == 0) {
        client.download.startFetching();
        return;
    }
    // The messages before the first new one count as a full listing would count them;
    // anything else listed is at or below the last UID fetched and would be skipped.
    uids.erase(uids.begin(), known);
    const int before = firstNew.sequence > 0 ? imapShownCount(firstNew.sequence - 1) : 0;
    client.download.startFetching(before, qMax(exists, before + int(uids.size())));
}
