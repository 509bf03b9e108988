#pragma once

#include "store/indexrecord.h"

#include <QList>

class Group;

// A message a fetch wrote into a group and the run ended before it was saved: its number
// and where its bin entry starts.
struct UnsavedStore
{
    int number = 0;
    int bin = 0;
    qint64 offset = 0;
};

// The records of a group's Index as they stand: those in memory while its index is loaded,
// else those of its file (read without loading the index, so that nothing is checked or
// marked on the way).
class SavedRecords
{
public:
    explicit SavedRecords(Group *group);
    // The live record of that number, or null; valid while this object lives and no index
    // call intervenes.
    const IndexRecord *live(int number) const;
    // Whether the Index has a record of that number at all (live or removed).
    bool holds(int number) const;
    // The live records numbered above number.
    QList<IndexRecord> liveAbove(int number) const;

private:
    Group *group;
    bool fromFile = false;
    QList<IndexRecord> records;
};

// What a fetch killed part way left of stores it never saved. Each entry that is not in
// the Index and still carries its number and the account in its header is marked Removed in
// its bin (one cut off at its file's end is cut away), and its Overview line goes: neither
// the repair nor the fetch that gets the message again then makes a second copy. Entries
// that are in the Index stay. Their numbers are not given out again. The count taken back.
int takeBackUnsavedStores(Group *group, qint32 accountId, const QList<UnsavedStore> &stores);
