#pragma once

#include "app/actionstate.h"
#include "app/mainwindows.h"
#include "app/statusbartext.h"
#include "store/listdisplaymode.h"
#include "toolkit/hqmainwindow.h"
#include "toolkit/shortcuteditor.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <optional>

class Account;
class Group;
class GroupCountIndicators;
class GroupList;
class IconTextButton;
class OnlineIndicator;
class GroupViewer;
class Message;
class MsgViewer;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QShortcut;
class QSplitter;
class QToolBar;
class QWidgetAction;
class hQPopupMenu;
class hQTabWidget;

// The four pane arrangements of a main window. A window's layout is fixed when it is built.
enum class WindowLayout {
    Main,        // folder tree, group tabs and (unless "DisableMessagePane") the message pane
    GroupList,   // folder tree only ("SeparateWindows")
    GroupView,   // group tabs only: a separate window on one group
    MessageView  // message pane only: a separate window on one message
};

// Where a menu entry or action appears, by the panes the window has.
enum class PaneNeed {
    Always,
    Tree,
    Tabs,
    Pane,
    NoTree,
    TreeOrTabs,
    TabsOrPane,
    TreeAndPane,
    PaneAndTreeOrTabs,
    JunkFlags // "SupportIMAPJunkFlags" set when the window is built
};

// The program's browsing window in one of the four layouts.
class MainWindow : public hQMainWindow
{
    Q_OBJECT

public:
    // No group: the program's main window (Main or GroupList by "SeparateWindows"). A group
    // and a message number other than 0: a message window that opens that message. A group
    // and message 0: a group window showing the group with the display mode.
    explicit MainWindow(Group *group = nullptr, int message = 0, GroupViewer *source = nullptr,
                        ListDisplayMode displayMode = ListDisplayMode::GroupDefault);
    // A message window on a message that belongs to no group; the caller shows it.
    explicit MainWindow(const Message &message);
    // A window of the layout with nothing opened in it. The Main layout follows
    // "DisableMessagePane".
    explicit MainWindow(WindowLayout layout);
    ~MainWindow() override;

    // One entry of the menu tables.
    struct MenuRow;

    GroupList *folderTree() const { return groupList; }
    hQTabWidget *tabWidget() const { return groupTabs; }
    MsgViewer *messageViewer() const { return messagePane; }
    QSplitter *horizontalSplitter() const { return outerSplitter; }
    QSplitter *verticalSplitter() const { return innerSplitter; }
    QToolBar *mainBar() const { return mainToolBar; }
    QToolBar *groupBar() const { return groupToolBar; }
    QToolBar *messageBar() const { return messageToolBar; }
    QToolButton *replyToolButton() const { return replyButton; }
    QToolButton *threadingToolButton() const { return threadingButton; }
    QShortcut *tabCloseShortcut() const { return tabCloseKey; }
    QLabel *statusLabel() const { return readyLabel; }
    // The actions the toolbars may show, with their codes, in creation order.
    const QList<QPair<hQAction *, char>> &toolbarActions() const { return customActions; }

    // The layout whose settings the window reads and writes; none for a window with tabs and
    // a message pane but no folder tree.
    std::optional<WindowLayout> layout() const;
    bool has(PaneNeed need) const;

    void setShortcut(const QString &name, const QKeySequence &key) override;
    void setDefaultShortcuts() override;

    // The font of the window's texts: "AppFont" with "OverrideSystemFont", else the system's.
    void applyAppFont();
    void restoreWindowSettings();
    void saveWindowSettings();
    void saveGroupTabs();

    // Group tabs.
    GroupViewer *findGroupTab(Group *group);
    GroupViewer *unlockedGroupTab() const;
    GroupViewer *openGroupTab(Group *group, ListDisplayMode displayMode, bool locked);
    GroupViewer *showGroup(Group *group, ListDisplayMode displayMode);
    void updateGroupTab(GroupViewer *tab, Group *group);
    GroupViewer *currentTab() const;

    // Empties a toolbar and fills it from a layout text: one code per item, a blank for a
    // separator.
    void fillToolBar(QToolBar *bar, const QString &layoutText);

public slots:
    void updateActions();
    void closeGroupTab(GroupViewer *tab);
    void closeGroupTab();
    void slotGroupViewerChanged(int index);
    void slotCustomize();
    void slotToolbarsChanged(const QMap<QString, QString> &layouts);
    void slotCheckUpdates();
    void slotEditShortcuts();
    void slotAboutToShowSendTemplateMenu();
    void slotAboutToShowRespondTemplateMenu();
    void slotAboutToShowTransferLogMenu();
    void slotAboutToShowSendAccountMenu();
    void slotAboutToShowTransferAccountMenu();

    // Commands whose windows live elsewhere: mainwindowcommands.cpp.
    void slotOptions();
    void slotHelpAbout();
    void slotShowGlobalLog();
    void slotShowKeyring();
    void slotDeferredURLs();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMessageView();
    void buildGroupView();
    void buildGroupList();
    void buildMain();
    void build(WindowLayout layout);
    void setUpGroupTabs();
    void initWindow();

    // Menus and actions.
    void createFileMenu();
    void createEditMenu();
    void createViewMenu();
    void createGoMenu();
    void createMessageMenu();
    void createToolsMenu();
    void createHelpMenu();
    void addRows(QMenu *menu, const QList<MenuRow> &rows);
    QMenu *submenu(QMenu *parent, const char *key);
    hQAction *addCommand(QMenu *menu, const MenuRow &row, QObject *owner);
    // Connects the action to the window's slot of that signature when the window has it;
    // otherwise the command is not built yet and the action stays disabled.
    bool connectCommand(QObject *sender, const char *signal, const char *slotSignature);
    void connectBuilderMenu(QMenu *menu, const char *aboutToShowSlot, const char *selectedSlot,
                            QAction *entry);

    // Toolbars.
    void createToolBars();
    void loadToolBars();
    QString toolbarText(QToolBar *bar) const;
    void storeToolbarText(QToolBar *bar, const QString &text);
    QToolButton *makeToolButton(QToolBar *bar, char code);
    void removeToolButtons(QToolBar *bar);

    // Shortcuts.
    void applyShortcutFile();
    void writeShortcutFile();
    void updateBuiltInKeys();
    bool keyTakenByAction(const QKeySequence &key) const;

    // Geometry.
    void applyDefaultGeometry();

    void createStatusBar();
    void showTabMenu(GroupViewer *page);

    GroupList *groupList = nullptr;
    hQTabWidget *groupTabs = nullptr;
    MsgViewer *messagePane = nullptr;
    QSplitter *outerSplitter = nullptr;
    QSplitter *innerSplitter = nullptr;
    QShortcut *tabCloseKey = nullptr;

    QToolBar *mainToolBar = nullptr;
    QToolBar *groupToolBar = nullptr;
    QToolBar *messageToolBar = nullptr;
    QPointer<QToolButton> replyButton;
    QPointer<QToolButton> threadingButton;
    QHash<QToolBar *, QList<QWidgetAction *>> toolButtons;

    QActionGroup *groupingGroup = nullptr;
    QMenu *sendTemplateMenu = nullptr;
    QMenu *respondTemplateMenu = nullptr;
    QMenu *transferLogMenu = nullptr;
    QMenu *sendAccountMenu = nullptr;
    QMenu *transferAccountMenu = nullptr;
    QMenu *groupingMenu = nullptr;
    // Submenu entries whose state the action state follows.
    QAction *sendTemplateItem = nullptr;
    QAction *transferLogItem = nullptr;
    QAction *columnsItem = nullptr;
    QAction *respondTemplateItem = nullptr;
    QAction *junkFilteringItem = nullptr;
    QAction *sendAccountItem = nullptr;
    bool junkFlags = false;

    QPointer<hQShortcutDialog> wiredShortcutDialog;

    // Set while the window destroys its panes.
    bool tearingDown = false;

    QLabel *readyLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    QString restingStatus;

    // --- Status bar, online indicator and action state (mainwindowstatus.cpp,
    // mainwindowactions.cpp) ---
public:
    // Permanent sets the resting text (empty: "Ready"); temporary shows or clears the status
    // bar's own message; neither shows a passing report, and an empty one brings the resting
    // text back once the last report is 6 seconds old.
    void setStatus(const QString &text, bool temporary = false, bool permanent = false);
    void setProgressTotal(int total);
    void setProgress(int step);
    void resetProgress();
    // The accounts report the number of running transfers.
    void updateOnlineIndicator(int transfers);
    int activeTransfers() const;
    void refreshOnlineState(bool force);

    QProgressBar *progressIndicator() const { return progressBar; }
    IconTextButton *onlineIndicatorButton() const { return onlineButton; }
    IconTextButton *outboxIndicatorButton() const { return outboxButton; }
    IconTextButton *unreadIndicatorButton() const { return unreadButton; }

    // Which pane the message commands act on.
    bool viewerIsTarget() const;
    bool listIsTarget() const;
    // The panes' state as the action state sees it, and the states last computed from it
    // (commands not built yet stay disabled whatever these say).
    ActionContext actionContext() const;
    const ActionFlags &computedActionFlags() const { return lastActionFlags; }
    void updateLockActions(bool outbox);
    void updateGroupingActions(int grouping, bool threaded);

public slots:
    void slotWorkOffline(bool checked);
    void slotGroupUpdated(Group *group, int number);
    void slotOnlineDoubleClicked(bool shift);
    void slotOnlineMenuClicked();
    void slotQueueDoubleClicked(bool shift);
    void slotUnreadDoubleClicked(bool shift);

private:
    QObject *actionStateTarget(const QString &name) const;

    std::optional<StatusText> statusText;
    IconTextButton *onlineButton = nullptr;
    IconTextButton *outboxButton = nullptr;
    IconTextButton *unreadButton = nullptr;
    OnlineIndicator *onlineIndicator = nullptr;
    GroupCountIndicators *countIndicators = nullptr;
    ActionStateWriter actionWriter{[this](const QString &name) { return actionStateTarget(name); }};
    ActionFlags lastActionFlags;
    // --- end of status bar, online indicator and action state ---

    // --- File-menu open, import and export, and the store's Tools commands
    // (mainwindowfilecommands.cpp, mainwindowstorecommands.cpp) ---
public slots:
    void slotFileOpen();
    void slotImportBatch();
    void slotExport();
    void slotEmptyWasteBasket();
    void slotToolsTidy();
    void slotRepairGroups();
    void slotRepairUndeleteGroups();
    void slotScanGroups();
    void slotRebuildIDIndex();
    void slotCreateFolder();
    void slotRenameFolder();
    void slotDeleteFolder();
    // --- end of file and store commands ---

    // --- Transfer commands (mainwindowtransfercommands.cpp) ---
public slots:
    void slotToolsFetch();
    void slotToolsFetchMail();
    void slotToolsFetchNews();
    void slotToolsSend();
    void slotToolsRecv();
    void slotShowFetcherStatus();
    void slotTransferLogSelected(int id);
    void slotTransferAccountSelected(int id);
    // --- end of transfer commands ---

    // --- Tools commands of the identities (mainwindowidentitycommands.cpp) ---
public slots:
    void slotToolsIdentities();
    void slotToolsNewIdentity();
    // --- end of identity commands ---

    // --- Tools commands of the accounts (mainwindowaccountcommands.cpp) ---
public slots:
    void slotToolsAccounts();
    void slotToolsNewAccount();
    // --- end of account commands ---

    // --- The filters' windows and the search (mainwindowfiltercommands.cpp) ---
public slots:
    void slotToolsFilters();
    void slotToolsJunk();
    void slotToolsMailingLists();
    void slotSubscribeOrvaneUsers();
    void slotSearch();
    // --- end of filter commands ---

    // --- Tools command of the address book (mainwindowaddressbookcommand.cpp) ---
public slots:
    void slotToolsAddressBook();
    // --- end of address book command ---

    // --- The templates window (mainwindowtemplatecommands.cpp) ---
public slots:
    void slotShowTemplates();
    // --- end of template commands ---

    // --- New messages, message copies and the folder windows (mainwindownewcommands.cpp) ---
public slots:
    void slotSendMail();
    void slotPostNews();
    void slotSendTemplateSelected(const QString &name);
    void slotCopyMessage();
    void slotMoveMessage();
    void slotShowHistory();
    void slotSubscription();
    void slotEditGroupProperties();
    void slotIMAPFolders();
    void slotToggleListMode();
    void slotUserManual();

private:
    // The groups a new message starts with: the focused tab's group, else the focused pane's,
    // else the focused tree's selection.
    QList<Group *> focusGroups() const;
    void copyOrMoveMessages(bool move);
    // --- end of new-message commands ---

    // --- Pane commands of the File, Edit, View and Go menus (mainwindowpanecommands.cpp) ---
public slots:
    void slotFileSave();
    void slotPrint();
    void slotPrintPreview();
    void slotEditCut();
    void slotEditCopy();
    void slotEditPaste();
    void slotSelectAll();
    void slotClearSelection();
    void slotFindText();
    void slotFindAgain();
    void slotReplace();
    void slotWrapText();
    void slotDeleteMessage();
    void slotPermanentDelete();
    void slotUndeleteMessage();
    void slotExpunge();
    void slotLaunchURL();
    void slotMainToolbarToggled(bool on);
    void slotGroupToolbarToggled(bool on);
    void slotMessageToolbarToggled(bool on);
    void slotAboutToShowToolBarMenu();
    void slotStatusBarToggled(bool on);
    void slotToggleGroupMode();
    void slotChangeGrouping(QAction *chosen);
    void slotToggleExpandThreads();
    void slotToggleThreading();
    void slotSelectColumns();
    void slotSaveColumnSettings();
    void slotResetColumnSettings();
    void slotRefresh();
    void slotViewSource();
    void slotViewImages();
    void slotPreviousMessage();
    void slotNextMessage();
    void slotNextUnreadMessage();
    void slotPreviousThread();
    void slotNextThread();
    void slotSkipThread();

private:
    bool paneHoldsMessage() const;
    bool paneCanNavigate() const;
    // The pane's command when the pane is the target, else the current tab's when the list
    // is; nothing otherwise.
    void onTarget(const std::function<void(MsgViewer *)> &paneCommand,
                  const std::function<void(GroupViewer *)> &listCommand);
    void onCurrentTab(const std::function<void(GroupViewer *)> &command);
    void onPaneMessage(const std::function<void(MsgViewer *)> &command);
    void goCommand(const std::function<void(MsgViewer *)> &command);
    void selectAllInFocus(bool select);
    // --- end of pane commands ---

    // --- The Message menu (mainwindowmessagecommands.cpp) ---
public slots:
    void slotReply();
    void slotReplyAll();
    void slotFollowup();
    void slotFollowupCC();
    void slotForward();
    void slotForwardAttachment();
    void slotResendMail();
    void slotResendNews();
    void slotBounce();
    void slotCancelMessage();
    void slotSupersedeMessage();
    void slotRespondTemplateSelected(const QString &name);
    void slotMarkRead();
    void slotMarkUnread();
    void slotToggleMarkRead();
    void slotMarkFlagged();
    void slotMarkUnflagged();
    void slotToggleMarkFlag();
    void slotMarkReplied();
    void slotMarkUnreplied();
    void slotMarkLocked();
    void slotMarkUnlocked();
    void slotLockUnread();
    void slotMarkJunk();
    void slotMarkNotJunk();
    void slotResetColour();
    void slotCatchup();
    void slotUUDecode();
    void slotYDecode();
    void slotRot13();
    void slotEditMessage();
    void slotFetchBody();
    void slotVerifySig();
    void slotDeriveFilter();
    void slotDeriveList();
    void slotDeriveContact();
    void slotDeriveSender();
    void slotKillSender();
    void slotKillSubject();
    void slotKillDescendants();
    void slotSpamCorrect();
    void slotSpamLearn();
    void slotSpamUnlearn();
    void slotSpamScore();
    void slotSendAccountSelected(int id);

private:
    void respondCommand(int mode);
    // --- end of Message menu ---

    // --- Tools command of the calendar (mainwindowcalendarcommand.cpp) ---
public slots:
    void slotViewCalendar();
    // --- end of calendar command ---
};
