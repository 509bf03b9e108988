/*
 * Puts a folder's message list through changes that arrive while it is showing and checks the
 * rows, the counts and the store afterwards. The tests build a Group from Mail records or raw
 * text, attach a MessageList to it, usually through listOf, and then act through the group, the
 * list's navigation calls or a made-up drag and drop. What the list made of it is read back with
 * outline, topLevel and the counters. The groups sit in a store that the whole process shares, so
 * init resets it before each test. The list has to be filled before the change is made, because
 * following a change is what is tested here.
 */
#include "listfixture.h"
#include "../message/messageportfakes.h"
#include "../store/keptconnectionfixture.h"

#include "folders/folderregistration.h"
#include "folders/messagedrops.h"

#include "message/messagedrag.h"
#include "message/messageports.h"
#include "store/overview.h"
#include "message/messagefileports.h"
#include "store/storemessagefiling.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"

#include <QDrag>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace listfixture;

namespace {

// There is no Read bit in this, so a message with these flags is flagged and still unread.
constexpr quint32 flaggedFlag = IndexFlag::Stored | IndexFlag::Flagged;

// The caller owns the list, which merely refers to the group. The default sort letter R means
// received, oldest first; an empty string asks for no sort at all. All four settings are written
// to the group itself, so a second call for the same group overwrites those of the first.
std::unique_ptr<MessageList> listOf(Group *group, const QString &sort = QString("R"),
                                    bool threads = false, const QString &grouping = QString())
{
    group->columnString = "SFR";
    group->sortString = sort;
    group->grouping = grouping;
    group->setFlag(GroupFlag::Threads, threads);
    auto list = std::make_unique<MessageList>(nullptr);
    // This call fills the list from the settings written above, so it has to come last. The mode
    // is forced because an unforced one may be replaced according to the group's state, and read
    // messages would then be missing from the rows.
    list->setGroup(group, ListDisplayMode::EveryMessage, true);
    return list;
}

// The number goes into the subject, the Message-ID and the body, so rawMail(2) has the id
// <stored2@test> and two calls with one number give the same mail. The date is fixed, so it cannot
// tell these mails apart. The empty line before the body ends the headers.
QByteArray rawMail(int n)
{
    return QStringLiteral("From: Ann <ann@example.org>\nTo: bob@example.net\nSubject: Mail %1\n"
                          "Message-ID: <stored%1@test>\nDate: Tue, 15 Dec 2026 10:00:00 +0000\n\nBody %1\n")
        .arg(n)
        .toLatin1();
}

// Threads 1 (2, 3 under it), 4, 5 (6 under it), all closed; the unread rows are given.
QList<Mail> threeThreads(const QList<int> &unread)
{
    QList<Mail> mails{mail(1, "A one"), mail(2, "Re: A one", ref(1)), mail(3, "Re: A one", ref(1)),
                      mail(4, "B two"), mail(5, "C three"), mail(6, "Re: C three", ref(5))};
    // An unread mail carries the Stored bit alone and the others get readFlag, so an empty
    // argument makes all six messages read.
    for (Mail &m : mails)
        m.flags = unread.contains(m.number) ? IndexFlag::Stored : readFlag;
    return mails;
}

} // namespace

// QtTest runs the private slots as tests and pairs a slot ending in _data with the slot named like
// it, once for each row of the table. init comes before each of those runs, so no test may count
// on groups left behind by another.
class TestLiveUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void readUnderThreeHeadersCountsOnce();
    void removedReplyMovesItsRepliesUp();
    void lastMessageOfSenderRemovesHeader();
    void wholeGroupNoticeWritesStatus();
    void clearedAndColumnsChanged();
    void flaggedPromotedLiveAsAfterARestart_data();
    void flaggedPromotedLiveAsAfterARestart();

    void nextUnreadWrapsIntoClosedThread();
    void currentUnreadIsTheAnswer();
    void nextMessageWrapsAndOneRowFails();
    void previousFromFirstRowOpensLastThread();
    void previousThreadOnHeader();
    void nextThreadMarksSkippedRead();

    void dragMoveDeletesEachSourceOnce();
    void dragMoveWaitsForImapCopy_data();
    void dragMoveWaitsForImapCopy();
    void dropsRefusedOnOutbox();
    void droppedFiles();
    void dragObjectOfSelection();

private:
    // startTestProcess fills both, and they last until the test object goes. Members are destroyed
    // in reverse order, so the recorder goes before the environment.
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestLiveUpdates::initTestCase()
{
    startTestProcess(environment, messages);
}

void TestLiveUpdates::init()
{
    resetAll();
    // droppedFiles compares the complete list of recorded texts, so one left over from an earlier
    // test would make it fail.
    messages->clear();
}

// Grouped by recipient, message 1 has a row under each of its three addressees but remains one
// unread message. The unread count must therefore run 2, 1, 1, 2: both unread, message 1 read, the
// same notice repeated, message 1 unread again.
void TestLiveUpdates::readUnderThreeHeadersCountsOnce()
{
    Mail three = mail(1, "Meeting");
    three.to = "Bob <bob@example.net>, carol@example.net, dave@example.net";
    Group *group = folderOf({three, mail(2, "Other")});
    auto list = listOf(group, "S", false, "T");
    QCOMPARE(list->listedUnread(), 2);
    QCOMPARE(list->rowsOf(group, 1).size(), 3);
    QVERIFY(group->setRead(1, true));
    QCOMPARE(list->listedUnread(), 1);
    // The read state is remembered per row while the count goes by message, so all three rows have
    // to take over the new state.
    for (GroupViewerItem *row : list->rowsOf(group, 1))
        QVERIFY(row->lastSeenRead());
    // The same state again changes nothing.
    MessageList::messageUpdated(group, 1);
    QCOMPARE(list->listedUnread(), 1);
    // Going back to unread adds one for the message, not one for each of its rows: 1 becomes 2,
    // not 4.
    QVERIFY(group->setRead(1, false));
    QCOMPARE(list->listedUnread(), 2);
}

// Message 2 stands between 1 and the replies 3 and 4. Message 4 names just the deleted message in
// its references and so cannot find 1 through them, yet it must end up under 1 like message 3,
// which names both.
void TestLiveUpdates::removedReplyMovesItsRepliesUp()
{
    Group *group = folderOf({mail(1, "Plan"), mail(2, "Re: Plan", ref(1)),
                             mail(3, "Re: Plan", ref(1) + " " + ref(2)), mail(4, "Re: Plan", ref(2))});
    auto list = listOf(group, QString(), true);
    QCOMPARE(outline(list->listView()), QStringList({"1", "  2", "    3", "    4"}));
    QVERIFY(group->deleteMessage(2, false, true, true));
    QCOMPARE(outline(list->listView()), QStringList({"1", "  3", "  4"}));
    // Four unread messages less the deleted one. Replies that are given new rows while moving up
    // must be neither lost nor counted a second time.
    QCOMPARE(list->listedCount(), 3);
    QCOMPARE(list->listedUnread(), 3);
    // The re-made rows are the messages' rows from now on.
    QVERIFY(group->setRead(3, true));
    QCOMPARE(list->listedUnread(), 2);
    QVERIFY(list->findRow(group, 3)->lastSeenRead());
}

// A sender's header exists for the messages below it. It has to go with the last of them and stay
// as long as one is left.
void TestLiveUpdates::lastMessageOfSenderRemovesHeader()
{
    Mail carol = mail(1, "From Carol");
    carol.from = "Carol <carol@example.net>";
    Group *group = folderOf({carol, mail(2, "From Ann"), mail(3, "Again Ann", QString(), readFlag)});
    auto list = listOf(group, "S", false, "F");
    QCOMPARE(topLevel(list->listView()), QStringList({"[Ann Example]", "[Carol]"}));
    QVERIFY(group->deleteMessage(1, false, true, true));
    // The rows under a header follow the subject sort, so "Again Ann" (3) comes before "From Ann"
    // (2).
    QCOMPARE(outline(list->listView()), QStringList({"[Ann Example]", "  3", "  2"}));
    QVERIFY(group->deleteMessage(3, false, true, true));
    // Message 3 was already read, so its removal takes the listed count from 2 to 1 and leaves the
    // unread count at 1, which is message 2.
    QCOMPARE(list->listedCount(), 1);
    QCOMPARE(list->listedUnread(), 1);
}

// Message number 0 means the group as a whole, and such a notice makes the list emit statusUpdated
// once. The notice is a static call that names a group, so a list has to ignore one for a group it
// is not showing, even when the message number, 1 here, also exists in its own group.
void TestLiveUpdates::wholeGroupNoticeWritesStatus()
{
    Group *group = folderOf({mail(1, "A")});
    Group *other = folderOf({mail(1, "B")}, "Other");
    auto list = listOf(group);
    QSignalSpy status(list.get(), &MessageList::statusUpdated);
    MessageList::messageUpdated(group, 0);
    QCOMPARE(status.size(), 1);
    MessageList::messageUpdated(other, 0);
    MessageList::messageUpdated(other, 1);
    QCOMPARE(status.size(), 1);
    QCOMPARE(list->listedUnread(), 1);
}

// The signals are emitted by hand, with the group as their one argument. The new column string
// must therefore be on the group before groupColumnsChanged goes out. Going from SFR to SFRM gives
// a fourth column and keeps both messages; groupCleared then empties both the view and the count.
void TestLiveUpdates::clearedAndColumnsChanged()
{
    Group *group = folderOf({mail(1, "A"), mail(2, "B")});
    auto list = listOf(group);
    group->columnString = "SFRM";
    emit group->groupColumnsChanged(group);
    QCOMPARE(list->listColumnCount(), 4);
    QCOMPARE(list->listedCount(), 2);
    emit group->groupCleared(group);
    QCOMPARE(list->listView()->topLevelItemCount(), 0);
    QCOMPARE(list->listedCount(), 0);
}

// flaggedBefore holds the messages that are flagged when the list is filled, and toggled those
// switched one after the other while it shows. The one shape is expected twice: from the live
// list, and from a new list after the store was saved and loaded again.
void TestLiveUpdates::flaggedPromotedLiveAsAfterARestart_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<bool>("threads");
    QTest::addColumn<QString>("grouping");
    QTest::addColumn<QList<int>>("flaggedBefore");
    QTest::addColumn<QList<int>>("toggled");
    QTest::addColumn<QStringList>("shape");
    // Message 2 moves to the top and the unflagged rest stays newest first: 4, 3, 1.
    QTest::newRow("newest first, one flagged")
        << "r" << false << "" << QList<int>{} << QList<int>{2} << QStringList{"2", "4", "3", "1"};
    // Message 3 is flagged before 2, yet 2 is listed first. Flagged rows follow the sort among
    // themselves, not the order in which they were flagged.
    QTest::newRow("oldest first, two flagged")
        << "R" << false << "" << QList<int>{} << QList<int>{3, 2} << QStringList{"2", "3", "1", "4"};
    // Message 3 loses its flag and drops back between 4 and 2, while 1 keeps its flag and the top
    // place.
    QTest::newRow("unflagged goes back to its place")
        << "r" << false << "" << QList<int>{1, 3} << QList<int>{3} << QStringList{"1", "4", "3", "2"};
    // A flagged message leaves the header of its sender, so 3 is listed once, under Flagged
    // Messages.
    QTest::newRow("by subject, under Flagged Messages")
        << "S" << false << "F" << QList<int>{} << QList<int>{3}
        << QStringList{"[Flagged Messages]", "  3", "[Ann Example]", "  1", "  2", "  4"};
    QTest::newRow("out of Flagged Messages again")
        << "S" << false << "F" << QList<int>{2, 4} << QList<int>{4}
        << QStringList{"[Flagged Messages]", "  2", "[Ann Example]", "  1", "  3", "  4"};
    // Promotion inside a thread works among siblings: 4 passes 2 and 3 but stays below its root,
    // 1.
    QTest::newRow("among the replies of a thread")
        << "R" << true << "" << QList<int>{} << QList<int>{4} << QStringList{"1", "  4", "  2", "  3"};
}

// "PromoteFlagged": a flag set or cleared while the list shows puts the message where the
// next start's fill puts it.
void TestLiveUpdates::flaggedPromotedLiveAsAfterARestart()
{
    QFETCH(QString, sort);
    QFETCH(bool, threads);
    QFETCH(QString, grouping);
    QFETCH(QList<int>, flaggedBefore);
    QFETCH(QList<int>, toggled);
    QFETCH(QStringList, shape);
    // The expected shapes hold with this setting on, so there is no point in going on without it.
    QVERIFY(Config::getBool(ConfigKey::PromoteFlagged));
    // With threads on, messages 2 to 4 all answer 1 and share its subject; otherwise they are four
    // unrelated mails.
    QList<Mail> mails{mail(1, "a"), mail(2, threads ? "Re: a" : "b", threads ? ref(1) : QString()),
                      mail(3, threads ? "Re: a" : "c", threads ? ref(1) : QString()),
                      mail(4, threads ? "Re: a" : "d", threads ? ref(1) : QString())};
    for (Mail &m : mails)
        m.flags = flaggedBefore.contains(m.number) ? flaggedFlag : IndexFlag::Stored;
    Group *group = folderOf(mails);
    auto list = listOf(group, sort, threads, grouping);
    list->listView()->expandAll();
    // Each message is switched to the opposite of its starting state: those in flaggedBefore lose
    // the flag and the others gain it.
    for (int n : toggled)
        QVERIFY(group->setFlagged(n, !flaggedBefore.contains(n), false));
    list->listView()->expandAll();
    QCOMPARE(outline(list->listView()), shape);
    QCOMPARE(list->listedCount(), 4);

    // The next start: the store written as the program writes it at quit, read back, and
    // the folder shown afresh.
    list.reset();
    // The store is marked loaded and changed before the save, and not loaded before loadGroups
    // further down, so that both work as they would across a quit and a start.
    groupStore().setLoaded(true);
    groupStore().setDirty(true);
    QVERIFY(saveGroups(true));
    // The index and the groups in memory are dropped, so what appears after loadGroups has come
    // from the saved store. The list had to go first because it refers to the group.
    indexDropAllSlotsForTesting();
    deleteAllGroups();
    groupStore().setLoaded(false);
    installMessagePortFakes();
    messageGroups().install(storeForMessages());
    QVERIFY(loadGroups());
    Group *again = nullptr;
    // The old group pointer must not be used after deleteAllGroups, so the folder is looked up
    // again by its name.
    for (Group *each : std::as_const(groupStore().groups()))
        if (each->name(false, false) == QLatin1String("Folder"))
            again = each;
    QVERIFY(again);
    // listOf writes sort, threading and grouping to the loaded group anew, so this comparison
    // depends on the messages and their flags having survived, not on the display settings.
    auto restarted = listOf(again, sort, threads, grouping);
    restarted->listView()->expandAll();
    QCOMPARE(outline(restarted->listView()), shape);
}

// Message 3 is the one unread message and the search starts at 5, below it, so it has to run off
// the end of the list and go on from the top.
void TestLiveUpdates::nextUnreadWrapsIntoClosedThread()
{
    Group *group = folderOf(threeThreads({3}));
    auto list = listOf(group, QString(), true);
    GroupViewerItem *thread = list->findRow(group, 1);
    QVERIFY(!thread->isExpanded());
    // The navigation calls take the group and the number as the starting point and write their
    // answer back into both, so the tests hand over copies.
    Group *g = group;
    int number = 5;
    QVERIFY(list->nextMessage(g, number, true));
    // The closed thread 1 holds the unread reply: its root is reached first, with the
    // thread opened, and the next step lands on the reply.
    QCOMPARE(number, 1);
    QVERIFY(thread->isExpanded());
    QVERIFY(list->nextMessage(g, number, true));
    QCOMPARE(number, 3);
    // The answer in number is not enough: the row reached must be the selected one as well.
    QCOMPARE(list->firstSelectedRow()->number(), 3);
}

// When the current message is itself unread, nextMessage answers with it and does not move on, so
// 4 gives 4. The exception is an unread message that is locked, as message 6 is made here.
void TestLiveUpdates::currentUnreadIsTheAnswer()
{
    QList<Mail> mails = threeThreads({4, 5, 6});
    // Locked as unread, the current message is passed over.
    mails[5].flags |= IndexFlag::LockedUnread | IndexFlag::Locked;
    Group *group = folderOf(mails);
    auto list = listOf(group, QString(), true);
    Group *g = group;
    int number = 4;
    QVERIFY(list->nextMessage(g, number, true));
    QCOMPARE(number, 4);
    // The selection and the number are both put on 6. From there the search wraps round, passes
    // the read messages 1 to 3 and stops at 4.
    list->selectRow(list->findRow(group, 6));
    number = 6;
    QVERIFY(list->nextMessage(g, number, true));
    QCOMPARE(number, 4);
}

// With the last argument false, read state does not matter, and message 3, the last, is followed
// by 1. In a list of one row the way round leads back to the start, which counts as finding
// nothing: the call returns false and leaves the number alone.
void TestLiveUpdates::nextMessageWrapsAndOneRowFails()
{
    Group *group = folderOf({mail(1, "A"), mail(2, "B"), mail(3, "C")});
    auto list = listOf(group);
    Group *g = group;
    int number = 3;
    QVERIFY(list->nextMessage(g, number, false));
    QCOMPARE(number, 1);

    Group *single = folderOf({mail(1, "Only")}, "Single");
    auto one = listOf(single);
    g = single;
    number = 1;
    QVERIFY(!one->nextMessage(g, number, false));
    QCOMPARE(number, 1);
}

// Going back from the first row wraps to the very last message, which is reply 6 in the closed
// thread of 5. That thread has to be opened for the reply to be seen. All messages are read here,
// so previousMessage does not look for unread ones.
void TestLiveUpdates::previousFromFirstRowOpensLastThread()
{
    Group *group = folderOf(threeThreads({}));
    auto list = listOf(group, QString(), true);
    Group *g = group;
    int number = 1;
    QVERIFY(list->previousMessage(g, number));
    QCOMPARE(number, 6);
    QVERIFY(list->findRow(group, 5)->isExpanded());
}

// The step back from message 1 lands on a sender header, which has no message. The call still
// returns true, but with number 0 and a null group, so a caller must not take success to mean that
// there is a message.
void TestLiveUpdates::previousThreadOnHeader()
{
    Mail carol = mail(1, "From Carol");
    carol.from = "Carol <carol@example.net>";
    Group *group = folderOf({carol, mail(2, "From Ann")});
    auto list = listOf(group, "S", false, "F");
    Group *g = group;
    int number = 1;
    QVERIFY(list->previousThread(g, number));
    QCOMPARE(number, 0);
    QVERIFY(!g);
    QVERIFY(list->firstSelectedRow()->isHeader());
}

// Leaving thread 1 marks its root and both replies read although the replies were never visited.
// Of the four unread messages one is left, message 4, on which the call arrives and which it does
// not mark.
void TestLiveUpdates::nextThreadMarksSkippedRead()
{
    Group *group = folderOf(threeThreads({1, 2, 3, 4}));
    auto list = listOf(group, QString(), true);
    Group *g = group;
    int number = 1;
    QVERIFY(list->nextThread(g, number, false, true));
    QCOMPARE(number, 4);
    for (int n : {1, 2, 3})
        QVERIFY2(indexIsRead(group, n), qPrintable(QString::number(n)));
    QVERIFY(!indexIsRead(group, 4));
    QCOMPARE(list->listedUnread(), 1);
}

// Messages 1 and 2 of three are moved between two folders that are both on show, so the drop has
// to reach the target list as additions and the source list as removals.
void TestLiveUpdates::dragMoveDeletesEachSourceOnce()
{
    // As start-up does: the message layer names groups through the store's hooks.
    messageFiling().install(storeForMessageFiles());
    auto *source = new Group("Source", GroupType::Folder);
    auto *target = new Group("Target", GroupType::Folder);
    // A result above 0 means the mail was stored. The rest of the test relies on the three mails
    // having the numbers 1 to 3.
    for (int n = 1; n <= 3; ++n)
        QVERIFY(source->storeMessageData(rawMail(n), false, nullptr, 0, 0, false, false, false, 0, 0, false) > 0);
    auto sourceList = listOf(source);
    auto targetList = listOf(target);
    QCOMPARE(targetList->group(), target);
    QVERIFY(target->openCount > 0);
    QCOMPARE(sourceList->listedCount(), 3);

    // The spies are set up before the drop, so a second deletion of one message would show up as
    // an extra entry in gone.
    QSignalSpy deleted(source, &Group::messageDeleted);
    QSignalSpy preDeleted(source, &Group::messagePreDeleted);
    sourceList->selectRow(sourceList->findRow(source, 1));
    // selectRow leaves message 1 selected, and this adds message 2 to the selection.
    sourceList->findRow(source, 2)->setSelected(true);
    int mode = 0;
    std::unique_ptr<QDrag> drag(sourceList->listView()->dragObject(mode));
    QVERIFY(drag);
    // The event keeps just a pointer to the mime data, so drag has to outlive it. Shift is held as
    // for a move, and the action is set once more below so that the result does not depend on how
    // the event derives it from the keys.
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::ShiftModifier);
    drop.setDropAction(Qt::MoveAction);
    QVERIFY(targetList->listView()->acceptsDrop(&drop, nullptr));
    targetList->listView()->dropInto(&drop);

    QCOMPARE(targetList->listedCount(), 2);
    QVERIFY(!source->hasMessage(1) && !source->hasMessage(2));
    QVERIFY(source->hasMessage(3));
    QCOMPARE(sourceList->listedCount(), 1);
    // The end of the drag as a move deletes nothing more.
    sourceList->findRow(source, 3)->setSelected(true);
    // Message 3 is selected by now, so it would be lost if finishDrag deleted the selection.
    sourceList->listView()->finishDrag();
    QVERIFY(source->hasMessage(3));
    QList<int> gone;
    // The second argument of the signal is the message number. The numbers are sorted because the
    // order of the deletions does not matter here.
    for (const QList<QVariant> &call : std::as_const(deleted))
        gone << call.at(1).toInt();
    std::sort(gone.begin(), gone.end());
    QCOMPARE(gone, QList<int>({1, 2}));
    // This is an upper limit: fewer of these notices than deleted messages pass too.
    QVERIFY(preDeleted.size() <= 2);
}

// calls is the whole list of server calls expected, in order, and sourceKept tells whether message
// 1 is still in its folder at the end. The %1 in the append text is filled in by the test, since
// the time is not known until the message is stored.
void TestLiveUpdates::dragMoveWaitsForImapCopy_data()
{
    QTest::addColumn<bool>("imapSource");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("sourceKept");

    const QString append = QStringLiteral("append to Jobs seen 0 answered 0 flagged 0 date %1 from 1 move");
    // From a local folder the message is appended to the server folder. The two rows differ only
    // in whether the server has answered, and the source may go only after the answer.
    QTest::newRow("local source, copy pending") << false << false << QStringList{append} << true;
    QTest::newRow("local source, copy done") << false << true << QStringList{append} << false;
    // On the same server the source is marked deleted once the copy is done; it leaves the
    // list when the folder is expunged.
    QTest::newRow("same server, copy pending")
        << true << false << QStringList{"copy 1 uid 41 to Jobs move"} << true;
    // Uid 41 is the one message 1 is stored with in the test. Marking the source deleted is a call
    // of its own that follows the answered copy.
    QTest::newRow("same server, copy done")
        << true << true << QStringList{"copy 1 uid 41 to Jobs move", "deleted 1 uid 41 on"} << true;
}

// A move has to run in the order copy, answer, delete, or a copy that fails would cost the
// message. The checks before answerAll are therefore the same for all four rows, and the ones
// after it depend on the row.
void TestLiveUpdates::dragMoveWaitsForImapCopy()
{
    QFETCH(bool, imapSource);
    QFETCH(bool, answered);
    QFETCH(QStringList, calls);
    QFETCH(bool, sourceKept);
    messageFiling().install(storeForMessageFiles());
    // The accounts are given the addresses of the connection and of the flag, so both are declared
    // first and outlive them.
    keptfixture::RecordingConnection connection;
    bool connected = true;
    keptfixture::ConnectedAccounts accounts(&connection, &connected);
    InstalledAccounts installed(accounts, &accounts);
    registerFolders();
    listRows().install(messageListsForStore());

    Group *source = imapSource ? keptfixture::imapFolder("INBOX", keptfixture::imapAccount)
                               : new Group("Source", GroupType::Folder);
    Group *target = keptfixture::imapFolder("Jobs", keptfixture::imapAccount);
    const int number = keptfixture::store(source, "<1@x>", false, false, 41);
    QCOMPARE(number, 1);
    const qint64 storedAt = storefixture::recordOf(source, number).storedTime;
    // Just the append texts contain %1. The others are left alone, since arg() on a string without
    // a marker prints a warning.
    for (QString &call : calls)
        if (call.contains(QLatin1String("%1")))
            call = call.arg(storedAt);
    // The second message is never selected, so it shows that the move touches nothing but what was
    // dragged.
    keptfixture::store(source, "<2@x>", false, false, 42);
    auto sourceList = listOf(source);
    auto targetList = listOf(target);
    QCOMPARE(sourceList->listedCount(), 2);
    // Whatever was recorded while the folders were filled and shown is dropped, so the comparison
    // below sees just what the drop causes.
    connection.calls.clear();

    QSignalSpy deleted(source, &Group::messageDeleted);
    sourceList->selectRow(sourceList->findRow(source, number));
    int mode = 0;
    std::unique_ptr<QDrag> drag(sourceList->listView()->dragObject(mode));
    QVERIFY(drag);
    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, Qt::ShiftModifier);
    drop.setDropAction(Qt::MoveAction);
    QVERIFY(targetList->listView()->acceptsDrop(&drop, nullptr));
    targetList->listView()->dropInto(&drop);
    // Nothing is deleted before the server has the copy.
    QVERIFY(source->hasMessage(number));
    QVERIFY(sourceList->findRow(source, number));
    QVERIFY(deleted.isEmpty());
    // Nor at the end of the drag, whatever is selected then.
    sourceList->listView()->finishDrag();
    QVERIFY(source->hasMessage(number));

    // Without this the copy stays pending, as with a server that has not replied yet.
    if (answered)
        connection.answerAll();
    QCOMPARE(connection.calls, calls);
    QCOMPARE(source->hasMessage(number), sourceKept);
    QCOMPARE(bool(sourceList->findRow(source, number)), sourceKept);
    // One row of the table deletes the source, the local one with its copy done. A source on the
    // same server is marked and stays, so no signal is due.
    QCOMPARE(int(deleted.size()), sourceKept ? 0 : 1);
    // The other message is never touched.
    QVERIFY(source->hasMessage(2));
    QCOMPARE(sourceList->listedCount(), sourceKept ? 2 : 1);
    // The drag and the lists go before the groups they refer to, and the store is reset while the
    // connection and the accounts, which are locals of this function, still exist.
    drag.reset();
    sourceList.reset();
    targetList.reset();
    groupfixture::resetStore();
}

// The same raw mail is offered four times. An ordinary folder takes it when no row is given; it is
// refused by the outbox, by that same folder when the invisible root item is given as the row, and
// by a list that was never given a group.
void TestLiveUpdates::dropsRefusedOnOutbox()
{
    Group *outbox = folderOf({}, "Outbox", GroupType::Outbox);
    auto list = listOf(outbox);
    QMimeData data;
    data.setData("message/rfc822", rawMail(1));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!list->listView()->acceptsDrop(&drop, nullptr));
    Group *folder = folderOf({}, "Folder");
    auto other = listOf(folder);
    QVERIFY(other->listView()->acceptsDrop(&drop, nullptr));
    QVERIFY(!other->listView()->acceptsDrop(&drop, other->listView()->invisibleRootItem()));
    MessageList empty(nullptr);
    QVERIFY(!empty.listView()->acceptsDrop(&drop, nullptr));
}

// Of four dropped files two are stored: One.EML, whose upper-case ending shows that case is
// ignored, and two.nws. The text file is passed over without a word, and the missing file is the
// one that is reported.
void TestLiveUpdates::droppedFiles()
{
    auto *target = new Group("Target", GroupType::Folder);
    QTemporaryDir files;
    const QString eml = files.filePath("One.EML");
    const QString nws = files.filePath("two.nws");
    const QString txt = files.filePath("notes.txt");
    const QString missing = files.filePath("gone.eml");
    for (const QString &path : {eml, nws, txt}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The length of the path serves as the mail number. "One.EML" and "two.nws" are equally
        // long, so both files hold the same mail with the same Message-ID, and both must still be
        // stored.
        file.write(rawMail(int(path.size())));
    }
    QMimeData data;
    // The missing file and the text file come before two.nws, so the drop has to carry on after a
    // failure and after a file it does not take.
    data.setUrls({QUrl::fromLocalFile(eml), QUrl::fromLocalFile(missing), QUrl::fromLocalFile(txt),
                  QUrl::fromLocalFile(nws)});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    dropMessageFiles(&drop, target);
    QCOMPARE(indexNumbers(target).size(), 2);
    QCOMPARE(messages->texts(), QStringList({QStringLiteral("Failed to read file '%1'").arg(missing)}));

    QMimeData raw;
    raw.setData("message/rfc822", rawMail(9));
    QDropEvent rawDrop(QPointF(5, 5), Qt::CopyAction, &raw, Qt::LeftButton, Qt::NoModifier);
    dropRawMessage(&rawDrop, target);
    QCOMPARE(indexNumbers(target).size(), 3);
    // Raw data that is empty stores nothing: the count stays at 3.
    QMimeData empty;
    empty.setData("message/rfc822", QByteArray());
    QDropEvent emptyDrop(QPointF(5, 5), Qt::CopyAction, &empty, Qt::LeftButton, Qt::NoModifier);
    dropRawMessage(&emptyDrop, target);
    QCOMPARE(indexNumbers(target).size(), 3);
}

// Headers are not dragged, and neither are the messages below a selected one. The header of Ann
// alone gives no drag object, though mode is set all the same. With message 1 selected as well,
// the drag holds that one message, and message 2 under the header stays out of it.
void TestLiveUpdates::dragObjectOfSelection()
{
    Mail carol = mail(1, "From Carol");
    carol.from = "Carol <carol@example.net>";
    Group *group = folderOf({carol, mail(2, "From Ann")});
    auto list = listOf(group, "S", false, "F");
    int mode = 0;
    list->listView()->topLevelItem(0)->setSelected(true);
    QVERIFY(!list->listView()->dragObject(mode));
    QCOMPARE(mode, 4);
    list->findRow(group, 1)->setSelected(true);
    std::unique_ptr<QDrag> drag(list->listView()->dragObject(mode));
    QVERIFY(drag);
    auto *data = qobject_cast<MessageDrag *>(drag->mimeData());
    QVERIFY(data);
    QCOMPARE(data->messages.size(), 1);
    QCOMPARE(data->messages.first().number, 1);
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included here,
// after the declaration.
QTEST_MAIN(TestLiveUpdates)
#include "tst_liveupdates.moc"
