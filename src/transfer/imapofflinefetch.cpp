// The offline fetch of an IMAP account's INBOX: its batch and its rounds.
#include "transfer/imapofflinefetch.h"

#include "transfer/fetchbatch_p.h"
#include "transfer/imapfetcher.h"
#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsfile.h"
#include "toolkit/settings/config.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// An offline fetch that deletes from the server ends a round after this many stored
// messages: it saves them, records them as fetched, expunges, then lists what is new and
// goes on. One that leaves mail on the server has nothing to end a round for: its batch is
// saved as FlushMail asks and at the end, and the window stays full throughout.
constexpr int imapMessagesPerRound = 50;

} // namespace

IMAPOfflineFetch::IMAPOfflineFetch(IMAPFetcher &client)
    : client(client)
{
}

IMAPOfflineFetch::~IMAPOfflineFetch() = default;

void IMAPOfflineFetch::begin(const Account &account)
{
    deleteFromServer = account.hasFlag(AccountFlag::DeleteFromServer);
    // The stored copies carry the UIDs: the journal need not reach the disk before
    // each save (a power cut leaves them to tell).
    batch = std::make_unique<FetchBatch>(&client, false, Config::getBool(ConfigKey::FlushMail));
}

int IMAPOfflineFetch::messagesPerRound() const
{
    return deleteFromServer ? imapMessagesPerRound : std::numeric_limits<int>::max();
}

// The messages at or below the last UID recorded that the listing found unmarked: saved
// here, so the server may forget them with the rest.
void IMAPOfflineFetch::markLeftovers()
{
    if (!deleteFromServer || leftoversMarked)
        return;
    leftoversMarked = true;
    const Account *a = client.account();
    QList<quint32> leftovers;
    for (const quint32 uid : std::exchange(unmarked, {})) {
        if (a && uid <= quint32(a->lastUid))
            leftovers.append(uid);
    }
    if (leftovers.isEmpty() || client.headersOnly)
        return;
    std::sort(leftovers.begin(), leftovers.end());
    client.sendCommand(
        imapPrintf("UID STORE %s +FLAGS (\\Deleted)", imapUidSet(leftovers).constData()),
        IMAPState::MarkingDeleted, imapReply(this, &IMAPOfflineFetch::onMarkedDeleted));
}

void IMAPOfflineFetch::onMarkedDeleted(IMAPInFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    QPointer<IMAPFetcher> self(&client);
    reachedFetchStep(FetchStep::ForgetAnswered);
    if (self && !client.failed)
        client.download.fetchNextMessage();
}

bool IMAPOfflineFetch::store(const IMAPFetchSlot &message, quint32 uidValidity,
                             const std::function<bool()> &storing)
{
    return batch->store(QByteArray::number(uidValidity) + ':' + QByteArray::number(message.uid),
                        uidValidity, message.data.size(), storing);
}

bool IMAPOfflineFetch::stored(const IMAPFetchSlot &message)
{
    // Recorded as fetched, and marked for the server to forget, once saved.
    unsavedLastUid = message.uid;
    if (deleteFromServer && !client.headersOnly)
        unsavedDeleted.append(message.uid);
    reachedFetchStep(FetchStep::Stored);
    // On the way out of a failure the batch is saved once all are stored.
    return storingReceived || !batch->due() || saveBatch();
}

void IMAPOfflineFetch::finishFolder()
{
    // A round or the transfer ends: what it stored is saved and recorded, and marked
    // \Deleted when the server is to forget it; the next step waits for that store.
    if (!saveBatch() || !client.inFlight.empty())
        return;
    IMAPDownload &download = client.download;
    roundGoesOn = expunged
        || (!download.listedUids().isEmpty() && download.storedCount() >= messagesPerRound());
    if (deleteFromServer) {
        client.setStatus(IMAPFetcher::tr("Expunging deleted messages..."), true);
        // The expunge's own answers are not another client's.
        reselect = expunged;
        client.sendCommand("EXPUNGE", IMAPState::Expunging,
                           imapReply(this, &IMAPOfflineFetch::onExpungeDone));
        return;
    }
    nextRound();
}

void IMAPOfflineFetch::onExpungeDone(IMAPInFlight &command, const IMAPResponse &response)
{
    if (!response.isOk()) {
        client.unexpectedReply(command, response);
        return;
    }
    QPointer<IMAPFetcher> self(&client);
    reachedFetchStep(FetchStep::EndAnswered);
    if (!self || client.failed)
        return;
    // The expunges the server reported were this one's.
    expunged = false;
    nextRound();
}

// The next round on the same connection: what the last listing left is fetched, with
// whatever has arrived since (the folder selected and listed again when another client
// expunged), or the transfer ends.
void IMAPOfflineFetch::nextRound()
{
    if (!roundGoesOn) {
        finishTransfer();
        return;
    }
    const bool selectAgain = reselect || expunged;
    roundGoesOn = false;
    reselect = false;
    expunged = false;
    client.download.beginRound();
    if (selectAgain) {
        client.download.listedUids().clear();
        client.sendSelect();
    } else {
        client.uidListing.listNew();
    }
}

void IMAPOfflineFetch::finishTransfer()
{
    // The last UID reaches the accounts file before the journal that holds it is emptied.
    const bool stateSaved = !accountStore().isDirty() || writeAccounts();
    if (batch)
        batch->finish(stateSaved);
    client.sendLogout();
}

// Saves what the transfer stored since it last saved, records it as fetched and marks it
// \Deleted in one store when the server is to forget it. A batch that cannot be saved is
// taken back, as if never fetched, and the client fails: false, as when it has failed.
bool IMAPOfflineFetch::saveBatch()
{
    QPointer<IMAPFetcher> self(&client);
    if (!saveAndRecordBatch()) {
        // What arrived behind the batch is not stored on the way out: recorded, its UID
        // would pass over those taken back, and they would never be fetched again.
        client.download.discardRest();
        if (self && !client.failed)
            client.emitError(FetchMessageNotStored, QString(), true);
        return false;
    }
    if (!self || client.failed)
        return false;
    if (!unsavedDeleted.isEmpty()) {
        const bool fetching = client.download.fetchesInFlight() > 0;
        client.sendCommand(imapPrintf("UID STORE %s +FLAGS (\\Deleted)",
                                      imapUidSet(std::exchange(unsavedDeleted, {})).constData()),
                           IMAPState::MarkingDeleted,
                           imapReply(this, &IMAPOfflineFetch::onMarkedDeleted));
        // Still fetching, as far as the progress and the state are concerned.
        if (fetching)
            client.state = IMAPState::FetchingMessage;
    }
    return true;
}

// False when the batch could not be saved (its messages are taken back and neither
// recorded nor marked).
bool IMAPOfflineFetch::saveAndRecordBatch()
{
    if (!batch || batch->isEmpty())
        return true;
    if (!batch->save()) {
        unsavedLastUid = 0;
        unsavedDeleted.clear();
        return false;
    }
    Account *a = client.account();
    if (a && unsavedLastUid != 0) {
        a->lastUid = qint32(unsavedLastUid);
        accountStore().setDirty(true);
    }
    unsavedLastUid = 0;
    reachedFetchStep(FetchStep::Recorded);
    return true;
}

void IMAPOfflineFetch::failing()
{
    if (storingReceived)
        return;
    storeReceived();
    saveAndRecordBatch();
}

// On the way out of a failed transfer: the messages that arrived whole are stored, in UID
// order, as they would have been had each been stored at once.
void IMAPOfflineFetch::storeReceived()
{
    storingReceived = true;
    QPointer<IMAPFetcher> self(&client);
    for (size_t i = 0; self && i < client.inFlight.size(); ++i) {
        IMAPInFlight &command = client.inFlight[i];
        if (!command.fetchesMessage)
            continue;
        if (!client.download.storeArrived(command, true) || command.settled < command.messages.size())
            break;
    }
    if (self)
        storingReceived = false;
}
