#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <functional>

class HookMembers;

class Account;
class Group;
class GroupViewer;
class Identity;
class MainWindow;
class Message;
class MsgViewer;
class QObject;
class QWidget;

// What the folder tree and the message lists ask of the parts built above them: the mailing
// lists, the address book, the compose window and the message commands. The accounts are
// below the folders and are called directly; the account members left here stand in for
// them only in tests. Each owner fills its members at start-up; an unset member answers as
// if the thing asked about did not exist (no account, no list, no contact, no compose window).
struct FolderHooks
{
    // --- Accounts ---
    // The online IMAP accounts, in the accounts' order.
    std::function<QList<Account *>()> onlineImapAccounts;
    // The object that emits the account's accountUpdated(Account*) and
    // accountDeleted(Account*); null when it has none.
    std::function<QObject *(Account *)> accountObject;

    // --- Mailing lists and address book ---
    // The list's name for a posting address, empty when no list has it.
    std::function<QString(const QString &address)> mailingListNameForAddress;
    // The contact's full name (without title) for a bare address, empty when none.
    std::function<QString(const QString &address)> contactNameForAddress;

    // --- Commands that belong to the list commands and the compose window ---
    // Re-edits a stored outgoing message in a compose window.
    std::function<void(Group *group, int number)> reeditMessage;
    // --- What the filters, the address book and the compose window provide ---
    // Single-message commands: a mailing list, a whitelist entry or a contact derived from
    // the message; kill filters on a header field's value or on the message's descendants.
    std::function<void(const Message &message, QWidget *parent)> deriveMailingList;
    std::function<void(const Message &message, QWidget *parent)> whitelistSender;
    std::function<void(const Message &message, QWidget *parent)> deriveContact;
    // The kill filter takes its value from the message's header of that name, its bare
    // address when byAddress, and applies to mail or news as the message is.
    std::function<void(const Message &message, const QString &header, bool byAddress, QWidget *parent)>
        createKillFilter;
    std::function<void(const Message &message, QWidget *parent)> createKillDescendantsFilter;
    // The filter editor pre-filled from what the messages share.
    std::function<void(const QList<QPair<Group *, int>> &messages, QWidget *parent)> deriveFilter;
    // A bounce window for the messages.
    std::function<void(const QList<QPair<Group *, int>> &messages, QWidget *parent)> bounce;
    // The junk filter's correction of a misclassified message.
    std::function<void(Message &message, bool junk)> junkCorrect;
    // A compose window in the mode on a stored message (group and number, or none), or on a
    // source message; attachments are messages attached as "message/rfc822".
    std::function<void(int mode, Group *group, int number, const Message *source,
                       const QList<QPair<Group *, int>> &attachments, QWidget *parent)>
        compose;
    // The message expanded with the named reply template, null when there is no such template.
    std::function<bool(const QString &templateName, const Message &message, Message *out)>
        expandTemplate;

    // --- The message viewer's windows, so that a message is never open twice ---
    // The stand-alone message window that shows the message; null when none does.
    std::function<MainWindow *(Group *group, int number)> windowShowing;
    // The first stand-alone message viewer, which reading on with Space reuses; null when none.
    std::function<MsgViewer *()> firstStandaloneViewer;
    // Whether the last stand-alone window to close did so at the end of the list it read
    // through: reading on then opens a window again rather than the list's pane.
    std::function<bool()> closedAtListEnd;

    // --- What the filters, the mailing lists and the accounts provide the folder tree ---
    // The name of a filter that refers to the group; empty when none does.
    std::function<QString(Group *group)> filterReferringTo;
    // Starts the unsubscription mail of the group's mailing list.
    std::function<void(Group *group)> unsubscribeMailingList;
    // The IMAP hierarchy delimiter of an account; empty when unknown.
    std::function<QString(const Account *account)> hierarchyDelimiter;
    // A full transfer of the account.
    std::function<void(Account *account)> synchroniseAccount;
    // The windows the tree's context menu opens: a search on a group (or none), the folder
    // properties of groups.
    std::function<void(Group *group, QWidget *parent)> openSearch;
    std::function<void(const QList<Group *> &groups, QWidget *parent)> editProperties;
    // The account editor of an account row.
    std::function<void(Account *account, QWidget *parent)> editAccount;
    // The account's disabled flag.
    std::function<void(Account *account, bool disabled)> setAccountDisabled;
    // A line of text asked for (the rename dialog); a null string when cancelled. Unset: the
    // program's own text dialog.
    std::function<QString(QWidget *parent, const QString &caption, const QString &label,
                          const QString &start)>
        askText;

    // The dialogs of the list commands; unset, the program's own dialogs run.
    std::function<QDateTime(QWidget *parent, const QDateTime &initial)> chooseDeadline;
    // The batch-export form (0 when cancelled).
    std::function<int(QWidget *parent)> chooseExportFormat;
    // --- What the identities and the news accounts provide the folder properties ---
    // An identity's signature names and its default signature (empty for none).
    std::function<QStringList(Identity *identity)> identitySignatureNames;
    std::function<QString(Identity *identity)> identityDefaultSignature;
    // Records the group's last fetched article for every news account; unset, the accounts'
    // own record.
    std::function<void(Group *group, qint32 number)> setLastArticleAllAccounts;

    // A group's disk usage (stored, bin files, full sizes); unset, the store's own figures.
    std::function<void(Group *group, qint64 &stored, qint64 &disk, qint64 &full)> diskUsage;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

FolderHooks &folderHooks();
