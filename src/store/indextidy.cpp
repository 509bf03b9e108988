#include "store/indextidy.h"

#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/indexfile.h"
#include "store/storeevents.h"

#include "toolkit/util/passevents.h"
#include "toolkit/util/showmessage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <array>

namespace {

std::function<void(Group *)> &tidyHook()
{
    static std::function<void(Group *)> hook;
    return hook;
}

QSet<const Group *> &tidiedGroups()
{
    static QSet<const Group *> groups;
    return groups;
}

// A slice of the removal pass ends after this long; a test may end it after so many steps.
constexpr qint64 tidySliceMilliseconds = 25;
qsizetype testMessagesPerSlice = 0;

// The removal pass of a large group takes seconds: between two slices of it the window's
// events are served and the status bar shows how far it is. Every message is removed or
// moved whole within a slice, and the headers of a bin written back whole, so whatever an
// event does in between (or a quit) finds the index consistent. A group deleted meanwhile, the source or the target of a move, ends the
// pass; an open begun meanwhile is finished before the next slice, as the tidy's start does.
class TidySlices
{
public:
    TidySlices(Group *group, Group *moveTo, qsizetype steps)
        : sourceAddress(group), source(group), target(moveTo), moving(moveTo != nullptr), total(steps)
    {
        tidiedGroups().insert(group);
        clock.start();
    }
    ~TidySlices()
    {
        tidiedGroups().remove(sourceAddress);
        if (reported)
            emit storeEvents().progress(0, 0);
    }
    TidySlices(const TidySlices &) = delete;
    TidySlices &operator=(const TidySlices &) = delete;

    // One step done; false when the pass is to stop because a group went meanwhile.
    bool stepDone()
    {
        ++done;
        const bool sliceOver = testMessagesPerSlice > 0 ? done % testMessagesPerSlice == 0
                                                        : clock.elapsed() >= tidySliceMilliseconds;
        if (!sliceOver || done >= total)
            return true;
        emit storeEvents().progress(int(done), int(total));
        reported = true;
        servePassEvents();
        if (!groupsLeft())
            return false;
        source->settleOpening();
        clock.restart();
        return true;
    }
    // One bin of the write-back done: the window is served when the slice is over (a test's
    // count of steps takes a bin for one). False when the group went meanwhile.
    bool betweenBins()
    {
        ++binsWritten;
        const bool sliceOver = testMessagesPerSlice > 0 ? binsWritten % testMessagesPerSlice == 0
                                                        : clock.elapsed() >= tidySliceMilliseconds;
        if (!sliceOver)
            return true;
        servePassEvents();
        if (!source)
            return false;
        source->settleOpening();
        clock.restart();
        return true;
    }
    bool sourceLeft() const { return !source.isNull(); }
    bool groupsLeft() const { return source && (!moving || target); }

private:
    const Group *sourceAddress;
    QPointer<Group> source;
    QPointer<Group> target;
    bool moving;
    qsizetype total;
    qsizetype done = 0;
    qsizetype binsWritten = 0;
    bool reported = false;
    QElapsedTimer clock;
};

bool tidiable(const IndexRecord &record, qint64 cutoff, bool onlyRead)
{
    if (record.has(IndexFlag::Removed) || record.has(IndexFlag::Locked)
        || record.has(IndexFlag::Flagged))
        return false;
    if (qint64(record.storedTime) > cutoff)
        return false;
    return !onlyRead || record.has(IndexFlag::Read);
}

// The tidy's write-back of changed records into one bin's headers, before the flush writes
// the Index. A bin left without live records is passed over: the compaction that follows
// deletes it whole. The others are patched in the order of their offsets through unbuffered
// files, so each 84-byte header costs 84 bytes read rather than a whole read buffer, which
// over the thousands of records of a tidy came to many times the bins' size. The records
// are found afresh for each bin: between two bins the window is served, and a flush
// meanwhile (the slot evicted) has written the headers and dropped the removed records.
bool writeBackTidiedBin(Group *group, int bin)
{
    GroupIndex *slot = indexFor(group);
    if (!slot)
        return false;
    QList<IndexRecord> &records = slot->records;
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const IndexRecord &record = records.at(i);
        if (record.has(IndexFlag::Dirty) && record.bin == bin)
            changed.append(i);
    }
    if (changed.isEmpty())
        return true;
    if (indexBinBytes(records, bin, true) == 0) {
        for (const qsizetype i : std::as_const(changed)) {
            if (records.at(i).has(IndexFlag::Removed))
                records[i].flags &= ~IndexFlag::Dirty;
        }
        return true;
    }
    std::sort(changed.begin(), changed.end(), [&records](qsizetype a, qsizetype b) {
        return records.at(a).offset < records.at(b).offset;
    });
    QFile file(group->binPath(bin));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered | QIODevice::ExistingOnly)) {
        showMessage(MessageWarning, "Unable to open message bin file");
        return false;
    }
    for (const qsizetype i : std::as_const(changed)) {
        IndexRecord written = records.at(i);
        written.flags &= ~IndexFlag::Dirty;
        if (rewriteBinHeader(*group, file, written) == HeaderRewrite::Failed)
            return false;
        records[i].flags &= ~IndexFlag::Dirty;
    }
    return true;
}

} // namespace

void setTidyStepHookForTesting(std::function<void(Group *group)> hook)
{
    tidyHook() = std::move(hook);
}

bool tidyUnderWay(const Group *group)
{
    return tidiedGroups().contains(group);
}

void setTidySliceForTesting(int messages)
{
    testMessagesPerSlice = qMax(messages, 0);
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

    const auto stillTidiable = [&](int number) {
        const IndexRecord *found = indexRawRecord(group, number);
        return found && tidiable(*found, cutoff, onlyRead);
    };
    const bool localMove = moveTo && !moveTo->isImap();
    TidySlices slices(group, moveTo, localMove ? 2 * numbers.size() : numbers.size());
    // Messages leave from the highest number down. Removing the group's lowest message
    // makes the index look for the next live one from its first record, so going upwards
    // (oldest first, which is what a tidy takes) would walk every record removed before,
    // once per message.
    if (!moveTo) {
        for (auto it = numbers.crbegin(); it != numbers.crend(); ++it) {
            if (stillTidiable(*it)) {
                const IndexRecord record = *indexRawRecord(group, *it);
                group->messageRemoved(&record);
                if (!indexRemove(group, *it))
                    return false;
            }
            if (!slices.stepDone())
                break;
        }
    } else if (!localMove) {
        // Appended on the target's server; each source goes when the server has it.
        for (const int number : std::as_const(numbers)) {
            if (stillTidiable(number) && group->copyMessage(number, moveTo, true) == 0)
                return false;
            if (!slices.stepDone())
                break;
        }
    } else {
        // The copy with move in two passes: the target stores the messages in age order
        // under the copy rules (a link record giving the bytes of the message it names),
        // then the sources go from the top down. A failed copy still lets the messages
        // copied before it leave, so none stays in both groups; a target deleted meanwhile
        // took the copies with it, so its sources stay.
        QList<int> copied;
        bool allCopied = true;
        for (const int number : std::as_const(numbers)) {
            if (stillTidiable(number)) {
                if (group->copyMessage(number, moveTo, false) == 0) {
                    allCopied = false;
                    break;
                }
                copied.append(number);
            }
            if (!slices.stepDone()) {
                copied.clear();
                break;
            }
        }
        for (auto it = copied.crbegin(); it != copied.crend(); ++it) {
            if (!group->deleteMessage(*it, false, false, false))
                return false;
            if (!slices.stepDone())
                break;
        }
        if (!allCopied)
            return false;
    }
    if (!slices.sourceLeft())
        return true;
    if (tidyHook())
        tidyHook()(group);
    for (int bin = 0; bin < binCount; ++bin) {
        if (!writeBackTidiedBin(group, bin))
            return false;
        if (!slices.betweenBins())
            return true;
    }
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
