// The per-message state users change, the counts that follow it, and locking into bin 0.
#include "store/group.h"

#include "store/binfile.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/keptconnection.h"
#include "store/storeports.h"

#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>

namespace {

using ServerSetter = bool (KeptConnection::*)(Group *, int, quint32, bool);

// Hands the change to the group's IMAP connection and leaves the index alone. A setter that
// returns this result has therefore changed no count and sent no update notice itself.
bool queueFlag(Group *group, int number, ServerSetter setter, bool value)
{
    KeptConnection *connection = keptConnection(group->account(), group, KeptSession::Imap);
    if (!connection)
        return false;
    return (connection->*setter)(group, number, quint32(group->serverId(number)), value);
}

} // namespace

// Decides whether a change goes through the connection or straight into the index. An IMAP group
// whose account is missing or disabled takes the index path.
bool Group::onServerRoute(bool localOnly) const
{
    if (!isImap() || localOnly)
        return false;
    Account *owner = account();
    if (!owner)
        return false;
    return !storeAccounts()->accountDisabled(owner);
}

// The flag setters share this pattern: a missing message fails, a value already in place succeeds
// without work, and otherwise the change goes to the server or into the index, never both in one
// call.
bool Group::setRead(int number, bool read, bool localOnly)
{
    const IndexRecord *record = indexRecord(this, number, true);
    if (!record)
        return false;
    if (record->has(IndexFlag::Read) == read)
        return true;
    // A message held unread stays unread until it is unlocked.
    if (read && record->has(IndexFlag::LockedUnread))
        return true;
    if (onServerRoute(localOnly))
        return queueFlag(this, number, &KeptConnection::setSeen, read);
    // Past the server route, the last argument is true only for an IMAP group without a usable
    // account; it marks the record SyncPending. A localOnly change leaves that mark unset.
    if (!indexSetRead(this, number, read, isImap() && !localOnly))
        return false;
    // The equality test above keeps this count right: with 5 unread, marking one message read
    // twice gives 4, not 3.
    unreadCount += read ? -1 : 1;
    groupStore().setDirty(true);
    notifyUpdated(number);
    return true;
}

bool Group::setReplied(int number, bool replied, bool localOnly)
{
    const IndexRecord *record = indexRecord(this, number, true);
    if (!record)
        return false;
    if (record->has(IndexFlag::Replied) == replied)
        return true;
    if (onServerRoute(localOnly))
        return queueFlag(this, number, &KeptConnection::setAnswered, replied);
    if (!indexSetReplied(this, number, replied, isImap() && !localOnly))
        return false;
    notifyUpdated(number);
    return true;
}

bool Group::setFlagged(int number, bool flagged, bool localOnly)
{
    const IndexRecord *record = indexRecord(this, number, true);
    if (!record)
        return false;
    if (record->has(IndexFlag::Flagged) == flagged)
        return true;
    if (onServerRoute(localOnly))
        return queueFlag(this, number, &KeptConnection::setFlagged, flagged);
    if (!indexSetFlagged(this, number, flagged, isImap() && !localOnly))
        return false;
    flaggedCount += flagged ? 1 : -1;
    groupStore().setDirty(true);
    notifyUpdated(number);
    return true;
}

bool Group::setJunk(int number, bool junk, bool localOnly)
{
    const IndexRecord *record = indexRecord(this, number, true);
    if (!record)
        return false;
    // The junk keywords go out even when the local bit agrees: the server may not.
    if (onServerRoute(localOnly))
        return queueFlag(this, number, &KeptConnection::setJunk, junk);
    if (record->has(IndexFlag::Junk) == junk)
        return true;
    if (!indexSetJunk(this, number, junk, isImap() && !localOnly))
        return false;
    notifyUpdated(number);
    return true;
}

// A locked message is refused in both directions, so its Deleted mark can be neither set nor
// cleared here.
bool Group::setDeleted(int number, bool deleted, bool localOnly)
{
    const IndexRecord *record = indexRecord(this, number, true);
    if (!record || record->has(IndexFlag::Locked))
        return false;
    if (record->has(IndexFlag::Deleted) == deleted)
        return true;
    if (onServerRoute(localOnly))
        return queueFlag(this, number, &KeptConnection::setDeleted, deleted);
    if (!indexSetDeleted(this, number, deleted, isImap() && !localOnly))
        return false;
    // Looked up again because indexSetDeleted also returns true when a lock made it leave the bit
    // alone; the notice goes out only if the bit now has the wanted value.
    const IndexRecord *after = indexRecord(this, number, true);
    if (after && after->has(IndexFlag::Deleted) == deleted)
        notifyUpdated(number);
    return true;
}

// Learned is kept for local groups only: an IMAP group reports success and records nothing.
bool Group::setLearned(int number, bool learned)
{
    if (isImap())
        return true;
    const IndexRecord *record = indexRecord(this, number, true);
    if (!record)
        return false;
    if (record->has(IndexFlag::Learned) == learned)
        return true;
    if (!indexSetLearned(this, number, learned))
        return false;
    notifyUpdated(number);
    return true;
}

bool Group::setLocked(int number, bool locked)
{
    if (isImap())
        return true;
    const IndexRecord *record = indexRecord(this, number, true);
    if (!record)
        return false;
    if (record->has(IndexFlag::Locked) == locked)
        return true;
    // Taken before moveToBin, which puts a new record in place of the one this pointer names.
    const bool heldUnread = record->has(IndexFlag::LockedUnread);
    // Bin 0 is never tidied or compacted by day; the outbox's messages leave soon anyway.
    if (locked && this != groupStore().outbox() && record->bin != 0 && !moveToBin(number, 0))
        return false;
    // The hold has to be cleared first, since setRead refuses to mark a held message read while
    // still returning true. Unlocking such a message thus makes it read, and a failure here leaves
    // it locked.
    if (!locked && heldUnread) {
        if (!indexSetLockedUnread(this, number, false) || !setRead(number, true, false))
            return false;
    }
    if (!indexSetLocked(this, number, locked))
        return false;
    notifyUpdated(number);
    return true;
}

// Locks a message and holds it unread. One that is already locked keeps its bin and only gains the
// hold.
bool Group::lockUnread(int number)
{
    if (isImap())
        return true;
    const IndexRecord *record = indexRecord(this, number, true);
    if (!record)
        return false;
    if (record->has(IndexFlag::LockedUnread))
        return true;
    const bool wasLocked = record->has(IndexFlag::Locked);
    const int bin = record->bin;
    if (!indexSetLockedUnread(this, number, true))
        return false;
    if (!wasLocked) {
        if (this != groupStore().outbox() && bin != 0 && !moveToBin(number, 0))
            return false;
        if (!indexSetLocked(this, number, true))
            return false;
        notifyUpdated(number);
    }
    // The hold set above blocks only a change to read, so this change to unread passes, and
    // setRead corrects the count if the message had been read.
    return setRead(number, false, false);
}

// Stops at the first failure; messages handled before it keep their new state.
bool Group::markAllRead(bool alsoUnflag)
{
    const bool server = onServerRoute(false);
    // The list of numbers is a snapshot and includes removed records, for which the lookup below
    // returns null.
    const QList<int> numbers = indexNumbers(this);
    for (const int number : numbers) {
        const IndexRecord *record = indexRecord(this, number, true);
        if (!record)
            continue;
        const bool read = record->has(IndexFlag::Read);
        const bool flagged = record->has(IndexFlag::Flagged);
        // With alsoUnflag, a message that is read but flagged must go on to setFlagged; without
        // it, that message is skipped.
        if (read && !(alsoUnflag && flagged))
            continue;
        // A message held unread stays so, but can still lose its flag below.
        if (!read && !record->has(IndexFlag::LockedUnread)) {
            if (server) {
                if (!queueFlag(this, number, &KeptConnection::setSeen, true))
                    return false;
            } else {
                if (!indexSetRead(this, number, true, isImap()))
                    return false;
                --unreadCount;
                groupStore().setDirty(true);
                notifyUpdated(number);
            }
        }
        // No test of the flag is needed: setFlagged returns true at once for an unflagged message.
        if (alsoUnflag && !setFlagged(number, false, false))
            return false;
    }
    return true;
}

// Stored in the index alone, for IMAP groups too. A new deadline also clears DealtWith there,
// while an unchanged one still sends the notice.
bool Group::setDeadline(int number, quint32 deadline)
{
    if (!indexSetDeadline(this, number, deadline))
        return false;
    notifyUpdated(number);
    return true;
}

// A negative argument leaves its count alone: setCounts(-1, 3, -1) can change only the unread
// count.
void Group::setCounts(int total, int unread, int flagged)
{
    bool changed = false;
    const auto update = [&changed](int &count, int value) {
        if (value >= 0 && value != count) {
            count = value;
            changed = true;
        }
    };
    update(messageCount, total);
    update(unreadCount, unread);
    update(flaggedCount, flagged);
    if (!changed)
        return;
    groupStore().setDirty(true);
    notifyUpdated(0);
}

Account *Group::messageAccount(int number)
{
    const IndexRecord *record = indexRecord(this, number, true);
    return record ? accountFor(record->accountId) : nullptr;
}

int Group::serverId(int number)
{
    const IndexRecord *record = indexRecord(this, number, true);
    return record ? record->serverId : 0;
}

// Leaves out locked and removed messages; a null owner means all accounts. The order is by bin,
// then number: message 7 in bin 1 and 9 in bin 0 come out as 9, 7.
QList<int> Group::messageNumbers(const Account *owner)
{
    return indexNumbersByBin(this, owner);
}

QMap<int, int> Group::messageNumberMap(const Account *owner)
{
    return indexNumberMap(this, owner);
}

// The new entry is written first, then the index is pointed at it, and only then is the old entry
// marked Removed. A step that fails before the last leaves the old entry unmarked.
bool Group::moveToBin(int number, int bin)
{
    const QByteArray raw = messageData(number, false);
    const IndexRecord *found = indexRecord(this, number, true);
    if (raw.isEmpty() || !found)
        return false;
    // Copied because the old bin and offset are still needed to find the old header after the
    // index record has been replaced.
    const IndexRecord old = *found;
    if (old.bin == bin)
        return true;
    IndexRecord moved = old;
    moved.bin = bin;
    // Dirty asks for a later write-back to the bin; the entry about to be written already takes
    // the current state.
    moved.flags &= ~IndexFlag::Dirty;
    if (!writeMessageToBin(raw, moved))
        return false;
    if (!indexReplaceRecord(this, moved)) {
        showMessage(MessageWarning, "Unable to update index");
        return false;
    }
    IndexRecord removed = old;
    removed.flags |= IndexFlag::Removed;
    removed.flags &= ~IndexFlag::Dirty;
    return rewriteBinHeader(removed);
}

bool Group::openBinForUpdate(int bin, QFile &file)
{
    // The kept append handle of that bin would write past a header we patch; drop it.
    if (openBinNumber == bin) {
        openBinFile.reset();
        openBinNumber = -1;
        openBinWritable = false;
    }
    file.setFileName(binPath(bin));
    return openPrivateFile(file, QIODevice::ReadWrite);
}

bool Group::rewriteBinHeader(const IndexRecord &record)
{
    QFile file;
    if (!openBinForUpdate(record.bin, file)) {
        showMessage(MessageWarning, "Unable to open message bin file");
        return false;
    }
    return writeBinHeader(file, record);
}

// Any outcome but Written counts as failure, including a header that belongs to another message.
bool Group::writeBinHeader(QFile &device, const IndexRecord &record)
{
    // The bin layer reports its own failures and marks the group for repair when the
    // header at that offset is not this message's.
    return ::rewriteBinHeader(*this, device, record) == HeaderRewrite::Written;
}
