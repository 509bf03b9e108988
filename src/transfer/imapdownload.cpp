// The download window of the IMAP client. Each UID FETCH asks for a set of UIDs, and more
// than one may be in flight (the fetch window): the server then pays its cost per command
// once for many messages. Each message is stored once it and every message before it have
// arrived, so the store sees them in UID order, as it would one at a time, and holds no
// more than one at a time does.
#include "transfer/imapdownload.h"

#include "transfer/imapfetcher.h"
#include "transfer/imaptext.h"

#include "accounts/account.h"
#include "store/fetchedmessage.h"
#include "store/group.h"
#include "store/messagecompression.h"
#include "store/storing.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/texthelpers.h"

#include <chrono>
#include <utility>

namespace {

int imapFetchWindowSize = IMAPFetcher::fetchWindow;
int imapFetchSetSize = IMAPFetcher::fetchSetSize;
// The least time between two texts of a literal's progress.
constexpr qint64 literalProgressIntervalMs = 100;

} // namespace

IMAPDownload::IMAPDownload(IMAPFetcher &client)
    : client(client)
{
}

void IMAPDownload::setWindowForTesting(int window, int setSize)
{
    imapFetchWindowSize = window > 0 ? window : IMAPFetcher::fetchWindow;
    imapFetchSetSize = setSize > 0 ? setSize : IMAPFetcher::fetchSetSize;
}

void IMAPDownload::startFetching(int before, int all)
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
int IMAPDownload::messagesWanted() const
{
    if (discardFetched)
        return 0;
    int wanted = qMin(qMin(imapFetchSetSize, imapFetchWindowSize), int(uids.size()));
    if (!client.online)
        wanted = client.offline.expungeSeen()
                     ? 0
                     : qMin(wanted, client.offline.messagesPerRound() - stored - fetchesInFlight());
    return qMax(wanted, 0);
}

// Fills the fetch window with sets of the next UIDs above the highest fetched; a set goes
// out whole or waits for room. When nothing is left in flight, the folder is done.
void IMAPDownload::fetchNextMessage()
{
    Account *a = client.account();
    for (;;) {
        const quint32 last = qMax(highestSent, client.online
                                                   ? (client.selected ? client.selected->highestUid : 0)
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
    if (client.inFlight.empty())
        client.finishFolder();
}

// One UID FETCH for the next count UIDs (a set of one is the single UID); a UID listed
// twice is asked for once.
void IMAPDownload::sendMessageFetch(int count)
{
    const bool first = fetchesInFlight() == 0;
    std::vector<IMAPFetchSlot> messages;
    QList<quint32> set;
    while (!uids.isEmpty() && int(set.size()) < count) {
        ++position;
        const quint32 next = uids.takeFirst();
        if (!set.isEmpty() && next <= set.last())
            continue;
        IMAPFetchSlot message;
        message.uid = next;
        message.position = position;
        messages.push_back(std::move(message));
        set.append(next);
    }
    highestSent = set.last();
    client.sendCommand(imapPrintf(client.headersOnly ? "UID FETCH %s (FLAGS BODY.PEEK[HEADER])"
                                                     : "UID FETCH %s (FLAGS BODY.PEEK[])",
                                  imapUidSet(set).constData()),
                       IMAPState::FetchingMessage, imapReply(this, &IMAPDownload::onMessageDone),
                       imapReply(this, &IMAPDownload::onMessageData));
    IMAPInFlight &command = client.inFlight.back();
    command.fetchesMessage = true;
    command.messages = std::move(messages);
    if (first)
        showFetchStatus(command.messages.front());
}

void IMAPDownload::showFetchStatus(const IMAPFetchSlot &message)
{
    // Shown for every message: both numbers go in in one pass over the text.
    client.setStatus((client.headersOnly ? IMAPFetcher::tr("Fetching header %1 of %2...")
                                         : IMAPFetcher::tr("Fetching message %1 of %2..."))
                         .arg(QString::number(message.position), QString::number(total)),
                     true);
}

IMAPInFlight *IMAPDownload::oldestFetch()
{
    for (IMAPInFlight &command : client.inFlight) {
        if (command.fetchesMessage)
            return &command;
    }
    return nullptr;
}

// The message that arrives next: the first one not yet in of the oldest fetches.
const IMAPFetchSlot *IMAPDownload::arrivingMessage() const
{
    for (const IMAPInFlight &command : client.inFlight) {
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
void IMAPDownload::onMessageData(IMAPInFlight &command, const IMAPResponse &response)
{
    IMAPFetchItems items;
    if (!items.read(response))
        return;
    quint32 fetchedUid = 0;
    QByteArray data;
    const bool hasBody = items.body(client.headersOnly, &data);
    const bool hasUid = items.uid(&fetchedUid);
    if (!hasUid && !hasBody)
        return;
    IMAPFetchSlot *message = nullptr;
    for (size_t i = command.settled; i < command.messages.size() && !message; ++i) {
        IMAPFetchSlot &candidate = command.messages[i];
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
    if (!client.online && Config::getInt(ConfigKey::CompressionThreshold) > 0)
        message->compressed = compressMessageAhead(data);
    // An expunge by another client ends the round with this message: nothing more is shown.
    if (const IMAPFetchSlot *next = arrivingMessage();
        next && !discardFetched && !(!client.online && client.offline.expungeSeen()))
        showFetchStatus(*next);
    // Only the oldest fetch stores: the messages of a later one wait for it.
    if (&command == oldestFetch() && storeArrived(command))
        fetchNextMessage();
}

// Stores, in order, the messages of a fetch that have arrived with every one before them;
// false when the client has failed.
bool IMAPDownload::storeArrived(IMAPInFlight &command, bool all)
{
    QPointer<IMAPFetcher> self(&client);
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
        IMAPFetchSlot message = std::move(command.messages[command.settled]);
        command.messages[command.settled].data.clear();
        ++command.settled;
        // An expunge by another client ends the run after the message it came with: what
        // was fetched behind it is fetched again by the next transfer, as it would not have
        // been asked for one at a time.
        if (!discardFetched && !storeMessage(message))
            return false;
        if (!self || client.failed)
            return false;
        if (!client.online && client.offline.expungeSeen())
            discardFetched = true;
    }
    return true;
}

void IMAPDownload::onMessageDone(IMAPInFlight &command, const IMAPResponse &response)
{
    // A message that vanished between the listing and its fetch comes without its bytes:
    // those before it are stored, and the job ends there, as it would one at a time.
    if (!storeArrived(command, true))
        return;
    if (!response.isOk() || command.settled < command.messages.size()) {
        client.unexpectedReply(command, response);
        return;
    }
    // A later fetch whose messages came before this one's reply stores them now.
    if (IMAPInFlight *next = oldestFetch(); next && !storeArrived(*next))
        return;
    fetchNextMessage();
}

// False when the client has failed.
bool IMAPDownload::storeMessage(const IMAPFetchSlot &message)
{
    Account *a = client.account();
    FetchedMessage fetched;
    fetched.target = client.selected;
    fetched.raw = message.data;
    if (message.compressed.valid())
        fetched.compressedRaw = message.compressed.get();
    fetched.headerOnly = client.headersOnly;
    fetched.account = a;
    fetched.serverId = int(message.uid);
    fetched.number = client.online ? int(message.uid) : 0;
    fetched.read = client.online && message.flags.seen;
    fetched.replied = client.online && message.flags.answered;
    fetched.flagged = client.online && message.flags.flagged;
    fetched.junk = client.online && message.flags.junk;
    QPointer<IMAPFetcher> self(&client);
    const auto storing = [&fetched] { return storeFetchedMessage(fetched); };
    const bool ok = client.online ? storing()
                                  : client.offline.store(message, client.serverUidValidity, storing);
    if (!self || client.failed)
        return false;
    // A message that did not reach the store stays on the server, unmarked, and its UID is
    // not recorded: the next transfer fetches it again.
    if (!ok) {
        // Nor is any message behind it stored on the way out, for the same reason.
        discardFetched = true;
        client.emitError(FetchMessageNotStored, QString(), true);
        return false;
    }
    ++stored;
    if (client.online) {
        if (client.selected)
            client.selected->setHighestUid(message.uid);
        return true;
    }
    return client.offline.stored(message);
}

// The messages asked for and not yet settled.
int IMAPDownload::fetchesInFlight() const
{
    size_t messages = 0;
    for (const IMAPInFlight &command : client.inFlight) {
        if (command.fetchesMessage)
            messages += command.messages.size() - command.settled;
    }
    return int(messages);
}

void IMAPDownload::showLiteralProgress(qint64 size, int percent)
{
    // No more often than the eye follows: small messages arrive by the thousand each
    // second, and building the text cost more than reading their lines. Asked first, as
    // finding the arriving message walks the window, on every line of every literal.
    const qint64 now = monotonicMillisecondsCoarse();
    if (progress.shownAt >= 0 && now - progress.shownAt < literalProgressIntervalMs)
        return;
    // The message that arrives is the first one awaited of the oldest fetch in flight.
    const IMAPFetchSlot *arriving = arrivingMessage();
    const int shown = arriving ? arriving->position : position;
    // A message arrives in many lines: the text is built only when it would change, and
    // the size is formatted once per literal.
    if (size == progress.size && shown == progress.position && percent == progress.percent)
        return;
    progress.shownAt = now;
    if (size != progress.size)
        progress.sizeText = formatSize(quint32(qMin<qint64>(size, 0xffffffff)));
    progress.size = size;
    progress.position = shown;
    progress.percent = percent;
    client.setStatus(
        IMAPFetcher::tr("Fetching %1 %2 of %3 (%4% of %5)...")
            .arg(client.headersOnly ? IMAPFetcher::tr("header") : IMAPFetcher::tr("message"),
                 QString::number(shown), QString::number(total), QString::number(percent),
                 progress.sizeText),
        false);
}
