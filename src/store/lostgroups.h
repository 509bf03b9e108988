#pragma once

#include <QList>
#include <QString>

// Offers every directory under "Groups" that no group owns: add it back as a group, skip
// it, or delete it.
bool scanForLostGroups();

// Deletes the directory of group id with everything in it.
bool deleteGroupDirectory(int id);

// "Groups/<id>/Group" in the configuration directory.
QString groupFilePathById(int id);

class Account;
class Group;

// The ids of the numbered directories under groupsDirectory that no group owns, ascending.
QList<int> unownedGroupDirectoryIds(const QString &groupsDirectory);

// Lists a lost directory's group again under its own id: every count and field 0 or empty,
// as its index sets them when it is first loaded; no defaults, no Group file written.
Group *addLostGroup(int id, const QString &name, GroupType type, Account *account);
