#pragma once

// Shared by the main window tests: building each layout from a clean state, reading a
// menu bar back as text, and stand-in panes and groups for windows that need a group.

#include "appportfakes.h"

#include "app/mainwindow.h"
#include "app/panes.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/hqaction.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/lifecycle.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <memory>
#include <optional>

// The five pane arrangements: the four layouts, with Main once with and once without the
// message pane.
enum class Arrangement { Main, MainNoPane, GroupList, GroupView, MessageView };
Q_DECLARE_METATYPE(Arrangement)
Q_DECLARE_METATYPE(ConfigKey)

inline std::unique_ptr<MainWindow> buildWindow(Arrangement arrangement)
{
    Config::setBool(ConfigKey::DisableMessagePane, arrangement == Arrangement::MainNoPane);
    switch (arrangement) {
    case Arrangement::Main:
    case Arrangement::MainNoPane:
        return std::make_unique<MainWindow>(WindowLayout::Main);
    case Arrangement::GroupList:
        return std::make_unique<MainWindow>(WindowLayout::GroupList);
    case Arrangement::GroupView:
        return std::make_unique<MainWindow>(WindowLayout::GroupView);
    case Arrangement::MessageView:
        break;
    }
    return std::make_unique<MainWindow>(WindowLayout::MessageView);
}

// What the window asks of the windows above it, answered for every window test as a program
// without them would; a test that wants other answers installs its own fake over it.
inline FakeAppPorts &windowPorts()
{
    static FakeAppPorts ports;
    return ports;
}

// Back to a first start: default settings, no shortcut file, no shared keys, no hooks, no
// calls noted by the window's ports.
inline void resetWindowState()
{
    Config::resetToDefaults();
    mainWindows().shortcuts().clear();
    windowPorts().reset();
    lifecycle().clear();
    mainWindows().setClosing(false);
    QString path = QStringLiteral("ShortcutsMain");
    if (configPath(path, false))
        QFile::remove(path);
    setGroupListFactory({});
    setGroupViewerFactory({});
    setMsgViewerFactory({});
}

inline QString shortcutFile()
{
    QString path = QStringLiteral("ShortcutsMain");
    return configPath(path, false) ? path : QString();
}

// A menu's entries joined by "|": a separator is "-", a submenu its title and ">".
inline QString menuEntries(const QMenu *menu)
{
    QStringList entries;
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            entries << QStringLiteral("-");
        else if (item->menu())
            entries << item->text() + QLatin1Char('>');
        else
            entries << item->text();
    }
    return entries.join(QLatin1Char('|'));
}

// Every menu and submenu of the menu bar by its path of titles ("&File/&New").
inline QMap<QString, QString> menuTree(QMenuBar *bar)
{
    QMap<QString, QString> tree;
    std::function<void(const QMenu *, const QString &)> walk = [&](const QMenu *menu,
                                                                   const QString &path) {
        tree.insert(path, menuEntries(menu));
        for (QAction *item : menu->actions())
            if (item->menu())
                walk(item->menu(), path + QLatin1Char('/') + item->text());
    };
    QStringList top;
    for (QAction *item : bar->actions()) {
        if (item->isSeparator()) {
            top << QStringLiteral("-");
            continue;
        }
        top << item->text();
        if (item->menu())
            walk(item->menu(), item->text());
    }
    tree.insert(QString(), top.join(QLatin1Char('|')));
    return tree;
}

// A toolbar read back: action names, "[Label]" for a tool button, "-" for a separator.
inline QString toolbarItems(const QToolBar *bar)
{
    QStringList items;
    for (QAction *item : bar->actions()) {
        if (item->isSeparator())
            items << QStringLiteral("-");
        else if (auto *holder = qobject_cast<QWidgetAction *>(item))
            items << QStringLiteral("[%1]").arg(
                static_cast<QToolButton *>(holder->defaultWidget())->text());
        else
            items << item->objectName();
    }
    return items.join(QLatin1Char(' '));
}

inline QHash<int, QPointer<Group>> &fakeGroups()
{
    static QHash<int, QPointer<Group>> groups;
    return groups;
}

// Stand-ins for groups: local folders named "Group <id>" in the store, made on first use and
// kept for the run (made again after a test deletes the store's groups). Nothing is written
// for them.
inline Group *fakeGroup(int id)
{
    QPointer<Group> &group = fakeGroups()[id];
    if (!group)
        group = new Group(QStringLiteral("Group %1").arg(id), GroupType::Folder, {.id = id});
    return group;
}

// Groups 1 to maxId are in the store and no stand-in above them; group 1 is the inbox. Tab
// labels read "Group <id>".
inline void installFakeStore(int maxId)
{
    for (auto made = fakeGroups().begin(); made != fakeGroups().end();) {
        if (made.key() > maxId) {
            delete made.value().data();
            made = fakeGroups().erase(made);
        } else {
            ++made;
        }
    }
    for (int id = 1; id <= maxId; ++id)
        fakeGroup(id);
    groupStore().setInbox(fakeGroup(1));
}

// A message list that shows the group it is given and reports its tab, as the real list
// does.
class FakeGroupViewer : public GroupViewer
{
public:
    FakeGroupViewer(QWidget *parent, bool searchResults, bool inTab, MainWindow *owner,
                    bool newMailList, bool history)
        : GroupViewer(parent, searchResults, inTab, owner, newMailList, history)
    {
    }

    Group *group() const override { return shown; }
    bool setGroup(Group *group, ListDisplayMode displayMode, bool force) override
    {
        if (group == shown && !force)
            return false;
        shown = group;
        lastDisplayMode = displayMode;
        if (window)
            window->updateGroupTab(this, group);
        return true;
    }

    int selectedCount() const override { return selected; }
    void updateStatus(Group *group) override { statusUpdates.append(group); }
    bool hasFocusInside() const override { return focused; }
    bool canCopy() const override { return copyable; }
    bool canPaste() const override { return pastable; }

    Group *shown = nullptr;
    std::optional<ListDisplayMode> lastDisplayMode;
    // What the action state reads, set by the test.
    int selected = 0;
    bool focused = false;
    bool copyable = false;
    bool pastable = false;
    QList<Group *> statusUpdates;
};

// A folder tree whose selection and focus the test sets.
class FakeGroupList : public GroupList
{
public:
    FakeGroupList(QWidget *parent, MainWindow *owner) : GroupList(parent, owner) {}

    int selectedCount(bool groups, bool accounts, bool roots) const override
    {
        if (!groups && !accounts && !roots)
            groups = accounts = roots = true;
        return (groups ? selectedGroupRows : 0) + (accounts ? selectedAccountRows : 0)
            + (roots ? selectedRootRows : 0);
    }
    bool hasFocusInside() const override { return focused; }

    int selectedGroupRows = 0;
    int selectedAccountRows = 0;
    int selectedRootRows = 0;
    bool focused = false;
};

// A message pane showing what the test says: a message or none, its kind and its group.
class FakeMsgViewer : public MsgViewer
{
public:
    FakeMsgViewer(QWidget *parent, bool embedded, MainWindow *owner)
        : MsgViewer(parent, embedded, owner)
    {
    }

    bool hasMessage() const override { return holdsMessage; }
    Group *group() const override { return messageGroup; }
    bool openMessage(Group *group, int number, bool, GroupViewer *, bool, bool, bool) override
    {
        opened.append({group, number});
        return true;
    }
    bool hasFocusInside() const override { return focused; }
    bool canCut() const override { return cuttable; }
    bool canCopy() const override { return copyable; }
    bool canPaste() const override { return pastable; }
    bool hasStoredMessage() const override { return stored; }
    bool isEditing() const override { return editing; }
    bool canNavigateMessages() const override { return navigatesMessages; }
    bool canNavigateThreads() const override { return navigatesThreads; }
    bool messageIsNews() const override { return news; }
    bool messageIsSigned() const override { return signedMessage; }

    bool holdsMessage = false;
    Group *messageGroup = nullptr;
    bool focused = false;
    bool cuttable = false;
    bool copyable = false;
    bool pastable = false;
    bool stored = false;
    bool editing = false;
    bool navigatesMessages = false;
    bool navigatesThreads = false;
    bool news = false;
    bool signedMessage = false;
    QList<QPair<Group *, int>> opened;
};

inline void installFakeGroupViewers()
{
    setGroupViewerFactory([](QWidget *parent, bool searchResults, bool inTab, MainWindow *owner,
                             bool newMailList, bool history) -> GroupViewer * {
        return new FakeGroupViewer(parent, searchResults, inTab, owner, newMailList, history);
    });
}

// All three fake panes; the window's panes can then be cast to them.
inline void installFakePanes()
{
    installFakeGroupViewers();
    setGroupListFactory([](QWidget *parent, MainWindow *owner) -> GroupList * {
        return new FakeGroupList(parent, owner);
    });
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new FakeMsgViewer(parent, embedded, owner);
    });
}
