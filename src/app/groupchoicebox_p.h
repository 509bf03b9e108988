#pragma once

#include <QComboBox>
#include <QList>

#include "store/grouptypes.h"

class Group;

// The group field of the import dialog until the folder windows bring the real one: a list
// of the existing groups of the allowed types, in folder-tree order. It can also hold no
// group (the empty first entry), which the dialog refuses.
class GroupChoiceBox : public QComboBox
{
    Q_OBJECT

public:
    GroupChoiceBox(const QList<GroupType> &allowedTypes, QWidget *parent);

    // Rebuilds the entries from the group list, keeping the chosen group when it still exists.
    void reload();
    Group *group() const;
    // A group of another type, or null, leaves the field empty.
    void setGroup(Group *group);

private:
    QList<GroupType> allowedTypes;
};
