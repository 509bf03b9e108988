#pragma once

#include "toolkit/util/port.h"

#include <QByteArray>
#include <QString>

class Account;
class Group;
class Identity;

// What receipts, cancels, batch imports, drags and PGP unwrapping ask of the subsystems
// above the messages, one interface per concern. The program installs the identities from
// the compose window's subsystem and the filing from the store.

// What an identity offers a derived message: the From name and address, and the address
// replies should go to (empty when none).
struct IdentityFacts
{
    QString name;
    QString address;
    QString replyTo;
};

// The user's identities as a derived message chooses among them.
class MessageIdentities
{
public:
    virtual ~MessageIdentities() = default;
    // The group's own identity, else its account's default identity; null when none.
    virtual Identity *groupIdentity(Group *group) = 0;
    // The default identity of the account recorded for that message in the group's index.
    virtual Identity *recordedIdentity(Group *group, int number) = 0;
    // The first identity whose address occurs in the address list.
    virtual Identity *identityForAddresses(const QString &addressList) = 0;
    // The identity with exactly that address (compared lower-cased).
    virtual Identity *identityByAddress(const QString &address) = 0;
    // Null while there are no identities.
    virtual Identity *primaryIdentity() = 0;
    virtual IdentityFacts identityFacts(const Identity &identity) = 0;
};
Port<MessageIdentities> &messageIdentities();

// The facts of an identity, all empty for null.
IdentityFacts identityFacts(const Identity *identity);

// The store as batch imports and drags reach it.
class MessageFiling
{
public:
    virtual ~MessageFiling() = default;
    // Files one imported message into target as a new, unread, unflagged message.
    virtual bool storeFetchedMessage(Group *target, const QByteArray &data, Account *account,
                                     bool applyMailFilters, bool applyNewsFilters) = 0;
    // Files one news article into the local newsgroups its Newsgroups header names.
    virtual bool storeNewsArticle(const QByteArray &data, Account *account, bool applyMailFilters,
                                  bool applyNewsFilters) = 0;
    virtual void saveGroups(bool force) = 0;
    // The group's id in the store's message-reference lists.
    virtual int groupId(Group *group) = 0;
};
Port<MessageFiling> &messageFiling();
