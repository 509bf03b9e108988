#pragma once

#include "installedport.h"

#include "store/overview.h"
#include "store/storeports.h"

// The store's ports answered as a program with nothing above the store would: one class per
// port, for a test to derive the answers it asks about from and install with InstalledPort.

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
    bool applyOpenFilters(Group *, int) override { return true; }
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
    bool applyOpenFilters(Group *, int) override { return false; }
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
    void fillFromSummaries(GroupViewer *, Group *, int) override {}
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
    NoIdentities identities;
    NoFilters filters;
    NoMailingLists mailingLists;
    NoJunkFilter junkFilter;
    NoMessageLists lists;

private:
    InstalledPort<StoreIdentities> identitiesPort{storeIdentities(), identities};
    InstalledPort<MessageFiltering> filtersPort{messageFiltering(), filters};
    InstalledPort<MailingListFolders> mailingListsPort{mailingListFolders(), mailingLists};
    InstalledPort<JunkLearning> junkPort{junkLearning(), junkFilter};
    InstalledPort<ListRows> rowsPort{listRows(), lists};
};
