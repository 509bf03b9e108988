#pragma once

#include "store/grouptypes.h"
#include "toolkit/util/port.h"

#include <QList>
#include <QString>

class Group;
class MainWindow;
class Message;
class QMenu;
class QWidget;

// What the main window asks of the subsystems above it, one interface per concern. The
// program installs the one implementation of each at start-up: composing, the identities
// and the templates from the compose window's subsystem, and the account, address-book,
// calendar, filter and folder windows from their own. Each window opener takes the main
// window as the parent.

// Compose windows.
class MessageComposing
{
public:
    virtual ~MessageComposing() = default;
    // The compose windows open, which the close question asks about.
    virtual int openComposeWindowCount() = 0;
    // A new compose window in the mode: on a source message (or none), for a newsgroup (or
    // none), with groups preselected.
    virtual void openSendWindow(int mode, const Message *source, Group *group,
                                const QList<Group *> &groups, QWidget *parent) = 0;
};
Port<MessageComposing> &messageComposing();

// The identities window and the new-identity wizard.
class IdentityWindows
{
public:
    virtual ~IdentityWindows() = default;
    virtual void showIdentityManager(QWidget *parent) = 0;
    virtual void createIdentity(QWidget *parent) = 0;
};
Port<IdentityWindows> &identityWindows();

// The templates: their window, their submenus and new messages made from them.
class MessageTemplates
{
public:
    virtual ~MessageTemplates() = default;
    virtual void showTemplateManager(QWidget *parent) = 0;
    // Fills a templates submenu (for new messages and for responses) about to show.
    virtual void fillTemplatesMenu(QMenu *menu) = 0;
    // The named template expanded into a new message; false when there is no such template.
    virtual bool newMessageFromTemplate(const QString &name, Message *out) = 0;
};
Port<MessageTemplates> &messageTemplates();

// The Accounts window.
class AccountWindows
{
public:
    virtual ~AccountWindows() = default;
    virtual void showAccountManager(QWidget *parent) = 0;
};
Port<AccountWindows> &accountWindows();

// The address book window.
class AddressBookWindow
{
public:
    virtual ~AddressBookWindow() = default;
    virtual void showAddressBook(QWidget *parent) = 0;
};
Port<AddressBookWindow> &addressBookWindow();

// The calendar window, which has no parent.
class CalendarWindowOpener
{
public:
    virtual ~CalendarWindowOpener() = default;
    virtual void showCalendar() = 0;
};
Port<CalendarWindowOpener> &calendarWindowOpener();

// The filters, junk filter, mailing-list and search windows, and the program's own users'
// list.
class FilterWindows
{
public:
    virtual ~FilterWindows() = default;
    virtual void showFilterManager(QWidget *parent) = 0;
    virtual void showJunkManager(QWidget *parent) = 0;
    virtual void showListManager(QWidget *parent) = 0;
    // Sets up the program's own users' list and opens the request to join it.
    virtual void subscribeUsersList() = 0;
    // A new search window with a group preselected (null: none).
    virtual void openSearch(Group *group, QWidget *parent) = 0;
};
Port<FilterWindows> &filterWindows();

// The folder subsystem's windows: the group picker, the history of messages read and the
// newsgroup subscriptions.
class FolderWindows
{
public:
    virtual ~FolderWindows() = default;
    // One group of the types asked for, modally; null when cancelled.
    virtual Group *pickGroup(const QList<GroupType> &groupTypes, const QString &caption,
                             QWidget *parent) = 0;
    virtual void showHistory(MainWindow *window) = 0;
    virtual void showSubscriptions(QWidget *parent) = 0;
};
Port<FolderWindows> &folderWindows();

// The address book's sounds, which the new-mail notifier chimes with before the group's own.
class ContactSounds
{
public:
    virtual ~ContactSounds() = default;
    // The sample of the contact with the sender's address (the whole From text); empty when
    // no contact has one.
    virtual QString sampleForAddress(const QString &from) = 0;
};
Port<ContactSounds> &contactSounds();
