/*
 * Runs the Message-ID table's load and expiry passes with the state of each stored copy answered
 * from memory. The first question about a group walks its whole index, and later ones are binary
 * searches in the result. During a pass a wrapper stands in for the group list's own answers,
 * keeping copy states and handing the other questions on. What was read lasts for one pass and is
 * not refreshed within it, so a record changed after its group was read still shows its earlier
 * state.
 */
#include "store/idexpiry_p.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/groupmessageids_p.h"
#include "store/messageidtable.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace {

using CopyState = MessageIdGroups::CopyState;

// The states of one group's records, ascending by number.
struct GroupStates
{
    // Runs parallel to states: the state at a position belongs to the number at the same position,
    // so both must grow together.
    QList<qint32> numbers;
    QList<CopyState> states;
};

class CopyStates
{
public:
    explicit CopyStates(MessageIdGroups &groups) : groups(groups) {}

    CopyState stateOf(qint32 groupId, qint32 number)
    {
        // A group that gave no records is kept as an empty reading too, so it is not looked up
        // again in this pass and its numbers all answer Missing.
        auto found = read.find(groupId);
        if (found == read.end())
            found = read.insert(groupId, statesOf(groupId));
        const GroupStates &group = *found;
        // Finds the first number not below the one asked for: with 3, 5, 9, asking for 5 gives
        // position 1, while 6 lands on 9 and so counts as Missing.
        const auto at = std::lower_bound(group.numbers.cbegin(), group.numbers.cend(), number);
        if (at == group.numbers.cend() || *at != number)
            return CopyState::Missing;
        return group.states.at(at - group.numbers.cbegin());
    }

private:
    GroupStates statesOf(qint32 groupId)
    {
        GroupStates result;
        Group *group = findGroupById(groupId);
        GroupIndex *slot = group ? indexFor(group) : nullptr;
        if (!slot)
            return result;
        QList<qsizetype> links;
        result.numbers.reserve(slot->records.size());
        result.states.reserve(slot->records.size());
        for (const IndexRecord &record : std::as_const(slot->records)) {
            result.numbers.append(record.number);
            // Tested before Link, so a removed link stays Removed and its target is not asked.
            if (record.has(IndexFlag::Removed)) {
                result.states.append(CopyState::Removed);
            } else if (record.has(IndexFlag::Link)) {
                links.append(result.states.size());
                // A placeholder that keeps the two lists aligned until the loop below fills in the
                // target's state.
                result.states.append(CopyState::Missing);
            } else {
                result.states.append(record.has(IndexFlag::Deleted) ? CopyState::Deleted
                                                                    : CopyState::Live);
            }
        }
        // A link's state is its target's; asked after the walk, since that loads the
        // target's index (and may take this group's slot).
        for (const qsizetype at : std::as_const(links))
            result.states[at] = groups.copyState(groupId, result.numbers.at(at));
        return result;
    }

    // The answers beneath the wrapper, so resolving a link does not come back into this cache.
    MessageIdGroups &groups;
    QHash<qint32, GroupStates> read;
};

// The group list's answers, each copy's state from one reading of its group.
class StatesReadOnce final : public MessageIdGroups
{
public:
    explicit StatesReadOnce(MessageIdGroups &groups) : groups(groups), states(groups) {}

    bool groupExists(qint32 groupId) override { return groups.groupExists(groupId); }
    bool groupIdGivenOut(qint32 groupId) override { return groups.groupIdGivenOut(groupId); }
    bool isNewsgroup(qint32 groupId) override { return groups.isNewsgroup(groupId); }
    qint32 lowestNumber(qint32 groupId) override { return groups.lowestNumber(groupId); }
    qint32 highestNumber(qint32 groupId) override { return groups.highestNumber(groupId); }
    CopyState copyState(qint32 groupId, qint32 number) override
    {
        return states.stateOf(groupId, number);
    }
    bool isHeaderOnly(qint32 groupId, qint32 number) override
    {
        return groups.isHeaderOnly(groupId, number);
    }
    void log(const QString &line) override { groups.log(line); }
    void progress(const QString &text, qint64 done, qint64 total) override
    {
        groups.progress(text, done, total);
    }
    bool liveCopies(QList<NamedCopy> &copies) override { return groups.liveCopies(copies); }
    qsizetype storedMessages() override { return groups.storedMessages(); }

private:
    MessageIdGroups &groups;
    CopyStates states;
};

} // namespace

namespace {

// Runs a pass of the table with the copy states answered from one reading per group.
template<typename Pass>
bool withStatesReadOnce(MessageIdTable &table, Pass pass)
{
    MessageIdGroups &groups = groupListMessageIds();
    StatesReadOnce readOnce(groups);
    table.setGroups(readOnce);
    const bool done = pass();
    // Needed whether or not the pass succeeded, because readOnce ends with this function and the
    // table must not go on using it.
    table.setGroups(groups);
    return done;
}

} // namespace

bool expireStoredIds(MessageIdTable &table, bool checkDeleted)
{
    // Loaded first, so the load reads the groups' states itself.
    table.ensureLoaded();
    return withStatesReadOnce(table, [&] { return table.expireIds(checkDeleted); });
}

// The readings made here end with the load; a later expiry reads the groups again.
bool loadStoredIds(MessageIdTable &table)
{
    return withStatesReadOnce(table, [&] { return table.loadIdIndex(); });
}
