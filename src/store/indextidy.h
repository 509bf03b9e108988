#pragma once

#include <QtGlobal>

#include <functional>

class Group;

// Removes (or, with moveTo, moves there) every message stored at or before cutoff (seconds
// since 1970) that is neither locked nor flagged, with onlyRead only read ones; then writes
// the index and releases its slot. The window's events are served between slices of the
// work, with its progress; a message changed meanwhile is taken as it is then. A group
// deleted meanwhile ends the pass (true): of a move's target, its sources stay.
bool tidyIndex(Group *group, qint64 cutoff, bool onlyRead, Group *moveTo);

// Whether the group's tidyIndex is under way (an event served between its slices asks).
bool tidyUnderWay(const Group *group);

// Deletes every message marked Deleted, then sends the group's bulk removal notice.
bool indexDeleteMarked(Group *group, bool useWasteBasket);

// Called by the tidy of an index after its records are removed and before they are
// written; a test kills the process there.
void setTidyStepHookForTesting(std::function<void(Group *group)> hook);
// Ends each slice of the pass after so many messages (or bins of its write-back) instead of
// on the clock (0: the clock).
void setTidySliceForTesting(int messages);
