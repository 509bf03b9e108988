#pragma once

#include "toolkit/util/port.h"

#include <QString>

class Account;
class Group;
class GroupViewer;
class Identity;
class Message;
class Overview;

// What the store asks of the subsystems above it, one interface per concern (its notices
// are StoreEvents). The program installs the one implementation of each at start-up.

// The identities groups are written with and answer as.
class StoreIdentities
{
public:
    virtual ~StoreIdentities() = default;
    // Null when there is no identity of that id.
    virtual Identity *identityById(int id) = 0;
    // 0 for none.
    virtual int identityId(const Identity *identity) = 0;
    // The identity an account names; null when it names none.
    virtual Identity *defaultIdentity(Account *account) = 0;
};
Port<StoreIdentities> &storeIdentities();

// The filters messages and groups run through.
class MessageFiltering
{
public:
    virtual ~MessageFiltering() = default;
    // The opening filters with the message list's display mode (1: unread or flagged only);
    // false refuses the open.
    virtual bool applyOpenFilters(Group *group, int displayMode) = 0;
    // The tidy filters of a group with TidyFilters over the messages stored before cutoff
    // (seconds since 1970); false ends the group's tidy.
    virtual bool applyTidyFilters(Group *group, qint64 cutoff) = 0;
    // The filters of a message about to be stored: they may change it and the target (null:
    // disposed of), and say whether the junk filter may learn from it; false stores nothing.
    virtual bool applyFilters(Message &message, Group **target, bool sending, bool filterMail,
                              bool filterNews, bool *junkAllowed) = 0;
    // The same for a news article or an outgoing message, without the junk filter.
    virtual bool filterMessage(Message &message, Group **target, bool sending, bool filterMail,
                               bool filterNews) = 0;
};
Port<MessageFiltering> &messageFiltering();

// The mailing lists that own folders.
class MailingListFolders
{
public:
    virtual ~MailingListFolders() = default;
    virtual bool isMailingListFolder(const Group *group) = 0;
    // The list whose folder the group is: its name, empty when there is none.
    virtual QString mailingListName(const Group *group) = 0;
    // The subject without the list's tag when the list asks for that; else unchanged.
    virtual QString stripListSubject(const Group *group, const QString &subject) = 0;
};
Port<MailingListFolders> &mailingListFolders();

// The junk filter's training and score, over a message the store holds.
class JunkLearning
{
public:
    virtual ~JunkLearning() = default;
    virtual void learn(Message &message, bool junk) = 0;
    virtual void unlearn(Message &message, bool junk) = 0;
    // What the adaptive test compares with its threshold, 0 to 100.
    virtual int probability(Message &message) = 0;
};
Port<JunkLearning> &junkLearning();

// The message lists a group fills when it opens.
class ListRows
{
public:
    virtual ~ListRows() = default;
    // Whether the list makes its rows from the group's summary table itself; one that does
    // is filled whole by fillFromSummaries, never handed summaries one by one.
    virtual bool fillsFromSummaries(GroupViewer *viewer) = 0;
    virtual void fillFromSummaries(GroupViewer *viewer, Group *group, int mode) = 0;
    // Hands a summary to one list; null ends a batch.
    virtual void addMessage(GroupViewer *viewer, Overview *overview) = 0;
};
Port<ListRows> &listRows();
