#pragma once

#include <QList>

#include <functional>

class HookMembers;

class Account;
class Group;
class QObject;

// Nothing here crosses a layer. The account answers the folder tree and the subscription
// window take are plain calls into the accounts below, filled by the folders' registration;
// they stay replaceable only while the folders' tests stand made-up accounts in through the
// store's accounts port, and an unset one answers as if the account had nothing to say (no
// online IMAP accounts, no delimiter). The disk figures fall back on the store's own when
// unset; tests answer them where no file could.
struct FolderHooks
{
    // The online IMAP accounts, in the accounts' order.
    std::function<QList<Account *>()> onlineImapAccounts;
    // The object that emits the account's accountUpdated(Account*) and
    // accountDeleted(Account*); null when it has none.
    std::function<QObject *(Account *)> accountObject;
    // The IMAP hierarchy delimiter of an account; empty when unknown.
    std::function<QString(const Account *account)> hierarchyDelimiter;
    // The account's disabled flag.
    std::function<void(Account *account, bool disabled)> setAccountDisabled;

    // A group's disk usage (stored, bin files, full sizes); unset, the store's own figures.
    std::function<void(Group *group, qint64 &stored, qint64 &disk, qint64 &full)> diskUsage;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

FolderHooks &folderHooks();
