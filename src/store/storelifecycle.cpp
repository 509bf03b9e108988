#include "store/group.h"
#include "store/groupindex.h"
#include "store/groupmessageids_p.h"
#include "store/grouplist.h"
#include "store/groupsfile.h"
#include "store/idexpiry_p.h"
#include "store/messageidtable.h"
#include "store/startupcheck_p.h"
#include "store/textindex.h"

#include "toolkit/util/lifecycle.h"

#include <QTimer>

namespace {

// Long enough for the main window's first paint to come before the load.
constexpr int messageIdLoadDelayMs = 50;

// The Index files written in this run, and how many of them the groups file last written
// by a save came after.
quint64 indexWritesSoFar()
{
    quint64 writes = 0;
    for (const Group *group : std::as_const(groupStore().groups()))
        writes += group->indexWrites;
    return writes;
}
quint64 indexWritesListed = 0;

// The message lists' Score, Colour and Junk % columns ask the store through these lookups.
void installOverviewLookups()
{
    setOverviewRecordLookup([](Group *group, int number, OverviewRecordFields *fields) {
        const IndexRecord *record = indexRecord(group, number, true);
        if (!record)
            return false;
        fields->score = record->score;
        fields->colour = record->colour;
        return true;
    });
    // The message lists' Junk % column.
    setOverviewJunkLookup([](Group *group, int number) {
        return group ? group->junkProbability(number) : 0;
    });
}

} // namespace

bool loadGroups()
{
    if (!readGroupsFile(false))
        return false;
    installOverviewLookups();
    messageIdTable().setGroups(groupListMessageIds());
    // At once rather than in the put-off load, which may first run inside a store and would
    // then count the message being stored twice.
    messageIdTable().rebuildWhenBothFilesEmpty();
    // Nothing on screen needs the Message-ID table, and its load grows with the store: it
    // runs once the main window is up (its file read on a worker thread), or sooner at the
    // first use that needs it.
    messageIdTable().deferLoad([] { return loadStoredIds(messageIdTable()); });
    QTimer::singleShot(messageIdLoadDelayMs, [] { messageIdTable().readInBackground(); });
    return true;
}

bool saveGroups(bool force)
{
    const GroupPtrList groups = groupStore().groups();
    for (Group *group : groups) {
        if (!group->flush(force))
            return false;
    }
    // A forced save (at quit, after a transfer) writes the groups file after any Index
    // written since it, changed or not: the next start takes a group file written later as
    // a sign of a kill or of damage, and checks that group.
    const quint64 indexWrites = indexWritesSoFar();
    if (force && indexWrites != indexWritesListed)
        groupStore().setDirty(true);
    const bool listing = groupStore().isLoaded() && groupStore().isDirty();
    if (!writeGroupsFile())
        return false;
    if (listing)
        indexWritesListed = indexWrites;
    return messageIdTable().saveIdIndex(force);
}

void registerStoreLifecycle()
{
    // At registration already: the hooks are the store's answers whether or not it has
    // loaded, and the check of the program's seams finds them filled.
    installOverviewLookups();
    Lifecycle &sequence = lifecycle();
    sequence.setStartStep(StartStep::GroupsAndMessageIds, QStringLiteral("groups"),
                          [] { return loadGroupsAtStart(); });
    sequence.setQuitStep(QuitStep::Groups, QStringLiteral("groups"), [] {
        saveGroups(true);
        writeStagedTextIndex();
    });
    sequence.setTickStep(TickStep::Groups, QStringLiteral("groups"), [] { saveGroups(false); });
}
