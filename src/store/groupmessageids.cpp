#include "store/groupmessageids.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/idrebuild.h"
#include "store/grouplist.h"
#include "store/storeevents.h"

MessageIdGroupHooks groupMessageIdHooks()
{
    MessageIdGroupHooks hooks;
    hooks.groupExists = [](qint32 groupId) { return findGroupById(groupId) != nullptr; };
    hooks.groupIdGivenOut = [](qint32 groupId) { return groupId > 0 && groupId <= lastGroupId; };
    hooks.isNewsgroup = [](qint32 groupId) {
        const Group *group = findGroupById(groupId);
        return group && group->isNewsgroup();
    };
    hooks.lowestNumber = [](qint32 groupId) {
        const Group *group = findGroupById(groupId);
        return group ? group->lowestNumber : 0;
    };
    hooks.highestNumber = [](qint32 groupId) {
        const Group *group = findGroupById(groupId);
        return group ? group->highestNumber : 0;
    };
    hooks.copyState = [](qint32 groupId, qint32 number) {
        using State = MessageIdGroupHooks::CopyState;
        Group *group = findGroupById(groupId);
        if (!group)
            return State::Missing;
        const IndexRecord *own = indexRawRecord(group, number);
        if (!own)
            return State::Missing;
        if (own->has(IndexFlag::Removed))
            return State::Removed;
        const IndexRecord *live = indexRecord(group, number, true);
        if (!live)
            return State::Missing;
        return live->has(IndexFlag::Deleted) ? State::Deleted : State::Live;
    };
    hooks.isHeaderOnly = [](qint32 groupId, qint32 number) {
        Group *group = findGroupById(groupId);
        return group && indexIsHeaderOnly(group, number);
    };
    hooks.log = [](const QString &line) { storeLog(line); };
    hooks.liveCopies = [](QList<MessageIdGroupHooks::NamedCopy> &copies) {
        return allLiveMessageIds(copies);
    };
    hooks.storedMessages = [] {
        qsizetype messages = 0;
        for (const Group *group : std::as_const(groupList))
            messages += qMax(0, group->messageCount);
        return messages;
    };
    hooks.progress = [](const QString &text, qint64 done, qint64 total) {
        StoreEvents &store = storeEvents();
        if (total == 0) {
            emit store.progress(0, 0);
            return;
        }
        if (done == 0)
            emit store.status(text, false, true);
        emit store.progress(done, total);
    };
    return hooks;
}
