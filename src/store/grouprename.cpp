// Renaming groups, re-deriving IMAP parents from names, and emptying on a new UIDVALIDITY.
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptree.h"
#include "store/keptconnection.h"
#include "store/storeports.h"

#include <QPointer>

namespace {

QString delimiterOf(const Account *account)
{
    return account ? storeAccounts()->accountDelimiter(account) : QString();
}

} // namespace

bool Group::rename(const QString &newName, bool local, bool renameChildren)
{
    if (!local) {
        if (findOrCreateGroup(newName, type, account(), false))
            return false;
        if (isImap()) {
            // The server decides; its client renames the group locally once it has agreed.
            KeptConnection *connection = keptConnection(account(), this, KeptSession::Imap);
            return connection && connection->renameFolder(this, rawName, newName);
        }
    }

    const QString oldName = rawName;
    const QString delimiter = isImap() ? delimiterOf(account()) : QString();
    if (renameChildren && !delimiter.isEmpty()) {
        const QString oldPrefix = oldName + delimiter;
        QList<QPointer<Group>> children;
        for (Group *candidate : std::as_const(groupStore().groups())) {
            if (candidate != this && candidate->accountId == accountId
                && candidate->rawName.startsWith(oldPrefix))
                children.append(candidate);
        }
        for (const QPointer<Group> &child : std::as_const(children)) {
            if (child)
                child->rename(newName + delimiter + child->rawName.mid(oldPrefix.size()), true,
                              false);
        }
    }

    rawName = newName;
    notifyUpdated(0);
    if (!writeGroupFile())
        return false;
    groupStore().setDirty(true);
    return true;
}

void Group::setUidValidity(quint32 value)
{
    // Work on the whole group waits for an open under way to finish.
    settleOpening();
    uidValidity = value;
    highestUid = 0;
    groupStore().setDirty(true);
    clear(false);
}

void reparentIMAPGroups(bool notify)
{
    const GroupPtrList groups = groupStore().groups();
    for (Group *group : groups) {
        if (!group->isImap())
            continue;
        Account *account = group->account();
        const QString delimiter = delimiterOf(account);
        Group *parent = nullptr;
        if (account && !delimiter.isEmpty()) {
            QString prefix = group->rawName;
            for (qsizetype cut = prefix.lastIndexOf(delimiter); cut > 0 && !parent;
                 cut = prefix.lastIndexOf(delimiter)) {
                prefix.truncate(cut);
                parent = findOrCreateGroup(prefix, GroupType::IMAPFolder, account, false);
                if (parent == group)
                    parent = nullptr;
            }
        }
        const int newParentId = parent ? parent->id : 0;
        if (group->parentId == newParentId)
            continue;
        group->parentId = newParentId;
        groupStore().setDirty(true);
        if (notify)
            emit group->groupReparented(group, parent);
    }
}

void deleteAccountGroups(Account *account)
{
    // Local groups carry account id 0; an account the hooks cannot name must not match them.
    const int id = accountIdOf(account);
    if (!account || id == 0)
        return;
    QList<QPointer<Group>> groups;
    for (Group *group : std::as_const(groupStore().groups())) {
        if (group->accountId == id)
            groups.append(group);
    }
    // Deleting a group also deletes its children, which may be further down this list.
    for (const QPointer<Group> &group : std::as_const(groups)) {
        if (group)
            group->deleteGroup(false, true);
    }
}
