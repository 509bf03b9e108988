// Deleting messages: through the waste basket, by the IMAP Deleted mark, or at once.
#include "store/group.h"

#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/indextidy.h"
#include "store/keptconnection.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

// A true result means the message was removed, marked or handed on, so an IMAP or queued removal
// may still be under way. A locked message is refused before anything changes, and useWasteBasket
// is only a wish that the settings below can withdraw.
bool Group::deleteMessage(int number, bool useWasteBasket, bool localOnly, bool quiet)
{
    if (indexIsLocked(this, number))
        return false;
    if (!Config::getBool(ConfigKey::UseWasteBasket)
        || (isNewsgroup() && !Config::getBool(ConfigKey::UseWasteBasketForNews)))
        useWasteBasket = false;

    if (!isImap() && useWasteBasket && groupStore().wasteBasket()
        && groupStore().wasteBasket() != this) {
        // Set on the source before the copy, because copyMessage hands the source's Read and
        // Flagged bits to the new message.
        if (Config::getBool(ConfigKey::MarkWasteAsRead)) {
            setRead(number, true);
            setFlagged(number, false);
        }
        Group *waste = groupStore().wasteBasket();
        // For a local copy the move flag makes copyMessage call deleteMessage again with the waste
        // basket off, so the second call removes the record below instead of copying again.
        const int copied = copyMessage(number, waste, true);
        if (copied == 0)
            return false;
        // A result of -1 gives no number in the waste basket to record the origin on.
        if (copied > 0)
            waste->setOriginalGroup(copied, this);
        return true;
    }

    if (isImap() && !localOnly)
        return setDeleted(number, true);

    const IndexRecord *found = indexRecord(this, number, true);
    if (!found) {
        if (!quiet)
            showMessage(MessageWarning, "Message not found");
        return false;
    }
    const IndexRecord record = *found;
    messageRemoved(&record);
    return indexRemove(this, number);
}

bool Group::expunge(bool useWasteBasket)
{
    // Work on the whole group waits for an open under way to finish.
    settleOpening();
    if (!isImap())
        return indexDeleteMarked(this, useWasteBasket);
    KeptConnection *connection = keptConnection(account(), this, KeptSession::Imap);
    return connection && connection->expunge(this);
}

bool Group::checkUnlocked(int number, QWidget *parent)
{
    if (!indexIsLocked(this, number))
        return true;
    showMessageTo(parent, MessageInformation,
                  "You are attempting to delete or move a locked message.\n"
                  "To do this you must first unlock the message and then\n"
                  "reattempt the operation.");
    return false;
}

bool Group::setOriginalGroup(int number, const Group *group)
{
    return indexSetOriginalGroup(this, number, group);
}

// A queued move leaves its source in place when copyMessage returns -1; it goes here, once the
// copy is reported. In an IMAP group this deletion sets the Deleted mark.
void Group::slotMessageCopied(Group *group, int number, Group * /*target*/, bool move)
{
    if (group == this && move)
        deleteMessage(number, false, false, false);
}

void Group::slotMessageAppended(Group *group, int number, Group *target, bool move)
{
    slotMessageCopied(group, number, target, move);
}
