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

// Everything the store tells or asks of the layers above it: the windows, the new-mail
// notifier, identities, filters, the junk filter, mailing lists and accounts. Each owner
// installs its part at start-up; an unset member does nothing and answers as if the thing
// asked about did not exist (no window, no filter, no account).
struct StoreHooks
{
    // --- Application shell ---
    // One line of the global log.
    std::function<void(const QString &line)> log;
    // The main window's status text; with neither flag a passing text.
    std::function<void(const QString &text, bool permanent, bool temporary)> setStatus;
    // The main window's progress bar; total 0 resets it.
    std::function<void(qint64 done, qint64 total)> progress;
    // The new-mail notifier: unset while there is none.
    std::function<void(Group *group, int number, const QString &from, const QString &subject)>
        messageArrived;

    // --- Message lists, folder trees, subscription window ---
    // Every open message list refreshes the message (0: the whole group).
    std::function<void(Group *group, int number)> messageUpdated;
    // Every open message list drops the message's row.
    std::function<void(Group *group, int number)> messageRemoved;
    // Hands a summary to one list; null ends a batch.
    std::function<void(GroupViewer *viewer, Overview *overview)> addMessage;
    // Has a list fill itself from the group's summary table in the display mode, ending the
    // fill itself; false when the list cannot, and is handed the summaries instead.
    std::function<bool(GroupViewer *viewer, Group *group, int mode)> fillViewerRows;
    // The list's progress bar while a group opens; total 0 resets it.
    std::function<void(GroupViewer *viewer, int done, int total)> viewerProgress;
    // A group that opened in slices could not be opened after all (its files are damaged,
    // or its Index unreadable): the list that waited for it shows nothing.
    std::function<void(GroupViewer *viewer, Group *group)> viewerOpenFailed;
    // A group opening in slices has read its Index and holds its Overview lines: the list
    // that waits for it may show its first screen now (Group::firstScreenSummary), long
    // before the summaries are complete.
    std::function<void(GroupViewer *viewer, Group *group)> viewerFirstScreen;
    std::function<void(Group *group)> addGroupToAll;
    std::function<void()> refreshNewsgroups;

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
void storeLog(const QString &line);
void storeStatus(const QString &text);
int accountIdOf(const Account *account);
Account *accountFor(int id);
