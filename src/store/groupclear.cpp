// Emptying a group of every message and file, and deleting a group.
#include "store/group.h"

#include "store/groupdeletion_p.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupsfile.h"
#include "store/keptconnection.h"
#include "store/messageidtable.h"
#include "store/storeevents.h"
#include "store/textindex.h"

#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/textfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

namespace {

std::function<void(GroupRemovalStep)> &removalStepHook()
{
    static std::function<void(GroupRemovalStep)> hook;
    return hook;
}

void reached(GroupRemovalStep step)
{
    if (removalStepHook())
        removalStepHook()(step);
}

// Nothing of the group may stay open or cached: the directory is about to change its name.
void closeGroupFiles(Group *group)
{
    flushIndex(group, true);
    // The slot must not hand out the records of the files about to go.
    indexForget(group);
    group->closeOverviewFile();
    group->openBinFile.reset();
    group->openBinNumber = -1;
    group->openBinWritable = false;
    reached(GroupRemovalStep::FilesClosed);
}

// Moves the group's directory aside in one rename; false (nothing changed) when it cannot.
// An aside directory an earlier run left behind is removed first.
bool moveDirectoryAside(const QString &directory, const QString &aside)
{
    if (QFileInfo::exists(aside) && !clearDirectory(aside, false))
        return false;
    if (QFileInfo::exists(directory) && !replaceFile(directory, aside))
        return false;
    reached(GroupRemovalStep::MovedAside);
    return true;
}

bool removeAside(const QString &aside)
{
    if (!clearDirectory(aside, false))
        return false;
    reached(GroupRemovalStep::FilesRemoved);
    return true;
}

// Numbers start again at 1 after an emptying: refs to the old messages would name the new
// ones, so a newsgroup would refuse articles it no longer holds and look-ups would find
// strangers. A deleted group's refs are dead weight.
void forgetMessageIds(const Group *group)
{
    if (group->highestNumber > 0)
        messageIdTable().removeGroupIds(group->id);
    reached(GroupRemovalStep::IdsForgotten);
}

} // namespace

QString asideDirectoryPath(const QString &groupDirectory)
{
    return groupDirectory + QStringLiteral(".deleted");
}

void setGroupRemovalStepHookForTesting(std::function<void(GroupRemovalStep)> hook)
{
    removalStepHook() = std::move(hook);
}

InterruptedRemovals settleInterruptedDeletions()
{
    InterruptedRemovals found;
    QString groupsDirectory = QStringLiteral("Groups");
    if (!configPath(groupsDirectory, true))
        return found;
    static const QRegularExpression asideName(QStringLiteral("^([0-9]+)\\.deleted$"));
    const QStringList names = QDir(groupsDirectory).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = asideName.match(name);
        if (!match.hasMatch())
            continue;
        const int id = match.captured(1).toInt();
        const QString aside = groupsDirectory + QLatin1Char('/') + name;
        const QString directory = groupsDirectory + QLatin1Char('/') + match.captured(1);
        Group *group = findGroupById(id);
        // Moved aside and no further: the group is still listed and nothing was removed.
        if (group && !QFileInfo::exists(directory) && replaceFile(aside, directory)) {
            storeLog(QStringLiteral("Group %1: a deletion cut short by the last run was undone")
                         .arg(group->name(true, false)));
            found.restored.append(group->name(true, false));
            continue;
        }
        if (clearDirectory(aside, false)) {
            storeLog(QStringLiteral("Groups/%1: an emptying or deletion cut short by the last run "
                                    "was finished")
                         .arg(name));
            found.finished.append(id);
        }
    }
    return found;
}

bool Group::clear(bool removeFiles)
{
    // Work on the whole group waits for an open under way to finish.
    settleOpening();
    if (openCount > 0)
        emit groupCleared(this);
    closeGroupFiles(this);
    // Numbers start again at 1: the index's grams would be taken for the new messages'.
    textIndexGroupEmptied(this);
    const QString aside = asideDirectoryPath(directory());
    if (!moveDirectoryAside(directory(), aside))
        return false;
    if (!removeFiles) {
        // directory() makes the group's directory afresh.
        writeGroupFile();
        reached(GroupRemovalStep::DirectoryRemade);
    }
    forgetMessageIds(this);

    clearOverviewCache();
    messageCount = 0;
    unreadCount = 0;
    flaggedCount = 0;
    highestNumber = 0;
    lowestNumber = 0;
    groupStore().setDirty(true);
    cacheBuilt = true;
    notifyUpdated(0);
    if (hasFlag(GroupFlag::NeedsRepair)) {
        flags &= ~quint32(GroupFlag::NeedsRepair);
        notifyUpdated(0);
    }
    // A group whose files are gone is about to be destroyed; the groups file still lists
    // it here, and writing it would put the group's IMAP file back into the directory just
    // removed. The deletion writes the groups file once the group is off the list.
    if (!removeFiles)
        writeGroupsFile();
    return removeAside(aside);
}

bool Group::deleteGroup(bool useWasteBasket, bool localOnly)
{
    // Work on the whole group waits for an open under way to finish.
    settleOpening();
    if (!Config::getBool(ConfigKey::UseWasteBasket)
        || (isNewsgroup() && !Config::getBool(ConfigKey::UseWasteBasketForNews)))
        useWasteBasket = false;

    if (!localOnly) {
        if (isImap()) {
            KeptConnection *connection = keptConnection(account(), this, KeptSession::Imap);
            return connection && connection->deleteFolder(this, rawName);
        }
        if (this != groupStore().wasteBasket() && useWasteBasket && groupStore().wasteBasket()) {
            setParentGroup(groupStore().wasteBasket());
            if (Config::getBool(ConfigKey::MarkWasteAsRead)) {
                for (const int number : indexNumbers(this)) {
                    setRead(number, true, false);
                    setFlagged(number, false, false);
                }
            }
            return true;
        }
    }

    QList<QPointer<Group>> children;
    for (Group *candidate : std::as_const(groupStore().groups())) {
        if (candidate != this && candidate->parentId == id)
            children.append(candidate);
    }
    for (const QPointer<Group> &child : std::as_const(children)) {
        if (!child)
            continue;
        if (child->isImap()) {
            child->parentId = 0;
            groupStore().setDirty(true);
            emit child->groupReparented(child, nullptr);
        } else if (!child->deleteGroup(false, localOnly)) {
            return false;
        }
    }

    // The waste basket stays a group, so it keeps its directory and Group file.
    if (this == groupStore().wasteBasket())
        return clear(false);

    // The files go aside first, then the group leaves the groups file, then the files go:
    // a kill before the groups file is written leaves the folder listed with every message
    // (the next start moves its directory back), a kill after leaves it gone.
    settleOpening();
    if (openCount > 0)
        emit groupCleared(this);
    closeGroupFiles(this);
    const QString directoryNow = directory();
    const QString aside = asideDirectoryPath(directoryNow);
    if (!moveDirectoryAside(directoryNow, aside))
        return false;
    groupStore().groups().removeAll(this);
    groupStore().setDirty(true);
    if (!writeGroupsFile()) {
        groupStore().groups().append(this);
        sortGroupList();
        replaceFile(aside, directoryNow);
        return false;
    }
    reached(GroupRemovalStep::ListWritten);
    forgetMessageIds(this);
    removeAside(aside);
    emit groupDeleted(this);
    delete this;
    return true;
}
