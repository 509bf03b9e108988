#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class HookMembers;

class Account;
class Group;
class Identity;

// What an identity offers a derived message: the From name and address, and the address
// replies should go to (empty when none).
struct IdentityFacts
{
    QString name;
    QString address;
    QString replyTo;
};

// The store, identity and main-window services that receipts, batch imports, drags and
// PGP unwrapping call. The message library sits below all of them, so each installs its
// part at start-up. An unset entry answers as if the thing asked about did not exist: no
// identity, no main window, and a store that keeps nothing (storing reports failure).
struct MessageFileHooks
{
    // Identities.
    // The group's own identity, else its account's default identity.
    std::function<Identity *(Group *group)> groupIdentity;
    // The default identity of the account recorded for that message in the group's index.
    std::function<Identity *(Group *group, int number)> recordedIdentity;
    // The first identity whose address occurs in the address list.
    std::function<Identity *(const QString &addressList)> identityForAddresses;
    // The identity with exactly that address (compared lower-cased).
    std::function<Identity *(const QString &address)> identityByAddress;
    std::function<Identity *()> primaryIdentity;
    std::function<IdentityFacts(const Identity *identity)> identityFacts;

    // The store.
    // Files one imported message into target as a new, unread, unflagged message.
    std::function<bool(Group *target, const QByteArray &data, Account *account,
                       bool applyMailFilters, bool applyNewsFilters)>
        storeFetchedMessage;
    // Files one news article into the local newsgroups its Newsgroups header names.
    std::function<bool(const QByteArray &data, Account *account, bool applyMailFilters,
                       bool applyNewsFilters)>
        storeNewsArticle;
    std::function<void(bool force)> saveGroups;
    std::function<int(Group *group)> groupId;

    // The main window's progress bar; unset while there is no main window.
    std::function<void(qint64 total)> setProgressTotal;
    std::function<void(qint64 done)> setProgress;
    std::function<void()> resetProgress;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

const MessageFileHooks &messageFileHooks();
void setMessageFileHooks(const MessageFileHooks &hooks);

// The facts of an identity, all empty for null or when no hook tells them.
IdentityFacts identityFacts(const Identity *identity);
