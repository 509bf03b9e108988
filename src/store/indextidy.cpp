#include "store/indextidy.h"

#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/storehooks.h"

#include <QFile>

namespace {

std::function<void(Group *)> &tidyHook()
{
    static std::function<void(Group *)> hook;
    return hook;
}

bool tidiable(const IndexRecord &record, qint64 cutoff, bool onlyRead)
{
    if (record.has(IndexFlag::Removed) || record.has(IndexFlag::Locked)
        || record.has(IndexFlag::Flagged))
        return false;
    if (qint64(record.storedTime) > cutoff)
        return false;
    return !onlyRead || record.has(IndexFlag::Read);
}

// The local copy with move into the tidy target: the target stores the bytes as a new
// message (new number, storing time, bin and deadline; Junk, Deleted and DealtWith not
// carried), Learned carries over, and the source message goes.
bool moveToTarget(Group *source, const IndexRecord &record, Group *target)
{
    QByteArray raw;
    {
        QFile bin(source->binPath(record.bin));
        if (bin.open(QIODevice::ReadOnly))
            raw = readFromBin(*source, bin, record.offset, record.number, false);
    }
    if (raw.isEmpty())
        return false;
    const int number = target->storeMessageData(
        raw, record.has(IndexFlag::HeaderOnly), accountFor(record.accountId), record.serverId, 0,
        record.has(IndexFlag::Read), record.has(IndexFlag::Replied),
        record.has(IndexFlag::Flagged), record.score, record.colour, false);
    if (number == 0)
        return false;
    if (number > 0 && record.has(IndexFlag::Learned))
        indexSetLearned(target, number, true);
    return source->deleteMessage(record.number, false, false, false);
}

} // namespace

void setTidyStepHookForTesting(std::function<void(Group *group)> hook)
{
    tidyHook() = std::move(hook);
}

bool tidyIndex(Group *group, qint64 cutoff, bool onlyRead, Group *moveTo)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return false;
    // Numbers first: storing into the target may evict this group's slot, so no record
    // pointer survives the loop.
    QList<int> numbers;
    for (const IndexRecord &record : std::as_const(slot->records)) {
        if (tidiable(record, cutoff, onlyRead))
            numbers.append(record.number);
    }
    // An IMAP target is filled through its server; the tidy has no route there and leaves
    // the messages where they are rather than losing them.
    if (moveTo && moveTo->isImap())
        numbers.clear();

    for (const int number : std::as_const(numbers)) {
        const IndexRecord *found = indexRawRecord(group, number);
        if (!found || !tidiable(*found, cutoff, onlyRead))
            continue;
        const IndexRecord record = *found;
        if (moveTo) {
            if (!moveToTarget(group, record, moveTo))
                return false;
        } else {
            group->messageRemoved(&record);
            if (!indexRemove(group, number))
                return false;
        }
    }
    if (tidyHook())
        tidyHook()(group);
    if (!flushIndex(group, true))
        return false;
    indexForget(group);
    return true;
}

bool indexDeleteMarked(Group *group, bool useWasteBasket)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return false;
    QList<int> numbers;
    for (const IndexRecord &record : std::as_const(slot->records)) {
        if (record.has(IndexFlag::Deleted) && !record.has(IndexFlag::Removed))
            numbers.append(record.number);
    }
    bool done = true;
    for (const int number : std::as_const(numbers))
        done = group->deleteMessage(number, useWasteBasket, false, true) && done;
    group->messageRemoved(nullptr);
    return done;
}
