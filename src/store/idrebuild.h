#pragma once

#include "store/messageidtable.h"

#include <QList>

class Group;

// Starts the Message-ID table afresh and adds every live, undeleted message of every group
// from its Overview file.
bool rebuildIdDatabase();

// Adds (and logs) the Message-ID of every live, undeleted message of the group. An Overview
// file that cannot be opened is reported and the group passed over (true).
bool addGroupMessageIds(Group *group);

// The Message-ID of every live, undeleted message of the group from its Overview file;
// false (reported) when that file cannot be read.
bool groupLiveMessageIds(Group *group, QList<MessageIdGroups::NamedCopy> &copies);
// The same for every group: the table's repair when its log is damaged. A group whose
// Overview cannot be read is reported and passed over.
bool allLiveMessageIds(QList<MessageIdGroups::NamedCopy> &copies);
