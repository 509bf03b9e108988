#pragma once

// The housekeeping pass over every group marked NeedsRepair (when "AutoRepairs" is set):
// local groups are rebuilt from their bin files, IMAP groups emptied to be fetched again.
// False when a repair failed; the pass goes on with the other groups.
bool repairDamagedGroups();

class Group;

// What a repair found: messages kept, messages that may have been lost, and messages the
// group's index did not list that were taken back in.
struct RepairFigures
{
    int kept = 0;
    int lost = 0;
    int recovered = 0;
};

// Group::repair without its boxes, for a caller that reports many repairs in one: false
// when the repair failed (the group stays marked).
bool repairWithoutBoxes(Group *group, RepairFigures *figures);
