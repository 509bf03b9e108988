#pragma once

#include "installedport.h"

#include "store/overview.h"
#include "store/storeports.h"

// The store's ports answered as a program with nothing above the store would: one class per
// port, for a test to derive the answers it asks about from and install with InstalledPort.

// No accounts: every group and message belongs to none.
class NoAccounts : public StoreAccounts
{
public:
    Account *accountById(int) override { return nullptr; }
    int accountId(const Account *) override { return 0; }
    AccountType accountType(const Account *) override { return AccountType::None; }
    bool accountDisabled(const Account *) override { return false; }
    bool accountOnlineImap(const Account *) override { return false; }
    QString accountDelimiter(const Account *) override { return {}; }
    QString accountName(const Account *) override { return {}; }
    QString accountUidl(Account *, int) override { return {}; }
};

// No transfer runs to stop or hold.
class NoTransfers : public AccountTransfers
{
public:
    void abortTransfers(Account *) override {}
    void suspendTransfers(Account *, bool) override {}
};

// No account keeps a connection: every queued request is refused.
class NoKeptConnections : public KeptConnections
{
public:
    KeptConnection *keptConnection(Account *, Group *, KeptSession) override { return nullptr; }
};

// No identities: groups are written with none and answer with none.
class NoIdentities : public StoreIdentities
{
public:
    Identity *identityById(int) override { return nullptr; }
    int identityId(const Identity *) override { return 0; }
    Identity *defaultIdentity(Account *) override { return nullptr; }
};

// Every message and group passes unchanged, and the junk filter may not learn from any.
class NoFilters : public MessageFiltering
{
public:
    bool applyOpenFilters(Group *, ListDisplayMode) override { return true; }
    bool applyTidyFilters(Group *, qint64) override { return true; }
    bool applyFilters(Message &, Group **, bool, bool, bool, bool *) override { return true; }
    bool filterMessage(Message &, Group **, bool, bool, bool) override { return true; }
};

// Files every fetched message into one group.
class FilingFilters final : public NoFilters
{
public:
    explicit FilingFilters(Group *into)
        : into(into)
    {
    }
    bool applyFilters(Message &, Group **target, bool, bool, bool, bool *) override
    {
        *target = into;
        return true;
    }

private:
    Group *into;
};

// Every filter fails: nothing is stored, no group opens, no tidy runs.
class RefusingFilters final : public MessageFiltering
{
public:
    bool applyOpenFilters(Group *, ListDisplayMode) override { return false; }
    bool applyTidyFilters(Group *, qint64) override { return false; }
    bool applyFilters(Message &, Group **, bool, bool, bool, bool *) override { return false; }
    bool filterMessage(Message &, Group **, bool, bool, bool) override { return false; }
};

// No folder belongs to a mailing list.
class NoMailingLists : public MailingListFolders
{
public:
    bool isMailingListFolder(const Group *) override { return false; }
    QString mailingListName(const Group *) override { return {}; }
    QString stripListSubject(const Group *, const QString &subject) override { return subject; }
};

// The junk filter learns nothing and scores 0.
class NoJunkFilter : public JunkLearning
{
public:
    void learn(Message &, bool) override {}
    void unlearn(Message &, bool) override {}
    int probability(Message &) override { return 0; }
};

// No list takes a group's rows.
class NoMessageLists : public ListRows
{
public:
    bool fillsFromSummaries(GroupViewer *) override { return false; }
    void fillFromSummaries(GroupViewer *, Group *, ListDisplayMode) override {}
    // A summary made for the list alone is the list's to free.
    void addMessage(GroupViewer *, Overview *overview) override
    {
        if (overview && overview->standalone)
            delete overview;
    }
};

// Every store port at once, for the life of this object.
class FakeStorePorts
{
public:
    NoAccounts accounts;
    NoTransfers transfers;
    NoKeptConnections kept;
    NoIdentities identities;
    NoFilters filters;
    NoMailingLists mailingLists;
    NoJunkFilter junkFilter;
    NoMessageLists lists;

private:
    InstalledPort<StoreAccounts> accountsPort{storeAccounts(), accounts};
    InstalledPort<AccountTransfers> transfersPort{accountTransfers(), transfers};
    InstalledPort<KeptConnections> keptPort{keptConnections(), kept};
    InstalledPort<StoreIdentities> identitiesPort{storeIdentities(), identities};
    InstalledPort<MessageFiltering> filtersPort{messageFiltering(), filters};
    InstalledPort<MailingListFolders> mailingListsPort{mailingListFolders(), mailingLists};
    InstalledPort<JunkLearning> junkPort{junkLearning(), junkFilter};
    InstalledPort<ListRows> rowsPort{listRows(), lists};
};

// The account ports back as a program without accounts answers them, for a test that
// installed accounts of its own and ends with them.
inline void installNoAccounts()
{
    static NoAccounts accounts;
    static NoTransfers transfers;
    static NoKeptConnections kept;
    storeAccounts().install(accounts);
    accountTransfers().install(transfers);
    keptConnections().install(kept);
}

// The account ports answered by these until the next install; kept connections and
// transfers not given as without accounts. The caller keeps them alive that long.
inline void installAccountAnswers(StoreAccounts &accounts, KeptConnections *kept = nullptr,
                                  AccountTransfers *transfers = nullptr)
{
    installNoAccounts();
    storeAccounts().install(accounts);
    if (kept)
        keptConnections().install(*kept);
    if (transfers)
        accountTransfers().install(*transfers);
}

// The account ports answered by these for the life of this object, transfers and kept
// connections not given answered as without accounts; what the ports held before is back
// afterwards.
class InstalledAccounts
{
public:
    explicit InstalledAccounts(StoreAccounts &accounts, KeptConnections *kept = nullptr,
                               AccountTransfers *transfers = nullptr)
        : accountsPort(storeAccounts(), accounts)
        , keptPort(keptConnections(), kept ? *kept : noKept)
        , transfersPort(accountTransfers(), transfers ? *transfers : noTransfers)
    {
    }

private:
    NoKeptConnections noKept;
    NoTransfers noTransfers;
    InstalledPort<StoreAccounts> accountsPort;
    InstalledPort<KeptConnections> keptPort;
    InstalledPort<AccountTransfers> transfersPort;
};
