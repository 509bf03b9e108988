// The folder tree's commands on its selected rows, against the real store in a temporary
// HOME; IMAP folders talk to the store's recording stand-in for a kept connection.
#include "../store/keptconnectionfixture.h"
#include "folderaccounts.h"
#include "folderportfakes.h"
#include "scriptedprompts.h"

#include "folders/folderregistration.h"
#include "folders/foldertree.h"
#include "folders/grouppicker.h"

#include "app/mainwindow.h"
#include "store/storeports.h"
#include "toolkit/hqaction.h"

#include "store/grouplist.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/onlinestate.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <optional>

using namespace keptfixture;

namespace {

// Selects exactly the rows of the given groups. A group without a row fails the test, but QVERIFY2
// leaves only this helper, so the calling test still runs its next line.
void select(FolderTree *tree, const QList<Group *> &groups)
{
    tree->view()->clearSelection();
    for (Group *g : groups) {
        GroupListItem *row = tree->rowOf(g);
        QVERIFY2(row, qPrintable(g->name(true, true)));
        row->setSelected(true);
    }
}

// Keeps message boxes only, in the order they were asked. Text and menu requests are left out.
QStringList promptTexts(const ScriptedPrompts &prompts)
{
    QStringList texts;
    for (const PromptRequest &request : prompts.requests(PromptKind::MsgBox))
        texts << request.text;
    return texts;
}

// Records which entries of each popup menu were enabled before choosing as scripted.
class MenuWatcher : public ScriptedPrompts
{
public:
    // Keyed by the entry's text without its '&'. value() returns false for a missing key, so an
    // absent entry looks the same as a disabled one. The entries of several menus gather in the
    // one table, a later one replacing an earlier one of the same text.
    QHash<QString, bool> enabled;

    PromptAnswer answer(const PromptRequest &request) override
    {
        if (request.kind == PromptKind::Menu && request.menu)
            for (QAction *action : request.menu->actions())
                if (!action->isSeparator())
                    enabled.insert(action->text().remove(QLatin1Char('&')), action->isEnabled());
        return ScriptedPrompts::answer(request);
    }
};

} // namespace

// A test makes its groups in the store, then a FolderTree over them, selects rows, scripts the
// answers and runs one command. Local groups show the effect directly in parentId, name or
// unreadCount. IMAP folders change nothing at first: the command is recorded in connection.calls,
// and the result follows only when the connection answers. The last two tests use the tree inside
// a MainWindow instead of the member.
class TestTreeCommands : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteAnswers_data();
    void deleteAnswers();
    void filterReferenceBlocksWholeDelete();
    void filterReferenceBlocksUnsubscribe_data();
    void filterReferenceBlocksUnsubscribe();
    void onlyFoldersAreAsked();
    void markReadTickedNoSilencesRest();
    void moveGroups_data();
    void moveGroups();
    void renameImapSubfolder_data();
    void renameImapSubfolder();
    void renameInPlaceKeepsHierarchy();
    void accountEntriesNeedAccountsOnly_data();
    void accountEntriesNeedAccountsOnly();
    void createFolder_data();
    void createFolder();
    void createFromMenuStartsAtClickedRow();
    void createFromWindowCommand_data();
    void createFromWindowCommand();
    void renameAndDeleteFromWindowCommands_data();
    void renameAndDeleteFromWindowCommands();

private:
    // Made by the tests after their groups and reset in cleanup. It stays null in the tests that
    // go through a MainWindow.
    std::unique_ptr<FolderTree> tree;
    // Built anew for every test, so filter references and recorded calls never carry over.
    std::optional<FakeFolderPorts> ports;
};

void TestTreeCommands::initTestCase()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    startProcess();
}

void TestTreeCommands::init()
{
    startTest([] { return qint64(1797336000); }, accountsForStore(), &connectedAccounts, true);
    // The IMAP folders sit under the root of their account.
    folderaccounts::addAccount(imapAccount, QStringLiteral("Work"), AccountType::OnlineIMAP);
    registerFolders();
    listRows().install(messageListsForStore());
    ports.emplace();
}

void TestTreeCommands::cleanup()
{
    // The tree goes first, because its rows refer to the groups and accounts that the steps after
    // it take away.
    tree.reset();
    ports.reset();
    endTest();
    folderaccounts::removeAccounts();
}

// Button 1 deletes the folder asked about, 2 deletes it and all the rest, and 3 skips it. Each
// entry of ticks belongs to the button at the same position and says whether the question is to be
// dropped in future.
void TestTreeCommands::deleteAnswers_data()
{
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("silencedAfter");

    QTest::newRow("all selected at the first") << QList<int>{2} << QList<bool>{false} << QStringList() << 1 << false;
    // A goes, B is skipped and C goes, so three questions leave only B.
    QTest::newRow("delete, skip, delete") << QList<int>{1, 3, 1} << QList<bool>{false, false, false}
                                          << QStringList{"B"} << 3 << false;
    // The ticked yes for A also answers for B and C: one question, nothing kept, and the setting
    // remembered.
    QTest::newRow("ticked delete silences the rest") << QList<int>{1} << QList<bool>{true} << QStringList() << 1 << true;
    // A ticked "no" keeps the question for the rest of this run, and silences later runs.
    QTest::newRow("ticked no still asks the rest") << QList<int>{3, 1, 3} << QList<bool>{true, false, false}
                                                   << QStringList{"A", "C"} << 3 << true;
}

void TestTreeCommands::deleteAnswers()
{
    QFETCH(QList<int>, buttons);
    QFETCH(QList<bool>, ticks);
    QFETCH(QStringList, kept);
    QFETCH(int, asked);
    QFETCH(bool, silencedAfter);
    QList<Group *> groups;
    for (const char *name : {"A", "B", "C"})
        groups << new Group(name, GroupType::Folder);
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    select(tree.get(), groups);
    // Answers are used up in the order they are scripted, one for each question. The prompts must
    // exist before deleteSelected runs, as it asks straight away.
    ScriptedPrompts prompts;
    for (int i = 0; i < buttons.size(); ++i)
        prompts.button(buttons.at(i), ticks.at(i));
    tree->deleteSelected();
    // Deleted through the waste basket: the folder moves into it.
    QStringList left;
    for (Group *g : groups)
        if (g->parentId != groupStore().wasteBasket()->id)
            left << g->name(true, false);
    QCOMPARE(left, kept);
    QCOMPARE(int(prompts.requests(PromptKind::MsgBox).size()), asked);
    QCOMPARE(promptTexts(prompts).first(), QStringLiteral("Please confirm that you wish to delete the folder 'A'."));
    // Bit 0x2 of the setting drops the delete question, separately from bit 0x10, which the
    // subscription window uses for unsubscribing.
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x2), silencedAfter);
    // Shows that no question came up beyond those with a scripted answer.
    QCOMPARE(prompts.unscripted(), 0);
}

// B is referenced, yet A, selected before it, stays too. The whole selection is checked before the
// first question, unlike in SubsWindow, where groups ahead of the referenced one are already gone.
// No answer is scripted since none may be needed.
void TestTreeCommands::filterReferenceBlocksWholeDelete()
{
    auto *a = new Group("A", GroupType::Folder);
    auto *b = new Group("B", GroupType::Folder);
    ports->filters.insert(QStringLiteral("B"), QStringLiteral("Sort lists"));
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    select(tree.get(), {a, b});
    ScriptedPrompts prompts;
    tree->deleteSelected();
    // A parentId of 0 means the top level, where both folders started.
    QCOMPARE(a->parentId, 0);
    QCOMPARE(b->parentId, 0);
    QCOMPARE(prompts.messages(), QStringList{"Group 'B' is referenced by filter 'Sort lists' and cannot be deleted"});
    QVERIFY(prompts.requests(PromptKind::MsgBox).isEmpty());
}

void TestTreeCommands::filterReferenceBlocksUnsubscribe_data()
{
    QTest::addColumn<GroupType>("referencedType");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("listsLeft");
    QTest::addColumn<QStringList>("messages");

    // The referenced group is the second selected: nothing goes, not even the first, and
    // nobody is asked.
    QTest::newRow("newsgroup") << GroupType::Newsgroup << QStringList{"alt.first", "alt.used"}
                               << QStringList()
                               << QStringList{"Group 'alt.used' is referenced by filter 'Sort lists' and cannot be "
                                              "unsubscribed"};
    // A mailing-list folder stays when its list is left, so the filter keeps its target.
    QTest::newRow("mailing-list folder") << GroupType::MailingListFolder << QStringList{"alt.used"}
                                         << QStringList{"alt.used"} << QStringList();
}

void TestTreeCommands::filterReferenceBlocksUnsubscribe()
{
    QFETCH(GroupType, referencedType);
    QFETCH(QStringList, left);
    QFETCH(QStringList, listsLeft);
    QFETCH(QStringList, messages);
    // Unsubscribing deletes a newsgroup. QPointer turns null when that happens, so the loop
    // further down counts only the groups still alive and never touches a deleted one.
    const QPointer<Group> first = new Group("alt.first", GroupType::Newsgroup);
    const QPointer<Group> used = new Group("alt.used", referencedType);
    ports->filters.insert(QStringLiteral("alt.used"), QStringLiteral("Sort lists"));
    // Empty newsgroups are shown only while read groups are.
    Config::setBool(ConfigKey::HideReadGroups, false);
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    select(tree.get(), {first, used});
    ScriptedPrompts prompts;
    // Button 2 agrees for the whole selection at the first question. In the newsgroup row it stays
    // unused.
    prompts.button(2);
    tree->unsubscribeSelected();
    QStringList still;
    for (const QPointer<Group> &g : {first, used})
        if (g)
            still << g->rawName;
    QCOMPARE(still, left);
    QStringList listsLeftMail;
    // The prefix "unsubscribe " has 12 characters, so mid(12) leaves just the name of the mailing
    // list.
    for (const QString &call : std::as_const(ports->calls))
        if (call.startsWith(QLatin1String("unsubscribe ")))
            listsLeftMail << call.mid(12);
    QCOMPARE(listsLeftMail, listsLeft);
    QCOMPARE(prompts.messages(), messages);
    // A refusal message and a question exclude each other: whenever a message is expected, nobody
    // may have been asked.
    QCOMPARE(prompts.requests(PromptKind::MsgBox).isEmpty(), !messages.isEmpty());
}

void TestTreeCommands::onlyFoldersAreAsked()
{
    auto *folder = new Group("Projects", GroupType::Folder);
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    // The inbox is selected along with the folder but cannot be deleted. It is passed over without
    // a question, so the single scripted answer goes to Projects.
    select(tree.get(), {groupStore().inbox(), folder});
    ScriptedPrompts prompts;
    prompts.button(1);
    tree->deleteSelected();
    QCOMPARE(promptTexts(prompts), QStringList{"Please confirm that you wish to delete the folder 'Projects'."});
    QCOMPARE(folder->parentId, groupStore().wasteBasket()->id);
    QCOMPARE(groupStore().inbox()->parentId, 0);
}

void TestTreeCommands::markReadTickedNoSilencesRest()
{
    // Marking read keeps the plain rule: a ticked "no" skips this group and takes the rest
    // unasked.
    QList<Group *> groups;
    for (const char *name : {"A", "B", "C"}) {
        auto *g = new Group(name, GroupType::Folder);
        // One stored message makes each folder's unreadCount 1, so a folder that was marked read
        // can be told from one that was skipped.
        store(g, QByteArray("<") + name + "@x>");
        groups << g;
    }
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    select(tree.get(), groups);
    ScriptedPrompts prompts;
    // The answer is for A, which keeps its unread message. The tick ends the questions, and B and
    // C are marked read without one.
    prompts.button(3, true);
    tree->markSelectedRead();
    QCOMPARE(groups.at(0)->unreadCount, 1);
    QCOMPARE(groups.at(1)->unreadCount, 0);
    QCOMPARE(groups.at(2)->unreadCount, 0);
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
    QCOMPARE(prompts.unscripted(), 0);
    // The next run asks nothing.
    select(tree.get(), {groups.at(0)});
    tree->markSelectedRead();
    QCOMPARE(groups.at(0)->unreadCount, 0);
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
}

void TestTreeCommands::moveGroups_data()
{
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("parentAfter");
    QTest::addColumn<QStringList>("calls");

    QTest::newRow("local under local") << "Work" << "Archive" << "Archive" << QStringList();
    // Old lies under Archive, so this move would make a folder its own ancestor. It is refused,
    // and both stay where they were.
    QTest::newRow("onto its own subfolder") << "Archive" << "Old" << "" << QStringList();
    QTest::newRow("local to the top") << "Old" << "" << "" << QStringList();
    QTest::newRow("IMAP onto a local folder stays") << "Lists/Qt" << "Work" << "" << QStringList();
    QTest::newRow("IMAP onto the inbox stays") << "Lists/Qt" << "INBOX" << "" << QStringList();
    // A move on the server is a rename that keeps the last part of the name: Lists/Qt becomes Qt
    // at the top, or Jobs/Qt below Jobs.
    QTest::newRow("IMAP to the top of its server") << "Lists/Qt" << "" << "" << QStringList{"rename Lists/Qt to Qt"};
    QTest::newRow("IMAP under an IMAP folder") << "Lists/Qt" << "Jobs" << "" << QStringList{"rename Lists/Qt to Jobs/Qt"};
}

void TestTreeCommands::moveGroups()
{
    QFETCH(QString, moved);
    QFETCH(QString, target);
    QFETCH(QString, parentAfter);
    QFETCH(QStringList, calls);
    QHash<QString, Group *> groups;
    groups.insert("Work", new Group("Work", GroupType::Folder));
    groups.insert("Archive", new Group("Archive", GroupType::Folder));
    groups.insert("Old", new Group("Old", GroupType::Folder));
    groups["Old"]->setParentGroup(groups["Archive"]);
    groups.insert("INBOX", imapFolder("INBOX", imapAccount));
    groups.insert("Jobs", imapFolder("Jobs", imapAccount));
    groups.insert("Lists/Qt", imapFolder("Lists/Qt", imapAccount));
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    select(tree.get(), {groups[moved]});
    // Drops whatever was recorded while the groups and the tree were set up, so that only the move
    // itself is compared.
    connection.calls.clear();
    tree->moveSelectedGroups(target.isEmpty() ? nullptr : groups[target]);
    QCOMPARE(connection.calls, calls);
    // parentAfter has a meaning for local folders only. For IMAP folders the recorded commands are
    // the whole check, as the connection is never answered here.
    if (!groups[moved]->isImap())
        QCOMPARE(groups[moved]->parentId, parentAfter.isEmpty() ? 0 : groups[parentAfter]->id);
    // A refused move leaves the subfolder under its parent.
    QCOMPARE(groups["Old"]->parentId, moved == "Old" ? 0 : groups["Archive"]->id);
}

void TestTreeCommands::renameImapSubfolder_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("calls");
    // A null string stands for a cancelled dialog, which must send nothing.
    QTest::newRow("cancelled") << QString() << QStringList();
    QTest::newRow("renamed where it is") << "Gui" << QStringList{"rename Lists/Qt to Lists/Gui"};
}

void TestTreeCommands::renameImapSubfolder()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, calls);
    Group *g = imapFolder("Lists/Qt", imapAccount);
    ScriptedPrompts prompts;
    prompts.text(answer);
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    select(tree.get(), {g});
    connection.calls.clear();
    tree->renameSelected();
    QCOMPARE(prompts.requests(PromptKind::Text).size(), 1);
    QCOMPARE(connection.calls, calls);
    // The name changes only once the server has agreed. The connection is not answered in this
    // test, so the old one has to stay.
    QCOMPARE(g->rawName, QStringLiteral("Lists/Qt"));
}

void TestTreeCommands::renameInPlaceKeepsHierarchy()
{
    Group *g = imapFolder("Lists/Qt", imapAccount);
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    GroupListItem *row = tree->rowOf(g);
    QVERIFY(row);
    connection.calls.clear();
    // What the editor leaves in the row when Enter commits it.
    row->QTreeWidgetItem::setData(0, Qt::EditRole, QStringLiteral("Gui"));
    // The editor holds only the last part of the name, so the parent path has to be put back in
    // front: "Gui" becomes Lists/Gui, not a folder at the top.
    row->okRename(0);
    QCOMPARE(connection.calls, QStringList{"rename Lists/Qt to Lists/Gui"});
    // QTreeWidgetItem keeps one value for EditRole and DisplayRole, so the row showed "Gui" a
    // moment ago. It must now agree with the group's own name again.
    QCOMPARE(row->data(0, Qt::DisplayRole).toString(), g->name(true, false));
}

void TestTreeCommands::accountEntriesNeedAccountsOnly_data()
{
    QTest::addColumn<bool>("withGroup");
    QTest::addColumn<bool>("online");
    QTest::newRow("account root alone") << false << true;
    QTest::newRow("account root and a folder") << true << false;
}

void TestTreeCommands::accountEntriesNeedAccountsOnly()
{
    QFETCH(bool, withGroup);
    QFETCH(bool, online);
    Group *g = imapFolder("Jobs", imapAccount);
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    GroupListItem *root = tree->rowOf(folderaccounts::account(imapAccount));
    QVERIFY(root);
    tree->view()->clearSelection();
    root->setSelected(true);
    if (withGroup)
        tree->rowOf(g)->setSelected(true);
    MenuWatcher prompts;
    // With the root alone the entry "Online" is chosen. With a folder selected as well it is
    // disabled, and the empty text chooses nothing.
    prompts.menu(online ? "Online" : "");
    tree->slotShowMenu(root, QPoint());
    QCOMPARE(prompts.enabled.value("Synchronise"), online);
    QCOMPARE(prompts.enabled.value("Online"), online);
    // Checked only for the root alone; with a folder selected the second operand makes this true
    // whatever the menu says.
    QVERIFY(prompts.enabled.value("IMAP Folder Subscription...") || withGroup);
    // The checked entry takes the account offline.
    QCOMPARE(folderaccounts::account(imapAccount)->isDisabled(), online);
}

void TestTreeCommands::createFolder_data()
{
    QTest::addColumn<QString>("parent");  // "Archive" local, "Projects" IMAP, empty none
    QTest::addColumn<int>("account");     // the account root chosen without a parent
    QTest::addColumn<bool>("online");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("made");    // the raw name of the group made, empty for none

    QTest::newRow("local under a folder") << "Archive" << 0 << true << QStringList() << "Reports";
    QTest::newRow("local at the top") << "" << 0 << true << QStringList() << "Reports";
    QTest::newRow("IMAP under an IMAP folder")
        << "Projects" << 0 << true << QStringList{"create folder Projects/Reports"} << "Projects/Reports";
    QTest::newRow("IMAP at the account root")
        << "" << int(imapAccount) << true << QStringList{"create folder Reports"} << "Reports";
    // An IMAP folder cannot be made without its server, so offline there is neither a command nor
    // a group. The disabled account in the next row behaves the same while the program is online.
    QTest::newRow("IMAP while offline") << "Projects" << 0 << false << QStringList() << "";
    QTest::newRow("disabled IMAP account") << "" << int(disabledImapAccount) << true << QStringList() << "";
}

void TestTreeCommands::createFolder()
{
    QFETCH(QString, parent);
    QFETCH(int, account);
    QFETCH(bool, online);
    QFETCH(QStringList, calls);
    QFETCH(QString, made);
    folderaccounts::addAccount(disabledImapAccount, QStringLiteral("Home"), AccountType::OnlineIMAP,
                               true);
    groupStore().setLoaded(true);
    setOnline(online);
    connection.createAccountId = account ? account : int(imapAccount);
    auto *archive = new Group("Archive", GroupType::Folder);
    Group *projects = findOrCreateGroup("Projects", GroupType::IMAPFolder, folderaccounts::account(imapAccount), true);
    Group *parentGroup = parent == "Archive" ? archive : parent == "Projects" ? projects : nullptr;
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    tree->view()->clearSelection();

    // This only opens the picker and returns. The folder is made later, by slotOKClicked, which is
    // why the picker can be looked up and filled in between.
    tree->createFolder(parentGroup, account ? folderaccounts::account(account) : nullptr);
    auto *picker = tree->findChild<GroupPicker *>();
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QCOMPARE(picker->windowTitle(), QStringLiteral("Create Folder"));
    QList<Group *> preselected;
    picker->selectedGroups(preselected);
    QCOMPARE(preselected, parentGroup ? QList<Group *>{parentGroup} : QList<Group *>());
    // An account root is not a group, so the preselection compared above is empty for it. The root
    // is selected in the picker's own tree before OK is pressed.
    if (account)
        picker->tree()->rowOf(folderaccounts::account(account))->setSelected(true);
    picker->folderNameEdit()->setText("Reports");
    connection.calls.clear();
    const int before = int(groupStore().groups().size());
    picker->slotOKClicked();
    // The command must be out before answerAll, and a new IMAP group exists only after the answer.
    // Local folders send nothing and are already made by now.
    QCOMPARE(connection.calls, calls);
    connection.answerAll();
    // Undoes the offline row's setting before the test can end early below. Neither init nor
    // cleanup calls setOnline.
    setOnline(true);
    QCOMPARE(int(groupStore().groups().size()), before + (made.isEmpty() ? 0 : 1));
    if (made.isEmpty())
        return;
    // Only the IMAP rows that succeed expect a command, so a non-empty list tells which type of
    // group to look for.
    const bool imap = !calls.isEmpty();
    Group *g = findGroup(made, imap ? GroupType::IMAPFolder : GroupType::Folder);
    QVERIFY(g);
    if (!imap)
        QCOMPARE(g->parentId, parentGroup ? parentGroup->id : 0);
    // The new folder's row is where the user looks next.
    QTreeWidgetItem *current = tree->view()->currentItem();
    QVERIFY(current);
    QCOMPARE(static_cast<GroupListItem *>(current)->group(), g);
}

void TestTreeCommands::createFromMenuStartsAtClickedRow()
{
    auto *archive = new Group("Archive", GroupType::Folder);
    tree = std::make_unique<FolderTree>(nullptr, nullptr);
    select(tree.get(), {archive});
    ScriptedPrompts prompts;
    // The entry is named with its '&' and dots, just as the menu spells it.
    prompts.menu("&Create Folder...");
    tree->slotShowMenu(tree->rowOf(archive), QPoint());
    auto *picker = tree->findChild<GroupPicker *>();
    QVERIFY(picker);
    QList<Group *> preselected;
    picker->selectedGroups(preselected);
    QCOMPARE(preselected, QList<Group *>{archive});
}

// The main window's File > New > Folder command opens the tree's picker at its selection.
void TestTreeCommands::createFromWindowCommand_data()
{
    QTest::addColumn<bool>("selectArchive");
    QTest::newRow("folder selected") << true;
    QTest::newRow("nothing selected") << false;
}

void TestTreeCommands::createFromWindowCommand()
{
    QFETCH(bool, selectArchive);
    auto *archive = new Group("Archive", GroupType::Folder);
    MainWindow window(WindowLayout::Main);
    // The window brings its own tree. The picker becomes a child of that one, so the member tree
    // is not used and stays null.
    auto *windowTree = qobject_cast<FolderTree *>(window.folderTree());
    QVERIFY(windowTree);
    // Makes sure that the second row really starts with no selection, whatever the window selected
    // when it was built.
    windowTree->view()->clearSelection();
    if (selectArchive)
        select(windowTree, {archive});
    QAction *command = window.action(QStringLiteral("CreateFolder"));
    QVERIFY(command);
    QVERIFY(command->isEnabled());
    command->trigger();
    auto *picker = windowTree->findChild<GroupPicker *>();
    QVERIFY(picker);
    QVERIFY(picker->isVisible());
    QList<Group *> preselected;
    picker->selectedGroups(preselected);
    // Without a selection neither the preselected group nor the parent is laid down; the test only
    // requires that the folder gets made.
    if (selectArchive)
        QCOMPARE(preselected, QList<Group *>{archive});
    picker->folderNameEdit()->setText("Reports");
    picker->slotOKClicked();
    Group *made = findGroup("Reports", GroupType::Folder);
    QVERIFY(made);
    if (selectArchive)
        QCOMPARE(made->parentId, archive->id);
}

// The main window's Rename Folder and Delete Folder act on the tree's selection, and only while
// the tree has the focus.
void TestTreeCommands::renameAndDeleteFromWindowCommands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("treeFocused");
    QTest::addColumn<QString>("nameAfter");
    QTest::addColumn<bool>("inWasteAfter");
    QTest::newRow("rename, tree focused") << "RenameFolder" << true << "Reports" << false;
    QTest::newRow("rename, tree not focused") << "RenameFolder" << false << "Archive" << false;
    QTest::newRow("delete, tree focused") << "DeleteFolder" << true << "Archive" << true;
    QTest::newRow("delete, tree not focused") << "DeleteFolder" << false << "Archive" << false;
}

void TestTreeCommands::renameAndDeleteFromWindowCommands()
{
    QFETCH(QString, command);
    QFETCH(bool, treeFocused);
    QFETCH(QString, nameAfter);
    QFETCH(bool, inWasteAfter);
    auto *archive = new Group("Archive", GroupType::Folder);
    MainWindow window(WindowLayout::Main);
    auto *windowTree = qobject_cast<FolderTree *>(window.folderTree());
    QVERIFY(windowTree);
    select(windowTree, {archive});
    window.show();
    window.activateWindow();
    // A widget gains the keyboard focus only in an active window, so hasFocusInside would say
    // nothing before this point.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (treeFocused) {
        windowTree->view()->setFocus();
        // Focus may arrive with a later event, so this check repeats while events are handled.
        QTRY_VERIFY(windowTree->hasFocusInside());
    } else {
        windowTree->view()->clearFocus();
        QVERIFY(!windowTree->hasFocusInside());
    }
    // The answer is scripted in the unfocused rows too. There it has to stay unused, with name and
    // parent unchanged.
    ScriptedPrompts prompts;
    if (command == "RenameFolder")
        prompts.text(QStringLiteral("Reports"));
    else
        prompts.button(1);
    QAction *action = window.action(command);
    QVERIFY(action);
    // The slot is called by name, not through the action, so a disabled action cannot hide the
    // result: the slot itself has to respect the focus.
    QMetaObject::invokeMethod(&window, command == "RenameFolder" ? "slotRenameFolder" : "slotDeleteFolder");
    QCOMPARE(archive->name(true, false), nameAfter);
    // Rename rows expect false and check that the folder did not move; a confirmed delete moves it
    // into the waste basket under its old name.
    QCOMPARE(archive->parentId == groupStore().wasteBasket()->id, inWasteAfter);
}

// Supplies main() for this program. The moc output included next is needed because the test class
// is declared here and not in a header.
QTEST_MAIN(TestTreeCommands)
#include "tst_treecommands.moc"
