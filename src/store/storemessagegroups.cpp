/*
 * Answers the message library's questions about a group by forwarding each to the Group or the
 * group list, keeping no state between calls.
 */
#include "store/storemessagegroups.h"

#include "store/group.h"
#include "store/grouplist.h"

#include "message/messageports.h"

namespace {

class StoreMessageGroups final : public MessageGroups
{
public:
    QByteArray messageData(Group &group, int number) override { return group.messageData(number, true); }
    Account *groupAccount(Group &group) override { return group.account(); }
    // The port speaks in plain ints, so the enum is converted here.
    int groupType(Group &group) override { return groupTypeNumber(group.type); }
    bool isMailingListFolder(Group &group) override { return group.isMailingList(); }
    Group *findNewsgroup(const QString &name) override { return findGroup(name, GroupType::Newsgroup); }
};

} // namespace

MessageGroups &storeForMessages()
{
    static StoreMessageGroups groups;
    return groups;
}
