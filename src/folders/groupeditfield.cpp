/*
 * Wraps a single-choice GroupEdit behind plain group ids, turning groups into ids on reading and
 * ids into groups on setting, and passes on its change signal.
 */
#include "folders/groupeditfield.h"

#include "folders/groupedit.h"
#include "store/group.h"
#include "store/grouplist.h"

#include <QHBoxLayout>

GroupEditField::GroupEditField(const QList<GroupType> &groupTypes, QWidget *parent)
    : GroupField(parent), field(new GroupEdit(GroupPickerMode::PickGroup, groupTypes, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field);
    setFocusProxy(field);
    connect(field, &GroupEdit::groupsChanged, this, &GroupField::groupChanged);
}

int GroupEditField::groupId() const
{
    const QList<Group *> chosen = field->groups();
    // Id 0 stands for no group in both directions, also after the chosen one was deleted.
    return chosen.isEmpty() ? 0 : chosen.first()->id;
}

void GroupEditField::setGroupId(int id)
{
    field->setGroup(id ? findGroupById(id) : nullptr);
}
