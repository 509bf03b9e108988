// Which pane each main-window command reaches, and with which arguments: the panes and the
// higher windows are recording stand-ins, the commands are chosen through their actions.
#include "mainwindowfixture.h"

#include "testenvironment.h"

#include "accounts/account.h"
#include "accounts/accounttypes.h"
#include "message/message.h"
#include "toolkit/platform/registry.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/util/showmessage.h"

#include <QActionGroup>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Every call the stand-ins were asked to make, in order.
QStringList &calls()
{
    // Created at first use and shared by the tree, list, pane and ports, so a single list shows
    // the order of calls across them. init() empties it for the next data row.
    static QStringList recorded;
    return recorded;
}

void record(const QString &call) { calls() << call; }

// Gives a group a short text for the expected lists: group 9 reads "G9" and a null group reads
// "-".
QString groupName(Group *group) { return group ? QStringLiteral("G%1").arg(group->id) : QStringLiteral("-"); }

// Joins the names with commas in list order, as in "G2,G3,G4". An empty list gives an empty
// string, so "groups=" with nothing after it means no groups, while "-" means one null group.
QString groupNames(const QList<Group *> &groups)
{
    QStringList names;
    for (Group *group : groups)
        names << groupName(group);
    return names.join(QLatin1Char(','));
}

QString on(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// The folder tree as the window sees it. Commands are recorded with the prefix "tree", while the
// two selection queries answer silently, so the window may ask for the selection as often as it
// likes without disturbing the expected calls.
class RecordingTree : public FakeGroupList
{
public:
    using FakeGroupList::FakeGroupList;

    // value(0) gives null when nothing is selected, where first() or at(0) would be out of range.
    Group *selectedGroup(bool) const override { return selection.value(0); }
    // Adds to the caller's list instead of replacing what is already there.
    void selectedGroups(QList<Group *> &groups) const override { groups += selection; }
    void editProperties() override { record(QStringLiteral("tree editProperties")); }
    void showIMAPFolders() override { record(QStringLiteral("tree showIMAPFolders")); }
    void toggleListMode() override { record(QStringLiteral("tree toggleListMode")); }
    void markSelectedRead() override { record(QStringLiteral("tree markSelectedRead")); }
    void selectAll(bool select) override { record(QStringLiteral("tree selectAll ") + on(select)); }
    void exportSelected() override { record(QStringLiteral("tree exportSelected")); }

    // Points at groups of the fake store and owns none of them. setScene() refills it for each
    // row.
    QList<Group *> selection;
};

// The message list in a tab. Its commands are recorded with the prefix "list", so an expected line
// shows that the command went to the list and not to the pane, even where both have a method of
// the same name. selectedMessage() is a query and records nothing.
class RecordingList : public FakeGroupViewer
{
public:
    using FakeGroupViewer::FakeGroupViewer;

    void list(const QString &call) { record(QStringLiteral("list ") + call); }

    void exportMessages() override { list(QStringLiteral("exportMessages")); }
    void copy() override { list(QStringLiteral("copy")); }
    void paste() override { list(QStringLiteral("paste")); }
    void selectAll(bool select) override { list(QStringLiteral("selectAll ") + on(select)); }
    // The flags are written in parameter order. DeleteMessage expects "1 1", PermanentDelete "1 0"
    // and UndeleteMessage "0 1".
    void deleteMessages(bool del, bool waste) override
    {
        list(QStringLiteral("deleteMessages %1 %2").arg(on(del), on(waste)));
    }
    void expunge() override { list(QStringLiteral("expunge")); }
    void toggleGroupMode() override { list(QStringLiteral("toggleGroupMode")); }
    void setGrouping(int grouping) override { list(QStringLiteral("setGrouping %1").arg(grouping)); }
    void toggleExpandThreads() override { list(QStringLiteral("toggleExpandThreads")); }
    void setThreaded(bool threaded) override { list(QStringLiteral("setThreaded ") + on(threaded)); }
    void selectColumns() override { list(QStringLiteral("selectColumns")); }
    void saveColumnSettings() override { list(QStringLiteral("saveColumnSettings")); }
    void resetColumnSettings() override { list(QStringLiteral("resetColumnSettings")); }
    void refresh() override { list(QStringLiteral("refresh")); }
    // Reports success without touching any message; the tests look at the target and the move flag
    // alone.
    bool copyMessagesTo(Group *target, bool move) override
    {
        list(QStringLiteral("copyMessagesTo %1 %2").arg(groupName(target), on(move)));
        return true;
    }
    // The mode is written as a bare number, so the tables pin the exact value that the window
    // passes, such as 7 for Reply.
    void composeFromSelected(int mode) override { list(QStringLiteral("composeFromSelected %1").arg(mode)); }
    void forwardAsAttachment() override { list(QStringLiteral("forwardAsAttachment")); }
    void respondWithTemplate(const QString &name) override { list(QStringLiteral("respondWithTemplate ") + name); }
    void bounce() override { list(QStringLiteral("bounce")); }
    bool markRead(bool value) override { list(QStringLiteral("markRead ") + on(value)); return true; }
    bool markFlagged(bool value) override { list(QStringLiteral("markFlagged ") + on(value)); return true; }
    bool markReplied(bool value) override { list(QStringLiteral("markReplied ") + on(value)); return true; }
    bool markLocked(bool value) override { list(QStringLiteral("markLocked ") + on(value)); return true; }
    bool markJunk(bool value) override { list(QStringLiteral("markJunk ") + on(value)); return true; }
    bool lockUnread() override { list(QStringLiteral("lockUnread")); return true; }
    bool resetColour() override { list(QStringLiteral("resetColour")); return true; }
    void toggleMarkRead() override { list(QStringLiteral("toggleMarkRead")); }
    void toggleMarkFlag() override { list(QStringLiteral("toggleMarkFlag")); }
    void markAllRead() override { list(QStringLiteral("markAllRead")); }
    void uuDecode() override { list(QStringLiteral("uuDecode")); }
    void yDecode() override { list(QStringLiteral("yDecode")); }
    void fetchBody() override { list(QStringLiteral("fetchBody")); }
    void deriveFilter() override { list(QStringLiteral("deriveFilter")); }
    void deriveList() override { list(QStringLiteral("deriveList")); }
    void deriveContact() override { list(QStringLiteral("deriveContact")); }
    void deriveSender() override { list(QStringLiteral("deriveSender")); }
    void killSender() override { list(QStringLiteral("killSender")); }
    void killSubject() override { list(QStringLiteral("killSubject")); }
    void killDescendants() override { list(QStringLiteral("killDescendants")); }
    void correctJunk() override { list(QStringLiteral("correctJunk")); }
    void learnJunk(bool learn) override { list(QStringLiteral("learnJunk ") + on(learn)); }
    void showJunkScore() override { list(QStringLiteral("showJunkScore")); }
    // The account is left out of the record. The test that uses this menu expects no call at all.
    GroupType setSendAccount(Account *) override { list(QStringLiteral("setSendAccount")); return GroupType::None; }
    // Succeeds for exactly one selected row with text behind it. Otherwise it returns false and
    // leaves out unchanged, which is how the account menu's "unreadable" row is made: one row
    // selected, but no text.
    bool selectedMessage(Message &out) const override
    {
        if (selected != 1 || oneSelected.isEmpty())
            return false;
        out = Message(oneSelected);
        return true;
    }

    // The raw text of the one selected message, when one is.
    QByteArray oneSelected;
};

// The message pane, recording with the prefix "pane". Several commands have other names here than
// in the list, such as setRead for markRead and trainJunk for learnJunk, so the tables spell out
// the two expected calls separately.
class RecordingPane : public FakeMsgViewer
{
public:
    using FakeMsgViewer::FakeMsgViewer;

    void pane(const QString &call) { record(QStringLiteral("pane ") + call); }

    // Reports a successful save, so the window has no failure to deal with.
    bool save() override { pane(QStringLiteral("save")); return true; }
    void print() override { pane(QStringLiteral("print")); }
    void printPreview() override { pane(QStringLiteral("printPreview")); }
    void cut() override { pane(QStringLiteral("cut")); }
    void copy() override { pane(QStringLiteral("copy")); }
    void paste() override { pane(QStringLiteral("paste")); }
    void selectAll(bool select) override { pane(QStringLiteral("selectAll ") + on(select)); }
    void find(bool again) override { pane(QStringLiteral("find ") + on(again)); }
    void replace() override { pane(QStringLiteral("replace")); }
    void rewrapParagraph() override { pane(QStringLiteral("rewrapParagraph")); }
    void deleteMessage(bool del, bool waste) override
    {
        pane(QStringLiteral("deleteMessage %1 %2").arg(on(del), on(waste)));
    }
    void launchURL() override { pane(QStringLiteral("launchURL")); }
    void viewSource(bool force) override { pane(QStringLiteral("viewSource ") + on(force)); }
    void viewImages() override { pane(QStringLiteral("viewImages")); }
    void previousMessage() override { pane(QStringLiteral("previousMessage")); }
    // The flag separates two commands that share this method: NextMessage expects "nextMessage 0"
    // and NextUnreadMessage "nextMessage 1".
    void nextMessage(bool unreadOnly) override { pane(QStringLiteral("nextMessage ") + on(unreadOnly)); }
    void previousThread() override { pane(QStringLiteral("previousThread")); }
    // Shared in the same way: NextThread passes 0 and SkipThread passes 1.
    void nextThread(bool skip) override { pane(QStringLiteral("nextThread ") + on(skip)); }
    void copyMessage(Group *target, bool move) override
    {
        pane(QStringLiteral("copyMessage %1 %2").arg(groupName(target), on(move)));
    }
    void respond(int mode) override { pane(QStringLiteral("respond %1").arg(mode)); }
    void respondWithTemplate(const QString &name) override { pane(QStringLiteral("respondWithTemplate ") + name); }
    void bounce() override { pane(QStringLiteral("bounce")); }
    void cancelMessage() override { pane(QStringLiteral("cancelMessage")); }
    void supersedeMessage() override { pane(QStringLiteral("supersedeMessage")); }
    void setRead(bool value) override { pane(QStringLiteral("setRead ") + on(value)); }
    void toggleRead() override { pane(QStringLiteral("toggleRead")); }
    void setFlagged(bool value) override { pane(QStringLiteral("setFlagged ") + on(value)); }
    void toggleFlagged() override { pane(QStringLiteral("toggleFlagged")); }
    void setReplied(bool value) override { pane(QStringLiteral("setReplied ") + on(value)); }
    void setLocked(bool value) override { pane(QStringLiteral("setLocked ") + on(value)); }
    void setJunk(bool value) override { pane(QStringLiteral("setJunk ") + on(value)); }
    void rot13() override { pane(QStringLiteral("rot13")); }
    void editMessage() override { pane(QStringLiteral("editMessage")); }
    void fetchBody() override { pane(QStringLiteral("fetchBody")); }
    void verifySignature() override { pane(QStringLiteral("verifySignature")); }
    void deriveFilter() override { pane(QStringLiteral("deriveFilter")); }
    void deriveList() override { pane(QStringLiteral("deriveList")); }
    void deriveContact() override { pane(QStringLiteral("deriveContact")); }
    void deriveSender() override { pane(QStringLiteral("deriveSender")); }
    void killSender() override { pane(QStringLiteral("killSender")); }
    void killSubject() override { pane(QStringLiteral("killSubject")); }
    void killDescendants() override { pane(QStringLiteral("killDescendants")); }
    void correctJunk() override { pane(QStringLiteral("correctJunk")); }
    void trainJunk(bool learn) override { pane(QStringLiteral("trainJunk ") + on(learn)); }
    void showJunkProbability() override { pane(QStringLiteral("showJunkProbability")); }
};

// Where the keyboard focus is, as the panes report it.
enum class Focus { Nowhere, Tree, Tab, Pane };

// The window's state for one row.
struct Scene
{
    // The defaults describe a window with nothing focused, selected or shown, so a row sets just
    // what it depends on.
    Focus focus = Focus::Nowhere;
    // Stands for more than the message itself: setScene() also derives the pane's group, its
    // ability to move along the list and its ability to cut from this flag.
    bool paneMessage = false;
    // Number of rows selected in the current tab. The tables use 0, 1, 2 and 3, because some
    // commands treat one row, several rows and none differently.
    int tabSelected = 0;
    int treeGroups = 0;   // groups G2.. selected in the tree
    int treeAccounts = 0; // account rows selected in the tree
    // Takes the group away from the current tab, so that the tab has focus but no group to offer.
    bool emptyTab = false;
    // The two copy flags are separate because Copy has to choose between the list and the pane.
    // Both are off unless a row turns them on.
    bool tabCanCopy = false;
    bool paneCanCopy = false;
};

// Sets the three values that vary most between rows; the other fields keep their defaults.
Scene scene(Focus focus, bool paneMessage, int tabSelected)
{
    Scene s;
    s.focus = focus;
    s.paneMessage = paneMessage;
    s.tabSelected = tabSelected;
    return s;
}

// A focused tree, with a message shown and one list row selected as competing targets. A command
// that ignored the tree's focus would therefore show up as a "pane" or "list" call.
Scene treeScene(int groups, int accounts)
{
    Scene s = scene(Focus::Tree, true, 1);
    s.treeGroups = groups;
    s.treeAccounts = accounts;
    return s;
}

// Differs from newsMessage in having a To header where the other has Newsgroups. That difference
// decides which kind of account the send-account menu offers.
const QByteArray mailMessage = "From: ann@example.org\r\nTo: bob@example.net\r\nSubject: Hi\r\n\r\nBody\r\n";
const QByteArray newsMessage = "From: ann@example.org\r\nNewsgroups: test.sorvelle\r\nSubject: Hi\r\n\r\nBody\r\n";

} // namespace

// Lets QTest store a Scene in a data column and QFETCH read it back. The macro has to stand at
// global scope, after the type is complete.
Q_DECLARE_METATYPE(Scene)

// The higher windows record what they were asked for; the picker answers G9 unless the
// caption asks to be cancelled.
class RecordingPorts final : public FakeAppPorts
{
public:
    // Writes one line such as "send 1 group=- groups=G3". The source message is reduced to its
    // subject, so nothing is kept of a pointer that belongs to the caller, and a call without a
    // source has no "source=" part.
    void openSendWindow(int mode, const Message *source, Group *group, const QList<Group *> &groups,
                        QWidget *) override
    {
        QString call = QStringLiteral("send %1 group=%2 groups=%3").arg(mode).arg(groupName(group), groupNames(groups));
        if (source)
            call += QStringLiteral(" source=") + source->subject();
        record(call);
    }
    // The request is recorded before it can fail. For "Gone" the list then holds the template line
    // alone, which shows that the window asked for the template and opened no send window after
    // the refusal.
    bool newMessageFromTemplate(const QString &name, Message *out) override
    {
        record(QStringLiteral("template ") + name);
        if (name == QLatin1String("Gone"))
            return false;
        *out = Message(QByteArray("Subject: from ") + name.toUtf8() + "\r\n\r\nText\r\n");
        return true;
    }
    // Answers with group 9 for any caption. That group is not used by the scenes, so "G9" in a
    // later call can only have come from this picker.
    Group *pickGroup(const QList<GroupType> &types, const QString &caption, QWidget *) override
    {
        // The number of offered types is recorded beside the outbox flag, so a type that is lost
        // or added elsewhere in the list also changes the line.
        record(QStringLiteral("pick %1 outbox=%2 types=%3")
                   .arg(caption, on(types.contains(GroupType::Outbox)))
                   .arg(types.size()));
        return fakeGroup(9);
    }
    void showHistory(MainWindow *) override { record(QStringLiteral("history")); }
    void showSubscriptions(QWidget *) override { record(QStringLiteral("subscriptions")); }
    // Adds three entries, which templateMenus_data() addresses by position: 0 has no data and
    // names no template, 1 names "R&D" and 2 names the template that cannot be loaded.
    void fillTemplatesMenu(QMenu *menu) override
    {
        menu->addAction(QStringLiteral("No templates defined"));
        // A name with an ampersand shows doubled; the item's text is not the name.
        menu->addAction(QStringLiteral("R&&D"))->setData(QStringLiteral("R&D"));
        menu->addAction(QStringLiteral("Gone"))->setData(QStringLiteral("Gone"));
    }
};

// Runs the window's commands against recording fakes. For each data row init() builds a new window
// whose tree, tabs and pane come from the factories, setScene() gives them the focus and selection
// of the row, and the action is triggered. The recorded calls are then compared with the expected
// list as a whole, so a missing, extra or misplaced call fails the row.
class TestMainCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void messageCommands_data();
    void messageCommands();
    void fileEditViewGoCommands_data();
    void fileEditViewGoCommands();
    void templateMenus_data();
    void templateMenus();
    void sendAccountMenu_data();
    void sendAccountMenu();
    void transferLogIdZeroDoesNothing();
    void threadingButtonSetsTheTabsThreading();
    void everyMenuCommandHasItsSlot();
    void manual_data();
    void manual();

private:
    // The unchecked casts of these three accessors hold because init() installs factories that
    // build exactly these types before it creates a window. A window built with other factories
    // must not be used with them.
    RecordingTree *tree() const { return static_cast<RecordingTree *>(window->folderTree()); }
    RecordingList *tab() const { return static_cast<RecordingList *>(window->currentTab()); }
    RecordingPane *pane() const { return static_cast<RecordingPane *>(window->messageViewer()); }
    void setScene(const Scene &s);

    // Members are destroyed in reverse order, so even without cleanup() the window would go before
    // the ports, and the ports before the environment.
    std::unique_ptr<TestEnvironment> environment;
    // An optional, so that init() can create the ports anew for each row and cleanup() can drop
    // them at a chosen moment.
    std::optional<RecordingPorts> ports;
    std::unique_ptr<MainWindow> window;
    // Messages the program would have shown, written as the level and the text, for example "2
    // Unable to open manual".
    QStringList shownMessages;
    // Programs the program would have started, written as a command line with spaces between the
    // arguments.
    QStringList launches;
};

void TestMainCommands::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
}

// Runs before every data row. The store, factories, ports and handlers have to be in place before
// the window is built, because the window creates its panes and may use the rest while it starts.
void TestMainCommands::init()
{
    resetWindowState();
    installFakeStore(20);
    setGroupListFactory([](QWidget *parent, MainWindow *owner) -> GroupList * {
        return new RecordingTree(parent, owner);
    });
    setGroupViewerFactory([](QWidget *parent, bool searchResults, bool inTab, MainWindow *owner,
                             bool newMailList, bool history) -> GroupViewer * {
        return new RecordingList(parent, searchResults, inTab, owner, newMailList, history);
    });
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new RecordingPane(parent, embedded, owner);
    });
    ports.emplace();
    // Emptied before the window is built, so a command call made during start-up or by showGroup()
    // would remain in the list and fail the exact comparisons.
    calls().clear();
    shownMessages.clear();
    launches.clear();
    setMessageHandler([this](QWidget *, int level, const QString &text) {
        shownMessages << QStringLiteral("%1 %2").arg(level).arg(text);
    });
    // Keeps the launch inside the test. Returning false reports that the opener failed, which
    // leads the manual command on to its error message.
    setShellLauncherForTesting([this](const QString &program, const QStringList &arguments) {
        launches << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return false;
    });
    // The junk marks are in the menus only with the server flags supported.
    Config::setBool(ConfigKey::SupportIMAPJunkFlags, true);
    window = std::make_unique<MainWindow>(WindowLayout::Main);
    // Group 3 becomes the current tab's group, so "G3" in an expected line means that the group
    // was taken from the tab.
    window->showGroup(fakeGroup(3), ListDisplayMode::GroupDefault);
    QVERIFY(tab());
    QVERIFY(pane());
    QVERIFY(tree());
}

// The window goes first, while the ports and handlers it may still use exist. The two handlers
// capture this and write to its members, so they are replaced before the test object can go away.
void TestMainCommands::cleanup()
{
    window.reset();
    ports.reset();
    setMessageHandler({});
    setShellLauncherForTesting({});
    resetWindowState();
}

// Applies a row's state by writing the fields of the fakes; no real keyboard focus or selection is
// involved. Must run before the command is triggered. Nearly all fields are overwritten, but
// emptyTab works one way: false does not give the tab its group back, which is left to the new
// window that init() builds.
void TestMainCommands::setScene(const Scene &s)
{
    RecordingList *list = tab();
    if (s.emptyTab)
        list->setGroup(nullptr, ListDisplayMode::GroupDefault, true);
    // The focus is one enum value, so at most one of the three panes reports having it.
    list->focused = s.focus == Focus::Tab;
    list->selected = s.tabSelected;
    list->copyable = s.tabCanCopy;
    RecordingPane *viewer = pane();
    viewer->focused = s.focus == Focus::Pane;
    viewer->holdsMessage = s.paneMessage;
    // Group 5 differs from the tab's group 3, so an expected line shows which of the two the
    // window asked for its group.
    viewer->messageGroup = s.paneMessage ? fakeGroup(5) : nullptr;
    viewer->navigatesMessages = s.paneMessage;
    viewer->cuttable = s.paneMessage;
    viewer->copyable = s.paneCanCopy;
    RecordingTree *folders = tree();
    folders->focused = s.focus == Focus::Tree;
    folders->selection.clear();
    // The selection starts at group 2: a count of 3 gives G2, G3 and G4.
    for (int i = 0; i < s.treeGroups; ++i)
        folders->selection << fakeGroup(2 + i);
    // The row counts are set apart from the selection because an account row has no group. With
    // treeScene(0, 1) the selection is empty although one row is selected.
    folders->selectedGroupRows = s.treeGroups;
    folders->selectedAccountRows = s.treeAccounts;
}

void TestMainCommands::messageCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Scene>("state");
    QTest::addColumn<QStringList>("expected");

    // This scene and the next both show a message and have three rows selected. They differ in
    // focus alone, so the focus must decide who gets the command.
    const Scene paneFocused = scene(Focus::Pane, true, 3);
    const Scene listFocused = scene(Focus::Tab, true, 3);
    const Scene unfocusedShown = scene(Focus::Nowhere, true, 0);
    // No message, no selected row and no focus: the commands tested with it must do nothing.
    const Scene noTarget = scene(Focus::Nowhere, false, 0);
    // Adds three rows for one command: pane focused, list focused, and no target. The calls are
    // given without their prefix, so "setRead 1" and "markRead 1" for MarkRead become "pane
    // setRead 1" and "list markRead 1".
    const auto both = [&](const char *command, const QString &paneCall, const QString &listCall) {
        QTest::addRow("%s pane", command) << QString::fromLatin1(command) << paneFocused
                                          << QStringList{QStringLiteral("pane ") + paneCall};
        QTest::addRow("%s list", command) << QString::fromLatin1(command) << listFocused
                                          << QStringList{QStringLiteral("list ") + listCall};
        QTest::addRow("%s nowhere", command) << QString::fromLatin1(command) << noTarget << QStringList();
    };

    // Three rows selected and the pane focused: the shown message is answered once.
    both("Reply", QStringLiteral("respond 7"), QStringLiteral("composeFromSelected 7"));
    // Without focus the selection decides. With no row selected the shown message is answered; in
    // the next row two are selected, and the list gets the command although a message is shown.
    QTest::newRow("Reply unfocused pane, nothing selected") << QStringLiteral("Reply") << unfocusedShown
                                                            << QStringList{QStringLiteral("pane respond 7")};
    QTest::newRow("Reply unfocused pane, rows selected") << QStringLiteral("Reply") << scene(Focus::Nowhere, true, 2)
                                                         << QStringList{QStringLiteral("list composeFromSelected 7")};
    both("ReplyAll", QStringLiteral("respond 8"), QStringLiteral("composeFromSelected 8"));
    both("Followup", QStringLiteral("respond 9"), QStringLiteral("composeFromSelected 9"));
    both("FollowupCC", QStringLiteral("respond 10"), QStringLiteral("composeFromSelected 10"));
    both("Forward", QStringLiteral("respond 11"), QStringLiteral("composeFromSelected 11"));
    both("ForwardAttachment", QStringLiteral("respond 12"), QStringLiteral("forwardAsAttachment"));
    // Several rows lead to one call for the whole selection, not one call per message.
    QTest::newRow("ForwardAttachment two rows") << QStringLiteral("ForwardAttachment") << scene(Focus::Tab, false, 2)
                                                << QStringList{QStringLiteral("list forwardAsAttachment")};
    both("ResendMail", QStringLiteral("respond 13"), QStringLiteral("composeFromSelected 13"));
    both("ResendNews", QStringLiteral("respond 15"), QStringLiteral("composeFromSelected 15"));
    both("Bounce", QStringLiteral("bounce"), QStringLiteral("bounce"));

    // Pane-only commands need only a shown message, whatever has the focus.
    for (const auto &[command, call] : {std::pair{"SendCancel", "cancelMessage"}, {"Supersede", "supersedeMessage"},
                                        {"Rot13", "rot13"}, {"EditMessage", "editMessage"},
                                        {"VerifySig", "verifySignature"}}) {
        // The list has the focus and three selected rows, yet the command must still go to the
        // pane.
        QTest::addRow("%s list focused", command) << QString::fromLatin1(command) << listFocused
                                                  << QStringList{QStringLiteral("pane ") + QLatin1String(call)};
        // With no message shown the command is dropped; it must not fall back on the three
        // selected rows.
        QTest::addRow("%s no message", command) << QString::fromLatin1(command) << scene(Focus::Tab, false, 3)
                                                << QStringList();
    }

    both("MarkRead", QStringLiteral("setRead 1"), QStringLiteral("markRead 1"));
    both("MarkUnread", QStringLiteral("setRead 0"), QStringLiteral("markRead 0"));
    both("ToggleRead", QStringLiteral("toggleRead"), QStringLiteral("toggleMarkRead"));
    both("FlagMessage", QStringLiteral("setFlagged 1"), QStringLiteral("markFlagged 1"));
    both("UnflagMessage", QStringLiteral("setFlagged 0"), QStringLiteral("markFlagged 0"));
    both("ToggleFlagged", QStringLiteral("toggleFlagged"), QStringLiteral("toggleMarkFlag"));
    both("MarkReplied", QStringLiteral("setReplied 1"), QStringLiteral("markReplied 1"));
    both("MarkUnreplied", QStringLiteral("setReplied 0"), QStringLiteral("markReplied 0"));
    both("LockMessage", QStringLiteral("setLocked 1"), QStringLiteral("markLocked 1"));
    both("UnlockMessage", QStringLiteral("setLocked 0"), QStringLiteral("markLocked 0"));
    QTest::newRow("LockAsUnread list") << QStringLiteral("LockAsUnread") << listFocused
                                       << QStringList{QStringLiteral("list lockUnread")};
    // The two junk marks depend on the setting that init() turns on before it builds the window.
    both("MarkJunk", QStringLiteral("setJunk 1"), QStringLiteral("markJunk 1"));
    both("MarkNotJunk", QStringLiteral("setJunk 0"), QStringLiteral("markJunk 0"));
    both("RequestBody", QStringLiteral("fetchBody"), QStringLiteral("fetchBody"));
    both("DeriveFilter", QStringLiteral("deriveFilter"), QStringLiteral("deriveFilter"));
    both("DeriveList", QStringLiteral("deriveList"), QStringLiteral("deriveList"));
    both("DeriveContact", QStringLiteral("deriveContact"), QStringLiteral("deriveContact"));
    both("DeriveSender", QStringLiteral("deriveSender"), QStringLiteral("deriveSender"));
    both("KillSender", QStringLiteral("killSender"), QStringLiteral("killSender"));
    both("KillSubject", QStringLiteral("killSubject"), QStringLiteral("killSubject"));
    both("KillDescendants", QStringLiteral("killDescendants"), QStringLiteral("killDescendants"));
    both("CorrectJunk", QStringLiteral("correctJunk"), QStringLiteral("correctJunk"));
    // Learning and unlearning share one method on each side and differ in the flag, 1 or 0.
    both("JunkLearn", QStringLiteral("trainJunk 1"), QStringLiteral("learnJunk 1"));
    both("JunkUnlearn", QStringLiteral("trainJunk 0"), QStringLiteral("learnJunk 0"));
    both("JunkScore", QStringLiteral("showJunkProbability"), QStringLiteral("showJunkScore"));

    // The current-tab commands run whatever has the focus.
    for (const auto &[command, call] : {std::pair{"ResetColour", "resetColour"}, {"UUDecode", "uuDecode"},
                                        {"YDecode", "yDecode"}}) {
        // The pane has the focus and shows a message, but these commands still belong to the list.
        QTest::addRow("%s pane focused", command) << QString::fromLatin1(command) << paneFocused
                                                  << QStringList{QStringLiteral("list ") + QLatin1String(call)};
    }

    // Mark All as Read: the focused tree's selection of any rows, else the current tab.
    QTest::newRow("Catchup tree account row") << QStringLiteral("Catchup") << treeScene(0, 1)
                                              << QStringList{QStringLiteral("tree markSelectedRead")};
    QTest::newRow("Catchup tree groups") << QStringLiteral("Catchup") << treeScene(2, 0)
                                         << QStringList{QStringLiteral("tree markSelectedRead")};
    // A focused tree with nothing selected does not swallow the command: it passes on to the
    // current tab.
    QTest::newRow("Catchup tree nothing selected") << QStringLiteral("Catchup") << treeScene(0, 0)
                                                   << QStringList{QStringLiteral("list markAllRead")};
    QTest::newRow("Catchup pane focused") << QStringLiteral("Catchup") << paneFocused
                                          << QStringList{QStringLiteral("list markAllRead")};
}

// Shared runner for the two command tables. It expects the columns command, state and expected,
// under exactly those names.
void TestMainCommands::messageCommands()
{
    QFETCH(QString, command);
    QFETCH(Scene, state);
    QFETCH(QStringList, expected);
    // The state is set after the window was built and right before the trigger, so the command has
    // to read it at the moment it runs.
    setScene(state);
    hQAction *item = window->action(command);
    // Stops here with the command's name if the window has no such action, before the pointer is
    // used.
    QVERIFY2(item, qPrintable(command));
    // The command itself, whatever state the action shows.
    item->setEnabled(true);
    // trigger() is ignored by a disabled action. Without the line above, a row that expects no
    // calls could pass without the command having run.
    item->trigger();
    QCOMPARE(calls(), expected);
}

// Uses the same three columns as messageCommands_data(), because its rows are run by
// messageCommands().
void TestMainCommands::fileEditViewGoCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<Scene>("state");
    QTest::addColumn<QStringList>("expected");

    const Scene paneFocused = scene(Focus::Pane, true, 3);
    const Scene listFocused = scene(Focus::Tab, true, 3);
    const Scene noMessage = scene(Focus::Tab, false, 3);

    // New mail starts with the focus groups: all three of the focused tree.
    QTest::newRow("SendMail tree three folders") << QStringLiteral("SendMail") << treeScene(3, 0)
                                                 << QStringList{QStringLiteral("send 1 group=- groups=G2,G3,G4")};
    QTest::newRow("SendMail tab") << QStringLiteral("SendMail") << listFocused
                                  << QStringList{QStringLiteral("send 1 group=- groups=G3")};
    // The tab has the focus but no group. The next row therefore expects an empty group list, not
    // "-" and not an older group.
    Scene emptyTab = scene(Focus::Tab, false, 0);
    emptyTab.emptyTab = true;
    QTest::newRow("SendMail empty tab") << QStringLiteral("SendMail") << emptyTab
                                        << QStringList{QStringLiteral("send 1 group=- groups=")};
    // The focused pane supplies the group of its message, G5, although the tab shows G3.
    QTest::newRow("SendMail pane") << QStringLiteral("SendMail") << paneFocused
                                   << QStringList{QStringLiteral("send 1 group=- groups=G5")};
    // A shown message and three selected rows are not enough here: without focus, new mail starts
    // with no group.
    QTest::newRow("SendMail nowhere") << QStringLiteral("SendMail") << scene(Focus::Nowhere, true, 3)
                                      << QStringList{QStringLiteral("send 1 group=- groups=")};
    // A news post names the focused pane's group, not the current tab's.
    QTest::newRow("PostNews pane") << QStringLiteral("PostNews") << paneFocused
                                   << QStringList{QStringLiteral("send 6 group=G5 groups=")};
    QTest::newRow("PostNews tab") << QStringLiteral("PostNews") << listFocused
                                  << QStringList{QStringLiteral("send 6 group=G3 groups=")};
    // A tree selection is passed as the list, with no single group. For the pane and the tab it is
    // the other way round.
    QTest::newRow("PostNews tree") << QStringLiteral("PostNews") << treeScene(2, 0)
                                   << QStringList{QStringLiteral("send 6 group=- groups=G2,G3")};
    QTest::newRow("PostNews nowhere") << QStringLiteral("PostNews") << scene(Focus::Nowhere, true, 0)
                                      << QStringList{QStringLiteral("send 6 group=- groups=")};

    // Export with only the pane as target does nothing.
    QTest::newRow("ExportBatch pane only") << QStringLiteral("ExportBatch") << scene(Focus::Pane, true, 0)
                                           << QStringList();
    // The same command goes to the tree when that has the focus and to the list in the next row.
    QTest::newRow("ExportBatch tree") << QStringLiteral("ExportBatch") << treeScene(1, 0)
                                      << QStringList{QStringLiteral("tree exportSelected")};
    QTest::newRow("ExportBatch list") << QStringLiteral("ExportBatch") << listFocused
                                      << QStringList{QStringLiteral("list exportMessages")};
    // Save reaches the pane even when no message is shown, whereas Print, two rows further on,
    // does nothing in that state.
    QTest::newRow("Save") << QStringLiteral("Save") << noMessage << QStringList{QStringLiteral("pane save")};
    QTest::newRow("Print") << QStringLiteral("Print") << listFocused << QStringList{QStringLiteral("pane print")};
    QTest::newRow("Print no message") << QStringLiteral("Print") << noMessage << QStringList();
    QTest::newRow("PrintPreview") << QStringLiteral("PrintPreview") << listFocused
                                  << QStringList{QStringLiteral("pane printPreview")};
    // The list has the focus, but properties are edited through the tree.
    QTest::newRow("Properties") << QStringLiteral("Properties") << listFocused
                                << QStringList{QStringLiteral("tree editProperties")};

    QTest::newRow("Cut pane") << QStringLiteral("Cut") << paneFocused << QStringList{QStringLiteral("pane cut")};
    // Without a message the pane has nothing to cut, and the focused list is not asked instead.
    QTest::newRow("Cut nothing to cut") << QStringLiteral("Cut") << noMessage << QStringList();
    // Both sides could copy, and the focused list has to win.
    Scene bothCopy = listFocused;
    bothCopy.tabCanCopy = true;
    bothCopy.paneCanCopy = true;
    QTest::newRow("Copy list first") << QStringLiteral("Copy") << bothCopy << QStringList{QStringLiteral("list copy")};
    // The list keeps the focus but has nothing to copy, so the pane gets its turn.
    Scene paneCopy = listFocused;
    paneCopy.paneCanCopy = true;
    QTest::newRow("Copy pane") << QStringLiteral("Copy") << paneCopy << QStringList{QStringLiteral("pane copy")};
    QTest::newRow("Copy nothing") << QStringLiteral("Copy") << listFocused << QStringList();
    // Select All follows the focus: tree, tab and pane each get it in turn, and with no focus
    // nobody does. Clearing the selection uses the same methods with the flag 0.
    QTest::newRow("SelectAll tree") << QStringLiteral("SelectAll") << treeScene(1, 0)
                                    << QStringList{QStringLiteral("tree selectAll 1")};
    QTest::newRow("SelectAll tab") << QStringLiteral("SelectAll") << listFocused
                                   << QStringList{QStringLiteral("list selectAll 1")};
    QTest::newRow("SelectAll pane") << QStringLiteral("SelectAll") << paneFocused
                                    << QStringList{QStringLiteral("pane selectAll 1")};
    QTest::newRow("SelectAll nowhere") << QStringLiteral("SelectAll") << scene(Focus::Nowhere, true, 1)
                                       << QStringList();
    QTest::newRow("ClearSelection tab") << QStringLiteral("ClearSelection") << listFocused
                                        << QStringList{QStringLiteral("list selectAll 0")};
    QTest::newRow("ClearSelection pane") << QStringLiteral("ClearSelection") << paneFocused
                                         << QStringList{QStringLiteral("pane selectAll 0")};

    // Copy and Move ask for a group without the outbox, then act on the target.
    QTest::newRow("MoveMessage list") << QStringLiteral("MoveMessage") << listFocused
                                      << QStringList{QStringLiteral("pick Move Messages outbox=0 types=12"),
                                                     QStringLiteral("list copyMessagesTo G9 1")};
    // The group is picked first and the copy comes second. The final 0 means copy, where the move
    // above has 1.
    QTest::newRow("CopyMessage pane") << QStringLiteral("CopyMessage") << paneFocused
                                      << QStringList{QStringLiteral("pick Copy Messages outbox=0 types=12"),
                                                     QStringLiteral("pane copyMessage G9 0")};
    // The picker is still asked although there is nothing to copy; its answer then leads to no
    // further call.
    QTest::newRow("CopyMessage no target") << QStringLiteral("CopyMessage") << scene(Focus::Nowhere, false, 0)
                                           << QStringList{QStringLiteral("pick Copy Messages outbox=0 types=12")};

    // Both find commands go to the pane although the list has the focus. The flag tells a new
    // search, 0, from a repeated one, 1.
    QTest::newRow("FindText") << QStringLiteral("FindText") << listFocused << QStringList{QStringLiteral("pane find 0")};
    QTest::newRow("FindNext") << QStringLiteral("FindNext") << listFocused << QStringList{QStringLiteral("pane find 1")};
    QTest::newRow("FindText no message") << QStringLiteral("FindText") << noMessage << QStringList();
    QTest::newRow("ReplaceText") << QStringLiteral("ReplaceText") << paneFocused
                                 << QStringList{QStringLiteral("pane replace")};
    QTest::newRow("RewrapParagraph") << QStringLiteral("RewrapParagraph") << paneFocused
                                     << QStringList{QStringLiteral("pane rewrapParagraph")};
    // Three commands share one method. The first flag is 0 for undelete, and the second is 0 for
    // permanent deletion.
    QTest::newRow("DeleteMessage pane") << QStringLiteral("DeleteMessage") << paneFocused
                                        << QStringList{QStringLiteral("pane deleteMessage 1 1")};
    QTest::newRow("DeleteMessage list") << QStringLiteral("DeleteMessage") << listFocused
                                        << QStringList{QStringLiteral("list deleteMessages 1 1")};
    QTest::newRow("PermanentDelete pane") << QStringLiteral("PermanentDelete") << paneFocused
                                          << QStringList{QStringLiteral("pane deleteMessage 1 0")};
    QTest::newRow("PermanentDelete list") << QStringLiteral("PermanentDelete") << listFocused
                                          << QStringList{QStringLiteral("list deleteMessages 1 0")};
    QTest::newRow("UndeleteMessage pane") << QStringLiteral("UndeleteMessage") << paneFocused
                                          << QStringList{QStringLiteral("pane deleteMessage 0 1")};
    QTest::newRow("UndeleteMessage list") << QStringLiteral("UndeleteMessage") << listFocused
                                          << QStringList{QStringLiteral("list deleteMessages 0 1")};
    QTest::newRow("DeleteMessage nowhere") << QStringLiteral("DeleteMessage") << scene(Focus::Nowhere, false, 0)
                                           << QStringList();
    // Expunging concerns the list, so it goes there even while the pane has the focus.
    QTest::newRow("Expunge") << QStringLiteral("Expunge") << paneFocused << QStringList{QStringLiteral("list expunge")};
    QTest::newRow("LaunchURL") << QStringLiteral("LaunchURL") << paneFocused
                               << QStringList{QStringLiteral("pane launchURL")};

    // Two similar commands with different receivers: this one changes the tree, the next one the
    // list in the current tab, whatever has the focus.
    QTest::newRow("ToggleAllGroups") << QStringLiteral("ToggleAllGroups") << listFocused
                                     << QStringList{QStringLiteral("tree toggleListMode")};
    QTest::newRow("ToggleAllMessages") << QStringLiteral("ToggleAllMessages") << paneFocused
                                       << QStringList{QStringLiteral("list toggleGroupMode")};
    // The position in this array is the code that setGrouping() must receive, so the order matters
    // and a new command has to be put at its own code.
    const char *const groupings[] = {"NoGrouping",       "GroupIntoThreads", "GroupByDate",
                                     "GroupBySender",    "GroupByRecipient", "GroupByNewsgroup",
                                     "GroupByAccount",   "GroupByGroup"};
    // For example code 2 is "GroupByDate" and expects "list setGrouping 2". The bound must match
    // the length of the array.
    for (int code = 0; code < 8; ++code)
        QTest::addRow("%s", groupings[code]) << QString::fromLatin1(groupings[code]) << listFocused
                                             << QStringList{QStringLiteral("list setGrouping %1").arg(code)};
    QTest::newRow("ExpandContract") << QStringLiteral("ExpandContract") << listFocused
                                    << QStringList{QStringLiteral("list toggleExpandThreads")};
    QTest::newRow("SelectColumns") << QStringLiteral("SelectColumns") << listFocused
                                   << QStringList{QStringLiteral("list selectColumns")};
    QTest::newRow("SaveColumns") << QStringLiteral("SaveColumns") << listFocused
                                 << QStringList{QStringLiteral("list saveColumnSettings")};
    QTest::newRow("ResetColumns") << QStringLiteral("ResetColumns") << listFocused
                                  << QStringList{QStringLiteral("list resetColumnSettings")};
    QTest::newRow("Refresh") << QStringLiteral("Refresh") << listFocused << QStringList{QStringLiteral("list refresh")};
    // The view source command passes 0 for the force flag.
    QTest::newRow("ViewSource") << QStringLiteral("ViewSource") << listFocused
                                << QStringList{QStringLiteral("pane viewSource 0")};
    QTest::newRow("ShowImages") << QStringLiteral("ShowImages") << listFocused
                                << QStringList{QStringLiteral("pane viewImages")};

    // The Go commands need a pane that can move along its list; the thread commands no more.
    QTest::newRow("PreviousMessage") << QStringLiteral("PreviousMessage") << listFocused
                                     << QStringList{QStringLiteral("pane previousMessage")};
    QTest::newRow("NextMessage") << QStringLiteral("NextMessage") << listFocused
                                 << QStringList{QStringLiteral("pane nextMessage 0")};
    QTest::newRow("NextUnreadMessage") << QStringLiteral("NextUnreadMessage") << listFocused
                                       << QStringList{QStringLiteral("pane nextMessage 1")};
    // No row sets threading on the tab, and the command must reach the pane all the same.
    QTest::newRow("PreviousThread unthreaded") << QStringLiteral("PreviousThread") << listFocused
                                               << QStringList{QStringLiteral("pane previousThread")};
    QTest::newRow("NextThread unthreaded") << QStringLiteral("NextThread") << listFocused
                                           << QStringList{QStringLiteral("pane nextThread 0")};
    QTest::newRow("SkipThread") << QStringLiteral("SkipThread") << listFocused
                                << QStringList{QStringLiteral("pane nextThread 1")};
    // Three rows are selected, but with no message the pane cannot move along the list, so nothing
    // happens.
    QTest::newRow("NextMessage cannot navigate") << QStringLiteral("NextMessage") << noMessage << QStringList();
    // Needs no shown message. The call is answered by the ports, not by a pane, and so has no
    // prefix.
    QTest::newRow("MessageHistory") << QStringLiteral("MessageHistory") << noMessage
                                    << QStringList{QStringLiteral("history")};

    QTest::newRow("IMAPSubscription") << QStringLiteral("IMAPSubscription") << treeScene(1, 0)
                                      << QStringList{QStringLiteral("tree showIMAPFolders")};
    // Unlike the IMAP command above, this one opens a window through the ports and does not go
    // through the tree.
    QTest::newRow("NewsgroupSubscription") << QStringLiteral("NewsgroupSubscription") << treeScene(1, 0)
                                           << QStringList{QStringLiteral("subscriptions")};
}

// QTest pairs a test with the data function of the same name plus "_data", so this second name
// gives the runner its second table.
void TestMainCommands::fileEditViewGoCommands()
{
    // QFETCH reads the row that is running, so it works from the called function too.
    messageCommands();
}

// The item column is the position in the submenu as fillTemplatesMenu() fills it, from 0 to 2.
void TestMainCommands::templateMenus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("item");
    QTest::addColumn<Scene>("state");
    QTest::addColumn<QStringList>("expected");

    const Scene listFocused = scene(Focus::Tab, true, 3);
    // The first entry carries no template name. Choosing it must not even ask for a template, so
    // not a single line is expected.
    QTest::newRow("new: no templates") << QStringLiteral("SendTemplateMenu") << 0 << listFocused << QStringList();
    // The entry's text is "R&&D" and its data "R&D", so the name must come from the data. The
    // loaded template is then passed on as the source, whose subject is "from R&D".
    QTest::newRow("new: name with ampersand")
        << QStringLiteral("SendTemplateMenu") << 1 << treeScene(2, 0)
        << QStringList{QStringLiteral("template R&D"), QStringLiteral("send 4 group=- groups=G2,G3 source=from R&D")};
    // The template is asked for and refused, and no send window may follow.
    QTest::newRow("new: template gone") << QStringLiteral("SendTemplateMenu") << 2 << listFocused
                                        << QStringList{QStringLiteral("template Gone")};
    QTest::newRow("respond: no templates") << QStringLiteral("RespondTemplateMenu") << 0 << listFocused
                                           << QStringList();
    // For a response the window hands the name to the list or the pane and loads nothing itself,
    // hence no "template" line.
    QTest::newRow("respond: list") << QStringLiteral("RespondTemplateMenu") << 1 << listFocused
                                   << QStringList{QStringLiteral("list respondWithTemplate R&D")};
    QTest::newRow("respond: pane") << QStringLiteral("RespondTemplateMenu") << 1 << scene(Focus::Pane, true, 3)
                                   << QStringList{QStringLiteral("pane respondWithTemplate R&D")};
}

// Fills the submenu as if it were being opened, then chooses an entry by its position.
void TestMainCommands::templateMenus()
{
    QFETCH(QString, menu);
    QFETCH(int, item);
    QFETCH(Scene, state);
    QFETCH(QStringList, expected);
    setScene(state);
    auto *submenu = window->findChild<QMenu *>(menu);
    QVERIFY(submenu);
    // Emits the signal that a menu sends before it opens, so the entries are made without showing
    // a popup.
    QMetaObject::invokeMethod(submenu, "aboutToShow");
    // Read after the signal, since the entries are added in answer to it.
    const QList<QAction *> items = submenu->actions();
    // Checked first because at() must not be given an index past the end.
    QVERIFY(item < items.size());
    items.at(item)->trigger();
    QCOMPARE(calls(), expected);
}

void TestMainCommands::sendAccountMenu_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("menuText");

    // The submenu offers the accounts of the kind that sends the message.
    QTest::newRow("one mail") << 1 << mailMessage << QStringLiteral("Mail out");
    // The one Newsgroups message must bring up the news account and leave the mail account out.
    QTest::newRow("one news") << 1 << newsMessage << QStringLiteral("News server");
    // Two rows: whatever the submenu held stays.
    QTest::newRow("two rows") << 2 << mailMessage << QStringLiteral("Held before");
    // One row is selected, but its text is empty, so selectedMessage() fails and the submenu must
    // stay as it was.
    QTest::newRow("unreadable") << 1 << QByteArray() << QStringLiteral("Held before");
}

void TestMainCommands::sendAccountMenu()
{
    QFETCH(int, selected);
    QFETCH(QByteArray, message);
    QFETCH(QString, menuText);
    // Made with ids, so nothing is written for them.
    const auto sender = [](const QString &name, AccountType type, qint32 id) {
        return std::make_unique<Account>(name, type, QStringLiteral("h"), 0, QString(), QString(),
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0,
                                         id);
    };
    // One account of each sending kind, so the name in the submenu shows which kind was chosen.
    // Both live until the end of the test, while the entry made from them is still in use.
    const auto mail = sender(QStringLiteral("Mail out"), AccountType::SMTP, 41);
    const auto news = sender(QStringLiteral("News server"), AccountType::News, 42);
    // No message is shown in the pane, so the selected row of the list is the one source for the
    // choice.
    setScene(scene(Focus::Tab, false, selected));
    // Set separately because setScene() does not touch the message text.
    tab()->oneSelected = message;
    auto *submenu = window->findChild<QMenu *>(QStringLiteral("SendAccountMenu"));
    QVERIFY(submenu);
    // A marker entry: it disappears if the submenu is filled anew and survives if the submenu is
    // left alone.
    submenu->addAction(QStringLiteral("Held before"));
    QMetaObject::invokeMethod(submenu, "aboutToShow");
    // Filling the menu may query the list, which is not recorded, but must not run a command.
    QCOMPARE(calls(), QStringList());
    // A single entry shows both that the marker was replaced, not added to, and that the account
    // of the other kind was not offered.
    QCOMPARE(submenu->actions().size(), 1);
    QCOMPARE(submenu->actions().first()->text(), menuText);

    // An id that names no account changes nothing.
    calls().clear();
    // The accounts made above have the ids 41 and 42, so 4242 finds none and setSendAccount must
    // not be recorded.
    submenu->actions().first()->setData(4242);
    submenu->actions().first()->trigger();
    QCOMPARE(calls(), QStringList());
}

// This test creates no accounts, and the submenu then holds one entry. Choosing it must lead to no
// command and no message box.
void TestMainCommands::transferLogIdZeroDoesNothing()
{
    auto *submenu = window->findChild<QMenu *>(QStringLiteral("TransferLogsMenu"));
    QVERIFY(submenu);
    QMetaObject::invokeMethod(submenu, "aboutToShow");
    QCOMPARE(submenu->actions().size(), 1);
    submenu->actions().first()->trigger();
    QCOMPARE(calls(), QStringList());
    QCOMPARE(shownMessages, QStringList());
}

// The group toolbar's threading button passes its own on state to the current tab.
void TestMainCommands::threadingButtonSetsTheTabsThreading()
{
    // The toolbar setting is changed between two windows: the one from init() is dropped, and the
    // new one is built with the setting in place.
    window.reset();
    Config::setString(ConfigKey::ToolbarMainMain, QStringLiteral("T"));
    window = std::make_unique<MainWindow>(WindowLayout::Main);
    window->showGroup(fakeGroup(3), ListDisplayMode::GroupDefault);
    QToolButton *button = window->threadingToolButton();
    QVERIFY(button);
    // Drops anything recorded while the second window was built, so that the two clicks are all
    // that is compared.
    calls().clear();
    // The starting state is read, not assumed. If the button starts off, the clicks must pass 1
    // and then 0; if it starts on, 0 and then 1.
    const bool before = button->isChecked();
    button->click();
    button->click();
    QCOMPARE(calls(), (QStringList{QStringLiteral("list setThreaded ") + on(!before),
                                   QStringLiteral("list setThreaded ") + on(before)}));
}

// Every action of every layout, and every submenu entry, reaches a slot of the window: none
// is disabled for want of one.
void TestMainCommands::everyMenuCommandHasItsSlot()
{
    for (WindowLayout layout :
         {WindowLayout::Main, WindowLayout::GroupList, WindowLayout::GroupView, WindowLayout::MessageView}) {
        // Built next to the window from init() and destroyed at the end of each round.
        MainWindow built(layout);
        // Searches the whole object tree below the window, so actions in submenus that belong to
        // it are included.
        for (QAction *item : built.findChildren<QAction *>()) {
            // The action carries the signature of its slot as text. Actions without one are passed
            // over, as is close().
            const QByteArray slot = item->property("slot").toByteArray();
            if (slot.isEmpty() || slot == "close()")
                continue;
            // Normalizing removes differences in spacing and in const references, so that the text
            // can match Qt's own table. indexOfSlot() also looks in the base classes and gives -1
            // when there is no such slot; the signature is then printed.
            QVERIFY2(built.metaObject()->indexOfSlot(QMetaObject::normalizedSignature(slot)) >= 0,
                     slot.constData());
        }
    }
}

void TestMainCommands::manual_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("expectedLaunches");

    QTest::newRow("no InstallDir") << false << QStringList();
    // The directory is not known until the test runs, so %1 stays in the text and manual() fills
    // it in.
    QTest::newRow("opener fails") << true << QStringList{QStringLiteral("xdg-open %1/Manual.pdf")};
}

void TestMainCommands::manual()
{
    QFETCH(bool, installed);
    QFETCH(QStringList, expectedLaunches);
    // A new directory for each row, removed again when the function returns.
    QTemporaryDir install;
    QVERIFY(install.isValid());
    if (installed) {
        QFile manual(install.filePath(QStringLiteral("Manual.pdf")));
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.write("%PDF-1.4\n");
        // Closed before the command runs, so the file is complete on disk and no longer held open.
        manual.close();
        // Tells the program where it is installed. The other row leaves the value unset and so
        // expects no launch.
        QVERIFY(setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                                  QStringLiteral("InstallDir"), install.path()));
    }
    window->action(QStringLiteral("UserManual"))->trigger();
    // The key is removed before the results are compared. QCOMPARE leaves the function when it
    // fails, and a key removed later would then stay behind for other tests.
    if (installed)
        QVERIFY(deleteRegistryKey(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey)));
    QStringList expected;
    // The launched path is expected with symbolic links resolved, which matters where the
    // temporary directory is reached through one.
    for (const QString &launch : expectedLaunches)
        expected << launch.arg(QDir(install.path()).canonicalPath());
    QCOMPARE(launches, expected);
    // Both rows end with the same message: in one there is no directory to look in, in the other
    // the launcher from init() reports failure.
    QCOMPARE(shownMessages, QStringList{QStringLiteral("2 Unable to open manual")});
}

QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
