#pragma once

#include <QList>

class Group;

// One stored message: its group (null when gone) and its number in that group.
struct MessageRef
{
    Group *group = nullptr;
    int number = 0;
};

using MessageRefList = QList<MessageRef>;
