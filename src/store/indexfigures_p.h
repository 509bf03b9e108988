#pragma once

#include "store/indexrecord.h"

class Group;

// The figures a group's Index gives its entry in the groups file: live messages, unread
// and flagged among them, gathered record by record so a pass that checks the records
// for something else counts them on the way.
struct IndexFigures
{
    int count = 0;
    int unread = 0;
    int flagged = 0;

    void add(const IndexRecord &record)
    {
        if (record.has(IndexFlag::Removed))
            return;
        ++count;
        if (!record.has(IndexFlag::Read))
            ++unread;
        if (record.has(IndexFlag::Flagged))
            ++flagged;
    }

    // Puts them, with the Index's first and last number, into the group's entry (the
    // highest number only ever rises: numbers given out are not given again); the groups
    // file is marked for saving where anything changed.
    void applyTo(Group *group, int first, int last) const;
};
