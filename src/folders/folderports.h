#pragma once

#include "toolkit/util/port.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Account;
class Group;
class Identity;
class MainWindow;
class Message;
class MsgViewer;
class QWidget;

// What the folder tree, the message lists and the folder properties ask of the subsystems
// above them, one interface per concern. The program installs the one implementation of each
// at start-up: composing and templates and signatures from the compose window's subsystem,
// the filter and list windows and the filters' answers from the filter windows (the filters
// themselves do not link the folders), the address book from the contacts, the stand-alone
// message windows from the viewer and the account editor from the account windows.

// Stored messages by group and number, in the order the command names them.
using StoredMessageList = QList<QPair<Group *, int>>;

// Compose windows on stored messages.
class ListComposing
{
public:
    virtual ~ListComposing() = default;
    // A compose window in the mode on a stored message (group and number, or none), or on a
    // source message; attachments are stored messages attached as "message/rfc822".
    virtual void compose(int mode, Group *group, int number, const Message *source,
                         const StoredMessageList &attachments, QWidget *parent) = 0;
    // A stored outgoing message re-edited in a compose window.
    virtual void reeditMessage(Group *group, int number) = 0;
};
Port<ListComposing> &listComposing();

// The reply templates a list or a viewer answers with.
class ListTemplates
{
public:
    virtual ~ListTemplates() = default;
    // The message expanded with the named template into out; false when there is no such
    // template.
    virtual bool expandTemplate(const QString &templateName, const Message &message, Message *out) = 0;
};
Port<ListTemplates> &listTemplates();

// The filter, mailing-list, approved-sender and search windows opened on messages and groups.
class FilterCommands
{
public:
    virtual ~FilterCommands() = default;
    // The filter editor pre-filled from what the messages share.
    virtual void deriveFilter(const StoredMessageList &messages, QWidget *parent) = 0;
    // A kill filter on the value of the message's header of that name (its bare address when
    // byAddress), for mail or news as the message is.
    virtual void createKillFilter(const Message &message, const QString &header, bool byAddress,
                                  QWidget *parent) = 0;
    virtual void createKillDescendantsFilter(const Message &message, QWidget *parent) = 0;
    virtual void deriveMailingList(const Message &message, QWidget *parent) = 0;
    virtual void whitelistSender(const Message &message, QWidget *parent) = 0;
    // A search on the group, or on none.
    virtual void openSearch(Group *group, QWidget *parent) = 0;
    // A mailing list's folder is edited as its list: true when the list's editor opened.
    virtual bool editMailingListFolder(Group *group, QWidget *parent) = 0;
};
Port<FilterCommands> &filterCommands();

// What the filters, the mailing lists and the junk filter know of groups and messages.
class GroupFilters
{
public:
    virtual ~GroupFilters() = default;
    // The name of a filter that refers to the group; empty when none does.
    virtual QString filterReferringTo(Group *group) = 0;
    // Starts the unsubscription mail of the group's mailing list, when it has one.
    virtual void unsubscribeMailingList(Group *group) = 0;
    // The list's name for a posting address; empty when no list has it.
    virtual QString mailingListNameForAddress(const QString &address) = 0;
    // The junk filter's correction of a misclassified message.
    virtual void junkCorrect(Message &message, bool junk) = 0;
};
Port<GroupFilters> &groupFilters();

// The address book as the lists and the viewer see it.
class ListContacts
{
public:
    virtual ~ListContacts() = default;
    // The contact's full name (without title) for a bare address; empty when none.
    virtual QString contactNameForAddress(const QString &address) = 0;
    // A contact derived from the message.
    virtual void deriveContact(const Message &message, QWidget *parent) = 0;
};
Port<ListContacts> &listContacts();

// The message viewer's windows, so that a message is never open twice.
class ViewerWindows
{
public:
    virtual ~ViewerWindows() = default;
    // The stand-alone message window that shows the message; null when none does.
    virtual MainWindow *windowShowing(Group *group, int number) = 0;
    // The first stand-alone message viewer, which reading on with Space reuses; null when none.
    virtual MsgViewer *firstStandaloneViewer() = 0;
    // Whether the last stand-alone window to close did so at the end of the list it read
    // through: reading on then opens a window again rather than the list's pane.
    virtual bool closedAtListEnd() = 0;
    // A bounce window for the messages.
    virtual void bounce(const StoredMessageList &messages, QWidget *parent) = 0;
};
Port<ViewerWindows> &viewerWindows();

// The account editor of a tree's account row.
class AccountEditing
{
public:
    virtual ~AccountEditing() = default;
    virtual void editAccount(Account *account, QWidget *parent) = 0;
};
Port<AccountEditing> &accountEditing();

// An identity's signatures, for the folder properties.
class IdentitySignatures
{
public:
    virtual ~IdentitySignatures() = default;
    virtual QStringList signatureNames(Identity *identity) = 0;
    // The identity's default signature; empty for none.
    virtual QString defaultSignature(Identity *identity) = 0;
};
Port<IdentitySignatures> &identitySignatures();

// The modal dialogs of the list and viewer commands, answered by a test where no script could.
class ListCommandDialogs
{
public:
    virtual ~ListCommandDialogs() = default;
    // The deadline chosen, starting from initial; invalid when cancelled.
    virtual QDateTime chooseDeadline(QWidget *parent, const QDateTime &initial) = 0;
    // The batch-export form (a BatchExport format); 0 when cancelled.
    virtual int chooseExportFormat(QWidget *parent) = 0;
};
Port<ListCommandDialogs> &listCommandDialogs();
