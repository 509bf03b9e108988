/*
 * Groups stored messages so that they are flushed together and recorded in the account's journal
 * under the client's serial. The constructor opens the journal entry, store runs the caller's
 * function while aboutToStore notes each group and number, and save flushes those groups. A
 * successful save is then committed to the journal; a failed one withdraws the noted messages.
 * finish closes the entry.
 */
#include "transfer/fetchbatch_p.h"

#include "accounts/account.h"
#include "accounts/fetchjournal.h"
#include "store/group.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "transfer/fetcher.h"

namespace {

constexpr int defaultMessages = 100;
constexpr qint64 defaultBytes = 8 * 1024 * 1024;
constexpr int defaultMilliseconds = 1000;

int batchMessages = defaultMessages;
qint64 batchBytes = defaultBytes;
int batchMilliseconds = defaultMilliseconds;

std::function<void(FetchStep)> &fetchStepHook()
{
    // Built on first use, and empty until a test sets it.
    static std::function<void(FetchStep)> hook;
    return hook;
}

} // namespace

void setFetchStepHookForTesting(std::function<void(FetchStep step)> hook)
{
    fetchStepHook() = std::move(hook);
}

void reachedFetchStep(FetchStep step)
{
    if (fetchStepHook())
        fetchStepHook()(step);
}

void FetchBatch::setLimitsForTesting(int messages, qint64 bytes, int milliseconds)
{
    batchMessages = messages > 0 ? messages : defaultMessages;
    batchBytes = bytes > 0 ? bytes : defaultBytes;
    batchMilliseconds = milliseconds > 0 ? milliseconds : defaultMilliseconds;
}

FetchBatch::FetchBatch(Fetcher *client, bool syncJournal, bool flushEach)
    : account(client->account())
    , serial(client->serial())
    , syncJournal(syncJournal)
    , flushEach(flushEach)
{
    if (account)
        account->fetchJournal().begin(serial);
}

FetchBatch::~FetchBatch()
{
    // Has no effect after an explicit finish. Messages still waiting are not saved here, so save
    // must be called before.
    finish(false);
}

bool FetchBatch::store(const QByteArray &key, quint32 context, qint64 size,
                       const std::function<bool()> &storing)
{
    FetchJournal *journal = account ? &account->fetchJournal() : nullptr;
    // The key must be in place before storing runs, because aboutToStore journals its lines
    // without passing one.
    if (journal)
        journal->setKey(serial, key, context);
    storesOfMessage = 0;
    bool done = false;
    {
        // The inner block ends the watching before the key is cleared.
        WatchedStores watching(this);
        done = storing();
    }
    if (journal)
        journal->setKey(serial, QByteArray());
    if (!done) {
        // What it wrote was taken back by the store; its lines must not count as saved
        // when the batch it came with is.
        if (journal && storesOfMessage > 0)
            journal->cancelled(serial, key);
        return false;
    }
    // Success without a store means the message was left nowhere, so the journal is told it was
    // handled; if that fails, the message does not join the batch.
    if (journal && storesOfMessage == 0 && !journal->handled(serial, key))
        return false;
    // Time counts from the batch's first message, so a wait before it does not make the batch due.
    if (messages == 0)
        openedAt = monotonicMillisecondsCoarse();
    ++messages;
    bytes += size;
    return true;
}

bool FetchBatch::aboutToStore(Group *group, const IndexRecord &record, qint64 binOffset)
{
    if (account && !account->fetchJournal().aboutToStore(group, record, binOffset))
        return false;
    // Counted per copy: a message put in two groups adds two entries to stored but one to
    // messages.
    ++storesOfMessage;
    stored.append({group, record.number});
    if (!groups.contains(group))
        groups.append(group);
    return true;
}

bool FetchBatch::due() const
{
    if (!flushEach || messages == 0)
        return false;
    // No timer runs; the time limit takes effect when the caller next asks.
    return messages >= batchMessages || bytes >= batchBytes
           || monotonicMillisecondsCoarse() - openedAt >= batchMilliseconds;
}

bool FetchBatch::save()
{
    // A failed storing can leave entries in stored while messages is 0, so both are tested.
    if (messages == 0 && stored.isEmpty())
        return true;
    FetchJournal *journal = account ? &account->fetchJournal() : nullptr;
    // The journal goes first: if its sync fails, no group is flushed.
    bool saved = !syncJournal || !journal || journal->sync();
    for (Group *group : std::as_const(groups)) {
        if (saved && group)
            saved = group->saveStored();
    }
    // Groups flushed before the failure are undone too, newest message first.
    if (!saved) {
        // Not one of them counts as stored: the next transfer fetches them all again.
        for (qsizetype i = stored.size() - 1; i >= 0; --i) {
            if (Group *group = stored.at(i).group)
                group->withdrawStoredMessage(stored.at(i).number);
        }
    } else {
        // Here the groups are saved but the journal has not yet been told, a state a test can stop
        // in.
        reachedFetchStep(FetchStep::BatchSaved);
        if (journal)
            journal->committed(serial);
    }
    stored.clear();
    groups.clear();
    messages = 0;
    bytes = 0;
    return saved;
}

void FetchBatch::finish(bool stateSaved)
{
    if (finished)
        return;
    finished = true;
    if (account)
        account->fetchJournal().end(serial, stateSaved);
}
