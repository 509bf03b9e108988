// Reading stored messages, asking the server for the bodies of header-only ones, and
// putting a fetched body in place of its stored header block.
#include "store/group.h"

#include "store/binfile.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/keptconnection.h"
#include "store/storeports.h"
#include "store/storedmessagereader.h"
#include "store/storing.h"
#include "store/textindex.h"

#include "message/headertext.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/onlinestate.h"
#include "toolkit/util/showmessage.h"

#include <QFile>

namespace {

// Serves a message from the store or asks the account's server for its body when only the header
// block is held. fetchMessage picks between the two: queueBodyRequest hands the request to a kept
// connection chosen by account type, and emitStoredCopy emits what is on disk. A fetched body
// comes in through slotMessageFetched, which checks it against the stored Message-ID, has
// replaceMessage swap it in, runs the copies that waited for it, and then emits messageFetched.
bool queueBodyRequest(Group *group, const IndexRecord &record)
{
    Account *owner = accountFor(record.accountId);
    if (!owner || storeAccounts()->accountDisabled(owner))
        return false;
    switch (storeAccounts()->accountType(owner)) {
    case AccountType::POP3: {
        const QString uidl = storeAccounts()->accountUidl(owner, record.serverId);
        if (uidl.isEmpty())
            return false;
        KeptConnection *connection = keptConnection(owner, group, KeptSession::Pop);
        return connection && connection->fetchMessage(group, record.number, uidl);
    }
    case AccountType::News: {
        KeptConnection *connection = keptConnection(owner, group, KeptSession::Nntp);
        return connection && connection->fetchArticle(group, record.serverId, record.number);
    }
    case AccountType::OfflineIMAP:
    case AccountType::OnlineIMAP: {
        KeptConnection *connection = keptConnection(owner, group, KeptSession::Imap);
        // IMAP UIDs are 32-bit, hence the narrowing of serverId; the local number goes along to
        // name the stored message.
        return connection
            && connection->fetchBody(group, quint32(record.serverId), record.number);
    }
    case AccountType::None:
    case AccountType::SMTP:
    case AccountType::Batch:
        break;
    }
    return false;
}

} // namespace

QByteArray Group::messageData(int number, bool quiet)
{
    StoredMessageReader reader;
    return reader.read(this, number, quiet);
}

bool Group::emitStoredCopy(int number)
{
    const QByteArray raw = messageData(number, false);
    if (raw.isEmpty())
        return false;
    Message message(raw, this, number, messageAccount(number));
    emit messageFetched(this, number, message);
    return true;
}

// True means either that messageFetched has already been emitted or that a request is queued and
// the signal comes later, from slotMessageFetched.
bool Group::fetchMessage(int number)
{
    const IndexRecord *found = indexRecord(this, number, true);
    if (found && found->has(IndexFlag::HeaderOnly)
        && Config::getBool(ConfigKey::AutoFetchBodies) && isOnline()) {
        const IndexRecord record = *found;
        if (queueBodyRequest(this, record))
            return true;
        // The request could not go out: the header block is still worth showing, as it
        // would be offline.
    }
    return emitStoredCopy(number);
}

void Group::slotMessageFetched(Group *group, int number, QByteArray &raw)
{
    if (group != this)
        return;
    // The line goes in before the Message is built, so the stored bytes and the emitted message
    // both carry it. Number 42 in misc.test ends it with "misc.test:42".
    if (isNewsgroup())
        insertXref(raw, "XRef: orvane " + rawName.toUtf8() + ':' + QByteArray::number(number));

    // Must be read before replaceMessage, after which the stored copy is the fetched one.
    const QString storedId =
        headerValue(messageData(number, true), "Message-ID", false).trimmed();
    Message message(raw, this, number, messageAccount(number));
    if (message.messageId().trimmed() != storedId) {
        showMessage(MessageInformation,
                    "The ID of the message just fetched doesn't match the ID originally "
                    "fetched");
        return;
    }
    if (!replaceMessage(number, raw, false))
        return;

    // Matches are taken out of pendingCopies before any copy runs, so copyMessage never works
    // under this loop. The index stays put after a removal: with matches at 0 and 1, removing the
    // first moves the second to 0. The append must precede removeAt, which ends the reference's
    // validity.
    QList<PendingCopy> waiting;
    for (qsizetype i = 0; i < pendingCopies.size();) {
        const PendingCopy &copy = pendingCopies.at(i);
        if (copy.source == this && copy.number == number) {
            waiting.append(copy);
            pendingCopies.removeAt(i);
        } else {
            ++i;
        }
    }
    for (const PendingCopy &copy : std::as_const(waiting)) {
        // The target may have been deleted while the body was on its way.
        if (groupStore().groups().contains(copy.target))
            copyMessage(number, copy.target, copy.move);
    }
    emit messageFetched(this, number, message);
}

bool Group::replaceMessage(int number, const QByteArray &raw, bool rewriteOverview)
{
    // Work on the whole group waits for an open under way to finish.
    settleOpening();
    // The bytes belong where the message lives; a link's own record stays as it is.
    if (Group *holder = messageHolder(this, number); holder != this) {
        const IndexRecord *link = indexRawRecord(this, number);
        // In a link's record serverId is the message's number in the holder, so the call continues
        // with that number.
        return link && holder->replaceMessage(link->serverId, raw, rewriteOverview);
    }
    const IndexRecord *found = indexRecord(this, number, true);
    if (!found)
        return false;
    const IndexRecord old = *found;
    Message message(raw);

    IndexRecord fresh = old;
    fresh.flags &= ~(IndexFlag::HeaderOnly | IndexFlag::Dirty);
    // The flag is only ever added here; one already set on the old record stays.
    if (hasAttachments(message.contentType(), raw))
        fresh.flags |= IndexFlag::Attachments;
    if (rewriteOverview) {
        const qint64 sent = message.date();
        fresh.sentDate = recordTime(sent);
        fresh.receivedDate = recordTime(message.receivedDate(sent));
    }
    IndexRecord removed = old;
    removed.flags |= IndexFlag::Removed;
    removed.flags &= ~IndexFlag::Dirty;

    // The order matters: the new entry is written first, then the old one is marked Removed, and
    // the index switches last. A failed write therefore leaves the old entry and its index record
    // as they were.
    if (!writeMessageToBin(raw, fresh) || !rewriteBinHeader(removed)
        || !indexReplaceRecord(this, fresh))
        return false;
    textIndexMessageStored(this, number, raw);
    if (rewriteOverview) {
        const QString line = message.overviewLine(number);
        // By now the body and index record are already replaced, so false here doesn't mean the
        // message is unchanged.
        if (!indexRewriteOverview(this, line))
            return false;
        // A closed group keeps no summaries: the rewritten file is all there is to update.
        if (overviews.byNumber.contains(number))
            updateOverview(number, line);
    }
    notifyUpdated(number);
    return true;
}
