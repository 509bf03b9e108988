/*
 * Answers the questions the Message-ID code asks about groups, using the group list and the index
 * cache, and passes its log lines and progress on to the store. It keeps no state: each question
 * looks its group up by id again, so a group deleted in between gives false, 0 or Missing instead
 * of a stale pointer.
 */
#include "store/groupmessageids_p.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/idrebuild.h"
#include "store/grouplist.h"
#include "store/storeevents.h"

namespace {

class GroupListMessageIds final : public MessageIdGroups
{
public:
    bool groupExists(qint32 groupId) override { return findGroupById(groupId) != nullptr; }
    bool groupIdGivenOut(qint32 groupId) override
    {
        // True also for an id whose group has since been deleted, where groupExists says false.
        // With lastId 12, ids 1 to 12 pass, 0 and 13 do not.
        return groupId > 0 && groupId <= groupStore().lastId();
    }
    bool isNewsgroup(qint32 groupId) override
    {
        const Group *group = findGroupById(groupId);
        return group && group->isNewsgroup();
    }
    qint32 lowestNumber(qint32 groupId) override
    {
        const Group *group = findGroupById(groupId);
        return group ? group->lowestNumber : 0;
    }
    qint32 highestNumber(qint32 groupId) override
    {
        const Group *group = findGroupById(groupId);
        return group ? group->highestNumber : 0;
    }
    CopyState copyState(qint32 groupId, qint32 number) override
    {
        Group *group = findGroupById(groupId);
        if (!group)
            return CopyState::Missing;
        // The group's own record comes first because the look-up of live records below could not
        // tell a Removed copy from a missing one.
        const IndexRecord *own = indexRawRecord(group, number);
        if (!own)
            return CopyState::Missing;
        if (own->has(IndexFlag::Removed))
            return CopyState::Removed;
        // For a link this is the target's record, so a link whose target is gone counts as
        // Missing, and Deleted is judged on the target. own is not used past this call, which may
        // end its validity.
        const IndexRecord *live = indexRecord(group, number, true);
        if (!live)
            return CopyState::Missing;
        return live->has(IndexFlag::Deleted) ? CopyState::Deleted : CopyState::Live;
    }
    bool isHeaderOnly(qint32 groupId, qint32 number) override
    {
        Group *group = findGroupById(groupId);
        return group && indexIsHeaderOnly(group, number);
    }
    void log(const QString &line) override { storeLog(line); }
    void progress(const QString &text, qint64 done, qint64 total) override
    {
        StoreEvents &store = storeEvents();
        // A total of 0 sends 0, 0 whatever done is, and drops the text.
        if (total == 0) {
            emit store.progress(0, 0);
            return;
        }
        // The text goes out only with the first step of a run; later steps move just the numbers.
        if (done == 0)
            emit store.status(text, false, true);
        emit store.progress(done, total);
    }
    bool liveCopies(QList<NamedCopy> &copies) override { return allLiveMessageIds(copies); }
    qsizetype storedMessages() override
    {
        qsizetype messages = 0;
        // Adds up the counts the groups carry, without loading an index; a negative count is taken
        // as 0 so that it cannot lower the sum.
        for (const Group *group : std::as_const(groupStore().groups()))
            messages += qMax(0, group->messageCount);
        return messages;
    }
};

} // namespace

MessageIdGroups &groupListMessageIds()
{
    static GroupListMessageIds answers;
    return answers;
}
