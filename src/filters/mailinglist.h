#pragma once

#include <QList>
#include <QListIterator>
#include <QString>

class Filter;
class Group;

namespace MailingListFlag {
enum : int { AddPrefix = 0x2, StripPrefix = 0x4 };
}

// One mailing list the user reads: its posting address, its folder, the routing filter
// that files its traffic there, its subject tag and its subscription addresses.
class MailingList
{
public:
    MailingList(int id, const QString &name, const QString &address, const QString &subscribe,
                const QString &unsubscribe, Group *group, Filter *filter, int flags,
                const QString &subjectTag);
    ~MailingList();
    MailingList(const MailingList &) = delete;
    MailingList &operator=(const MailingList &) = delete;

    int id() const { return listId; }
    QString name() const { return listName; }
    QString address() const { return postingAddress; }
    int groupId() const { return listGroupId; }
    int filterId() const { return listFilterId; }
    QString subjectTag() const { return tag; }
    int flags() const { return flagBits; }
    QString subscribeAddress() const { return subscribeText; }
    QString unsubscribeAddress() const { return unsubscribeText; }

    void setName(const QString &text);
    void setAddress(const QString &text);
    void setSubjectTag(const QString &text);
    void setSubscribeAddresses(const QString &subscribe, const QString &unsubscribe);
    // The folder of the list's postings (null: none).
    void setGroup(Group *group);
    void setFlag(int mask, bool on);

    QString stripSubjectTag(const QString &subject) const;
    bool subscribe();
    bool unsubscribe();

private:
    void refreshGroup();
    bool composeListMessage(const QString &mailTo);

    int listId = 0;
    QString listName;
    QString postingAddress;
    int listGroupId = 0;
    int listFilterId = 0;
    QString tag;
    int flagBits = 0;
    QString subscribeText;
    QString unsubscribeText;

    friend bool readMailingLists(bool backup);
};

// The mailing lists in file order, the last id handed out and whether there are unsaved
// changes. A list registers itself as it is made and leaves as it is deleted.
class MailingListStore
{
public:
    QList<MailingList *> &lists() { return entries; }
    const QList<MailingList *> &lists() const { return entries; }
    int lastId() const { return lastGivenId; }
    void setLastId(int id) { lastGivenId = id; }
    int takeNextId() { return ++lastGivenId; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }

private:
    QList<MailingList *> entries;
    int lastGivenId = 0;
    bool dirty = false;
};

// The program's one set of mailing lists.
MailingListStore &mailingListStore();

// A new iterator over the global list, in list order; the caller deletes it.
QListIterator<MailingList *> *mailingListIterator();
void deleteMailingList(MailingList *list);
void deleteAllMailingLists();
MailingList *findMailingListForGroup(const Group *group);
MailingList *findMailingListForFilter(const Filter *filter);
MailingList *findMailingListByAddress(const QString &address);
QString mailingListNameForAddress(const QString &address);
MailingList *findMailingListForAddresses(const QString &text);

// One line of the file as read.
struct MailingListLine
{
    int id = 0;
    QString name;
    QString address;
    QString subscribe;
    QString unsubscribe;
    int flags = 0;
    int groupId = 0;
    int filterId = 0;
    QString subjectTag;
};
struct MailingListsFileContents
{
    int lastId = 0;
    QList<MailingListLine> lines;
    bool endSeen = false;
};
MailingListsFileContents parseMailingListsText(const QString &text);
QString mailingListsFileText();

bool readMailingLists(bool backup);
bool writeMailingLists();
