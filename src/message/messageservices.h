#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class HookMembers;

class Account;
class Group;
class Identity;

// The store, account, filter and identity services a message asks about. The message
// library sits below them, so each subsystem installs its part at start-up; an unset
// service answers as if the thing asked about did not exist.
struct MessageServices
{
    // The stored bytes of a message, empty when the group has none (quiet: no box).
    std::function<QByteArray(Group *group, int number)> messageData;
    std::function<Account *(Group *group)> groupAccount;
    // AccountType and GroupType codes.
    std::function<int(Account *account)> accountType;
    std::function<int(Group *group)> groupType;
    // True when a mailing list uses the group as its folder.
    std::function<bool(Group *group)> isMailingListFolder;
    // The subject with the tag of the group's list removed when that list's flags ask
    // for it; the subject unchanged otherwise.
    std::function<QString(Group *group, const QString &subject)> stripListSubjectTag;
    // An existing newsgroup of that name; never creates one.
    std::function<Group *(const QString &name)> findNewsgroup;
    std::function<QString(const Identity *identity)> identityHostName;
    std::function<bool(const QString &addressList)> hasIdentityAddress;
    std::function<bool(const QString &addressList)> hasMailingListAddress;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

const MessageServices &messageServices();
void setMessageServices(const MessageServices &services);
