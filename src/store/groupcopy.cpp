// Copying and moving messages between groups: locally through the store path, or queued
// on the server (UID COPY, APPEND) or behind the body of a header-only message.
#include "store/group.h"

#include "store/groupindex.h"
#include "store/keptconnection.h"
#include "store/storeports.h"

namespace {

int queueServerCopy(Group *source, int number, Group *target, bool move)
{
    const IndexRecord *found = indexRecord(source, number, true);
    if (!found)
        return 0;
    const IndexRecord record = *found;

    if (source->isImap() && target->isImap() && source->accountId == target->accountId) {
        KeptConnection *connection =
            keptConnection(source->account(), source, KeptSession::Imap);
        if (!connection)
            return 0;
        return connection->copyMessage(source, number, quint32(record.serverId), target, move)
                   ? -1
                   : 0;
    }

    if (target->isImap() && !record.has(IndexFlag::HeaderOnly)) {
        const QByteArray raw = source->messageData(number, false);
        if (raw.isEmpty())
            return 0;
        KeptConnection *connection =
            keptConnection(target->account(), target, KeptSession::Imap);
        if (!connection)
            return 0;
        return connection->appendMessage(target, raw, record.has(IndexFlag::Read),
                                         record.has(IndexFlag::Replied),
                                         record.has(IndexFlag::Flagged), record.storedTime,
                                         source, number, move)
                   ? -1
                   : 0;
    }

    // The body comes first; the copy runs again when it has arrived.
    source->pendingCopies.append(PendingCopy{source, number, target, move});
    source->fetchMessage(number);
    return -1;
}

} // namespace

int Group::copyMessage(int number, Group *target, bool move)
{
    if (!target)
        return 0;
    if ((isImap() && indexIsHeaderOnly(this, number)) || target->isImap())
        return queueServerCopy(this, number, target, move);

    if (!indexRecord(this, number, true))
        return 0;
    const QByteArray raw = messageData(number, false);
    const IndexRecord *found = indexRecord(this, number, true);
    if (raw.isEmpty() || !found)
        return 0;
    const IndexRecord record = *found;

    const int copied = target->storeMessageData(
        raw, record.has(IndexFlag::HeaderOnly), accountFor(record.accountId), record.serverId, 0,
        record.has(IndexFlag::Read), record.has(IndexFlag::Replied),
        record.has(IndexFlag::Flagged), record.score, record.colour, false);
    // -1: a newsgroup that already holds the article; the source may go like a copy.
    if (copied == 0)
        return 0;
    if (copied > 0) {
        target->setLocked(copied, record.has(IndexFlag::Locked));
        target->setLearned(copied, record.has(IndexFlag::Learned));
    }
    if (move && !deleteMessage(number, false, false, false))
        return 0;
    return copied;
}
