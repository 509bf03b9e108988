#pragma once

// The store's face, what the other subsystems and the program include:
//   grouplist.h           the group store, look-ups, tree order, load, save, lifecycle
//   group.h               one group: its settings, messages, files
//   grouptypes.h          a group's type codes and flag bits
//   groupsfile.h          "Groups/Index" read and written
//   grouptree.h           IMAP groups placed under their parents
//   groupopening.h        a group opened in steps, for the message lists
//   listdisplaymode.h     which of a group's messages a list shows
//   groupindex.h          the index cache: records, Overview lines, summaries
//   grouprepair.h         the housekeeping repairs
//   indexrecord.h         the 80-byte index record and its flag bits
//   indexfile.h           a group's "Index" file
//   indexfileview.h       an Index file read where it lies (with overviewlines.h)
//   overviewfile.h        a group's "Overview" file
//   overview.h            a stored message's summary, summaries in thread order
//   overviewfields.h      the parts of a summary a test reads
//   summarybuilding.h     the settings that shape a cached summary
//   summarytable.h        the summaries of a group as a table (with textarena.h)
//   summarythreading.h    a summary table threaded (with threading.h, summaryviews.h)
//   binfile.h             the bin files and their entries
//   binmaintenance.h      a bin file compacted or checked whole
//   messagecompression.h  a stored body's compressed form
//   storedmessagereader.h a message's bytes read from its bin
//   storing.h             a fetched message filed, where it went
//   fetchedmessage.h      one message handed to the store by a fetch
//   storewatcher.h        the messages the store is about to write, told to a test
//   unsavedstores.h       what a fetch wrote and did not save
//   filesync.h            bytes on the disk before the next step
//   messageidtable.h      the Message-ID table (with messageidmap.h, messageidlog.h,
//                         messageidgroups.h)
//   messageref.h          one stored copy named across groups
//   idrebuild.h           the Message-ID table rebuilt from the groups
//   textindex.h           a group's text index (with textgrams.h, textsegment.h)
//   batchexport.h         a batch file of messages written
//   foldermenu.h          the folder menu of the copy and move commands
//   threadmenu.h          the popup of a message's thread
//   keptconnection.h      an account's kept connection, the store's requests on it
//   lostgroups.h          directories no group owns, offered back
//   tidy.h                the daily tidy
//   storemaintenance.h    the housekeeping tick's repair and tidy slots
//   heaprelease.h         freed heap given back after a large piece of work
//   storeports.h          the ports the layers above fill (accounts, filters, lists ...)
//   storeevents.h         the store's notices
//   storemessagefiling.h  the messages' filing port answered
//   storemessagegroups.h  the messages' groups port answered
// The *_p.h headers beside them are the store's own, and indextidy.h, summaryparsing.h and
// summarytexts.h.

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
