/*
 * Holds the program's groups in one list with an id table beside it, finds or makes groups by name
 * and type, and puts the list in folder-tree order. Parent links are stored as ids, so the tree
 * exists only through findGroupById: chainOf climbs it, and compareInTree and isInWasteBasket work
 * on the chain it returns. Because climbing uses the id table and not the list, the list can be
 * sorted while parents are being looked up.
 */
#include "store/grouplist.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/groupsfile.h"
#include "store/messageidtable.h"
#include "store/storeports.h"

#include "toolkit/util/lifecycle.h"

#include <QSet>

#include <algorithm>

GroupStore &groupStore()
{
    static GroupStore store;
    return store;
}

void GroupStore::add(Group *group)
{
    list.append(group);
    ids.insert(group->id, group);
}

void GroupStore::remove(Group *group)
{
    list.removeAll(group);
    // With two groups filed under id 5, the table names the later one; removing the earlier must
    // leave byId(5) working for the other.
    if (ids.value(group->id) == group)
        ids.remove(group->id);
}

Group *GroupStore::special(GroupType type) const
{
    switch (type) {
    case GroupType::Inbox:
        return inboxFolder;
    case GroupType::Outbox:
        return outboxFolder;
    case GroupType::WasteBasket:
        return wasteBasketFolder;
    case GroupType::Drafts:
        return draftsFolder;
    case GroupType::SentMail:
        return sentMailFolder;
    case GroupType::SentNews:
        return sentNewsFolder;
    case GroupType::JunkFolder:
        return junkFolder;
    // The remaining types are spelled out instead of using a default, so a compiler can warn when
    // a new type is left undecided here.
    case GroupType::None:
    case GroupType::Mailbox:
    case GroupType::Folder:
    case GroupType::IMAPInbox:
    case GroupType::IMAPFolder:
    case GroupType::MailingListFolder:
    case GroupType::Newsgroup:
    case GroupType::Feed:
        return nullptr;
    }
    return nullptr;
}

void GroupStore::setSpecial(GroupType type, Group *group)
{
    switch (type) {
    case GroupType::Inbox:
        inboxFolder = group;
        return;
    case GroupType::Outbox:
        outboxFolder = group;
        return;
    case GroupType::WasteBasket:
        wasteBasketFolder = group;
        return;
    case GroupType::Drafts:
        draftsFolder = group;
        return;
    case GroupType::SentMail:
        sentMailFolder = group;
        return;
    case GroupType::SentNews:
        sentNewsFolder = group;
        return;
    case GroupType::JunkFolder:
        junkFolder = group;
        return;
    case GroupType::None:
    case GroupType::Mailbox:
    case GroupType::Folder:
    case GroupType::IMAPInbox:
    case GroupType::IMAPFolder:
    case GroupType::MailingListFolder:
    case GroupType::Newsgroup:
    case GroupType::Feed:
        return;
    }
}

namespace {

bool typeMatches(GroupType wanted, GroupType actual)
{
    // One-way: a search for IMAPFolder accepts an IMAPInbox, but a search for IMAPInbox does not
    // accept an IMAPFolder.
    return actual == wanted
           || (wanted == GroupType::IMAPFolder && actual == GroupType::IMAPInbox);
}

// The group followed by its ancestors, nearest first; a parent cycle in the groups file
// ends the chain where it would repeat.
QList<const Group *> chainOf(const Group *group)
{
    QList<const Group *> chain{group};
    QSet<const Group *> seen{group};
    // A parent id that names no group ends the chain as a root does. With A under B and B under A,
    // the chain of A is A, B.
    for (const Group *up = findGroupById(group->parentId); up && !seen.contains(up);
         up = findGroupById(up->parentId)) {
        chain.append(up);
        seen.insert(up);
    }
    return chain;
}

} // namespace

Group *findGroupById(int id)
{
    return groupStore().byId(id);
}

Group *findGroup(const QString &name, GroupType type, const Group *parent)
{
    // as_const keeps the loop from detaching the list, which would copy it while a groupIterator
    // snapshot still shares it.
    for (Group *group : std::as_const(groupStore().groups())) {
        if (group->rawName == name && (!parent || group->parentId == parent->id)
            && typeMatches(type, group->type))
            return group;
    }
    return nullptr;
}

Group *findOrCreateGroup(const QString &name, GroupType type, Account *account, bool create,
                         bool firstOfType)
{
    const int wantedAccount = accountIdOf(account);
    for (Group *group : std::as_const(groupStore().groups())) {
        // Here name and account are ignored and the type must match exactly, so a special folder
        // is found whatever it is called.
        if (firstOfType) {
            if (group->type == type)
                return group;
            continue;
        }
        if (group->rawName == name && (!account || group->accountId == wantedAccount)
            && typeMatches(type, group->type))
            return group;
    }
    if (!create)
        return nullptr;
    // An IMAP folder named "INBOX" in any letter case is made as IMAPInbox; a later search for
    // IMAPFolder still finds it through typeMatches.
    GroupType newType = type;
    if (type == GroupType::IMAPFolder && name.toLower() == QLatin1String("inbox"))
        newType = GroupType::IMAPInbox;
    // The constructor enters the group in the store, which is what keeps it; the caller gets a
    // pointer to use, not to delete.
    return new Group(name, newType, {.account = account});
}

bool ensureSpecialGroups()
{
    static const struct
    {
        const char *name;
        GroupType type;
    } specials[] = {
        {"Inbox", GroupType::Inbox},         {"Waste basket", GroupType::WasteBasket},
        {"Outbox", GroupType::Outbox},       {"Drafts", GroupType::Drafts},
        {"Sent mail", GroupType::SentMail},  {"Sent news", GroupType::SentNews},
        {"Junk", GroupType::JunkFolder},
    };
    // The names matter only for a folder that has to be made, since the search goes by type alone.
    for (const auto &special : specials) {
        if (!findOrCreateGroup(QString::fromLatin1(special.name), special.type, nullptr, true, true))
            return false;
    }
    return true;
}

int compareGroups(const Group *a, const Group *b, bool rawType)
{
    // Type number decides first, then the name without regard to case; 0 means a tie, not the same
    // group.
    const int typeA = groupTypeNumber(a->effectiveType(rawType));
    const int typeB = groupTypeNumber(b->effectiveType(rawType));
    if (typeA != typeB)
        return typeA - typeB;
    return a->name(true, false).toLower().compare(b->name(true, false).toLower());
}

int compareInTree(const Group *a, const Group *b)
{
    if (a == b)
        return 0;
    QList<const Group *> chainA = chainOf(a);
    QList<const Group *> chainB = chainOf(b);
    // A group sorts after each of its ancestors, so parents come before their children.
    if (chainA.contains(b))
        return 1;
    if (chainB.contains(a))
        return -1;
    // Different trees are ordered by their roots, which keeps each tree's groups together.
    if (chainA.last() != chainB.last())
        return compareGroups(chainA.last(), chainB.last());
    // Same tree: lift the deeper group to the other's depth, then both until siblings.
    qsizetype ia = 0;
    qsizetype ib = 0;
    while (chainA.size() - ia > chainB.size() - ib)
        ++ia;
    while (chainB.size() - ib > chainA.size() - ia)
        ++ib;
    // Both chains now have equally many entries left, so the one bound check covers both. For
    // chains x, p, r and q, r, ia became 1 above; the next entries are both r, so p is compared
    // with q.
    while (ia + 1 < chainA.size() && chainA.at(ia + 1) != chainB.at(ib + 1)) {
        ++ia;
        ++ib;
    }
    return compareGroups(chainA.at(ia), chainB.at(ib));
}

void sortGroupList()
{
    GroupPtrList &groups = groupStore().groups();
    // The stable sort leaves groups that compare equal in their previous order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const Group *a, const Group *b) { return compareInTree(a, b) < 0; });
}

GroupPtrList groupIterator(bool sorted)
{
    // This reorders the store's own list, not just the copy handed back. Groups may be added or
    // deleted while a caller walks the copy, but its pointers to deleted groups then dangle.
    if (sorted)
        sortGroupList();
    return groupStore().groups();
}

bool isInWasteBasket(const Group *group)
{
    if (!group)
        return false;
    // The chain starts with the group itself, so the waste basket counts as inside itself.
    for (const Group *up : chainOf(group)) {
        if (up->type == GroupType::WasteBasket)
            return true;
    }
    return false;
}

void deleteAllGroups()
{
    GroupStore &store = groupStore();
    // The loop ends only because each group's destructor takes it off the list.
    while (!store.groups().isEmpty())
        delete store.groups().last();
    // remove() looks only under a group's present id, so an entry filed under an earlier id would
    // otherwise remain, pointing at a deleted group.
    store.clearIds();
}
