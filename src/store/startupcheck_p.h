#pragma once

#include <QtGlobal>

// The check of the store's files at start, before the window opens: the group list against
// the "Groups" directory, and each group's Index against its bin files, cheaply. A group
// whose files are as the last save left them (none written after the groups file that was
// read) costs a directory listing; only one written since (a kill, or a file changed from
// outside) has its Index read and held against its bins' sizes, the headers its first and
// last records name, and the entries behind the last. What does not agree is marked for
// repair, the repairs run at once, and one box tells what was damaged and what came back.

// When the groups file last changed, taken before the groups are loaded (their loading
// may write it). 0 when there is none.
qint64 groupsFileTimeForCheck();

// Runs the check over the loaded groups; false only when a repair failed (the group stays
// marked for the housekeeping pass). groupsFileTime is what groupsFileTimeForCheck gave
// before the load.
bool checkStoreFilesAtStart(qint64 groupsFileTime);

// The store's start step: the groups file's time, loadGroups, then the check.
bool loadGroupsAtStart();
