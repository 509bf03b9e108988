/*
 * Assembles a browsing window from up to three panes (folder tree, group tabs, message pane) and
 * takes it apart again. The pane pointers are the shared state: the build methods set those the
 * layout calls for, and has() and layout() derive their answers from which are set. The choice of
 * menus rests on those answers, so the panes come first, then the tab setup, then initWindow().
 * The destructor clears the pointers before it deletes the panes, then takes the window out of
 * mainWindows().
 */
#include "app/mainwindow.h"

#include "app/panes.h"
#include "toolkit/hqtabwidget.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>

MainWindow::MainWindow(Group *group, int message, GroupViewer *source, ListDisplayMode displayMode)
    : hQMainWindow(nullptr)
{
    setWindowTitle(appName());
    // A message number counts only together with a group; without one it is ignored and the window
    // gets one of the two layouts with a folder tree.
    if (group && message != 0) {
        build(WindowLayout::MessageView);
        messagePane->openMessage(group, message, false, source, false, true, false);
        return;
    }
    if (group) {
        build(WindowLayout::GroupView);
        show();
        if (GroupViewer *page = currentTab())
            page->setGroup(group, displayMode, false);
        return;
    }
    build(Config::getBool(ConfigKey::SeparateWindows) ? WindowLayout::GroupList
                                                       : WindowLayout::Main);
}

MainWindow::MainWindow(const Message &message) : hQMainWindow(nullptr)
{
    // Bypasses build(), so this window neither replaces the last message window under
    // "AutoCloseWindows" nor is recorded here as the last one. layout() still gives MessageView,
    // since it looks only at the panes.
    messagePane = createMsgViewer(this, false, this);
    setCentralWidget(messagePane);
    initWindow();
    messagePane->showMessage(message);
}

MainWindow::MainWindow(WindowLayout layout) : hQMainWindow(nullptr)
{
    setWindowTitle(appName());
    build(layout);
}

MainWindow::~MainWindow()
{
    // Moving the focus off a pane runs its focus-out handler, which updates this window's
    // actions: do it while the window is whole, not from the base destructor.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // The panes go while the window is whole: a list losing its selected rows as it goes
    // asks this window to update its actions, which the base destructors could not answer.
    tearingDown = true;
    // Cleared before the delete, so that a call coming from a dying pane finds has() and layout()
    // reporting no panes instead of reaching half-destroyed widgets.
    groupList = nullptr;
    groupTabs = nullptr;
    messagePane = nullptr;
    // takeCentralWidget() hands over ownership, so this delete is what destroys the panes, which
    // are the central widget or sit inside it.
    delete takeCentralWidget();
    mainWindows().remove(this);
    // A stale entry here would make the next window built under "AutoCloseWindows" delete one that
    // is already gone.
    if (mainWindows().lastGroupWindow() == this)
        mainWindows().setLastGroupWindow(nullptr);
    if (mainWindows().lastMessageWindow() == this)
        mainWindows().setLastMessageWindow(nullptr);
}

void MainWindow::build(WindowLayout layout)
{
    switch (layout) {
    case WindowLayout::MessageView:
        buildMessageView();
        break;
    case WindowLayout::GroupView:
        buildGroupView();
        break;
    case WindowLayout::GroupList:
        buildGroupList();
        break;
    case WindowLayout::Main:
        buildMain();
        break;
    }
    // Both steps read the pane pointers, so they must follow the switch: the first page is linked
    // to the tree and message pane, and initWindow() picks menus by pane.
    if (groupTabs)
        setUpGroupTabs();
    initWindow();
}

void MainWindow::buildMessageView()
{
    if (Config::getBool(ConfigKey::AutoCloseWindows) && mainWindows().lastMessageWindow()) {
        // Deleted, not closed: the replaced window saves nothing.
        delete mainWindows().lastMessageWindow();
        mainWindows().setLastMessageWindow(nullptr);
    }
    messagePane = createMsgViewer(this, false, this);
    setCentralWidget(messagePane);
    messagePane->setFocus();
    mainWindows().setLastMessageWindow(this);
}

void MainWindow::buildGroupView()
{
    // Group windows replace only the last group window and message windows only the last message
    // window, so one of each kind can stay open.
    if (Config::getBool(ConfigKey::AutoCloseWindows) && mainWindows().lastGroupWindow()) {
        delete mainWindows().lastGroupWindow();
        mainWindows().setLastGroupWindow(nullptr);
    }
    groupTabs = new hQTabWidget(this);
    setCentralWidget(groupTabs);
    groupTabs->setFocus();
    mainWindows().setLastGroupWindow(this);
}

void MainWindow::buildGroupList()
{
    groupList = createGroupList(this, this);
    setCentralWidget(groupList);
}

void MainWindow::buildMain()
{
    outerSplitter = new QSplitter(Qt::Horizontal, this);
    outerSplitter->setOpaqueResize(true);
    groupList = createGroupList(outerSplitter, this);
    outerSplitter->addWidget(groupList);
    // Without the message pane the tabs sit directly beside the tree, and messagePane and
    // innerSplitter stay null. layout() still gives Main, because tree and tabs are enough for it.
    if (Config::getBool(ConfigKey::DisableMessagePane)) {
        groupTabs = new hQTabWidget(outerSplitter);
        outerSplitter->addWidget(groupTabs);
    } else {
        innerSplitter = new QSplitter(Qt::Vertical, outerSplitter);
        innerSplitter->setOpaqueResize(true);
        outerSplitter->addWidget(innerSplitter);
        groupTabs = new hQTabWidget(innerSplitter);
        innerSplitter->addWidget(groupTabs);
        messagePane = createMsgViewer(innerSplitter, true, this);
        innerSplitter->addWidget(messagePane);
        innerSplitter->setStretchFactor(0, 1);
        innerSplitter->setStretchFactor(1, 1);
    }
    for (int i = 0; i < outerSplitter->count(); ++i)
        outerSplitter->setStretchFactor(i, 1);
    setCentralWidget(outerSplitter);
}

void MainWindow::setUpGroupTabs()
{
    tabCloseKey = new QShortcut(groupTabs);
    connect(tabCloseKey, &QShortcut::activated, this, qOverload<>(&MainWindow::closeGroupTab));
    updateBuiltInKeys();

    GroupViewer *page = createGroupViewer(groupTabs, false, groupList != nullptr, this, false, false);
    if (messagePane)
        page->setMessagePane(messagePane);
    if (groupList)
        groupList->setCurrentList(page);
    groupTabs->addTab(page, QString());
    updateGroupTab(page, nullptr);
    groupTabs->tabBar()->installEventFilter(this);
    // Connected after addTab(), because adding the first page to an empty tab widget emits
    // currentChanged; the slot would otherwise run before initWindow() has created the menus and
    // toolbars.
    connect(groupTabs, &QTabWidget::currentChanged, this, &MainWindow::slotGroupViewerChanged);
}

void MainWindow::initWindow()
{
    restingStatus = tr("Ready");
    applyAppFont();
    // Read before the menus are created, since has(PaneNeed::JunkFlags) answers from this copy and
    // not from the setting.
    junkFlags = Config::getBool(ConfigKey::SupportIMAPJunkFlags);

    createToolBars();
    createFileMenu();
    createEditMenu();
    createViewMenu();
    // A window with only group tabs gets no Go menu, and one with only the folder tree gets no
    // Message menu; Main and MessageView windows get both.
    if (has(PaneNeed::Tree) || has(PaneNeed::Pane))
        createGoMenu();
    if (has(PaneNeed::TabsOrPane))
        createMessageMenu();
    createToolsMenu();
    createHelpMenu();

    if (QPixmap *icon = builtinPixmap(QStringLiteral("orvaneicon")))
        setWindowIcon(QIcon(*icon));
    createStatusBar();
    loadToolBars();

    setShortcuts();
    restoreWindowSettings();

    if (has(PaneNeed::TabsOrPane))
        connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
                &MainWindow::updateActions);
    // The window joins the list only after its panes, menus and settings are in place; the
    // destructor removes it.
    mainWindows().add(this);
}

std::optional<WindowLayout> MainWindow::layout() const
{
    // Tabs or pane beside the tree make it Main. Tabs with a pane but no tree match no layout, and
    // neither does a window whose pane pointers the destructor has cleared.
    if (groupList)
        return (groupTabs || messagePane) ? WindowLayout::Main : WindowLayout::GroupList;
    if (groupTabs && !messagePane)
        return WindowLayout::GroupView;
    if (messagePane && !groupTabs)
        return WindowLayout::MessageView;
    return std::nullopt;
}

bool MainWindow::has(PaneNeed need) const
{
    const bool tree = groupList != nullptr;
    const bool tabs = groupTabs != nullptr;
    const bool pane = messagePane != nullptr;
    switch (need) {
    case PaneNeed::Always:
        return true;
    case PaneNeed::Tree:
        return tree;
    case PaneNeed::Tabs:
        return tabs;
    case PaneNeed::Pane:
        return pane;
    case PaneNeed::NoTree:
        return !tree;
    case PaneNeed::TreeOrTabs:
        return tree || tabs;
    case PaneNeed::TabsOrPane:
        return tabs || pane;
    case PaneNeed::TreeAndPane:
        return tree && pane;
    case PaneNeed::PaneAndTreeOrTabs:
        return pane && (tree || tabs);
    case PaneNeed::JunkFlags:
        return junkFlags;
    }
    return false;
}

void MainWindow::applyAppFont()
{
    // The system font is set explicitly when the override is off, so calling this again after the
    // setting is switched off undoes an earlier "AppFont".
    setFont(Config::getBool(ConfigKey::OverrideSystemFont) ? Config::appFont()
                                                           : QApplication::font());
    update();
}
