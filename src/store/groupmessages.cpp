// Whether a message exists and the removal notice for one or many messages.
#include "store/group.h"

#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/storeevents.h"


bool Group::hasMessage(int number)
{
    return indexRecord(this, number, true) != nullptr;
}

// With a null record both signals carry number 0 and nothing else happens: no counter changes, and
// the group list is not marked dirty.
void Group::messageRemoved(const IndexRecord *record)
{
    const int number = record ? record->number : 0;
    emit messagePreDeleted(this, number);
    emit messageDeleted(this, number);
    if (!record)
        return;
    emit storeEvents().messageRemoved(this, number);
    --messageCount;
    // The record's flags decide which counters drop: an unread flagged message lowers all three.
    if (!record->has(IndexFlag::Read))
        --unreadCount;
    if (record->has(IndexFlag::Flagged))
        --flaggedCount;
    groupStore().setDirty(true);
    notifyUpdated(0);
}
