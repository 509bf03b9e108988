// Giving back the space of removed messages, and what the group's files take on the disk.
#include "store/group.h"

#include "store/binmaintenance.h"
#include "store/groupindex.h"
#include "store/indextidy.h"
#include "store/storeevents.h"
#include "store/textindex.h"

#include "toolkit/util/passevents.h"
#include "toolkit/waitcursor.h"

#include <QFileInfo>
#include <QPointer>

bool Group::compact()
{
    // Work on the whole group waits for an open under way to finish.
    settleOpening();
    // Asked again from an event served between two bins: the compaction under way does it;
    // asked between two slices of a tidy's removals: the tidy compacts once they are done.
    if (compacting || tidyUnderWay(this))
        return true;
    WaitCursor busy;
    // A group waiting for repair has entries its index does not know (a crash before the
    // Index was written); compaction would delete a bin whose records are all missing and
    // with it the messages the repair is to find.
    if (hasFlag(GroupFlag::NeedsRepair))
        return true;
    if (!indexFor(this))
        return false;
    StoreEvents &events = storeEvents();
    const QPointer<Group> alive(this);
    TextIndexCompaction textIndex(this);
    compacting = true;
    bool ok = true;
    for (int bin = 0; bin < binCount && ok; ++bin) {
        // An open begun from an event served meanwhile reads offsets the next bin changes.
        settleOpening();
        ok = compactBin(this, bin);
        emit events.progress(bin + 1, binCount);
        // Each bin is rewritten whole before anything else may touch the group; between two
        // the window answers, as the daily tidy lets it between two groups. A group deleted
        // meanwhile is left to go.
        servePassEvents();
        if (!alive) {
            emit events.progress(0, 0);
            return true;
        }
    }
    compacting = false;
    emit events.progress(0, 0);
    if (ok)
        textIndex.succeeded();
    return ok;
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
