#include "store/indexfigures.h"

#include "store/group.h"
#include "store/grouplist.h"

void IndexFigures::applyTo(Group *group, int first, int last) const
{
    if (group->messageCount != count || group->unreadCount != unread
        || group->flaggedCount != flagged) {
        group->messageCount = count;
        group->unreadCount = unread;
        group->flaggedCount = flagged;
        groupsDirty = true;
    }
    if (group->lowestNumber != first) {
        group->lowestNumber = first;
        groupsDirty = true;
    }
    if (last > group->highestNumber) {
        group->highestNumber = last;
        groupsDirty = true;
    }
}
