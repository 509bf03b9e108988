#pragma once

#include "toolkit/accounttype.h"
#include "toolkit/util/port.h"

#include <QByteArray>
#include <QString>

class Account;
class Group;
class Identity;

// What a message asks about itself of the subsystems above the messages, one interface per
// concern: where it is kept, what kind of account fetched it, the mailing lists it belongs
// to, and the user's own identities. The program installs the store's, the accounts', the
// filters' and the identities' answers.

// The store's groups as a message reads its stored copy and its cross-posts.
class MessageGroups
{
public:
    virtual ~MessageGroups() = default;
    // The stored bytes of a message, empty when the group has none (quiet: no box).
    virtual QByteArray messageData(Group &group, int number) = 0;
    virtual Account *groupAccount(Group &group) = 0;
    // A GroupType code.
    virtual int groupType(Group &group) = 0;
    // True when a mailing list uses the group as its folder.
    virtual bool isMailingListFolder(Group &group) = 0;
    // An existing newsgroup of that name; never creates one.
    virtual Group *findNewsgroup(const QString &name) = 0;
};
Port<MessageGroups> &messageGroups();

// The accounts as a message tells mail from news.
class AccountKinds
{
public:
    virtual ~AccountKinds() = default;
    virtual AccountType accountType(Account &account) = 0;
};
Port<AccountKinds> &accountKinds();

// The mailing lists as a message's subject and recipients meet them.
class ListMembership
{
public:
    virtual ~ListMembership() = default;
    // The subject with the tag of the group's list removed when that list's flags ask for
    // it; the subject unchanged otherwise.
    virtual QString stripListSubjectTag(Group &group, const QString &subject) = 0;
    virtual bool hasMailingListAddress(const QString &addressList) = 0;
};
Port<ListMembership> &listMembership();

// The user's own identities as a message's recipients and Message-ID meet them.
class OwnIdentities
{
public:
    virtual ~OwnIdentities() = default;
    // The host name the identity puts in its Message-IDs; empty when it names none.
    virtual QString identityHostName(const Identity &identity) = 0;
    virtual bool hasIdentityAddress(const QString &addressList) = 0;
};
Port<OwnIdentities> &ownIdentities();
