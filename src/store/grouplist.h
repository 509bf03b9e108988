#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "store/grouptypes.h"

class Account;
class Group;

using GroupPtrList = QList<Group *>;

// Every group, in folder-tree order once sorted, and its id table; the highest id given out
// (the first line of the groups file); whether the groups file has been read (groups made
// before that tell no window and dirty nothing) and must be written; and the seven special
// folders. A group joins as it is constructed and leaves as it is destroyed.
class GroupStore
{
public:
    GroupPtrList &groups() { return list; }
    const GroupPtrList &groups() const { return list; }
    Group *byId(int id) const { return ids.value(id, nullptr); }
    // Appends the group and files it under its id, over any group that had the id.
    void add(Group *group);
    // Unlists the group; its id is forgotten only while it still names this group.
    void remove(Group *group);
    // Empties the id table; for a reload, after every group is gone.
    void clearIds() { ids.clear(); }

    int lastId() const { return lastGivenId; }
    void setLastId(int id) { lastGivenId = id; }
    bool isLoaded() const { return loaded; }
    void setLoaded(bool on) { loaded = on; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }

    Group *inbox() const { return inboxFolder; }
    Group *outbox() const { return outboxFolder; }
    Group *wasteBasket() const { return wasteBasketFolder; }
    Group *drafts() const { return draftsFolder; }
    Group *sentMail() const { return sentMailFolder; }
    Group *sentNews() const { return sentNewsFolder; }
    Group *junk() const { return junkFolder; }
    void setInbox(Group *group) { inboxFolder = group; }
    void setOutbox(Group *group) { outboxFolder = group; }
    void setWasteBasket(Group *group) { wasteBasketFolder = group; }
    void setDrafts(Group *group) { draftsFolder = group; }
    void setSentMail(Group *group) { sentMailFolder = group; }
    void setSentNews(Group *group) { sentNewsFolder = group; }
    void setJunk(Group *group) { junkFolder = group; }
    // The special folder of a type by its type: null for the types that have none, whose
    // setter does nothing.
    Group *special(GroupType type) const;
    void setSpecial(GroupType type, Group *group);

private:
    GroupPtrList list;
    QHash<int, Group *> ids;
    int lastGivenId = 0;
    bool loaded = false;
    bool dirty = false;
    Group *inboxFolder = nullptr;
    Group *outboxFolder = nullptr;
    Group *wasteBasketFolder = nullptr;
    Group *draftsFolder = nullptr;
    Group *sentMailFolder = nullptr;
    Group *sentNewsFolder = nullptr;
    Group *junkFolder = nullptr;
};

// The program's one set of groups.
GroupStore &groupStore();

Group *findGroupById(int id);
// The first group in list order with exactly this name and type (81 also matches 80) and,
// with a parent, that parent.
Group *findGroup(const QString &name, GroupType type, const Group *parent = nullptr);
Group *findOrCreateGroup(const QString &name, GroupType type, Account *account, bool create,
                         bool firstOfType = false);
// The seven special folders, made when missing; false when one cannot be had.
bool ensureSpecialGroups();

// Folder-tree order: negative when a sorts before b.
int compareGroups(const Group *a, const Group *b, bool rawType = false);
int compareInTree(const Group *a, const Group *b);
void sortGroupList();
// A snapshot of the list, sorted first with sorted.
GroupPtrList groupIterator(bool sorted);

bool isInWasteBasket(const Group *group);

// Deletes every group (the list empties itself) and forgets the special folders.
void deleteAllGroups();

// Start-up and the periodic save: the groups file, each group's files and the Message-ID
// table.
bool loadGroups();
bool saveGroups(bool force);

// Fills the store's start-up and quit slots and its share of the housekeeping tick.
void registerStoreLifecycle();
