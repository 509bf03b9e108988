// Giving back the space of removed messages, and what the group's files take on the disk.
#include "store/group.h"

#include "store/binmaintenance.h"
#include "store/groupindex.h"
#include "store/textindex.h"

#include "toolkit/waitcursor.h"

#include <QFileInfo>

bool Group::compact()
{
    // Work on the whole group waits for an open under way to finish.
    settleOpening();
    WaitCursor busy;
    // A group waiting for repair has entries its index does not know (a crash before the
    // Index was written); compaction would delete a bin whose records are all missing and
    // with it the messages the repair is to find.
    if (hasFlag(GroupFlag::NeedsRepair))
        return true;
    if (!indexFor(this))
        return false;
    TextIndexCompaction textIndex(this);
    for (int bin = 0; bin < binCount; ++bin) {
        if (!compactBin(this, bin))
            return false;
    }
    textIndex.succeeded();
    return true;
}

void Group::diskUsage(qint64 &indexedBytes, qint64 &fileBytes, qint64 &fullBytes)
{
    indexedBytes = 0;
    fileBytes = 0;
    fullBytes = 0;
    for (int bin = 0; bin < binCount; ++bin) {
        const QFileInfo file(binPath(bin));
        if (file.exists())
            fileBytes += file.size();
        // -1 says there is no index; it must not eat into the other bins' sums.
        indexedBytes += qMax<qint64>(indexBinBytes(this, bin, false), 0);
        fullBytes += qMax<qint64>(indexBinFullBytes(this, bin), 0);
    }
}
