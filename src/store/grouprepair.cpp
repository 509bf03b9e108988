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
#include "store/storehooks.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QFile>
#include <QPointer>

namespace {

bool rebuildFromBins(Group *group, bool undelete, int *lost)
{
    WaitCursor busy;
    if (!indexReset(group))
        return false;
    group->closeOverviewFile();
    const QString overview = group->filePath(QStringLiteral("Overview"));
    if (QFile::exists(overview) && !QFile::remove(overview))
        return false;
    for (int bin = 0; bin < binCount; ++bin) {
        if (!rescanBin(group, bin, undelete, lost))
            return false;
    }
    group->closeOverviewFile();

    // Duplicates are renumbered above highestNumber; a groups file that lost its count
    // (a lost group added again starts at 0) would hand out numbers still in use.
    for (const int number : indexNumbers(group))
        group->highestNumber = qMax(group->highestNumber, number);
    if (!indexRenumber(group) || !indexFor(group))
        return false;

    int first = 0, last = 0, count = 0, unread = 0, flagged = 0;
    indexSummary(group, &first, &last, &count, &unread, &flagged);
    group->lowestNumber = first;
    group->messageCount = count;
    group->unreadCount = unread;
    group->flaggedCount = flagged;
    if (last > group->highestNumber)
        group->highestNumber = last;
    groupsDirty = true;

    // Numbers may have changed and the rescan finds messages the table never heard of; the
    // group's refs are made again from what the group now holds.
    return messageIdTable().removeGroupIds(group->id) && addGroupMessageIds(group);
}

void discardImapCache(Group *group, Account *account)
{
    const StoreHooks &hooks = storeHooks();
    if (hooks.abortTransfers)
        hooks.abortTransfers(account);
    group->uidValidity = 0;
    group->highestUid = 0;
    groupsDirty = true;
    group->clear(false);
    group->writeImapFile();

    const QString accountName = hooks.accountName ? hooks.accountName(account) : QString();
    if (hooks.suspendTransfers)
        hooks.suspendTransfers(account, true);
    showMessage(MessageWarning, "Inconsistencies detected in group %s:%s - discarding cached contents",
                accountName.toUtf8().constData(), group->name(true, false).toUtf8().constData());
    if (hooks.suspendTransfers)
        hooks.suspendTransfers(account, false);
}

} // namespace

bool Group::repair(bool quiet, bool undelete)
{
    const QByteArray raw = rawName.toUtf8();
    if (!quiet)
        showMessage(MessageInformation, "Repair initiated for group '%s'", raw.constData());
    // Messages whose bin entries are gone are not among the entries the rescan cannot
    // read; the count before and after tells them.
    int before = messageCount;
    {
        int first = 0, last = 0, unread = 0, flagged = 0;
        if (!indexSummary(this, &first, &last, &before, &unread, &flagged))
            before = messageCount;
    }
    int lost = 0;
    if (!rebuildFromBins(this, undelete, &lost))
        return false;
    lost = qMax(lost, before - messageCount);
    storeLog(QStringLiteral("Repair of group %1: %2 messages kept, %3 lost")
                 .arg(name(true, false))
                 .arg(messageCount)
                 .arg(lost));

    setFlag(GroupFlag::NeedsRepair, false);
    writeGroupsFile();
    notifyUpdated(0);

    if (lost != 0)
        showMessage(MessageInformation,
                    "Repair of group '%s' completed - %d messages may have been lost",
                    raw.constData(), lost);
    else if (!quiet)
        showMessage(MessageInformation, "Repair of group '%s' completed successfully",
                    raw.constData());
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
    for (Group *group : std::as_const(groupList))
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
