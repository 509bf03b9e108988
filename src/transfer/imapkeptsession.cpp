// The kept IMAP connection's bodies, its waits for another client's folder and its polls.
#include "transfer/imapkeptsession.h"

#include "transfer/imapfetcher.h"
#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "store/group.h"

#include <algorithm>

// Runs the kept connection's work as a chain in which reply handlers start the next step. A body
// request is taken, its folder selected if needed and the body fetched, until the queued commands
// or idling take over. A folder held by another client breaks the chain, which resumes on that
// client's leftGroup signal. A poll leads from NOOP to a UID search, or a plain UID listing if the
// search is refused, and then to the download.
IMAPKeptSession::IMAPKeptSession(IMAPFetcher &client)
    : client(client)
{
}

void IMAPKeptSession::selectForCommand()
{
    selectForWork(IMAPState::SelectingForCommand, &IMAPFetcher::slotLeftGroupCommand);
}

void IMAPKeptSession::selectForBody()
{
    selectForWork(IMAPState::SelectingForBody, &IMAPFetcher::slotLeftGroupFetchBody);
}

void IMAPKeptSession::selectForWork(IMAPState selectState, void (IMAPFetcher::*resume)())
{
    // One folder is selected by one client at a time: the work waits in hand until the
    // holder leaves it, then resumes through its slot.
    if (IMAPFetcher *holder = IMAPFetcher::fetcherUsingGroup(client.group, &client)) {
        waitingOn = holder;
        // Asking again while the same holder stays adds no second connection, which would resume
        // the work twice.
        QObject::connect(holder, &IMAPFetcher::leftGroup, &client, resume, Qt::UniqueConnection);
        return;
    }
    client.commandLiterals.clear();
    client.selected = client.group;
    // The count belonged to the folder selected before; pollDone takes 0 as nothing to search.
    client.exists = 0;
    const IMAPFetcher::Reply done = &IMAPFetcher::onSelectDone;
    const IMAPFetcher::Reply data = &IMAPFetcher::onSelectData;
    if (selectState == IMAPState::SelectingForBody) {
        client.setStatus(IMAPFetcher::tr("Selecting folder..."), true);
        Account *a = client.account();
        // The UIDs of an offline account belong to its INBOX, whatever the local folder.
        if (a && !a->isOnlineIMAP()) {
            client.sendCommand("SELECT \"INBOX\"", selectState, done, data);
            return;
        }
    }
    Group *folder = client.group;
    client.sendCommandWithLiterals(
        "SELECT " + client.mailboxArgument(folder ? folder->name(false) : QString()), selectState,
        done, data);
}

void IMAPKeptSession::stopWaiting(void (IMAPFetcher::*resume)())
{
    // The pointer turns null when the holder is destroyed, and Qt has then dropped the connection
    // itself.
    if (waitingOn)
        QObject::disconnect(waitingOn, &IMAPFetcher::leftGroup, &client, resume);
    waitingOn = nullptr;
}

void IMAPKeptSession::leftForCommand()
{
    stopWaiting(&IMAPFetcher::slotLeftGroupCommand);
    // The signal may come after the connection failed or closed, when there is nothing to resume
    // on.
    if (!client.failed && client.state != IMAPState::Disconnected)
        client.queue.runNext(false);
}

void IMAPKeptSession::leftForBody()
{
    stopWaiting(&IMAPFetcher::slotLeftGroupFetchBody);
    if (client.failed || client.state == IMAPState::Disconnected)
        return;
    // Two null pointers compare equal, so without the first test a fetch could go out with no
    // folder selected.
    if (client.selected && client.selected == client.group)
        sendBodyFetch();
    else
        selectForBody();
}

void IMAPKeptSession::runNextBodyRequest(bool takeNext)
{
    if (client.failed)
        return;
    // takeNext matters only when no body is left: set, an empty queue makes the connection idle;
    // unset, the queue is run without looking.
    if (takeNext && bodyRequests.isEmpty()) {
        if (!client.queue.isEmpty())
            client.queue.runNext(true);
        else
            client.setIdle();
        return;
    }
    IMAPBodyRequest request;
    // Requests whose group was destroyed while they waited are skipped. If that uses up the list,
    // the queued commands run instead.
    do {
        if (bodyRequests.isEmpty()) {
            client.queue.runNext(true);
            return;
        }
        request = bodyRequests.takeFirst();
    } while (!request.group);
    if (client.selected && client.selected != request.group) {
        // Receivers of leftGroup may destroy the client or make it fail, so self is tested before
        // client or a member is touched again.
        QPointer<IMAPFetcher> self(&client);
        emit client.leftGroup();
        if (!self || client.failed)
            return;
    }
    client.group = request.group;
    uid = request.uid;
    requestNumber = request.number;
    if (client.selected && client.selected == client.group)
        sendBodyFetch();
    else
        selectForBody();
}

void IMAPKeptSession::sendBodyFetch()
{
    // Emptied so that the bytes of the previous body cannot remain in this one.
    messageData.clear();
    client.setStatus(IMAPFetcher::tr("Fetching message body..."), true);
    // For UID 42 this sends UID FETCH 42 (BODY.PEEK[]). PEEK keeps the server from setting \Seen
    // as a side effect.
    client.sendCommand(imapPrintf("UID FETCH %u (BODY.PEEK[])", uid), IMAPState::FetchingBody,
                       imapReply(this, &IMAPKeptSession::onBodyDone),
                       imapReply(this, &IMAPKeptSession::onBodyData));
}

void IMAPKeptSession::onBodyData(IMAPInFlight &command, const IMAPResponse &response)
{
    IMAPFetchItems items;
    if (items.read(response) && items.body(false, &messageData)) {
        command.received = true;
        client.state = IMAPState::BodyReceived;
    }
}

void IMAPKeptSession::onBodyDone(IMAPInFlight &command, const IMAPResponse &response)
{
    // A server may answer OK for a UID that no longer exists without sending any data, so OK alone
    // does not prove that a body came.
    if (!response.isOk() || !command.received) {
        client.unexpectedReply(command, response);
        return;
    }
    // The signal below can end in the client or the group being destroyed. Guarded pointers and a
    // local copy of the bytes are taken first, and both pointers are tested before the group gets
    // its own copy.
    QPointer<IMAPFetcher> self(&client);
    QByteArray data = messageData;
    QPointer<Group> target = client.group;
    emit client.messageFetched(target, requestNumber, data);
    if (self && target) {
        QByteArray body = messageData;
        target->slotMessageFetched(target, requestNumber, body);
    }
    if (self && !client.failed)
        runNextBodyRequest(true);
}

void IMAPKeptSession::sendPoll()
{
    // NOOP gives the server an occasion to report a changed message count, which pollDone compares
    // with the count at selection.
    client.sendCommand("NOOP", IMAPState::Polling, imapReply(this, &IMAPKeptSession::onPollDone));
}

// A refused NOOP leaves the connection idle.
void IMAPKeptSession::onPollDone(IMAPInFlight &, const IMAPResponse &response)
{
    if (response.isOk())
        pollDone();
    else
        client.setIdle();
}

void IMAPKeptSession::pollDone()
{
    Account *a = client.account();
    const QPointer<Group> &selected = client.selected;
    // With 10 messages at selection, 12 now starts a search and 10 goes idle. An empty folder goes
    // idle too, whatever it held before.
    if (selected && a && client.exists != 0 && client.exists != client.existsAtSelect
        && client.mode == IMAPMode::Kept && !a->isDisabled()) {
        // UIDs are comparable only under one UIDVALIDITY, so a changed value is recorded before
        // highestUid is read for the search.
        if (selected->uidValidity != client.serverUidValidity)
            selected->setUidValidity(client.serverUidValidity);
        client.download.listedUids().clear();
        client.setStatus(IMAPFetcher::tr("Searching..."), true);
        // A highest UID of 120 searches 120:*, which includes 120 itself if it is still there; 0
        // searches from 1, as UIDs start there.
        client.sendCommand(
            imapPrintf("UID SEARCH UID %u:*", selected->highestUid == 0 ? 1u : selected->highestUid),
            IMAPState::Searching, imapReply(this, &IMAPKeptSession::onSearchDone),
            imapReply(this, &IMAPKeptSession::onSearchData));
        return;
    }
    client.setIdle();
}

void IMAPKeptSession::onSearchData(IMAPInFlight &, const IMAPResponse &response)
{
    // Appended rather than assigned, so results split over several responses add up.
    client.download.listedUids() += readImapSearch(response);
}

void IMAPKeptSession::onSearchDone(IMAPInFlight &, const IMAPResponse &response)
{
    if (response.isOk()) {
        // SEARCH promises no order for its results, so they are sorted ascending before the
        // download starts.
        std::sort(client.download.listedUids().begin(), client.download.listedUids().end());
        client.download.startFetching();
        return;
    }
    // UIDs that came before the refusal are dropped, or the full listing below would add them
    // twice.
    client.download.listedUids().clear();
    // The folder may have emptied since the poll, and 1:0 is no valid range, so the download
    // starts with an empty list.
    if (client.exists == 0) {
        client.download.startFetching();
        return;
    }
    client.setStatus(IMAPFetcher::tr("Searching..."), true);
    // These are sequence numbers, not UIDs: with 3 messages, FETCH 1:3 UID lists the whole folder,
    // not just what is new.
    client.sendCommand(imapPrintf("FETCH 1:%u UID", client.exists), IMAPState::FetchingUids,
                       imapReply(this, &IMAPKeptSession::onUidListDone),
                       imapReply(this, &IMAPKeptSession::onUidListData));
}

void IMAPKeptSession::onUidListData(IMAPInFlight &, const IMAPResponse &response)
{
    IMAPFetchItems items;
    quint32 value = 0;
    // A server may also send FETCH data of its own accord, such as a flag change; without a UID it
    // adds nothing.
    if (items.read(response) && items.uid(&value))
        client.download.listedUids().append(value);
}

void IMAPKeptSession::onUidListDone(IMAPInFlight &command, const IMAPResponse &response)
{
    // An incomplete listing is not passed on: the download starts only after OK.
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    client.download.startFetching();
}
