#pragma once

#include <QList>
#include <QString>
#include <functional>

class HookMembers;

class Group;
class MainWindow;
class Message;
class QMenu;
class QWidget;

// What the main window asks of the parts of the program built above it: the compose
// windows, the folder, filter, account, address-book and calendar windows, and the
// templates. Each part fills its members when it registers; an empty member means that part
// is not there, and the window then behaves as with nothing to report (no compose window, no
// group picked) and keeps the commands that need it disabled.
struct MainWindowHooks
{
    // The close question: open compose windows.
    std::function<int()> composeWindowCount;

    // The identities window and the new-identity wizard, each with the window as parent.
    std::function<void(QWidget *parent)> showIdentityManager;
    std::function<void(QWidget *parent)> createIdentity;
    // The Accounts window with the window as parent.
    std::function<void(QWidget *parent)> showAccountManager;
    // The address book window with the window as parent.
    std::function<void(QWidget *parent)> showAddressBook;
    // The calendar window.
    std::function<void()> showCalendar;

    // The filters, junk filter and mailing-list windows, and a new search window with a
    // group preselected (null: none), each with the window as parent.
    std::function<void(QWidget *parent)> showFilterManager;
    std::function<void(QWidget *parent)> showJunkManager;
    std::function<void(QWidget *parent)> showListManager;
    // Sets up the program's own users' list and opens the request to join it.
    std::function<void()> subscribeUsersList;
    std::function<void(Group *group, QWidget *parent)> openSearch;
    // The templates window with the window as parent.
    std::function<void(QWidget *parent)> showTemplateManager;

    // A new compose window in the mode: on a source message (or none), for a newsgroup (or
    // none), with groups preselected.
    std::function<void(int mode, const Message *source, Group *group, const QList<Group *> &groups,
                       QWidget *parent)>
        openSendWindow;
    // The named template expanded into a new message; false when there is no such template.
    std::function<bool(const QString &name, Message *out)> newMessageFromTemplate;
    // One group of the types asked for, modally; null when cancelled.
    std::function<Group *(const QList<int> &groupTypes, const QString &caption, QWidget *parent)>
        pickGroup;
    // The history of messages read, and the newsgroup subscription window.
    std::function<void(MainWindow *window)> showHistory;
    std::function<void(QWidget *parent)> showSubscriptions;

    // The templates submenus (for new messages and for responses), filled when about to
    // show.
    std::function<void(QMenu *)> fillTemplatesMenu;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

MainWindowHooks &mainWindowHooks();
