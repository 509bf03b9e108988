// The commands a message list runs on its selection, against the real store in a temporary
// HOME; IMAP groups talk to the store's recording stand-in for a kept connection.
#include "../store/keptconnectionfixture.h"
#include "folderportfakes.h"
#include "scriptedprompts.h"

#include "folders/folderregistration.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagelist.h"

#include "message/decodedsave.h"
#include "message/message.h"
#include "store/batchexport.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/overview.h"
#include "message/messagefileports.h"
#include "store/storemessagefiling.h"
#include "store/storeports.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/pathhelpers.h"
#include "toolkit/util/textfiles.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace keptfixture;

namespace {

// A fixed time in seconds since the epoch, used for the tests' clock and for the dates of search
// results, so nothing depends on the day of the run.
constexpr qint64 testNow = 1797336000;

// Opens a list on the group with fixed columns and an empty sort string, whatever the group had
// before. Both are set before setGroup(), which fills the list. The caller owns the list.
std::unique_ptr<MessageList> listOf(Group *group)
{
    group->columnString = "SFR";
    group->sortString.clear();
    auto list = std::make_unique<MessageList>(nullptr);
    list->setGroup(group, ListDisplayMode::EveryMessage, true);
    return list;
}

// A folder holding messages 1..count, "<n@x>" each, with server ids 10 + n.
Group *filled(Group *group, int count)
{
    // The numbers match only if the group starts out empty. The server id makes IMAP calls easy to
    // tell apart from message numbers: message 2 shows up in the recorded calls as uid 12.
    for (int n = 1; n <= count; ++n)
        store(group, QStringLiteral("<%1@x>").arg(n).toLatin1(), false, false, 10 + n);
    return group;
}

// Replaces the selection. A missing row fails the test, but the macro returns only from this
// helper, so the calling test function still runs on with an incomplete selection.
void select(MessageList *list, Group *group, const QList<int> &numbers)
{
    list->listView()->clearSelection();
    for (int n : numbers) {
        GroupViewerItem *row = list->findRow(group, n);
        QVERIFY2(row, qPrintable(QStringLiteral("no row for %1").arg(n)));
        row->setSelected(true);
    }
}

// Reads the rows from top to bottom, top level only; replies shown below a parent would not be
// counted.
QList<int> listed(MessageList *list)
{
    QList<int> numbers;
    for (int i = 0; i < list->listView()->topLevelItemCount(); ++i)
        numbers << list->listView()->topLevelItem(i)->number();
    return numbers;
}

// A search-results list holding the messages in this order (sent dates ascending).
std::unique_ptr<MessageList> searchOf(const QList<QPair<Group *, int>> &messages)
{
    auto list = std::make_unique<MessageList>(
        nullptr, MessageListSettings{.contents = MessageListContents::SearchResults});
    // Dates start 1000 seconds before the test time and go up by 10, and the message id is made
    // from them: the first two are <s1797335000@x> and <s1797335010@x>. Group and number still
    // point at the stored message, so commands run on the list act on the real folders.
    qint64 sent = testNow - 1000;
    for (const auto &[group, number] : messages) {
        auto *summary = new Overview(group, number, QStringLiteral("<s%1@x>").arg(sent),
                                     QDateTime::fromSecsSinceEpoch(sent), "Ann <ann@example.org>",
                                     "Found", QString(), sent, sent, "bob@example.net", QString(), 10);
        summary->standalone = true;
        list->addMessage(summary, false);
        sent += 10;
    }
    return list;
}

// Records which entries of each popup menu were enabled before choosing as scripted.
class MenuWatcher : public ScriptedPrompts
{
public:
    // Keyed by the entry's text without its ampersand. Submenus go into the same table, so an
    // entry that occurs in two of them, such as a folder under both move and copy, keeps the state
    // seen last.
    QHash<QString, bool> enabled;

    // The menu is noted before the scripted choice is made, so the table holds the states as they
    // were offered and not as the chosen command leaves them.
    PromptAnswer answer(const PromptRequest &request) override
    {
        if (request.kind == PromptKind::Menu && request.menu)
            note(request.menu);
        return ScriptedPrompts::answer(request);
    }

private:
    // Goes down into submenus and records only entries that can be chosen; the title of a submenu
    // and separators are left out.
    void note(QMenu *menu)
    {
        for (QAction *action : menu->actions()) {
            if (action->menu())
                note(action->menu());
            else if (!action->isSeparator())
                enabled.insert(action->text().remove(QLatin1Char('&')), action->isEnabled());
        }
    }
};

} // namespace

// Each test fills groups in the store, opens a list with listOf() or searchOf(), selects rows and
// runs a command. It then checks the store, the calls recorded by the connection and the questions
// asked. QObject has to stay the first base class, as moc requires.
class TestListCommands : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteLocalAndImap_data();
    void deleteLocalAndImap();
    void undeleteReturnsToOrigin();
    void deleteInSearchResults();
    void lockedMessageStopsDeleteAndMove();
    void markStopsAtFirstRefusal();
    void markAllReadSilencedByTickedNo();
    void expungeAsksAndRemembers_data();
    void expungeAsksAndRemembers();
    void copyThenPasteMoves();
    void exportSingleMessage_data();
    void exportSingleMessage();
    void exportFromThreeGroups();
    void imapMoveWaitsForTheServer_data();
    void imapMoveWaitsForTheServer();
    void currentRowStaysAfterRowsGo_data();
    void currentRowStaysAfterRowsGo();
    void uuDecodeWaitsForFetchedBody();
    void forwardAsAttachment_data();
    void forwardAsAttachment();
    void junkScoreNeedsOneRow_data();
    void junkScoreNeedsOneRow();
    void folderMenuMovesAndCopies_data();
    void folderMenuMovesAndCopies();

private:
    // The subsystems above the folders, answering as a program without them would.
    FakeFolderPorts ports;
    // The clock passed to startTest() reads this field each time it is asked, so a change made
    // during a test would count at once.
    qint64 now = testNow;
};

void TestListCommands::initTestCase()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    startProcess();
}

void TestListCommands::init()
{
    startTest([this] { return now; }, true);
    messageFiling().install(storeForMessageFiles());
    registerFolders();
    listRows().install(messageListsForStore());
}

void TestListCommands::cleanup()
{
    endTest();
}

void TestListCommands::deleteLocalAndImap_data()
{
    QTest::addColumn<bool>("imap");
    QTest::addColumn<bool>("useWasteBasket");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("inWasteBasket");

    QTest::newRow("local, through the waste basket") << false << true << QStringList() << false << 1;
    QTest::newRow("local, permanent") << false << false << QStringList() << false << 0;
    // On IMAP the waste basket plays no part even when asked for: message 2, with server id 10 + 2
    // = 12, is marked on the server and stays in the group.
    QTest::newRow("IMAP only marks") << true << true << QStringList{"deleted 2 uid 12 on"} << true << 0;
}

void TestListCommands::deleteLocalAndImap()
{
    QFETCH(bool, imap);
    QFETCH(bool, useWasteBasket);
    QFETCH(QStringList, calls);
    QFETCH(bool, kept);
    QFETCH(int, inWasteBasket);
    Group *group = filled(imap ? imapFolder("INBOX", imapAccount) : new Group("Work", GroupType::Folder), 3);
    auto list = listOf(group);
    // Drops what filling the group and opening the list may have recorded, so that the comparison
    // below sees the delete alone.
    connection.calls.clear();
    select(list.get(), group, {2});
    list->deleteMessages(true, useWasteBasket);
    QCOMPARE(connection.calls, calls);
    QCOMPARE(group->hasMessage(2), kept);
    QVERIFY(group->hasMessage(1) && group->hasMessage(3));
    QCOMPARE(groupStore().wasteBasket()->messageCount, inWasteBasket);
    // The row below the deleted one is selected.
    QCOMPARE(list->firstSelectedRow(), list->findRow(group, 3));
    // This holds for the IMAP case too: message 2 still exists there, yet the selection has moved
    // on to message 3.
    QCOMPARE(list->selectedCount(), 1);
}

void TestListCommands::undeleteReturnsToOrigin()
{
    auto *work = filled(new Group("Work", GroupType::Folder), 1);
    QVERIFY(work->deleteMessage(1, true));
    QCOMPARE(groupStore().wasteBasket()->messageCount, 1);
    // The highest number belongs to the message that was just thrown away. It has to be read
    // before the orphan is stored, which takes a number of its own.
    const int fromWork = groupStore().wasteBasket()->highestNumber;
    // A message without a recorded origin.
    const int orphan = store(groupStore().wasteBasket(), "<orphan@x>");
    auto list = listOf(groupStore().wasteBasket());
    select(list.get(), groupStore().wasteBasket(), {fromWork, orphan});
    // With false as its first argument the command undeletes. The orphan has nowhere to go back to
    // and stays in the waste basket, without keeping the other message from returning to "Work".
    list->deleteMessages(false, true);
    QCOMPARE(work->messageCount, 1);
    QVERIFY(!groupStore().wasteBasket()->hasMessage(fromWork));
    QVERIFY(groupStore().wasteBasket()->hasMessage(orphan));
}

void TestListCommands::deleteInSearchResults()
{
    Group *a = filled(new Group("A", GroupType::Folder), 2);
    Group *b = filled(new Group("B", GroupType::Folder), 2);
    // Rows of the two groups are mixed, so one delete has to reach into both.
    auto list = searchOf({{a, 1}, {b, 2}, {a, 2}});
    QCOMPARE(list->listedCount(), 3);
    select(list.get(), a, {1});
    // Added by hand, since a second call of select() would clear the row chosen above.
    list->findRow(b, 2)->setSelected(true);
    list->deleteMessages(true, true);
    QVERIFY(!a->hasMessage(1));
    QVERIFY(!b->hasMessage(2));
    QVERIFY(a->hasMessage(2) && b->hasMessage(1));
    QCOMPARE(groupStore().wasteBasket()->messageCount, 2);
    // Deleted messages leave the results as well: of three rows only message 2 of group A remains.
    QCOMPARE(list->listedCount(), 1);
}

void TestListCommands::lockedMessageStopsDeleteAndMove()
{
    Group *group = filled(new Group("Work", GroupType::Folder), 3);
    auto *target = new Group("Archive", GroupType::Folder);
    // The locked message sits between two free ones. If the lock were noticed only on reaching it,
    // message 1 would already be gone, so the checks below show that nothing is touched until the
    // whole selection has passed.
    QVERIFY(group->setLocked(2, true));
    auto list = listOf(group);
    ScriptedPrompts prompts;
    select(list.get(), group, {1, 2, 3});
    list->deleteMessages(true, true);
    QVERIFY(!list->copyMessagesTo(target, true));
    list->copy();
    // The third way to take the messages away, after delete and move. Each of the three is refused
    // with one message, which makes the 3 requests counted below.
    pasteMessages(QApplication::clipboard()->mimeData(), target, true, nullptr);
    // Nothing changed anywhere; the store said why, once per command.
    QCOMPARE(group->messageCount, 3);
    for (int n = 1; n <= 3; ++n)
        QVERIFY(group->hasMessage(n) && !indexIsDeleted(group, n, false));
    QCOMPARE(target->messageCount, 0);
    QCOMPARE(prompts.requests(PromptKind::Message).size(), 3);
    QVERIFY(prompts.messages().first().startsWith("You are attempting to delete or move a locked message."));
    // A copy leaves the lock alone.
    QVERIFY(list->copyMessagesTo(target, false));
    QCOMPARE(target->messageCount, 3);
}

void TestListCommands::markStopsAtFirstRefusal()
{
    Group *local = filled(new Group("Work", GroupType::Folder), 2);
    Group *imap = filled(imapFolder("INBOX", imapAccount), 1);
    // The IMAP message stands in the middle, so the refusal comes after one success and before one
    // message not yet reached. The first keeps its flag, as nothing is rolled back, and the third
    // stays without one.
    auto list = searchOf({{local, 1}, {imap, 1}, {local, 2}});
    connection.refuse = true;
    list->listView()->selectAll();
    QVERIFY(!list->markFlagged(true));
    QVERIFY(indexIsFlagged(local, 1));
    QVERIFY(!indexIsFlagged(imap, 1));
    QVERIFY(!indexIsFlagged(local, 2));
    connection.refuse = false;
    // The selection has survived the failed run, so the same command now covers all three
    // messages, including the one already flagged.
    QVERIFY(list->markFlagged(true));
    QCOMPARE(connection.calls.last(), QStringLiteral("flagged 1 uid 11 on"));
    QVERIFY(indexIsFlagged(local, 2));
}

void TestListCommands::markAllReadSilencedByTickedNo()
{
    Group *group = filled(new Group("Work", GroupType::Folder), 3);
    auto list = listOf(group);
    ScriptedPrompts prompts;
    // Button 2 declines and the tick asks not to be asked again. The first call therefore marks
    // nothing.
    prompts.button(2, true);
    list->markAllRead();
    QCOMPARE(group->unreadCount, 3);
    QVERIFY(Config::getInt(ConfigKey::DisabledConfirmations) & 0x4);
    // The ticked "No" silences the question, not the command: this time all three messages are
    // marked as read without a prompt, and the count of questions stays at 1.
    list->markAllRead();
    QCOMPARE(group->unreadCount, 0);
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
    QCOMPARE(prompts.unscripted(), 0);
}

void TestListCommands::expungeAsksAndRemembers_data()
{
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("hideDeleted");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QStringList>("calls");

    // Button -1 stands for no question at all, 1 for confirming and 2 for declining.
    QTest::newRow("nothing marked") << false << false << -1 << false << QStringList();
    // No message is marked here either, but with deleted messages hidden the command asks and
    // expunges instead of reporting that there is nothing to do.
    QTest::newRow("hidden deleted asks anyway") << false << true << 1 << false << QStringList{"expunge INBOX"};
    QTest::newRow("confirmed") << true << false << 1 << false << QStringList{"expunge INBOX"};
    QTest::newRow("declined, ticked") << true << false << 2 << true << QStringList();
}

void TestListCommands::expungeAsksAndRemembers()
{
    QFETCH(bool, marked);
    QFETCH(bool, hideDeleted);
    QFETCH(int, button);
    QFETCH(bool, ticked);
    QFETCH(QStringList, calls);
    Group *group = filled(imapFolder("INBOX", imapAccount), 2);
    group->setFlag(GroupFlag::HideDeleted, hideDeleted);
    if (marked)
        QVERIFY(indexSetDeleted(group, 1, true));
    auto list = listOf(group);
    // Marking message 1 may itself have been sent to the connection; only the calls made by the
    // expunge are of interest.
    connection.calls.clear();
    ScriptedPrompts prompts;
    if (button > 0)
        prompts.button(button, ticked);
    list->expunge();
    if (button < 0)
        QCOMPARE(prompts.messages(), QStringList{"There are no messages marked for deletion"});
    QCOMPARE(connection.calls, calls);
    // The bit for this question is set only by the tick: confirming without it leaves the question
    // in place for the next time.
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x8000), ticked);
    QCOMPARE(prompts.unscripted(), 0);
}

void TestListCommands::copyThenPasteMoves()
{
    Group *source = filled(new Group("Work", GroupType::Folder), 2);
    auto *target = new Group("Archive", GroupType::Folder);
    auto sourceList = listOf(source);
    auto targetList = listOf(target);
    QVERIFY(!sourceList->canCut());
    select(sourceList.get(), source, {2});
    sourceList->copy();
    // Although the rows were taken with copy(), pasting moves them: message 2 leaves "Work" and
    // arrives in "Archive".
    targetList->paste();
    QVERIFY(!source->hasMessage(2));
    QVERIFY(source->hasMessage(1));
    QCOMPARE(target->messageCount, 1);
    // Neither list is refilled by the test; both have followed the change in the store on their
    // own.
    QCOMPARE(listed(targetList.get()).size(), 1);
    QCOMPARE(listed(sourceList.get()), QList<int>{1});
}

void TestListCommands::exportSingleMessage_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("written with CR LF") << true;
    QTest::newRow("unwritable place") << false;
}

void TestListCommands::exportSingleMessage()
{
    QFETCH(bool, writable);
    Group *group = filled(new Group("Work", GroupType::Folder), 1);
    auto list = listOf(group);
    select(list.get(), group, {1});
    QTemporaryDir directory;
    // The folder "missing" is never created, so the file can't be opened for writing and the
    // export has to report it.
    const QString path = writable ? directory.filePath("one.eml") : directory.filePath("missing/one.eml");
    ScriptedPrompts prompts;
    prompts.file(PromptKind::SaveFile, path);
    list->exportMessages();
    const QList<PromptRequest> asked = prompts.requests(PromptKind::SaveFile);
    QCOMPARE(asked.size(), 1);
    // The name offered comes from the subject, passed through safeFileName() so that it can serve
    // as a file name.
    QVERIFY2(asked.first().startPath.endsWith(QLatin1Char('/') + safeFileName("Subject <1@x>")),
             qPrintable(asked.first().startPath));
    QCOMPARE(asked.first().filter, QStringLiteral("Mail Files (*.eml);;Text Files (*.txt);;All files (*)"));
    if (writable) {
        // Messages are stored with LF and exported with CR LF. The replacement is right only while
        // the stored bytes hold no CR, as an existing CR LF would gain a second CR.
        QByteArray expected = storefixture::storedBytes(group, 1);
        expected.replace("\n", "\r\n");
        QCOMPARE(readBinaryFile(path), expected);
        QVERIFY(prompts.messages().isEmpty());
    } else {
        QCOMPARE(prompts.messages(), QStringList{"Unable to save messages"});
    }
}

void TestListCommands::exportFromThreeGroups()
{
    Group *a = filled(new Group("A", GroupType::Folder), 2);
    Group *b = filled(new Group("B", GroupType::Folder), 1);
    Group *c = filled(new Group("C", GroupType::Folder), 1);
    // Group A is named twice with B in between. The export must still write both of its messages
    // together: A 1, A 2, B 1, C 1.
    auto list = searchOf({{a, 1}, {b, 1}, {a, 2}, {c, 1}});
    list->listView()->selectAll();
    // The answer the fake port gives when the export wants to know the format.
    ports.exportFormat = int(BatchExport::Mbox);
    QTemporaryDir directory;
    ScriptedPrompts prompts;
    prompts.file(PromptKind::SaveFile, directory.filePath("all.txt"));
    list->exportMessages();
    // The store's writer, group by group in the order the selection first names them.
    int count = 0;
    const QString expectedPath = directory.filePath("expected.txt");
    // The first call starts the file and the next two add to it, with the count carried from one
    // call to the next.
    QVERIFY(exportMessages(a, expectedPath, false, count, BatchExport::Mbox, {1, 2}));
    QVERIFY(exportMessages(b, expectedPath, true, count, BatchExport::Mbox, {1}));
    QVERIFY(exportMessages(c, expectedPath, true, count, BatchExport::Mbox, {1}));
    const QByteArray written = readBinaryFile(directory.filePath("all.txt"));
    // Without this check two empty results would compare as equal and the test would pass with
    // nothing exported.
    QVERIFY(!written.isEmpty());
    QCOMPARE(written, readBinaryFile(expectedPath));
}

void TestListCommands::imapMoveWaitsForTheServer_data()
{
    // The result is what the command returns at once: true means that the copy is under way, not
    // that it is done.
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("result");
    QTest::newRow("copy answered later") << false << true;
    QTest::newRow("copy refused") << true << false;
}

void TestListCommands::imapMoveWaitsForTheServer()
{
    QFETCH(bool, refuse);
    QFETCH(bool, result);
    Group *source = filled(new Group("Work", GroupType::Folder), 2);
    Group *target = imapFolder("Jobs", imapAccount);
    auto list = listOf(source);
    select(list.get(), source, {1});
    connection.refuse = refuse;
    QCOMPARE(list->copyMessagesTo(target, true), result);
    // Until the server has the copy the original stays.
    QVERIFY(source->hasMessage(1));
    QVERIFY(!indexIsDeleted(source, 1, false));
    // Only now does the connection deliver its answers, so the original can go no earlier than
    // this. It stays exactly when the copy was refused, which is why the next line compares with
    // that flag.
    connection.answerAll();
    QCOMPARE(source->hasMessage(1), refuse);
    QVERIFY(source->hasMessage(2));
    // A refused move leaves the selection as it was.
    if (refuse)
        QVERIFY(list->findRow(source, 1)->isSelected());
}

// Moving or deleting the selected rows, the current one among them: the current row goes to
// a row that stays (the first below, else the last above), and the selection follows the
// command's own rule.
void TestListCommands::currentRowStaysAfterRowsGo_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("currentAfter");
    // Of rows 1 to 5, rows 2 and 3 go, and the first row left below them is 4.
    QTest::newRow("move, a row below stays") << true << QList<int>{2, 3} << 2 << 4;
    QTest::newRow("move, only rows above stay") << true << QList<int>{4, 5} << 5 << 3;
    // No row is left to become current; 0 stands for that.
    QTest::newRow("move, every row goes") << true << QList<int>{1, 2, 3, 4, 5} << 3 << 0;
    QTest::newRow("delete, a row below stays") << false << QList<int>{2, 3} << 3 << 4;
    QTest::newRow("delete, only rows above stay") << false << QList<int>{4, 5} << 4 << 3;
}

void TestListCommands::currentRowStaysAfterRowsGo()
{
    QFETCH(bool, move);
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(int, currentAfter);
    Group *source = filled(new Group("Work", GroupType::Folder), 5);
    Group *target = new Group("Done", GroupType::Folder);
    auto list = listOf(source);
    select(list.get(), source, selected);
    // NoUpdate makes the row current without touching the selection; setting the current item in
    // the usual way would also change which rows are selected.
    list->listView()->selectionModel()->setCurrentIndex(
        list->listView()->indexFromItem(list->findRow(source, current)), QItemSelectionModel::NoUpdate);
    if (move)
        QVERIFY(list->copyMessagesTo(target, true));
    else
        list->deleteMessages(true, true);
    QCOMPARE(listed(list.get()).size(), 5 - int(selected.size()));
    GroupViewerItem *now = list->listView()->currentItem();
    QCOMPARE(now ? now->number() : 0, currentAfter);
    // A move selects nothing; a delete selects the row below the last one deleted.
    QList<int> selectedAfter;
    for (GroupViewerItem *row : list->listView()->selectedItems())
        selectedAfter << row->number();
    // The condition covers both parts before the question mark. After a move nothing is selected.
    // Deleting 2 and 3 selects 4, while deleting 4 and 5 has no row below to select, so the
    // selection stays empty although row 3 becomes current.
    QCOMPARE(selectedAfter, move || currentAfter == 3 ? QList<int>() : QList<int>{4});
}

void TestListCommands::uuDecodeWaitsForFetchedBody()
{
    // These settings let the command ask the server for a missing body without further questions
    // about being online.
    Config::setBool(ConfigKey::AutoFetchBodies, true);
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    Group *group = imapFolder("INBOX", imapAccount);
    // One uuencoded file spread over three messages: the opening line, the data and the closing
    // lines. Only joined in this order do they give the text checked at the end.
    const QByteArray bodies[] = {"begin 644 hello.txt\n", ",2&5L;&\\@=V]R;&0*\n", "`\nend\n"};
    // Only message 2 is stored with the flag after the bytes set to true, and it is the one whose
    // body the command has to fetch. The comparison also confirms that the store numbers the
    // messages 1 to 3.
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(group->storeMessageData(storefixture::mail(QStringLiteral("<%1@x>").arg(n).toLatin1(),
                                                            "Part", bodies[n - 1]),
                                         n == 2, storefixture::account(imapAccount), 10 + n, 0, false,
                                         false, false, 0, 0, false),
                 n);
    // What the connection will hand out for server id 12, once answerAll() is called.
    connection.bodies.insert("12", storefixture::mail("<2@x>", "Part", bodies[1]));
    auto list = listOf(group);
    select(list.get(), group, {1, 2, 3});
    QTemporaryDir directory;
    QStringList asked;
    // Records each question and always names the same file. The function refers to local
    // variables, so it is taken out again below before they go out of scope.
    setSaveFileNamePrompt([&](const QString &start, const QString &, QWidget *, const QString &) {
        asked << start;
        return directory.filePath("hello.txt");
    });
    connection.calls.clear();
    list->uuDecode();
    QCOMPARE(connection.calls, QStringList{"body uid 12"});
    // Another message shown meanwhile is not part of the collection.
    QVERIFY(group->fetchMessage(3));
    // No file name may be asked for while a part is still missing; the question comes with the
    // answer of the server, and only once for the three messages.
    QVERIFY(asked.isEmpty());
    connection.answerAll();
    setSaveFileNamePrompt({});
    QCOMPARE(asked.size(), 1);
    QCOMPARE(readBinaryFile(directory.filePath("hello.txt")), QByteArray("Hello world\n"));
}

void TestListCommands::forwardAsAttachment_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("windows");
    // A single message is passed as the one the window is based on, with no attachments. Several
    // are passed as attachments instead, with 0 in place of a message number.
    QTest::newRow("one message: the forward-as-attachment mode") << QList<int>{2} << QStringList{"12 on 2 with"};
    QTest::newRow("three messages: one new mail holding them")
        << QList<int>{1, 2, 3} << QStringList{"1 on 0 with 1 2 3"};
}

void TestListCommands::forwardAsAttachment()
{
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, windows);
    Group *group = filled(new Group("Work", GroupType::Folder), 3);
    auto list = listOf(group);
    // Each compose window as "<mode> on <number> with <attached numbers>".
    class Windows final : public ListComposing
    {
    public:
        QStringList made;
        // Stands in for the compose window: it writes down what it was asked to do and opens
        // nothing.
        void compose(int mode, Group *, int number, const Message *, const StoredMessageList &attachments,
                     QWidget *) override
        {
            QString text = QStringLiteral("%1 on %2 with").arg(mode).arg(number);
            for (const auto &attachment : attachments)
                text += QStringLiteral(" %1").arg(attachment.second);
            made << text;
        }
        void reeditMessage(Group *, int) override {}
    } composing;
    // Declared after the recorder, so it is destroyed before the recorder it refers to.
    InstalledPort<ListComposing> installed(listComposing(), composing);
    select(list.get(), group, selected);
    list->forwardAsAttachment();
    QCOMPARE(composing.made, windows);
}

void TestListCommands::junkScoreNeedsOneRow_data()
{
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("one row") << QList<int>{1} << true;
    QTest::newRow("two rows") << QList<int>{1, 2} << false;
}

void TestListCommands::junkScoreNeedsOneRow()
{
    QFETCH(QList<int>, selected);
    QFETCH(bool, enabled);
    Group *group = filled(new Group("Work", GroupType::Folder), 2);
    auto list = listOf(group);
    select(list.get(), group, selected);
    MenuWatcher prompts;
    // The menu needs a choice to end; this one also shows below that the command ran on every
    // selected row.
    prompts.menu("Mark as Read");
    list->slotShowMenu(list->findRow(group, 1), QPoint());
    // The lookup gives false for an entry that isn't in the menu as well. The case with one row,
    // which expects true, is what proves that the entry exists under this name.
    QCOMPARE(prompts.enabled.value("Calculate Junk Probability"), enabled);
    QVERIFY(prompts.enabled.value("Mark as Read"));
    QVERIFY(!prompts.enabled.value("Request Body"));
    // The chosen entry ran on the selection.
    for (int n : selected)
        QVERIFY(indexIsRead(group, n));
}

void TestListCommands::folderMenuMovesAndCopies_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QList<int>>("left");
    // The choice is written as the submenu followed by its entry. The list of numbers is what the
    // source list shows afterwards: a move takes row 1 away, a copy leaves all three.
    QTest::newRow("moved") << "Mo&ve To > Archive" << QList<int>{2, 3};
    QTest::newRow("copied") << "Cop&y To > Archive" << QList<int>{1, 2, 3};
}

// The list's menu offers the folder menu for its copy and move: every group that can take
// the messages, and the chosen one takes the selected ones.
void TestListCommands::folderMenuMovesAndCopies()
{
    QFETCH(QString, choice);
    QFETCH(QList<int>, left);
    Group *group = filled(new Group("Work", GroupType::Folder), 3);
    // Creating the group is enough for the folder menu to offer it; it is not registered anywhere
    // else in the test.
    Group *archive = new Group("Archive", GroupType::Folder);
    auto list = listOf(group);
    select(list.get(), group, {1});
    MenuWatcher prompts;
    prompts.menu(choice);
    list->slotShowMenu(list->findRow(group, 1), QPoint());
    // Nothing left in the script means that the menu did contain the choice and that it was taken.
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(listed(list.get()), left);
    QCOMPARE(archive->messageCount, 1);
    // The message gets its number from "Archive", so it is looked up in the index there and
    // recognised by its message id.
    const QList<int> stored = indexNumbers(archive);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(Message(archive->messageData(stored.first(), true)).messageId(), QStringLiteral("<1@x>"));
    // The folder menu's own groups, the shown one among them.
    QVERIFY(prompts.enabled.value("Work"));
    QVERIFY(prompts.enabled.value("Archive"));
}

QTEST_MAIN(TestListCommands)
#include "tst_listcommands.moc"
