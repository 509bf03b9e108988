#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "store/grouptypes.h"

class Account;
class Group;

// Every group, in folder-tree order once sorted. A group appends itself when constructed
// and removes itself when destroyed.
using GroupPtrList = QList<Group *>;
extern GroupPtrList groupList;
extern QHash<int, Group *> groupsById;
// The highest id given out; the first line of the groups file.
extern int lastGroupId;
// The groups file has been read; groups made before that tell no window and dirty nothing.
extern bool groupsLoaded;
// The groups file must be written.
extern bool groupsDirty;

extern Group *inboxGroup;
extern Group *outboxGroup;
extern Group *wasteBasketGroup;
extern Group *draftsGroup;
extern Group *sentMailGroup;
extern Group *sentNewsGroup;
extern Group *junkGroup;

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
