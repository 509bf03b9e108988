#pragma once

#include <QList>
#include <QPair>
#include <QtGlobal>

#include <functional>

class Group;

// The two whole-file passes over one of a group's bin files.

// Rewrites the bin without the entries of removed messages, unreadable entries and stray
// bytes, then points the index at the new offsets and writes the Index. A bin the index
// accounts for in full is left alone; one without any record is deleted.
bool compactBin(Group *group, int bin);

// What the repair asks of a rescan beyond the records it hands over.
struct RescanControl
{
    // The end of an indexed message around position whose own magic is damaged, else -1:
    // what looks like an entry there is part of that message's body and is passed over.
    std::function<qint64(int bin, qint64 position)> bodyAround;
    // Where the entries that could not be read start, by bin.
    QList<QPair<int, qint64>> unreadable;
    // Where the removed entries that an undelete brought back start, by bin.
    QList<QPair<int, qint64>> undeleted;
};

// Hands every readable entry of the bin to the group as a record and an Overview line (the
// repair's rebuild); entries that cannot be read are marked Unreadable in place and
// counted in lost. With undelete, removed entries come back.
bool rescanBin(Group *group, int bin, bool undelete, int *lost, RescanControl *control = nullptr);

// Moments inside a compaction at which a test kills the process.
enum class CompactionStep {
    // "BinN~" is complete and on the disk; the old bin is still in place.
    NewBinWritten,
    // The new bin has replaced the old one; the Index still holds the old offsets.
    NewBinInPlace,
};
void setCompactionStepHookForTesting(std::function<void(CompactionStep step, int bin)> hook);
