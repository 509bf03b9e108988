/*
 * Fills a combo box with groups, storing each group's id rather than its pointer as entry data; 0
 * marks the blank entry, and group() looks the id up afresh.
 */
#include "app/groupchoicebox_p.h"

#include "store/group.h"
#include "store/grouplist.h"

#include <algorithm>

GroupChoiceBox::GroupChoiceBox(const QList<GroupType> &types, QWidget *parent)
    : QComboBox(parent), allowedTypes(types)
{
    reload();
}

void GroupChoiceBox::reload()
{
    // Read before clear() drops it; 0 on the first fill.
    const int chosen = currentData().toInt();
    clear();
    addItem(QString(), 0);
    GroupPtrList groups;
    for (Group *group : groupStore().groups())
        if (allowedTypes.contains(group->type))
            groups.append(group);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group *a, const Group *b) { return compareGroups(a, b) < 0; });
    for (Group *group : groups)
        addItem(group->name(true, true), group->id);
    // findData gives -1 for a group that is gone, and max turns that into 0, the blank entry.
    setCurrentIndex(std::max(0, findData(chosen)));
}

Group *GroupChoiceBox::group() const
{
    const int id = currentData().toInt();
    return id ? findGroupById(id) : nullptr;
}

void GroupChoiceBox::setGroup(Group *group)
{
    const int index = group && allowedTypes.contains(group->type) ? findData(group->id) : -1;
    setCurrentIndex(std::max(0, index));
}
