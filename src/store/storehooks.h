#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class HookMembers;

class Account;
class Group;
class GroupViewer;
class Identity;
class Message;
class Overview;
class KeptConnection;
enum class KeptSession;

// Everything the store asks of the layers above it (its notices are StoreEvents): the
// message lists, identities, filters, the junk filter, mailing lists and accounts. Each owner
// installs its part at start-up; an unset member does nothing and answers as if the thing
// asked about did not exist (no window, no filter, no account).
struct StoreHooks
{
    // --- Message lists ---
    // Hands a summary to one list; null ends a batch.
    std::function<void(GroupViewer *viewer, Overview *overview)> addMessage;
    // Has a list fill itself from the group's summary table in the display mode, ending the
    // fill itself; false when the list cannot, and is handed the summaries instead.
    std::function<bool(GroupViewer *viewer, Group *group, int mode)> fillViewerRows;

    // --- Identities ---
    std::function<Identity *(int id)> identityById;
    std::function<int(const Identity *identity)> identityId;
    std::function<Identity *(Account *account)> defaultIdentity;

    // --- Filters and junk filter (unset: no filters, junk filtering not allowed) ---
    // The opening filters with the message list's display mode (1: unread or flagged only).
    std::function<bool(Group *group, int displayMode)> applyOpenFilters;
    std::function<bool(Message &message, Group **target, bool sending, bool filterMail,
                       bool filterNews, bool *junkAllowed)>
        applyFilters;
    std::function<bool(Message &message, Group **target, bool sending, bool filterMail,
                       bool filterNews)>
        filterMessage;
    std::function<void(Message &message, bool junk)> junkLearn;
    std::function<void(Message &message, bool junk)> junkUnlearn;
    std::function<int(Message &message)> junkProbability;

    // --- Mailing lists ---
    std::function<bool(const Group *group)> isMailingListFolder;
    // The list whose folder the group is: its name, empty when there is none.
    std::function<QString(const Group *group)> mailingListName;
    // The subject without the list's tag when the list asks for that; else unchanged.
    std::function<QString(const Group *group, const QString &subject)> stripListSubject;

    // --- Accounts ---
    std::function<Account *(int id)> accountById;
    std::function<int(const Account *account)> accountId;
    std::function<int(const Account *account)> accountType;
    std::function<bool(const Account *account)> accountDisabled;
    std::function<bool(const Account *account)> accountOnlineImap;
    std::function<QString(const Account *account)> accountDelimiter;
    std::function<QString(const Account *account)> accountName;

    // --- Tidy, compaction and repair (tidy.cpp, grouprepair.cpp) ---
    // The tidy filters of a group with TidyFilters over the messages stored before cutoff
    // (seconds since 1970); false ends the group's tidy. Unset: no tidy filters.
    std::function<bool(Group *group, qint64 cutoff)> applyTidyFilters;
    // Stops every running transfer of the account.
    std::function<void(Account *account)> abortTransfers;
    // Holds (true) and releases (false) the account's transfers around a box about it.
    std::function<void(Account *account, bool suspend)> suspendTransfers;

    // --- Kept connections (keptconnection.h; copy, move, delete, flags, bodies) ---
    // The account's kept connection of that kind for the group; null (the default) when
    // there is none, so every queued request counts as refused.
    std::function<KeptConnection *(Account *account, Group *group, KeptSession kind)>
        keptConnection;
    // The UIDL stored for the message's server id on a POP3 account; empty when unknown.
    std::function<QString(Account *account, int serverId)> accountUidl;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

const StoreHooks &storeHooks();
void setStoreHooks(const StoreHooks &hooks);

// Shorthands over the hooks for the calls the store makes often.
int accountIdOf(const Account *account);
Account *accountFor(int id);
