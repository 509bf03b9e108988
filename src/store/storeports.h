#pragma once

#include "store/listdisplaymode.h"
#include "toolkit/accounttype.h"
#include "toolkit/util/port.h"

#include <QString>

class Account;
class Group;
class KeptConnection;
enum class KeptSession;
class GroupViewer;
class Identity;
class Message;
class Overview;

// What the store asks of the subsystems above it, one interface per concern (its notices
// are StoreEvents). The program installs the one implementation of each at start-up.

// The accounts groups and messages belong to. The store only passes an account around and
// asks about it here; every question answers a null account as one that does not exist.
class StoreAccounts
{
public:
    virtual ~StoreAccounts() = default;
    // Null when there is no account of that id.
    virtual Account *accountById(int id) = 0;
    // 0 for none.
    virtual int accountId(const Account *account) = 0;
    // None for a null account.
    virtual AccountType accountType(const Account *account) = 0;
    virtual bool accountDisabled(const Account *account) = 0;
    virtual bool accountOnlineImap(const Account *account) = 0;
    // The IMAP hierarchy delimiter; empty when unknown.
    virtual QString accountDelimiter(const Account *account) = 0;
    virtual QString accountName(const Account *account) = 0;
    // The UIDL stored for the message's server id on a POP3 account; empty when unknown.
    virtual QString accountUidl(Account *account, int serverId) = 0;
};
Port<StoreAccounts> &storeAccounts();

// Shorthands for the account questions the store asks most: 0 for a null account, null for
// id 0.
int accountIdOf(const Account *account);
Account *accountFor(int id);

// The transfers of an account, which a repair of its IMAP cache stops and holds.
class AccountTransfers
{
public:
    virtual ~AccountTransfers() = default;
    // Stops every running transfer of the account.
    virtual void abortTransfers(Account *account) = 0;
    // Holds (true) and releases (false) the account's transfers around a box about it.
    virtual void suspendTransfers(Account *account, bool suspend) = 0;
};
Port<AccountTransfers> &accountTransfers();

// The connections an account keeps open for copies, moves, deletes, flags and bodies
// (keptconnection.h).
class KeptConnections
{
public:
    virtual ~KeptConnections() = default;
    // The account's kept connection of that kind for the group; null when there is none, so
    // every queued request counts as refused.
    virtual KeptConnection *keptConnection(Account *account, Group *group, KeptSession kind) = 0;
};
Port<KeptConnections> &keptConnections();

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
    // The opening filters with the message list's display mode;
    // false refuses the open.
    virtual bool applyOpenFilters(Group *group, ListDisplayMode displayMode) = 0;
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
    virtual void fillFromSummaries(GroupViewer *viewer, Group *group, ListDisplayMode mode) = 0;
    // Hands a summary to one list; null ends a batch.
    virtual void addMessage(GroupViewer *viewer, Overview *overview) = 0;
};
Port<ListRows> &listRows();
