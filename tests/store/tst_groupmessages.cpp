/*
 * Checks that deleting, reading and flagging single messages keeps a Group's counts, index flags
 * and notifications in step. Each test writes a small group with chosen flags, changes messages
 * through Group, and compares the return value with the counts, index flags, signals or warnings
 * that follow. The store is reset before and after every run, so groups do not carry over. The
 * last test repeats the read change on an IMAP folder, where the index also notes that a change is
 * waiting to be synced.
 */
#include "groupfixture.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "store/storeevents.h"
#include "toolkit/util/clock.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace groupfixture;

namespace {

// Seconds since the epoch. init() makes the clock return this value, so time does not move during
// a test.
constexpr qint64 fixedNow = 1797314400;

} // namespace

class TestGroupMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteMessage_data();
    void deleteMessage();
    void deleteMissingWarnsUnlessQuiet();
    void deletedLowestMovesUp();
    void setRead_data();
    void setRead();
    void setFlaggedCounts();
    void imapGroupMarksSync();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestGroupMessages::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
}

void TestGroupMessages::init()
{
    Config::resetToDefaults();
    resetStore();
    setClockForTesting([] { return fixedNow; });
    // The recorder lives for the whole run of the class, so texts from an earlier test have to be
    // dropped here.
    messages->clear();
}

void TestGroupMessages::cleanup()
{
    resetStore();
    setClockForTesting({});
}

void TestGroupMessages::deleteMessage_data()
{
    // The flags are cast to quint32 in the rows because the type streamed into a row must match
    // its column exactly.
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("flagged");
    // Beside message 2: message 1 unread, message 3 unread and flagged.
    QTest::newRow("unread") << quint32(IndexFlag::Stored) << true << 2 << 1;
    // Before the deletion two messages are unread (1 and 3) and two are flagged (2 and 3).
    // Removing message 2 leaves the unread count at 2 and lowers the flagged count to 1.
    QTest::newRow("read and flagged") << quint32(IndexFlag::Read | IndexFlag::Flagged) << true << 2 << 1;
    // A locked message is refused: all three remain, all unread, with only message 3 flagged.
    QTest::newRow("locked stays") << quint32(IndexFlag::Locked) << false << 3 << 1;
}

void TestGroupMessages::deleteMessage()
{
    QFETCH(quint32, flags);
    QFETCH(bool, deleted);
    Group *group = folderWith({record(1), record(2, flags), record(3, IndexFlag::Flagged)},
                              {overviewLine(1, "a", "<1@x>"), overviewLine(2, "b", "<2@x>"),
                               overviewLine(3, "c", "<3@x>")});
    QVERIFY(indexFor(group));
    QList<int> dropped;
    installNoAccounts();
    // Context object for the connection. It is destroyed before the list that the lambda refers
    // to, which ends the connection, so a later event cannot reach a dead local.
    QObject listening;
    QObject::connect(&storeEvents(), &StoreEvents::messageRemoved, &listening,
                     [&dropped](Group *, int number) { dropped << number; });
    QSignalSpy preDeleted(group, &Group::messagePreDeleted);
    QSignalSpy gone(group, &Group::messageDeleted);

    QCOMPARE(group->deleteMessage(2, true), deleted);
    QCOMPARE(group->hasMessage(2), !deleted);
    QCOMPARE(group->messageCount, deleted ? 2 : 3);
    QTEST(group->unreadCount, "unread");
    QTEST(group->flaggedCount, "flagged");
    QCOMPARE(gone.size(), deleted ? 1 : 0);
    // Both signals of the group come as a pair: one each for a deletion, none when it is refused.
    QCOMPARE(preDeleted.size(), gone.size());
    QCOMPARE(dropped, deleted ? QList<int>{2} : QList<int>{});
    // The guard is needed because first() must not be called on an empty list. Argument 1 of the
    // signal is the message number.
    if (deleted)
        QCOMPARE(gone.first().at(1).toInt(), 2);
}

void TestGroupMessages::deleteMissingWarnsUnlessQuiet()
{
    Group *group = folderWith({record(1)}, {overviewLine(1, "a", "<1@x>")});
    QVERIFY(!group->deleteMessage(5, false));
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Message not found")});
    // Emptied between the calls, so that the second check sees only what the quiet call, with true
    // as its fourth argument, recorded.
    messages->clear();
    QVERIFY(!group->deleteMessage(5, false, false, true));
    QVERIFY(messages->texts().isEmpty());
}

void TestGroupMessages::deletedLowestMovesUp()
{
    Group *group = folderWith({record(3), record(5), record(8)},
                              {overviewLine(3, "a", "<3@x>"), overviewLine(5, "b", "<5@x>"),
                               overviewLine(8, "c", "<8@x>")});
    QVERIFY(indexFor(group));
    QCOMPARE(group->lowestNumber, 3);
    // The mark is cleared first, so that isDirty() below can only be answered by the deletion that
    // moves the lowest number.
    groupStore().setDirty(false);
    QVERIFY(group->deleteMessage(3, false));
    QCOMPARE(group->lowestNumber, 5);
    QVERIFY(groupStore().isDirty());
    // Deleting from the top leaves the lowest number alone. The whole run is 3, 5, 5 and then 0,
    // which stands for a group without messages.
    QVERIFY(group->deleteMessage(8, false));
    QCOMPARE(group->lowestNumber, 5);
    QVERIFY(group->deleteMessage(5, false));
    QCOMPARE(group->lowestNumber, 0);
}

void TestGroupMessages::setRead_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("readAfter");
    QTest::addColumn<int>("unreadAfter");
    QTest::addColumn<int>("notices");
    QTest::newRow("unread to read") << quint32(IndexFlag::Stored) << true << true << 0 << 1;
    QTest::newRow("read to unread") << quint32(IndexFlag::Read) << false << false << 1 << 1;
    QTest::newRow("already read") << quint32(IndexFlag::Read) << true << true << 0 << 0;
    // A message held unread stays unread and sends no notice, yet setRead() still returns true, as
    // it does in the other rows. Only a missing message, tried at the end of the test, gives
    // false.
    QTest::newRow("held unread") << quint32(IndexFlag::LockedUnread | IndexFlag::Locked) << true
                                 << false << 1 << 0;
}

void TestGroupMessages::setRead()
{
    QFETCH(quint32, flags);
    QFETCH(bool, read);
    Group *group = folderWith({record(1, flags)}, {overviewLine(1, "a", "<1@x>")});
    QVERIFY(indexFor(group));
    QList<int> refreshed;
    installNoAccounts();
    QObject listening;
    QObject::connect(&storeEvents(), &StoreEvents::messageUpdated, &listening,
                     [&refreshed](Group *, int number) { refreshed << number; });
    QVERIFY(group->setRead(1, read));
    QTEST(indexIsRead(group, 1), "readAfter");
    QTEST(group->unreadCount, "unreadAfter");
    QFETCH(int, notices);
    QCOMPARE(refreshed.size(), notices);
    if (notices)
        QCOMPARE(refreshed.first(), 1);
    // A folder built by folderWith() leaves no sync mark, unlike the IMAP folder in
    // imapGroupMarksSync().
    QVERIFY(!indexSyncPending(group, 1));
    QVERIFY(!group->setRead(2, true));
}

void TestGroupMessages::setFlaggedCounts()
{
    Group *group = folderWith({record(1), record(2, IndexFlag::Flagged)},
                              {overviewLine(1, "a", "<1@x>"), overviewLine(2, "b", "<2@x>")});
    QVERIFY(indexFor(group));
    QCOMPARE(group->flaggedCount, 1);
    QVERIFY(group->setFlagged(1, true));
    QCOMPARE(group->flaggedCount, 2);
    // Flagging a message again succeeds but must not count it twice. The count runs 1, 2, 2 and
    // then 1 once message 2 loses its flag.
    QVERIFY(group->setFlagged(1, true));
    QCOMPARE(group->flaggedCount, 2);
    QVERIFY(group->setFlagged(2, false));
    QCOMPARE(group->flaggedCount, 1);
    QVERIFY(!indexIsFlagged(group, 2));
}

void TestGroupMessages::imapGroupMarksSync()
{
    Group *group = new Group(QStringLiteral("Lists"), GroupType::IMAPFolder);
    putFile(group->filePath(QStringLiteral("Index")), indexFileBytes({record(1), record(2)}));
    putFile(group->filePath(QStringLiteral("Overview")),
            overviewFileBytes({overviewLine(1, "a", "<1@x>"), overviewLine(2, "b", "<2@x>")}));
    QVERIFY(group->setRead(1, true));
    QVERIFY(indexSyncPending(group, 1));
    // With true as the third argument the change leaves no sync mark, although the group is an
    // IMAP folder. The call above, without it, does mark message 1.
    QVERIFY(group->setRead(2, true, true));
    QVERIFY(!indexSyncPending(group, 2));
}

QTEST_GUILESS_MAIN(TestGroupMessages)
#include "tst_groupmessages.moc"
