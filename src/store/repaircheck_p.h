#pragma once

#include "store/indexrecord.h"

#include <QHash>
#include <QList>
#include <QtGlobal>

class Group;

// The repair rebuilds a group from what its bins hold, and bytes that merely look like an
// entry (a message quoting one, a forged one hidden in a body) are entries to the scan.
// The Index that the repair throws away still knows where each message lay; held against
// what the scan finds it tells the messages that are gone, the entries no index knew (the
// user is told of both), and which of two entries of one number is the message the
// Index named.
class RepairCrossCheck
{
public:
    // The group's index as it stands before the repair; a group without an Index file
    // has nothing to compare with.
    explicit RepairCrossCheck(Group *group);

    bool hasIndex() const { return indexed; }

    // Where an indexed message whose magic is damaged, but whose header still says it is
    // that message, ends, when position lies inside it; else -1. What looks like an entry
    // there is part of that message's body.
    qint64 bodyAround(int bin, qint64 position) const;

    // Compares the records the rescan made (in the index's order) and the positions of
    // entries it could not read with the old index. Removed entries an undelete brought
    // back were asked for, and count as neither named nor recovered.
    void compare(const QList<IndexRecord> &found, const QList<QPair<int, qint64>> &unreadable,
                 const QList<QPair<int, qint64>> &undeleted = {});

    // After compare: for each found record whether the old index named that very entry.
    QList<bool> named;
    // Indexed messages the rescan did not find, and unreadable entries no record pointed at.
    int lost = 0;
    // Found records the old index did not name.
    int recovered = 0;

private:
    struct Extent
    {
        qint64 start = 0;
        qint64 end = 0;
    };

    bool indexed = false;
    QList<IndexRecord> records;
    QHash<int, QList<Extent>> damagedByBin;
};
