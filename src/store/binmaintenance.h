#pragma once

#include <functional>

class Group;

// The two whole-file passes over one of a group's bin files.

// Rewrites the bin without the entries of removed messages, unreadable entries and stray
// bytes, then points the index at the new offsets and writes the Index. A bin the index
// accounts for in full is left alone; one without any record is deleted.
bool compactBin(Group *group, int bin);

// Hands every readable entry of the bin to the group as a record and an Overview line (the
// repair's rebuild); entries that cannot be read are marked Unreadable in place and
// counted in lost. With undelete, removed entries come back.
bool rescanBin(Group *group, int bin, bool undelete, int *lost);

// Moments inside a compaction at which a test kills the process.
enum class CompactionStep {
    // "BinN~" is complete and on the disk; the old bin is still in place.
    NewBinWritten,
    // The new bin has replaced the old one; the Index still holds the old offsets.
    NewBinInPlace,
};
void setCompactionStepHookForTesting(std::function<void(CompactionStep step, int bin)> hook);
