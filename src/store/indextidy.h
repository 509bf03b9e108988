#pragma once

#include <QtGlobal>

#include <functional>

class Group;

// Removes (or, with moveTo, moves there) every message stored at or before cutoff (seconds
// since 1970) that is neither locked nor flagged, with onlyRead only read ones; then writes
// the index and releases its slot.
bool tidyIndex(Group *group, qint64 cutoff, bool onlyRead, Group *moveTo);

// Deletes every message marked Deleted, then sends the group's bulk removal notice.
bool indexDeleteMarked(Group *group, bool useWasteBasket);

// Called by the tidy of an index after its records are removed and before they are
// written; a test kills the process there.
void setTidyStepHookForTesting(std::function<void(Group *group)> hook);
