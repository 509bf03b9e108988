#pragma once

#include "installedport.h"

#include "message/messageports.h"

// What a message asks about itself, for the life of each object. Out of the box each fake
// answers as a program without that subsystem would: no stored copy, no account or group
// kind, no mailing lists, no identities. A test overrides what it needs.

class FakeMessageGroups : public MessageGroups
{
public:
    FakeMessageGroups()
        : installed(messageGroups(), *this)
    {
    }

    QByteArray messageData(Group &, int) override { return {}; }
    Account *groupAccount(Group &) override { return nullptr; }
    int groupType(Group &) override { return 0; }
    bool isMailingListFolder(Group &) override { return false; }
    Group *findNewsgroup(const QString &) override { return nullptr; }

private:
    InstalledPort<MessageGroups> installed;
};

class FakeAccountKinds : public AccountKinds
{
public:
    FakeAccountKinds()
        : installed(accountKinds(), *this)
    {
    }

    AccountType accountType(Account &) override { return AccountType::None; }

private:
    InstalledPort<AccountKinds> installed;
};

class FakeListMembership : public ListMembership
{
public:
    FakeListMembership()
        : installed(listMembership(), *this)
    {
    }

    QString stripListSubjectTag(Group &, const QString &subject) override { return subject; }
    bool hasMailingListAddress(const QString &) override { return false; }

private:
    InstalledPort<ListMembership> installed;
};

class FakeOwnIdentities : public OwnIdentities
{
public:
    FakeOwnIdentities()
        : installed(ownIdentities(), *this)
    {
    }

    QString identityHostName(const Identity &) override { return {}; }
    bool hasIdentityAddress(const QString &) override { return false; }

private:
    InstalledPort<OwnIdentities> installed;
};

// All four at once, for a test that only needs a message to read its own bytes. A test
// that wants one of them answered otherwise installs its own fake after this one.
struct MessagePortFakes
{
    FakeMessageGroups groups;
    FakeAccountKinds accounts;
    FakeListMembership lists;
    FakeOwnIdentities identities;
};

// The four fakes for the rest of the test process, installed once: for a fixture that puts
// a subsystem's real answers over some of them and leaves the others as a program without
// that subsystem would answer.
inline void installMessagePortFakes()
{
    static MessagePortFakes fakes;
    (void)fakes;
}
