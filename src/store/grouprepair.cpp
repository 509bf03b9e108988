// Rebuilding a group's Index and Overview from its bin files, which carry a copy of every
// record.
#include "store/grouprepair.h"

#include "store/binmaintenance.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupsfile.h"
#include "store/idrebuild.h"
#include "store/messageidtable.h"
#include "store/repaircheck_p.h"
#include "store/storeevents.h"
#include "store/storeports.h"
#include "store/textindex.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QFile>
#include <QPointer>

namespace {

struct RepairOutcome
{
    int lost = 0;
    int recovered = 0;
};

bool rebuildFromBins(Group *group, bool undelete, RepairOutcome *outcome)
{
    WaitCursor busy;
    // Messages whose bin entries are gone are not among the entries the rescan cannot
    // read; without an index to name them the count before and after tells them.
    int before = group->messageCount;
    {
        int first = 0, last = 0, unread = 0, flagged = 0;
        if (!indexSummary(group, &first, &last, &before, &unread, &flagged))
            before = group->messageCount;
    }
    RepairCrossCheck check(group);
    if (!indexReset(group))
        return false;
    group->closeOverviewFile();
    const QString overview = group->filePath(QStringLiteral("Overview"));
    if (QFile::exists(overview) && !QFile::remove(overview))
        return false;
    RescanControl control;
    control.bodyAround = [&check](int bin, qint64 position) {
        return check.bodyAround(bin, position);
    };
    int unreadable = 0;
    for (int bin = 0; bin < binCount; ++bin) {
        if (!rescanBin(group, bin, undelete, &unreadable, &control))
            return false;
    }
    group->closeOverviewFile();

    QList<IndexRecord> found;
    if (GroupIndex *slot = indexFor(group))
        found = slot->records;
    check.compare(found, control.unreadable, control.undeleted);

    // Duplicates are renumbered above highestNumber; a groups file that lost its count
    // (a lost group added again starts at 0) would hand out numbers still in use.
    for (const IndexRecord &record : std::as_const(found))
        group->highestNumber = qMax(group->highestNumber, record.number);
    if (!indexRenumber(group, check.named) || !indexFor(group))
        return false;

    int first = 0, last = 0, count = 0, unread = 0, flagged = 0;
    indexSummary(group, &first, &last, &count, &unread, &flagged);
    group->lowestNumber = first;
    group->messageCount = count;
    group->unreadCount = unread;
    group->flaggedCount = flagged;
    if (last > group->highestNumber)
        group->highestNumber = last;
    groupStore().setDirty(true);

    if (check.hasIndex()) {
        outcome->lost = check.lost;
        outcome->recovered = check.recovered;
    } else {
        outcome->lost = qMax(unreadable, before - count);
    }

    // Numbers may have changed and the rescan finds messages the table never heard of; the
    // group's refs are made again from what the group now holds.
    return messageIdTable().removeGroupIds(group->id) && addGroupMessageIds(group);
}

void discardImapCache(Group *group, Account *account)
{
    accountTransfers()->abortTransfers(account);
    group->uidValidity = 0;
    group->highestUid = 0;
    groupStore().setDirty(true);
    group->clear(false);
    group->writeImapFile();

    const QString accountName = storeAccounts()->accountName(account);
    accountTransfers()->suspendTransfers(account, true);
    showMessage(MessageWarning, "Inconsistencies detected in group %s:%s - discarding cached contents",
                accountName.toUtf8().constData(), group->name(true, false).toUtf8().constData());
    accountTransfers()->suspendTransfers(account, false);
}

} // namespace

namespace {

bool repairGroup(Group *group, bool undelete, RepairOutcome *outcome)
{
    // Work on the whole group waits for an open under way to finish.
    group->settleOpening();
    if (!rebuildFromBins(group, undelete, outcome))
        return false;
    storeLog(QStringLiteral("Repair of group %1: %2 messages kept, %3 lost, %4 its index did "
                            "not list")
                 .arg(group->name(true, false))
                 .arg(group->messageCount)
                 .arg(outcome->lost)
                 .arg(outcome->recovered));

    group->setFlag(GroupFlag::NeedsRepair, false);
    writeGroupsFile();
    group->notifyUpdated(0);
    textIndexGroupRepaired(group);
    return true;
}

} // namespace

bool repairWithoutBoxes(Group *group, RepairFigures *figures)
{
    RepairOutcome outcome;
    if (!repairGroup(group, false, &outcome))
        return false;
    figures->kept = group->messageCount;
    figures->lost = outcome.lost;
    figures->recovered = outcome.recovered;
    return true;
}

bool Group::repair(bool quiet, bool undelete)
{
    const QByteArray raw = rawName.toUtf8();
    if (!quiet)
        showMessage(MessageInformation, "Repair initiated for group '%s'", raw.constData());
    RepairOutcome outcome;
    if (!repairGroup(this, undelete, &outcome))
        return false;

    // One box: what was lost, else success, and whatever came back that no index knew, so
    // that a message found in the bins is never taken in unannounced.
    QByteArray report;
    if (outcome.lost != 0)
        report = QStringLiteral("Repair of group '%1' completed - %2 messages may have been lost")
                     .arg(rawName)
                     .arg(outcome.lost)
                     .toUtf8();
    else if (!quiet || outcome.recovered != 0)
        report = QStringLiteral("Repair of group '%1' completed successfully").arg(rawName).toUtf8();
    if (outcome.recovered != 0)
        report += '\n'
                  + QStringLiteral("%1 messages were found that the group's index did not list; "
                                   "they have been added to the group")
                        .arg(outcome.recovered)
                        .toUtf8();
    if (!report.isEmpty())
        showMessage(MessageInformation, "%s", report.constData());
    return true;
}

bool repairDamagedGroups()
{
    // The boxes below run event loops in which the tick may come round again.
    static bool running = false;
    if (!Config::getBool(ConfigKey::AutoRepairs) || running)
        return true;
    running = true;

    QList<QPointer<Group>> groups;
    for (Group *group : std::as_const(groupStore().groups()))
        groups.append(group);
    bool result = true;
    for (const QPointer<Group> &group : std::as_const(groups)) {
        if (!group || !group->hasFlag(GroupFlag::NeedsRepair))
            continue;
        Account *account = group->isImap() ? group->account() : nullptr;
        if (account)
            discardImapCache(group, account);
        else if (!group->repair(false, false))
            result = false;
    }
    running = false;
    return result;
}
