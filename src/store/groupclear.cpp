// Emptying a group of every message and file, and deleting a group.
#include "store/group.h"

#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupsfile.h"
#include "store/keptconnection.h"
#include "store/messageidtable.h"
#include "store/textindex.h"

#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/textfiles.h"

#include <QFile>
#include <QPointer>

namespace {

// The file and its "~" form; false when one of them exists and cannot be deleted.
bool removeWithTemporary(const QString &path)
{
    for (const QString &name : {path, path + QLatin1Char('~')}) {
        if (QFile::exists(name) && !QFile::remove(name))
            return false;
    }
    return true;
}

} // namespace

bool Group::clear(bool removeFiles)
{
    // Work on the whole group waits for an open under way to finish.
    settleOpening();
    if (openCount > 0)
        emit groupCleared(this);
    flushIndex(this, true);
    // The slot must not hand out the records of the files about to go.
    indexForget(this);
    // Numbers start again at 1: the index's grams would be taken for the new messages'.
    textIndexGroupEmptied(this);

    if (!removeWithTemporary(filePath(QStringLiteral("Index"))))
        return false;
    closeOverviewFile();
    if (!removeWithTemporary(filePath(QStringLiteral("Overview"))))
        return false;
    for (int bin = 0; bin < binCount; ++bin) {
        if (openBinFile && openBinNumber == bin) {
            openBinFile.reset();
            openBinNumber = -1;
            openBinWritable = false;
        }
        if (!removeWithTemporary(binPath(bin)))
            return false;
    }
    if (removeFiles) {
        if (!removeWithTemporary(filePath(QStringLiteral("Group"))))
            return false;
        clearDirectory(directory(), false);
    }

    // Numbers start again at 1: refs to the old messages would name the new ones, so a
    // newsgroup would refuse articles it no longer holds and look-ups would find strangers.
    if (highestNumber > 0)
        messageIdTable().removeGroupIds(id);

    clearOverviewCache();
    messageCount = 0;
    unreadCount = 0;
    flaggedCount = 0;
    highestNumber = 0;
    lowestNumber = 0;
    groupsDirty = true;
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
    return true;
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
        if (this != wasteBasketGroup && useWasteBasket && wasteBasketGroup) {
            setParentGroup(wasteBasketGroup);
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
    for (Group *candidate : std::as_const(groupList)) {
        if (candidate != this && candidate->parentId == id)
            children.append(candidate);
    }
    for (const QPointer<Group> &child : std::as_const(children)) {
        if (!child)
            continue;
        if (child->isImap()) {
            child->parentId = 0;
            groupsDirty = true;
            emit child->groupReparented(child, nullptr);
        } else if (!child->deleteGroup(false, localOnly)) {
            return false;
        }
    }

    const bool keep = this == wasteBasketGroup;
    // The waste basket stays a group, so it keeps its directory and Group file.
    if (!clear(!keep))
        return false;
    if (!keep) {
        emit groupDeleted(this);
        delete this;
        writeGroupsFile();
    }
    return true;
}
