/*
 * Carries figures counted from index records into the group's entry, marking the groups file for
 * saving only where a value differs.
 */
#include "store/indexfigures_p.h"

#include "store/group.h"
#include "store/grouplist.h"

void IndexFigures::applyTo(Group *group, int first, int last) const
{
    if (group->messageCount != count || group->unreadCount != unread
        || group->flaggedCount != flagged) {
        group->messageCount = count;
        group->unreadCount = unread;
        group->flaggedCount = flagged;
        groupStore().setDirty(true);
    }
    if (group->lowestNumber != first) {
        group->lowestNumber = first;
        groupStore().setDirty(true);
    }
    // With a highest number of 120 and a last record of 115, 120 stays, whereas the lowest number
    // follows the index both up and down.
    if (last > group->highestNumber) {
        group->highestNumber = last;
        groupStore().setDirty(true);
    }
}
