#pragma once

#include <QString>

// Offers every directory under "Groups" that no group owns: add it back as a group, skip
// it, or delete it.
bool scanForLostGroups();

// Deletes the directory of group id with everything in it.
bool deleteGroupDirectory(int id);

// "Groups/<id>/Group" in the configuration directory.
QString groupFilePathById(int id);
