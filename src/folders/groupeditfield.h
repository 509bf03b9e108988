#pragma once

#include "store/grouptypes.h"
#include "toolkit/options/groupfield.h"

#include <QList>

class GroupEdit;

// The options dialog's one-group field: a group field of the folder windows (icon, name and
// "Change..." with the group picker) behind the toolkit's id-only face.
class GroupEditField : public GroupField
{
    Q_OBJECT

public:
    GroupEditField(const QList<GroupType> &groupTypes, QWidget *parent);

    int groupId() const override;
    void setGroupId(int id) override;
    GroupEdit *edit() const { return field; }

private:
    GroupEdit *field;
};
