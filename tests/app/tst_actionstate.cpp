/*
 * Checks the two steps that decide which actions are enabled: computeActionFlags() turns an
 * ActionContext into ActionFlags, and ActionStateWriter carries those flags to the objects a
 * lookup returns. The tests of the first step compare the complete set of enabled names, so a flag
 * too many fails just like a missing one. The tests of the second step use real actions and count
 * lookups, which tells cached flags, written on a change, from plain ones, written on every
 * apply(). The writer keeps the cached values between calls, so the order of apply() calls within
 * a test matters.
 */
#include "app/actionstate.h"

#include <QAction>
#include <QHash>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// A Main-layout window: folder tree with one group row selected, a current tab showing a
// group, and a message pane. Copying from the list needs a selection; the pane's message
// can be copied and navigated, and was read from the store.
ActionContext mainWindowContext(const QString &focus, const QString &paneMessage, int selected,
                                const QString &group)
{
    // Members not set below keep their defaults. The words are matched exactly, and one that
    // matches nothing selects the plain case: "mail" is an ordinary message and "folder" an
    // ordinary group.
    ActionContext c;
    c.hasPane = true;
    c.paneFocus = focus == "pane";
    // With "none" the pane exists but is empty, which differs from a window without a pane.
    if (paneMessage != "none") {
        c.paneHasMessage = true;
        c.paneCanCopy = true;
        c.paneStoredMessage = true;
        c.paneNavigatesMessages = true;
        c.paneNavigatesThreads = true;
        c.paneHasGroup = true;
        c.paneSigned = paneMessage == "signed";
        c.paneNews = paneMessage == "news";
        // The kind of the message's group is set apart from the kind of the listed group, so a row
        // can pair a news message with an ordinary folder.
        c.paneGroupNewsgroup = paneMessage == "news";
        c.paneGroupImap = paneMessage == "imap";
    }
    c.hasCurrentTab = true;
    c.tabShowsGroup = true;
    c.tabFocus = focus == "tab";
    c.tabSelected = selected;
    c.tabCanCopy = selected > 0;
    c.groupImap = group == "imap";
    c.groupNewsgroup = group == "news";
    // A newsgroup gets the raw type Mailbox here and is told apart by groupNewsgroup.
    c.groupRawType = group == "outbox" ? GroupType::Outbox
                      : group == "news" ? GroupType::Mailbox
                      : group == "imap" ? GroupType::IMAPInbox
                                        : GroupType::None;
    c.hasTree = true;
    c.treeFocus = focus == "tree";
    // One row is selected and it is a group, so both counts are 1 whatever has the focus.
    c.treeGroupsSelected = 1;
    c.treeRowsSelected = 1;
    return c;
}

// Turns the flags into the words used in the data rows, so that a failure names the flag.
QSet<QString> enabledFlags(const ActionFlags &f)
{
    // Indexed by ActionFlags::Cached, so the order must follow that enumeration. The loop runs to
    // CachedCount: a new cached flag needs its word here, or the loop reads past the end.
    static const char *const cachedNames[] = {
        "newsOps", "marks", "respond", "junk", "groupShown", "messageNav",
        "threadNav", "single", "decode", "selectAll", "folderOps", "viewerMessage"};
    QSet<QString> on;
    for (int i = 0; i < ActionFlags::CachedCount; ++i)
        if (f.cached[i])
            on.insert(cachedNames[i]);
    const QList<QPair<const char *, bool>> plain = {
        {"cut", f.cut},         {"copy", f.copy},
        {"paste", f.paste},     {"save", f.save},
        {"properties", f.properties}, {"rewrap", f.rewrap},
        {"catchup", f.catchup}, {"edit", f.edit},
        {"requestBody", f.requestBody}, {"junkScore", f.junkScore},
        {"repair", f.repair},   {"export", f.exportBatch},
        {"sendAccount", f.sendAccount}, {"verify", f.verify}};
    for (const auto &[name, value] : plain)
        if (value)
            on.insert(name);
    return on;
}

// Skipping empty parts lets a row end in a space or be joined from two strings without yielding an
// empty name.
QSet<QString> names(const QString &spaced)
{
    const QStringList list = spaced.split(' ', Qt::SkipEmptyParts);
    return QSet<QString>(list.begin(), list.end());
}

// QSet has no fixed order. Sorted lists compare reliably, and QCOMPARE can report the first
// difference.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// Real actions by name, as a window holds them; everything else the window lacks.
class ActionTable
{
public:
    // The actions are children of owner and go with the table. A new QAction is enabled, which the
    // writer tests take as their starting state.
    explicit ActionTable(const QStringList &actionNames)
    {
        for (const QString &name : actionNames) {
            auto *action = new QAction(name, &owner);
            action->setObjectName(name);
            actions.insert(name, action);
        }
    }
    // The function holds a pointer to this table, so the table must outlive the writer and stay
    // where it is; the tests declare it first. A name the table lacks is counted too and yields
    // null.
    ActionLookup lookup()
    {
        return [this](const QString &name) -> QObject * {
            ++lookups[name];
            return actions.value(name);
        };
    }
    QAction *operator[](const QString &name) const { return actions.value(name); }

    QObject owner;
    QHash<QString, QAction *> actions;
    // A name that was not asked for reads as 0 through value().
    QHash<QString, int> lookups;
};

} // namespace

// A slot with a _data twin runs once for each row that the twin adds.
class ActionStateTest : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowStates_data();
    void mainWindowStates();
    void paneAbilities_data();
    void paneAbilities();
    void messageWindow();
    void target_data();
    void target();
    void cachedGroupWrittenOnlyOnChange();
    void everyCachedMemberFollowsItsFlag_data();
    void everyCachedMemberFollowsItsFlag();
    void perCallActions_data();
    void perCallActions();
    void verifyKeepsStateWithoutGnuPG();
    void missingActionsAreSkipped();
    void noGroupingNeverSwitched();
};

// The last column lists every flag expected to be on; anything not named there must be off.
void ActionStateTest::mainWindowStates_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("paneMessage");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("enabled");

    // Two rows are selected in the tab, yet single and junkScore are on, because the one message
    // in the pane is the target. decode is off here and comes on in the rows where the list is the
    // target.
    QTest::newRow("pane focus wins over a tab selection")
        << "pane" << "mail" << 2 << "folder"
        << "copy edit viewerMessage save messageNav threadNav selectAll export single respond "
           "marks junk junkScore groupShown catchup repair";
    // The same window with the focus moved: now the two selected rows count, so single and
    // junkScore go off and decode comes on.
    QTest::newRow("tab focus wins over the pane")
        << "tab" << "mail" << 2 << "folder"
        << "copy edit viewerMessage save messageNav threadNav groupShown catchup junk respond "
           "marks decode export selectAll repair";
    // Focus in the tree adds folderOps and properties, while the message commands still act on the
    // single row selected in the tab.
    QTest::newRow("unfocused pane, unfocused tab with a selection: list is target")
        << "tree" << "mail" << 1 << "folder"
        << "copy edit viewerMessage save messageNav threadNav groupShown junk respond marks "
           "decode export single junkScore repair folderOps catchup properties selectAll";
    // This row and the next differ just in the count: going from one selected message to two drops
    // sendAccount, single and junkScore.
    QTest::newRow("outbox, one selected: send account")
        << "tree" << "none" << 1 << "outbox"
        << "groupShown copy junk save respond marks decode export single junkScore sendAccount "
           "repair folderOps catchup properties selectAll";
    QTest::newRow("outbox, two selected: no send account")
        << "tree" << "none" << 2 << "outbox"
        << "groupShown copy junk save respond marks decode export repair folderOps catchup "
           "properties selectAll";
    // An IMAP group turns junk off, but junkScore stays on for a single selected row.
    QTest::newRow("imap group, one selected: no junk, junk score by selection")
        << "tree" << "none" << 1 << "imap"
        << "groupShown copy save respond marks decode export single junkScore repair folderOps "
           "catchup properties selectAll";
    QTest::newRow("imap group, two selected")
        << "tab" << "none" << 2 << "imap"
        << "groupShown copy catchup save respond marks decode export selectAll repair";
    // requestBody comes on for one selected row of a newsgroup; junk is off as in an IMAP group.
    QTest::newRow("newsgroup, one selected: request body, no junk")
        << "tree" << "none" << 1 << "news"
        << "groupShown copy requestBody save respond marks decode export single junkScore "
           "repair folderOps catchup properties selectAll";
    // With the pane as target junkScore is off as well, unlike the newsgroup row above where the
    // list is the target.
    QTest::newRow("news message in the pane, target")
        << "pane" << "news" << 0 << "news"
        << "copy edit viewerMessage save messageNav threadNav selectAll newsOps export single "
           "respond marks requestBody groupShown catchup repair";
    // newsOps follows the message in the pane even though the list is the target. junk is on again
    // because the listed group is an ordinary folder, and requestBody is off.
    QTest::newRow("news message in the pane, list is target")
        << "tab" << "news" << 2 << "folder"
        << "copy edit viewerMessage save messageNav threadNav newsOps groupShown catchup junk "
           "respond marks decode export selectAll repair";
    // Matches the first row plus verify; the one selected row in the tab has no effect.
    QTest::newRow("signed message in the pane")
        << "pane" << "signed" << 1 << "folder"
        << "copy edit viewerMessage save messageNav threadNav verify selectAll export single "
           "respond marks junk junkScore groupShown catchup repair";
    // As with news in the pane, both junk and junkScore are off.
    QTest::newRow("message of an imap group in the pane")
        << "pane" << "imap" << 0 << "imap"
        << "copy edit viewerMessage save messageNav threadNav selectAll export single respond "
           "marks groupShown catchup repair";
    // Focus alone does not make the list the target: with nothing selected the commands fall back
    // to the pane's message, hence single without decode.
    QTest::newRow("tab focus without a selection: pane is target")
        << "tab" << "mail" << 0 << "folder"
        << "copy edit viewerMessage save messageNav threadNav export single respond marks junk "
           "junkScore groupShown catchup selectAll repair";
    // The reverse fallback: a focused pane without a message gives way to the selected row.
    // folderOps and properties are off because the tree lacks the focus.
    QTest::newRow("empty pane with focus, outbox selection: list is target")
        << "pane" << "none" << 1 << "outbox"
        << "groupShown copy catchup junk save respond marks decode export single junkScore "
           "sendAccount repair";
    // What remains without any message to act on: the commands for the group, the folder and the
    // tree, along with export and repair.
    QTest::newRow("tree focus, empty pane, nothing selected")
        << "tree" << "none" << 0 << "folder"
        << "groupShown repair export folderOps catchup properties selectAll";
}

void ActionStateTest::mainWindowStates()
{
    QFETCH(QString, focus);
    QFETCH(QString, paneMessage);
    QFETCH(int, selected);
    QFETCH(QString, group);
    QFETCH(QString, enabled);

    const ActionFlags flags =
        computeActionFlags(mainWindowContext(focus, paneMessage, selected, group));
    const QSet<QString> got = enabledFlags(flags);
    const QSet<QString> want = names(enabled);
    QCOMPARE(sorted(got), sorted(want));
}

void ActionStateTest::paneAbilities_data()
{
    QTest::addColumn<bool>("canCut");
    QTest::addColumn<bool>("canCopy");
    QTest::addColumn<bool>("canPaste");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("navMessages");
    QTest::addColumn<bool>("navThreads");
    QTest::addColumn<QString>("enabled");

    // On for any focused message, even one without a group. The trailing space lets a row append
    // its own words.
    const QString always = "viewerMessage save selectAll export single respond ";
    // canCopy is false, yet copy is expected: being able to cut is enough. edit comes from the
    // stored message.
    QTest::newRow("cut implies copy") << true << false << false << true << false << false
                                      << false << always + "cut copy edit";
    // Editing brings rewrap; edit is missing because the message is not stored.
    QTest::newRow("paste while editing an unstored message")
        << false << false << true << false << true << false << false
        << always + "paste rewrap";
    // navThreads is true while navMessages is false, and neither messageNav nor threadNav may come
    // on.
    QTest::newRow("thread navigation needs message navigation")
        << false << true << false << true << false << false << true << always + "copy edit";
    QTest::newRow("message and thread navigation")
        << false << false << false << true << false << true << true
        << always + "edit messageNav threadNav";
}

void ActionStateTest::paneAbilities()
{
    QFETCH(bool, canCut);
    QFETCH(bool, canCopy);
    QFETCH(bool, canPaste);
    QFETCH(bool, stored);
    QFETCH(bool, editing);
    QFETCH(bool, navMessages);
    QFETCH(bool, navThreads);
    QFETCH(QString, enabled);

    // A message window: the pane alone, focused, on a message that belongs to no group.
    ActionContext c;
    // Tab, tree and group members stay at their defaults, so nothing but the pane can turn a flag
    // on.
    c.hasPane = c.paneHasMessage = c.paneFocus = true;
    c.paneCanCut = canCut;
    c.paneCanCopy = canCopy;
    c.paneCanPaste = canPaste;
    c.paneStoredMessage = stored;
    c.paneEditing = editing;
    c.paneNavigatesMessages = navMessages;
    c.paneNavigatesThreads = navThreads;
    QCOMPARE(sorted(enabledFlags(computeActionFlags(c))), sorted(names(enabled)));
}

void ActionStateTest::messageWindow()
{
    ActionContext c;
    c.hasPane = c.paneHasMessage = c.paneFocus = c.paneCanCopy = c.paneStoredMessage = true;
    // The one addition to the setup of paneAbilities() that matters: belonging to a group brings
    // marks, junk and junkScore.
    c.paneHasGroup = true;
    QCOMPARE(sorted(enabledFlags(computeActionFlags(c))),
             sorted(names("copy edit viewerMessage save selectAll export single respond marks "
                          "junk junkScore")));
    // The other pane members remain true, so this shows that they count for nothing without a
    // message.
    c.paneHasMessage = false;
    QCOMPARE(sorted(enabledFlags(computeActionFlags(c))), QStringList());
}

// Covers the choice between pane and list by itself, apart from the flags that depend on it. The
// last two columns are the expected answers of viewerIsTarget() and listIsTarget().
void ActionStateTest::target_data()
{
    QTest::addColumn<bool>("paneMessage");
    QTest::addColumn<bool>("paneFocus");
    QTest::addColumn<bool>("hasTab");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("tabFocus");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<bool>("list");

    QTest::newRow("pane focused with message") << true << true << true << 3 << false << true << false;
    QTest::newRow("tab focused with selection") << true << false << true << 3 << true << false << true;
    // The two answers do not exclude each other: when both sides report focus, both are targets.
    // Code that asks one function must not infer the other.
    QTest::newRow("both claim focus") << true << true << true << 3 << true << true << true;
    // Without any focus, a selection in the tab beats the message in the pane.
    QTest::newRow("nothing focused, tab selection") << true << false << true << 1 << false << false << true;
    QTest::newRow("no current tab") << true << false << false << 0 << false << true << false;
    // The tab has the focus but nothing selected, so the pane's message is the target.
    QTest::newRow("tab without selection") << true << false << true << 0 << true << true << false;
    // Neither is a target: the pane has no message and the tab no selection.
    QTest::newRow("empty pane") << false << true << true << 0 << false << false << false;
    QTest::newRow("empty pane, selection") << false << true << true << 2 << false << false << true;
}

void ActionStateTest::target()
{
    QFETCH(bool, paneMessage);
    QFETCH(bool, paneFocus);
    QFETCH(bool, hasTab);
    QFETCH(int, selected);
    QFETCH(bool, tabFocus);
    QFETCH(bool, viewer);
    QFETCH(bool, list);

    ActionContext c;
    c.hasPane = true;
    c.paneHasMessage = paneMessage;
    c.paneFocus = paneFocus;
    c.hasCurrentTab = hasTab;
    c.tabSelected = selected;
    c.tabFocus = tabFocus;
    QCOMPARE(viewerIsTarget(c), viewer);
    QCOMPARE(listIsTarget(c), list);
}

void ActionStateTest::cachedGroupWrittenOnlyOnChange()
{
    // MarkRead and DeleteMessage hang on the same cached flag, Marks; Cut is a plain action for
    // contrast.
    ActionTable table({"MarkRead", "DeleteMessage", "Cut"});
    ActionStateWriter writer(table.lookup());
    // changed() is emitted when the enabled state really changes, so the spy counts effects where
    // the table counts lookups.
    QSignalSpy markChanged(table["MarkRead"], &QAction::changed);

    ActionFlags flags;
    // All true equals what a new writer remembers, so the first apply() has no cached flag to
    // write.
    flags.cached.fill(true);
    writer.apply(flags, true);
    QCOMPARE(table.lookups.value("MarkRead"), 0); // remembered as enabled from the start
    QCOMPARE(markChanged.count(), 0);

    // One flag changes, and both of its actions must follow, each looked up once.
    flags.cached[ActionFlags::Marks] = false;
    writer.apply(flags, true);
    QCOMPARE(markChanged.count(), 1);
    QVERIFY(!table["MarkRead"]->isEnabled());
    QVERIFY(!table["DeleteMessage"]->isEnabled());
    QCOMPARE(table.lookups.value("MarkRead"), 1);

    // Repeating the same flags must cost neither a lookup nor a signal.
    writer.apply(flags, true);
    writer.apply(flags, true);
    QCOMPARE(table.lookups.value("MarkRead"), 1);
    QCOMPARE(markChanged.count(), 1);

    // Something else enabling the action is not undone while the computed value stays.
    table["MarkRead"]->setEnabled(true);
    // The writer compares with the value it remembers, not with the action, so the action stays
    // enabled although Marks is false.
    writer.apply(flags, true);
    QVERIFY(table["MarkRead"]->isEnabled());

    // The change back to true causes the second lookup. The call below is the sixth apply() in
    // this test, which gives the count of 6 for Cut.
    flags.cached[ActionFlags::Marks] = true;
    writer.apply(flags, true);
    QCOMPARE(table.lookups.value("MarkRead"), 2);

    // Plain actions are written on every call.
    QCOMPARE(table.lookups.value("Cut"), 6);
}

// One row per object name. The group travels as an int because that is how the test indexes
// flags.cached.
void ActionStateTest::everyCachedMemberFollowsItsFlag_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("member");

    const QList<QPair<ActionFlags::Cached, QString>> rows = {
        {ActionFlags::NewsOps, "SendCancel Supersede"},
        {ActionFlags::Marks,
         "MarkRead ToggleRead ToggleFlagged MarkUnread MarkReplied MarkUnreplied MarkJunk "
         "MarkNotJunk FlagMessage UnflagMessage LockMessage LockAsUnread UnlockMessage "
         "ResetColour DeleteMessage PermanentDelete UndeleteMessage MoveMessage"},
        {ActionFlags::Respond,
         "Followup FollowupCC Reply replyButton ReplyAll Forward ForwardAttachment ResendMail "
         "ResendNews Bounce CopyMessage DeriveFilter"},
        {ActionFlags::Junk, "CorrectJunk JunkLearn JunkUnlearn"},
        {ActionFlags::GroupShown,
         "threadingButton GroupIntoThreads GroupByDate GroupByNewsgroup GroupBySender "
         "GroupByRecipient GroupByAccount GroupByGroup ToggleAllMessages Refresh Expunge "
         "ExpandContract"},
        {ActionFlags::MessageNav, "PreviousMessage NextMessage NextUnreadMessage"},
        {ActionFlags::ThreadNav, "PreviousThread NextThread SkipThread"},
        {ActionFlags::Single,
         "KillSubject KillSender KillDescendants DeriveList DeriveContact DeriveSender"},
        {ActionFlags::Decode, "UUDecode YDecode"},
        {ActionFlags::SelectAll, "SelectAll ClearSelection"},
        {ActionFlags::FolderOps, "RenameFolder DeleteFolder"},
        {ActionFlags::ViewerMessage,
         "FindText ReplaceText FindNext ViewSource ShowImages LaunchURL Rot13 Print "
         "PrintPreview"},
    };
    // The member name doubles as row title, so a failure names the action directly.
    for (const auto &[group, members] : rows)
        for (const QString &member : members.split(' '))
            QTest::newRow(qPrintable(member)) << int(group) << member;
    // These three are looked up by key constants, so the titles are spelled out here.
    QTest::newRow("Respond using &Template") << int(ActionFlags::Respond) << QString(respondTemplateKey);
    QTest::newRow("&Junk Mail Filtering") << int(ActionFlags::Junk) << QString(junkFilteringKey);
    QTest::newRow("&Columns") << int(ActionFlags::GroupShown) << QString(columnsKey);
}

// Answers the lookup for a single name and null for the rest, so nothing but the member under test
// can react.
void ActionStateTest::everyCachedMemberFollowsItsFlag()
{
    QFETCH(int, group);
    QFETCH(QString, member);

    QObject owner;
    QAction action(&owner);
    QToolButton button;
    // Two members are tool buttons and not actions; the writer must switch both kinds through the
    // QObject pointer it gets.
    const bool isButton = member == replyButtonKey || member == threadingButtonKey;
    ActionStateWriter writer([&](const QString &name) -> QObject * {
        if (name != member)
            return nullptr;
        // The cast gives both branches of the conditional a common type; QToolButton and QAction
        // pointers have none by themselves.
        return isButton ? static_cast<QObject *>(&button) : &action;
    });
    auto enabled = [&] { return isButton ? button.isEnabled() : action.isEnabled(); };

    ActionFlags flags;
    // First this flag alone is off, then it alone is on. A member tied to a different flag would
    // stay enabled in the first pass and be disabled in the second, so either check would expose
    // it.
    flags.cached.fill(true);
    flags.cached[group] = false;
    writer.apply(flags, true);
    QVERIFY(!enabled());
    flags.cached.fill(false);
    flags.cached[group] = true;
    writer.apply(flags, true);
    QVERIFY(enabled());
}

// The flag column uses the words of the list in perCallActions(). Repair and RepairUndelete share
// one flag.
void ActionStateTest::perCallActions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("flag");

    QTest::newRow("Cut") << "Cut" << "cut";
    QTest::newRow("Copy") << "Copy" << "copy";
    QTest::newRow("Paste") << "Paste" << "paste";
    QTest::newRow("Save") << "Save" << "save";
    QTest::newRow("Properties") << "Properties" << "properties";
    QTest::newRow("RewrapParagraph") << "RewrapParagraph" << "rewrap";
    QTest::newRow("Catchup") << "Catchup" << "catchup";
    QTest::newRow("EditMessage") << "EditMessage" << "edit";
    QTest::newRow("RequestBody") << "RequestBody" << "requestBody";
    QTest::newRow("JunkScore") << "JunkScore" << "junkScore";
    QTest::newRow("Repair") << "Repair" << "repair";
    QTest::newRow("RepairUndelete") << "RepairUndelete" << "repair";
    QTest::newRow("ExportBatch") << "ExportBatch" << "export";
    QTest::newRow("Change Send &Account") << QString(sendAccountKey) << "sendAccount";
    QTest::newRow("VerifySig") << "VerifySig" << "verify";
}

void ActionStateTest::perCallActions()
{
    QFETCH(QString, name);
    QFETCH(QString, flag);

    ActionTable table({name});
    ActionStateWriter writer(table.lookup());
    ActionFlags flags;
    // Runs parallel to order below: "export" is at index 11 there and exportBatch at index 11
    // here. Add a flag to both at the same place, and note that a word missing from order gives
    // the index -1.
    bool *fields[] = {&flags.cut, &flags.copy, &flags.paste, &flags.save, &flags.properties,
                      &flags.rewrap, &flags.catchup, &flags.edit, &flags.requestBody,
                      &flags.junkScore, &flags.repair, &flags.exportBatch, &flags.sendAccount,
                      &flags.verify};
    const QStringList order = {"cut", "copy", "paste", "save", "properties", "rewrap",
                               "catchup", "edit", "requestBody", "junkScore", "repair",
                               "export", "sendAccount", "verify"};
    // All flags on but one, then the reverse further down, so an action tied to the wrong flag
    // fails both checks.
    for (bool *field : fields)
        *field = true;
    *fields[order.indexOf(flag)] = false;
    // The second argument must be true for the VerifySig row, whose action is otherwise left as it
    // is.
    writer.apply(flags, true);
    QVERIFY(!table[name]->isEnabled());

    for (bool *field : fields)
        *field = false;
    *fields[order.indexOf(flag)] = true;
    writer.apply(flags, true);
    QVERIFY(table[name]->isEnabled());
}

void ActionStateTest::verifyKeepsStateWithoutGnuPG()
{
    ActionTable table({"VerifySig"});
    ActionStateWriter writer(table.lookup());
    ActionFlags flags;
    // verify is false here, yet the action stays enabled: with false as second argument apply()
    // leaves VerifySig alone.
    writer.apply(flags, false);
    QVERIFY(table["VerifySig"]->isEnabled());
    // The same flags with true do switch it off.
    writer.apply(flags, true);
    QVERIFY(!table["VerifySig"]->isEnabled());
    flags.verify = true;
    // The other direction: verify is now true, but the disabled action is not switched on either.
    writer.apply(flags, false);
    QVERIFY(!table["VerifySig"]->isEnabled());
}

void ActionStateTest::missingActionsAreSkipped()
{
    // Every lookup comes back null, as in a window that has none of the actions.
    ActionStateWriter empty([](const QString &) -> QObject * { return nullptr; });
    ActionFlags flags;
    empty.apply(flags, true);
    // The value is remembered although there was no object to write it to.
    QVERIFY(!empty.remembered(ActionFlags::Marks));
    flags.cached.fill(true);
    empty.apply(flags, true);
    QVERIFY(empty.remembered(ActionFlags::Marks));
    // An empty lookup must be tolerated as well; the test passes when apply() returns. The braces
    // keep this line from being parsed as a function declaration.
    ActionStateWriter none{ActionLookup()};
    none.apply(ActionFlags(), true);
}

void ActionStateTest::noGroupingNeverSwitched()
{
    ActionTable table({"NoGrouping", "GroupByDate"});
    ActionStateWriter writer(table.lookup());
    // Default flags are all off, and GroupByDate goes off with them. NoGrouping stays enabled and
    // is not even looked up, so the writer does not touch it.
    writer.apply(ActionFlags(), true);
    QVERIFY(table["NoGrouping"]->isEnabled());
    QVERIFY(!table["GroupByDate"]->isEnabled());
    QCOMPARE(table.lookups.value("NoGrouping"), 0);
}

// QToolButton needs a QApplication, which this macro creates in a build with Qt Widgets. The moc
// output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ActionStateTest)
#include "tst_actionstate.moc"
