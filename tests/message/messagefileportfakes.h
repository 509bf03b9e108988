#pragma once

#include "installedport.h"

#include "message/messagefileports.h"

// The identities the message library asks about, for the life of this object. Out of the box
// it answers as a program without identities would: none anywhere, no facts. A test
// overrides what it needs.
class FakeMessageIdentities : public MessageIdentities
{
public:
    FakeMessageIdentities()
        : installed(messageIdentities(), *this)
    {
    }

    Identity *groupIdentity(Group *) override { return nullptr; }
    Identity *recordedIdentity(Group *, int) override { return nullptr; }
    Identity *identityForAddresses(const QString &) override { return nullptr; }
    Identity *identityByAddress(const QString &) override { return nullptr; }
    Identity *primaryIdentity() override { return nullptr; }
    IdentityFacts identityFacts(const Identity &) override { return {}; }

private:
    InstalledPort<MessageIdentities> installed;
};

// The store as batch imports and drags reach it, for the life of this object. Out of the box
// it keeps nothing: every message is refused, saving does nothing and every group's id is 0.
// A test overrides what it needs.
class FakeMessageFiling : public MessageFiling
{
public:
    FakeMessageFiling()
        : installed(messageFiling(), *this)
    {
    }

    bool storeFetchedMessage(Group *, const QByteArray &, Account *, bool, bool) override { return false; }
    bool storeNewsArticle(const QByteArray &, Account *, bool, bool) override { return false; }
    void saveGroups(bool) override {}
    int groupId(Group *) override { return 0; }

private:
    InstalledPort<MessageFiling> installed;
};
