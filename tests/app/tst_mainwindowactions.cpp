// The main window's action state: what it reads from its panes, how it applies the computed
// states to its actions, the lock texts and the grouping marks. The rules themselves are
// tested on computeActionFlags in app.actionstate.
#include "mainwindowfixture.h"

#include "../store/groupfixture.h"
#include "testenvironment.h"
#include "toolkit/hqtabwidget.h"

#include <QActionGroup>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace groupfixture;

namespace {

// The focus a row starts from. The test turns it into the focused flags of pane, tab and tree, so
// at most one of them is set and None leaves all three false.
enum class Focus { None, Pane, Tab, Tree };
enum class PaneMessage { None, Mail, News, Signed, InImapGroup };
enum class Kind { Outbox, Imap, Newsgroup, Folder };

// The switch has no default label, so a compiler can warn about an enumerator without a case.
// Folder breaks out to the last return, which also gives the function a value on every path.
Group *makeGroup(Kind kind)
{
    switch (kind) {
    case Kind::Outbox:
        return new Group(QStringLiteral("Outbox"), GroupType::Outbox);
    case Kind::Imap:
        return new Group(QStringLiteral("Projects"), GroupType::IMAPFolder);
    case Kind::Newsgroup:
        return new Group(QStringLiteral("comp.lang.c"), GroupType::Newsgroup);
    case Kind::Folder:
        break;
    }
    return new Group(QStringLiteral("Archive"), GroupType::Folder);
}

// The computed states a row looks at, by name, joined by blanks in a fixed order.
QString statesOn(const ActionFlags &f)
{
    // This order is part of the expected strings: a state added here must go to the same place in
    // the rows. With only Marks and catchup set the result is "marks catchup", with nothing set it
    // is empty.
    const QList<QPair<const char *, bool>> states = {
        {"newsOps", f.cached[ActionFlags::NewsOps]},
        {"marks", f.cached[ActionFlags::Marks]},
        {"respond", f.cached[ActionFlags::Respond]},
        {"junk", f.cached[ActionFlags::Junk]},
        {"groupShown", f.cached[ActionFlags::GroupShown]},
        {"single", f.cached[ActionFlags::Single]},
        {"selectAll", f.cached[ActionFlags::SelectAll]},
        {"folderOps", f.cached[ActionFlags::FolderOps]},
        {"catchup", f.catchup},
        {"requestBody", f.requestBody},
        {"junkScore", f.junkScore},
        {"sendAccount", f.sendAccount},
        {"verify", f.verify},
    };
    QStringList on;
    for (const auto &[name, value] : states)
        if (value)
            on << QLatin1String(name);
    return on.join(QLatin1Char(' '));
}

// Marks a command as built: its slot is one the window has, so the action state may switch it.
void makeLive(QObject *target)
{
    // On a null target QVERIFY records a failure and leaves this helper before the property is
    // set. The calling test itself goes on.
    QVERIFY(target);
    // The property holds the slot's signature with its parentheses, as a QByteArray.
    // commandsNotBuiltStayDisabled uses the same form for a slot the window lacks.
    target->setProperty("slot", QByteArray("updateActions()"));
}

} // namespace

// addColumn and QFETCH need the enums as metatypes. The macro specialises a Qt template, so it has
// to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Focus)
Q_DECLARE_METATYPE(PaneMessage)
Q_DECLARE_METATYPE(Kind)

class MainWindowActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init and cleanup around every data row, not just around every test function, so
    // each row gets a new window. initTestCase runs once for the whole class.
    void init();
    void cleanup();
    void statesFromThePanes_data();
    void statesFromThePanes();
    void builtCommandsFollowTheStates();
    void commandsNotBuiltStayDisabled();
    void cachedGroupWrittenOnlyOnChange();
    void submenuEntriesFollowTheirGroup();
    void noGroupingNeverSwitched();
    void tabChangeRecomputes();
    void closingATabRecomputes();
    void lockTexts_data();
    void lockTexts();
    void groupingMarks_data();
    void groupingMarks();
    void groupingMarksDoNotRunTheThreadingCommand();

private:
    // These casts are unchecked. They hold because init installs the fake panes before it builds
    // the window; a window made with other panes would make them undefined behaviour.
    FakeMsgViewer *pane() const { return static_cast<FakeMsgViewer *>(window->messageViewer()); }
    FakeGroupList *tree() const { return static_cast<FakeGroupList *>(window->folderTree()); }
    // Asks for the current tab on each call, so the result changes with the tab. Tests with
    // several tabs keep their own pointers instead.
    FakeGroupViewer *tab() const { return static_cast<FakeGroupViewer *>(window->currentTab()); }

    // Declared before the window, so it is destroyed after it.
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MainWindow> window;
};

void MainWindowActionsTest::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    QVERIFY(createConfigDirectories());
}

void MainWindowActionsTest::init()
{
    // The order matters: state and store are emptied first, then the fakes are installed, and the
    // window comes last because it takes its panes from them.
    resetWindowState();
    resetStore();
    installFakePanes();
    window = buildWindow(Arrangement::Main);
}

void MainWindowActionsTest::cleanup()
{
    // The owned window goes first. Were it still registered below, qDeleteAll would delete it and
    // the unique_ptr would delete it a second time.
    window.reset();
    // A copy of the list, since deleting a window can change the registry while the loop is
    // running.
    const QList<MainWindow *> others = mainWindows().all();
    qDeleteAll(others);
    resetWindowState();
    resetStore();
}

void MainWindowActionsTest::statesFromThePanes_data()
{
    // The first four columns are input, the last three the expected result. No row expects both
    // targets at once, and two rows expect neither.
    QTest::addColumn<Focus>("focus");
    QTest::addColumn<PaneMessage>("message");
    QTest::addColumn<int>("selected");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("viewerTarget");
    QTest::addColumn<bool>("listTarget");
    QTest::addColumn<QString>("on");

    // Two messages are selected in the list, yet single and junkScore are on: the pane is the
    // target, and it holds one message.
    QTest::newRow("pane focus with a mail message beats a folder selection")
        << Focus::Pane << PaneMessage::Mail << 2 << Kind::Folder << true << false
        << "marks respond junk groupShown single selectAll catchup junkScore";
    // The same input as above except for the focus. Now the two selected messages count, which
    // takes single and junkScore away.
    QTest::newRow("tab focus with a selection beats the pane")
        << Focus::Tab << PaneMessage::Mail << 2 << Kind::Folder << false << true
        << "marks respond junk groupShown selectAll catchup";
    // selectAll is missing here and in the empty pane row below, the two rows where nothing has
    // the focus.
    QTest::newRow("nothing focused: the list with a selection is the target")
        << Focus::None << PaneMessage::Mail << 1 << Kind::Folder << false << true
        << "marks respond junk groupShown single catchup junkScore";
    // Focus and target part ways: the tab has the focus, which gives selectAll, but with nothing
    // selected in it the message states come from the pane.
    QTest::newRow("no selection: the pane is the target")
        << Focus::Tab << PaneMessage::Mail << 0 << Kind::Folder << true << false
        << "marks respond junk groupShown single selectAll catchup junkScore";
    // A shown group is enough for groupShown and catchup; the other states need a message, a focus
    // or a selected row.
    QTest::newRow("empty pane, no selection: nothing is the target")
        << Focus::None << PaneMessage::None << 0 << Kind::Folder << false << false
        << "groupShown catchup";
    // sendAccount takes both an outbox and exactly one selected message; the next row has two and
    // loses it together with single and junkScore.
    QTest::newRow("outbox, one selected: send account")
        << Focus::Tab << PaneMessage::None << 1 << Kind::Outbox << false << true
        << "marks respond junk groupShown single selectAll catchup junkScore sendAccount";
    QTest::newRow("outbox, two selected: no send account")
        << Focus::Tab << PaneMessage::None << 2 << Kind::Outbox << false << true
        << "marks respond junk groupShown selectAll catchup";
    // An IMAP group drops junk but keeps junkScore when one list message is selected. The pane row
    // for an IMAP message further down loses both.
    QTest::newRow("imap group, one selected: no junk, junk score by selection")
        << Focus::Tab << PaneMessage::None << 1 << Kind::Imap << false << true
        << "marks respond groupShown single selectAll catchup junkScore";
    QTest::newRow("imap group, two selected")
        << Focus::Tab << PaneMessage::None << 2 << Kind::Imap << false << true
        << "marks respond groupShown selectAll catchup";
    QTest::newRow("newsgroup, one selected: request body, no junk")
        << Focus::Tab << PaneMessage::None << 1 << Kind::Newsgroup << false << true
        << "marks respond groupShown single selectAll catchup requestBody junkScore";
    // newsOps looks at the message in the pane, even though the list is the target. requestBody
    // stays off because the shown group is a folder.
    QTest::newRow("news message in the pane while the list is the target")
        << Focus::Tab << PaneMessage::News << 1 << Kind::Folder << false << true
        << "newsOps marks respond junk groupShown single selectAll catchup junkScore";
    // Two groups are at work: the message belongs to a folder, which leaves junk on, while the
    // shown newsgroup turns requestBody on. Compare the newsgroup row above, where junk is off.
    QTest::newRow("news message in the pane as the target")
        << Focus::Pane << PaneMessage::News << 0 << Kind::Newsgroup << true << false
        << "newsOps marks respond junk groupShown single selectAll catchup requestBody junkScore";
    QTest::newRow("signed message")
        << Focus::Pane << PaneMessage::Signed << 0 << Kind::Folder << true << false
        << "marks respond junk groupShown single selectAll catchup junkScore verify";
    // The shown group is a folder, so what takes junk and junkScore away is the message's own
    // group.
    QTest::newRow("pane message of an imap group: marks without junk")
        << Focus::Pane << PaneMessage::InImapGroup << 0 << Kind::Folder << true << false
        << "marks respond groupShown single selectAll catchup";
    // The tree row has no message anywhere, so marks, respond and single are off; folderOps comes
    // from the focused tree with one row selected.
    QTest::newRow("tree focus with a group row selected")
        << Focus::Tree << PaneMessage::None << 0 << Kind::Folder << false << false
        << "groupShown selectAll folderOps catchup";
}

void MainWindowActionsTest::statesFromThePanes()
{
    QFETCH(Focus, focus);
    QFETCH(PaneMessage, message);
    QFETCH(int, selected);
    QFETCH(Kind, kind);
    QFETCH(bool, viewerTarget);
    QFETCH(bool, listTarget);
    QFETCH(QString, on);

    Group *shown = makeGroup(kind);
    // The pane's message gets a folder of its own when the shown group is of another kind, so that
    // a row can tell the two groups' effects apart. For Kind::Folder both are the same object.
    Group *folder = kind == Kind::Folder ? shown : makeGroup(Kind::Folder);
    window->showGroup(shown, ListDisplayMode::GroupDefault);
    // Set only after showGroup, because that call decides which tab is current and so which viewer
    // tab() returns.
    tab()->selected = selected;
    tab()->focused = focus == Focus::Tab;
    pane()->focused = focus == Focus::Pane;
    tree()->focused = focus == Focus::Tree;
    tree()->selectedGroupRows = focus == Focus::Tree ? 1 : 0;
    if (message != PaneMessage::None) {
        pane()->holdsMessage = true;
        pane()->news = message == PaneMessage::News;
        pane()->signedMessage = message == PaneMessage::Signed;
        // Only InImapGroup puts the message into an IMAP group. Mail, News and Signed all use the
        // folder, whatever group the list shows.
        pane()->messageGroup = message == PaneMessage::InImapGroup ? makeGroup(Kind::Imap)
                                                                   : folder;
    }

    // The fakes' fields are plain assignments that tell the window nothing, so the states have to
    // be computed by hand before they are read.
    window->updateActions();
    QCOMPARE(window->viewerIsTarget(), viewerTarget);
    QCOMPARE(window->listIsTarget(), listTarget);
    QCOMPARE(statesOn(window->computedActionFlags()), on);
}

void MainWindowActionsTest::builtCommandsFollowTheStates()
{
    makeLive(window->action(QStringLiteral("MarkRead")));
    makeLive(window->action(QStringLiteral("Cut")));
    makeLive(window->action(QStringLiteral("SendCancel")));
    makeLive(window->action(QStringLiteral("Catchup")));
    hQAction *markRead = window->action(QStringLiteral("MarkRead"));
    hQAction *cut = window->action(QStringLiteral("Cut"));
    hQAction *cancel = window->action(QStringLiteral("SendCancel"));
    hQAction *catchup = window->action(QStringLiteral("Catchup"));

    // Nothing is shown, held or selected yet. This proves the commands off first, so that the
    // enabled checks below see a real change.
    window->updateActions();
    QVERIFY(!markRead->isEnabled());
    QVERIFY(!cut->isEnabled());
    QVERIFY(!cancel->isEnabled());
    QVERIFY(!catchup->isEnabled());

    Group *newsgroup = makeGroup(Kind::Newsgroup);
    window->showGroup(newsgroup, ListDisplayMode::GroupDefault);
    // All inputs are set together: the step shows that the four commands come on, not which input
    // each of them needs.
    pane()->holdsMessage = true;
    pane()->focused = true;
    pane()->cuttable = true;
    pane()->news = true;
    pane()->messageGroup = newsgroup;
    window->updateActions();
    QVERIFY(markRead->isEnabled());
    QVERIFY(cut->isEnabled());
    QVERIFY(cancel->isEnabled());
    QVERIFY(catchup->isEnabled());

    // The tree taking the focus with a group selected takes catch-up over.
    tree()->focused = true;
    pane()->focused = false;
    // cuttable and news keep their values from above; cut and cancel must go off all the same once
    // the pane has neither message nor focus.
    pane()->holdsMessage = false;
    window->updateActions();
    QVERIFY(!markRead->isEnabled());
    QVERIFY(!cut->isEnabled());
    QVERIFY(!cancel->isEnabled());
    // The newsgroup is still shown, yet catch-up is off: with the tree focused it depends on the
    // tree's selected rows, and there are none until the next step.
    QVERIFY(!catchup->isEnabled());
    tree()->selectedGroupRows = 1;
    window->updateActions();
    QVERIFY(catchup->isEnabled());
}

void MainWindowActionsTest::commandsNotBuiltStayDisabled()
{
    // A command whose slot the window lacks, as the window builds one: disabled.
    hQAction *markUnread = window->action(QStringLiteral("MarkUnread"));
    QVERIFY(markUnread);
    // Recreates what the window does with a command it has no slot for: the slot name stays on the
    // action and the action is disabled by hand. updateActions must leave it so.
    markUnread->setProperty("slot", QByteArray("slotNotBuilt()"));
    markUnread->setEnabled(false);
    Group *folder = makeGroup(Kind::Folder);
    window->showGroup(folder, ListDisplayMode::GroupDefault);
    tab()->selected = 1;
    tab()->focused = true;
    window->updateActions();
    // Makes sure the marks state is really on. Otherwise the action could be disabled merely
    // because its state is off, and the next check would prove nothing.
    QVERIFY(window->computedActionFlags().cached[ActionFlags::Marks]);
    QVERIFY(!markUnread->isEnabled());
}

void MainWindowActionsTest::cachedGroupWrittenOnlyOnChange()
{
    hQAction *markRead = window->action(QStringLiteral("MarkRead"));
    makeLive(markRead);
    hQAction *cut = window->action(QStringLiteral("Cut"));
    makeLive(cut);
    // QAction emits changed only when a value really changes, so writing the value an action
    // already has is not counted. The steps below therefore set a differing value first.
    QSignalSpy markChanges(markRead, &QAction::changed);
    QSignalSpy cutChanges(cut, &QAction::changed);
    // Starts from enabled however the window left the action; clearing the spy drops the signal
    // this may cause.
    markRead->setEnabled(true);
    markChanges.clear();

    // The remembered state starts as enabled: the first computation that turns marks off
    // writes the group once, and repeating it writes nothing.
    window->updateActions();
    window->updateActions();
    QCOMPARE(markChanges.count(), 1);
    QVERIFY(!markRead->isEnabled());

    // A state set behind the window's back is not undone while the group's value holds.
    markRead->setEnabled(true);
    markChanges.clear();
    window->updateActions();
    QCOMPARE(markChanges.count(), 0);
    QVERIFY(markRead->isEnabled());

    // Per-call actions are written on every call.
    cut->setEnabled(true);
    cutChanges.clear();
    window->updateActions();
    QVERIFY(!cut->isEnabled());
    QCOMPARE(cutChanges.count(), 1);

    // Marks coming on writes the group once more.
    markRead->setEnabled(false);
    markChanges.clear();
    Group *folder = makeGroup(Kind::Folder);
    window->showGroup(folder, ListDisplayMode::GroupDefault);
    tab()->selected = 2;
    window->updateActions();
    window->updateActions();
    QCOMPARE(markChanges.count(), 1);
    QVERIFY(markRead->isEnabled());
}

void MainWindowActionsTest::submenuEntriesFollowTheirGroup()
{
    // A submenu's entry in its parent menu is its menuAction, so that is where the enabled state
    // is read, not on the menu itself.
    auto *junkMenu = window->findChild<QMenu *>(QStringLiteral("JunkMenu"));
    auto *respondMenu = window->findChild<QMenu *>(QStringLiteral("RespondTemplateMenu"));
    auto *columnsMenu = window->findChild<QMenu *>(QStringLiteral("ColumnsMenu"));
    QVERIFY(junkMenu);
    QVERIFY(respondMenu);
    QVERIFY(columnsMenu);
    window->updateActions();
    QVERIFY(!junkMenu->menuAction()->isEnabled());
    QVERIFY(!columnsMenu->menuAction()->isEnabled());
    QVERIFY(!respondMenu->menuAction()->isEnabled());

    Group *folder = makeGroup(Kind::Folder);
    window->showGroup(folder, ListDisplayMode::GroupDefault);
    tab()->selected = 1;
    window->updateActions();
    QVERIFY(junkMenu->menuAction()->isEnabled());
    QVERIFY(columnsMenu->menuAction()->isEnabled());
    // Its selection slot is there: the entry follows the respond group.
    QVERIFY(respondMenu->menuAction()->isEnabled());

    // An IMAP group turns junk off while a group is still shown, so the junk entry goes off and
    // the columns entry stays on.
    Group *imap = makeGroup(Kind::Imap);
    window->showGroup(imap, ListDisplayMode::GroupDefault);
    window->updateActions();
    QVERIFY(!junkMenu->menuAction()->isEnabled());
    QVERIFY(columnsMenu->menuAction()->isEnabled());
}

void MainWindowActionsTest::noGroupingNeverSwitched()
{
    hQAction *noGrouping = window->action(QStringLiteral("NoGrouping"));
    QVERIFY(noGrouping);
    // The state is compared with what the window was built with, not with a fixed value. The spy
    // also catches a switch off and back on, which the comparison alone would miss.
    const bool before = noGrouping->isEnabled();
    QSignalSpy changes(noGrouping, &QAction::changed);
    window->updateActions();
    window->showGroup(makeGroup(Kind::Folder), ListDisplayMode::GroupDefault);
    window->updateActions();
    QCOMPARE(noGrouping->isEnabled(), before);
    QCOMPARE(changes.count(), 0);
}

void MainWindowActionsTest::tabChangeRecomputes()
{
    Group *folder = makeGroup(Kind::Folder);
    Group *outbox = makeGroup(Kind::Outbox);
    window->openGroupTab(folder, ListDisplayMode::GroupDefault, false);
    auto *outboxTab = static_cast<FakeGroupViewer *>(
        window->openGroupTab(outbox, ListDisplayMode::GroupDefault, false));
    outboxTab->selected = 1;
    auto *folderTab = static_cast<FakeGroupViewer *>(window->findGroupTab(folder));
    // Checks that sendAccount is off beforehand, so that finding it on later can only come from
    // the tab change.
    window->updateActions();
    QVERIFY(!window->computedActionFlags().sendAccount);

    // Cleared so that the comparison below holds just the updates caused by the change.
    folderTab->statusUpdates.clear();
    outboxTab->statusUpdates.clear();
    // No updateActions follows: the change of tab alone must refresh the status once, hand the
    // list to the tree and recompute the states.
    window->tabWidget()->setCurrentWidget(outboxTab);
    QCOMPARE(outboxTab->statusUpdates, QList<Group *>({outbox}));
    QCOMPARE(window->folderTree()->currentList(), outboxTab);
    QVERIFY(window->computedActionFlags().sendAccount);

    // The outbox tab keeps its selected message, but a tab in the background no longer counts.
    window->tabWidget()->setCurrentWidget(folderTab);
    QVERIFY(!window->computedActionFlags().sendAccount);
}

void MainWindowActionsTest::closingATabRecomputes()
{
    Group *folder = makeGroup(Kind::Folder);
    Group *outbox = makeGroup(Kind::Outbox);
    window->openGroupTab(folder, ListDisplayMode::GroupDefault, false);
    auto *outboxTab = static_cast<FakeGroupViewer *>(
        window->openGroupTab(outbox, ListDisplayMode::GroupDefault, false));
    outboxTab->selected = 1;
    window->tabWidget()->setCurrentWidget(outboxTab);
    // The selection was set on the fake without notice, so it is read in here before the tab is
    // closed.
    window->updateActions();
    QVERIFY(window->computedActionFlags().sendAccount);

    // The folder tab becomes current and the states must follow without another updateActions:
    // sendAccount goes off and groupShown stays on.
    window->closeGroupTab(outboxTab);
    QCOMPARE(window->currentTab()->group(), folder);
    QVERIFY(!window->computedActionFlags().sendAccount);
    QVERIFY(window->computedActionFlags().cached[ActionFlags::GroupShown]);

    // The last tab of a window with a message pane is emptied, and nothing is shown.
    window->closeGroupTab();
    QCOMPARE(window->tabWidget()->count(), 1);
    QVERIFY(!window->currentTab()->group());
    QVERIFY(!window->computedActionFlags().cached[ActionFlags::GroupShown]);
}

void MainWindowActionsTest::lockTexts_data()
{
    QTest::addColumn<bool>("outbox");
    // Each list holds icon text, menu text and status tip, in the order in which the lambda in
    // lockTexts reads them.
    QTest::addColumn<QStringList>("lock");
    QTest::addColumn<QStringList>("unlock");

    QTest::newRow("outbox") << true
                            << QStringList{"Hold Message", "&Hold Message",
                                           "Hold the selected messages to prevent them from being sent"}
                            << QStringList{"Release Message", "Relea&se Message",
                                           "Release the selected messages"};
    QTest::newRow("other group")
        << false
        << QStringList{"Lock Message", "&Lock Message",
                       "Lock the selected messages to prevent them from being deleted"}
        << QStringList{"Unlock Message", "Unloc&k Message", "Unlock the selected messages"};
}

void MainWindowActionsTest::lockTexts()
{
    QFETCH(bool, outbox);
    QFETCH(QStringList, lock);
    QFETCH(QStringList, unlock);

    // Switched to the other texts first, so that both directions are seen.
    window->updateLockActions(!outbox);
    window->updateLockActions(outbox);
    // A missing action gives an empty list, so the comparison fails with a message and no null
    // pointer is followed.
    const auto texts = [this](const char *name) {
        hQAction *target = window->action(QLatin1String(name));
        return target ? QStringList{target->iconText(), target->text(), target->statusTip()}
                      : QStringList();
    };
    QCOMPARE(texts("LockMessage"), lock);
    QCOMPARE(texts("UnlockMessage"), unlock);
}

void MainWindowActionsTest::groupingMarks_data()
{
    QTest::addColumn<int>("grouping");
    QTest::addColumn<bool>("threaded");
    // The expected names are plain literals; Qt Test stores a const char pointer as a QString,
    // which is why they fit this column.
    QTest::addColumn<QString>("checked");

    QTest::newRow("threaded") << 0 << true << "GroupIntoThreads";
    QTest::newRow("threaded wins over a date grouping") << 2 << true << "GroupIntoThreads";
    QTest::newRow("no grouping") << 0 << false << "NoGrouping";
    QTest::newRow("date") << 2 << false << "GroupByDate";
    QTest::newRow("sender") << 3 << false << "GroupBySender";
    QTest::newRow("recipient") << 4 << false << "GroupByRecipient";
    QTest::newRow("newsgroup") << 5 << false << "GroupByNewsgroup";
    QTest::newRow("account") << 6 << false << "GroupByAccount";
    QTest::newRow("group") << 7 << false << "GroupByGroup";
    // Codes without an action, here 1 and 9, must leave all eight entries unchecked instead of
    // falling back to NoGrouping.
    QTest::newRow("code 1 checks nothing") << 1 << false << "";
    QTest::newRow("unknown code checks nothing") << 9 << false << "";
}

void MainWindowActionsTest::groupingMarks()
{
    QFETCH(int, grouping);
    QFETCH(bool, threaded);
    QFETCH(QString, checked);

    // The bar is filled first so that there is a threading button whose mark can be checked.
    window->fillToolBar(window->groupBar(), QStringLiteral("T"));
    QVERIFY(window->threadingToolButton());
    window->updateGroupingActions(grouping, threaded);
    // Collects every checked entry, so a mark left over beside the right one shows up too.
    // Grouping 2 with threading must give "GroupIntoThreads" alone, not that and "GroupByDate".
    QStringList marked;
    for (const char *name : {"NoGrouping", "GroupIntoThreads", "GroupByDate", "GroupBySender",
                             "GroupByRecipient", "GroupByNewsgroup", "GroupByAccount",
                             "GroupByGroup"}) {
        hQAction *item = window->action(QLatin1String(name));
        QVERIFY(item);
        if (item->isChecked())
            marked << QLatin1String(name);
    }
    QCOMPARE(marked.join(QLatin1Char(' ')), checked);
    QCOMPARE(window->threadingToolButton()->isChecked(), threaded);
}

void MainWindowActionsTest::groupingMarksDoNotRunTheThreadingCommand()
{
    window->fillToolBar(window->groupBar(), QStringLiteral("T"));
    QToolButton *button = window->threadingToolButton();
    QVERIFY(button);
    // A checkable button normally emits toggled when its mark changes. Here the mark goes on and
    // off again, and the count must still be 0, so that showing a state does not act like a click.
    QSignalSpy toggles(button, &QToolButton::toggled);
    window->updateGroupingActions(0, true);
    QVERIFY(button->isChecked());
    window->updateGroupingActions(3, false);
    QVERIFY(!button->isChecked());
    QCOMPARE(toggles.count(), 0);
}

// Supplies main with a QApplication. The moc include after it is needed because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(MainWindowActionsTest)
#include "tst_mainwindowactions.moc"
