#pragma once

#include "installedport.h"

#include "app/appports.h"
#include "app/mainwindow.h"

#include <QList>
#include <QStringList>

// Every port the main window asks, answered by one fake for the life of this object. Out of
// the box it answers as a program without those windows would: no compose window open, no
// template, no group picked. The calls are kept in order, each as the command's name
// ("send <mode>", "identities", "new identity", "templates", "template <name>", "accounts",
// "address book", "calendar", "filters", "junk", "lists", "users list", "search", "pick",
// "history", "subscriptions"), and the parent each window was given apart. A test that
// wants other answers overrides what it needs.
class FakeAppPorts : public MessageComposing,
                     public IdentityWindows,
                     public MessageTemplates,
                     public AccountWindows,
                     public AddressBookWindow,
                     public CalendarWindowOpener,
                     public FilterWindows,
                     public FolderWindows
{
public:
    QStringList calls;
    QList<QWidget *> parents;
    int composeWindows = 0;

    FakeAppPorts()
        : composingPort(messageComposing(), *this)
        , identitiesPort(identityWindows(), *this)
        , templatesPort(messageTemplates(), *this)
        , accountsPort(accountWindows(), *this)
        , addressBookPort(addressBookWindow(), *this)
        , calendarPort(calendarWindowOpener(), *this)
        , filtersPort(filterWindows(), *this)
        , foldersPort(folderWindows(), *this)
    {
    }

    // Back to the answers out of the box, nothing noted.
    void reset()
    {
        calls.clear();
        parents.clear();
        composeWindows = 0;
    }

    int openComposeWindowCount() override { return composeWindows; }
    void openSendWindow(int mode, const Message *, Group *, const QList<Group *> &,
                        QWidget *parent) override
    {
        called(QStringLiteral("send %1").arg(mode), parent);
    }
    void showIdentityManager(QWidget *parent) override { called(QStringLiteral("identities"), parent); }
    void createIdentity(QWidget *parent) override { called(QStringLiteral("new identity"), parent); }
    void showTemplateManager(QWidget *parent) override { called(QStringLiteral("templates"), parent); }
    void fillTemplatesMenu(QMenu *) override {}
    bool newMessageFromTemplate(const QString &name, Message *) override
    {
        calls << QStringLiteral("template ") + name;
        return false;
    }
    void showAccountManager(QWidget *parent) override { called(QStringLiteral("accounts"), parent); }
    void showAddressBook(QWidget *parent) override { called(QStringLiteral("address book"), parent); }
    void showCalendar() override { calls << QStringLiteral("calendar"); }
    void showFilterManager(QWidget *parent) override { called(QStringLiteral("filters"), parent); }
    void showJunkManager(QWidget *parent) override { called(QStringLiteral("junk"), parent); }
    void showListManager(QWidget *parent) override { called(QStringLiteral("lists"), parent); }
    void subscribeUsersList() override { calls << QStringLiteral("users list"); }
    void openSearch(Group *, QWidget *parent) override { called(QStringLiteral("search"), parent); }
    Group *pickGroup(const QList<GroupType> &, const QString &, QWidget *parent) override
    {
        called(QStringLiteral("pick"), parent);
        return nullptr;
    }
    void showHistory(MainWindow *window) override { called(QStringLiteral("history"), window); }
    void showSubscriptions(QWidget *parent) override { called(QStringLiteral("subscriptions"), parent); }

private:
    void called(const QString &call, QWidget *parent)
    {
        calls << call;
        parents << parent;
    }

    InstalledPort<MessageComposing> composingPort;
    InstalledPort<IdentityWindows> identitiesPort;
    InstalledPort<MessageTemplates> templatesPort;
    InstalledPort<AccountWindows> accountsPort;
    InstalledPort<AddressBookWindow> addressBookPort;
    InstalledPort<CalendarWindowOpener> calendarPort;
    InstalledPort<FilterWindows> filtersPort;
    InstalledPort<FolderWindows> foldersPort;
};
