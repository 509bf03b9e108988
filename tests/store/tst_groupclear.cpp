// Emptying and deleting groups, and the Message-ID refs of messages that are gone.
#include "keptconnectionfixture.h"
#include "maintenancefixture.h"
#include "testfiles.h"

#include "store/grouplist.h"
#include "store/groupsfile.h"
#include "store/idrebuild.h"
#include "toolkit/settings/config.h"

#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace maintenancefixture;
using namespace storefixture;

// Each test starts from startTest() in init() and ends with endTest() in cleanup(). The waste
// basket is the one group that outlives a test here, so cleanup() empties it by hand. Message
// numbers and Message-ID refs in it would otherwise reach into the next test.
class TestGroupClear : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nextNumberAfterClearIsOne();
    void emptiedWasteBasketForgetsOldIds();
    void deletingWasteBasketKeepsIt();
    void folderWithChildrenGoesUnderWasteBasket_data();
    void folderWithChildrenGoesUnderWasteBasket();
    void localDeleteRemovesTree();
    void imapDeleteWaitsForServer_data();
    void imapDeleteWaitsForServer();
    void rebuildGivesOneRefPerLiveCopy();
    void removeGroupIdsRewritesLog();

private:
    Group *newFolder(const QString &name, Group *parent = nullptr);

};

void TestGroupClear::initTestCase()
{
    startProcess();
    // cleanup() and several tests use the waste basket without a null check. A failure here ends
    // the run before any of them starts.
    QVERIFY(groupStore().wasteBasket());
}

void TestGroupClear::init()
{
    startTest();
}

void TestGroupClear::cleanup()
{
    endTest();
    groupStore().wasteBasket()->clear(false);
}

Group *TestGroupClear::newFolder(const QString &name, Group *parent)
{
    return keep(new Group(name, GroupType::Folder, parent));
}

// Numbers 1 and 2 are given out before the clear, so the number 1 returned afterwards shows that
// numbering starts afresh.
void TestGroupClear::nextNumberAfterClearIsOne()
{
    Group *group = newFolder(QStringLiteral("Cleared"));
    storeOn(group, 0, mail("<c1@x>", "One"));
    // Stored unread and flagged, so the flagged count is not zero before the clear.
    storeOn(group, 0, mail("<c2@x>", "Two"), false, true);
    // The repair mark is set on purpose: clear() must drop it along with the messages.
    group->markNeedsRepair(false);
    QVERIFY(group->clear(false));
    QCOMPARE(group->messageCount, 0);
    QCOMPARE(group->unreadCount, 0);
    QCOMPARE(group->flaggedCount, 0);
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    // The message and index files go, but the Group file stays, because the group is emptied and
    // not deleted.
    QVERIFY(!QFileInfo::exists(group->binPath(15)));
    QVERIFY(!QFileInfo::exists(group->filePath(QStringLiteral("Index"))));
    QVERIFY(QFileInfo::exists(group->filePath(QStringLiteral("Group"))));
    QCOMPARE(storeOn(group, 0, mail("<c3@x>", "Three")), 1);
    // Reading message 1 back must give the third mail. The bytes of the first one, which had the
    // same number, must not come up again.
    QCOMPARE(storedBytes(group, 1), mail("<c3@x>", "Three"));
    QCOMPARE(group->messageCount, 1);
}

// Deleting the waste basket empties it and keeps the same Group object, so its id stays in use.
// Old refs to that id therefore have to go with the messages.
void TestGroupClear::emptiedWasteBasketForgetsOldIds()
{
    Group *basket = groupStore().wasteBasket();
    QVERIFY(basket->clear(false));
    storeOn(basket, 0, mail("<old1@x>", "Old one"));
    storeOn(basket, 0, mail("<old2@x>", "Old two"));
    QVERIFY(basket->deleteGroup(true, false));
    QVERIFY(groupStore().wasteBasket() == basket);
    // The new messages get the very numbers the old ones had. A ref left over from old2, (basket
    // id, 2), would now lead to new2, a live but wrong message.
    QCOMPARE(storeOn(basket, 0, mail("<new1@x>", "New one")), 1);
    QCOMPARE(storeOn(basket, 0, mail("<new2@x>", "New two")), 2);

    // Round 0 looks at the table as the delete left it, round 1 after the rebuild from the log,
    // and round 2 after an expiry run.
    for (int round = 0; round < 3; ++round) {
        QVERIFY(messageIdTable().findMessagesById(QStringLiteral("old1@x")).isEmpty());
        QVERIFY(messageIdTable().findMessagesById(QStringLiteral("old2@x")).isEmpty());
        QVERIFY(!messageIdTable().isIdStored(QStringLiteral("<old2@x>"), true, false));
        QCOMPARE(messageIdTable().findMessagesById(QStringLiteral("new2@x")),
                 (StoredCopyList{{basket->id, 2}}));
        // The log is what rebuildIdIndex() reads, so an old id still in it would come back with
        // the next rebuild.
        QVERIFY(!fileBytes(messageIdTable().logPath()).contains("old1@x"));
        // The table made again from its log, and the daily expiry, bring nothing back.
        if (round == 0)
            QVERIFY(messageIdTable().rebuildIdIndex());
        else
            QVERIFY(messageIdTable().expireIds(true));
    }
}

void TestGroupClear::deletingWasteBasketKeepsIt()
{
    // A QPointer turns null when its object is destroyed, so the test can ask about the group
    // afterwards without touching freed memory.
    QPointer<Group> inside = newFolder(QStringLiteral("Inside"), groupStore().wasteBasket());
    storeOn(inside, 0, mail("<in@x>", "In"));
    storeOn(groupStore().wasteBasket(), 0, mail("<wb@x>", "Basket"));
    Group *basket = groupStore().wasteBasket();
    // Groups inside the basket are destroyed, while the basket itself is only emptied and keeps
    // its Group file.
    QVERIFY(basket->deleteGroup(true, false));
    QVERIFY(!inside);
    QCOMPARE(groupStore().wasteBasket(), basket);
    QCOMPARE(basket->messageCount, 0);
    QVERIFY(QFileInfo::exists(basket->filePath(QStringLiteral("Group"))));
}

void TestGroupClear::folderWithChildrenGoesUnderWasteBasket_data()
{
    QTest::addColumn<bool>("markRead");
    QTest::newRow("MarkWasteAsRead off") << false;
    QTest::newRow("MarkWasteAsRead on") << true;
}

void TestGroupClear::folderWithChildrenGoesUnderWasteBasket()
{
    QFETCH(bool, markRead);
    // With the waste basket in use, deleteGroup() moves a folder there instead of removing it from
    // the disk.
    Config::setBool(ConfigKey::UseWasteBasket, true);
    Config::setBool(ConfigKey::MarkWasteAsRead, markRead);
    Group *folder = newFolder(QStringLiteral("Parent"));
    Group *child = newFolder(QStringLiteral("Child"), folder);
    const int n = storeOn(folder, 0, mail("<p@x>", "P"), false, true);
    QVERIFY(folder->deleteGroup(true, false));
    QCOMPARE(folder->parentId, groupStore().wasteBasket()->id);
    // Only the top folder gets a new parent. The child still hangs under it and counts as in the
    // basket through that chain.
    QCOMPARE(child->parentId, folder->id);
    QVERIFY(isInWasteBasket(child));
    // The message was stored unread and flagged. With MarkWasteAsRead on it becomes read, loses
    // its flag and the unread count drops from 1 to 0; with it off all three stay as they were.
    QCOMPARE(indexIsRead(folder, n), markRead);
    QCOMPARE(indexIsFlagged(folder, n), !markRead);
    QCOMPARE(folder->unreadCount, markRead ? 0 : 1);
}

void TestGroupClear::localDeleteRemovesTree()
{
    Config::setBool(ConfigKey::UseWasteBasket, false);
    QPointer<Group> folder = newFolder(QStringLiteral("Gone"));
    QPointer<Group> child = newFolder(QStringLiteral("Gone too"), folder);
    storeOn(child, 0, mail("<gone@x>", "Gone"));
    // Noted now, because the child no longer exists when the directory is checked.
    const QString directory = child->directory();
    QList<Group *> deleted;
    // Only the child is connected, so one entry means it announced its own end once, although the
    // parent was the one deleted. The stored pointers are counted and must not be dereferenced,
    // since the group is gone by then.
    connect(child, &Group::groupDeleted, this, [&deleted](Group *g) { deleted << g; });
    QVERIFY(folder->deleteGroup(true, false));
    QVERIFY(!folder);
    QVERIFY(!child);
    QCOMPARE(deleted.size(), 1);
    QVERIFY(!QFileInfo::exists(directory));
}

void TestGroupClear::imapDeleteWaitsForServer_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("queued");
    QTest::newRow("kept connection queues") << true << false << true;
    QTest::newRow("connection refuses") << true << true << false;
    QTest::newRow("no kept connection") << false << false << false;
}

void TestGroupClear::imapDeleteWaitsForServer()
{
    QFETCH(bool, connected);
    QFETCH(bool, refuse);
    QFETCH(bool, queued);
    // The connection and the accounts are handed on by address, so they are declared before what
    // is built on them and are destroyed after it.
    keptfixture::RecordingConnection connection;
    connection.refuse = refuse;
    keptfixture::ConnectedAccounts accounts(&connection, &connected);
    InstalledAccounts installed(accounts, &accounts);
    // Switched on to show that an IMAP folder stays out of the basket even when local folders
    // would go there.
    Config::setBool(ConfigKey::UseWasteBasket, true);
    QPointer<Group> folder = keptfixture::imapFolder(QStringLiteral("Projects.Old"), 0);
    made.append(folder);
    folder->accountId = keptfixture::imapAccount;
    folder->uidValidity = 77;
    storeOn(folder, 0, mail("<imapdel@x>", "On the server"));
    // The groups file must name the folder beforehand, or its absence at the end would prove
    // nothing.
    groupStore().setDirty(true);
    QVERIFY(writeGroupsFile());
    const QString directory = folder->directory();
    QVERIFY(QFileInfo::exists(folder->filePath(QStringLiteral("IMAP"))));

    // The return value says whether the request was queued, not whether the folder is gone.
    QCOMPARE(folder->deleteGroup(true, false), queued);
    // Nothing changes locally before the server has answered, and no IMAP folder goes
    // into the waste basket.
    QVERIFY(folder);
    QVERIFY(!isInWasteBasket(folder));
    QCOMPARE(folder->messageCount, 1);
    const QString call = QStringLiteral("delete folder Projects.Old");
    QCOMPARE(connection.calls, connected ? QStringList{refuse ? call + QStringLiteral(" refused")
                                                              : call}
                                         : QStringList());

    // The client's answer deletes the group locally, leaving nothing of it on the disk,
    // and the groups file no longer names it.
    const int id = folder->id;
    // Only a queued request has an answer that deletes the folder. After a refusal, or without a
    // connection, the object, its directory and its entry in the groups file all stay.
    connection.answerAll();
    QCOMPARE(folder.isNull(), queued);
    QCOMPARE(QFileInfo::exists(directory), !queued);
    const GroupsFileContents written = parseGroupsFile(fileBytes(groupsFilePath()));
    const bool listed = std::any_of(written.entries.cbegin(), written.entries.cend(),
                                    [id](const GroupsFileEntry &e) { return e.id == id; });
    QCOMPARE(listed, !queued);
}

void TestGroupClear::rebuildGivesOneRefPerLiveCopy()
{
    Group *a = newFolder(QStringLiteral("A"));
    Group *b = newFolder(QStringLiteral("B"));
    const QByteArray shared = mail("<shared@x>", "Shared");
    const int inA = storeOn(a, 0, shared);
    const int inB = storeOn(b, 0, shared);
    const int deleted = storeOn(a, 0, mail("<deleted@x>", "Deleted"));
    const int marked = storeOn(a, 0, mail("<marked@x>", "Marked"));
    // Names the copy in A a second time; after the rebuild there must still be just one ref for
    // it.
    QVERIFY(messageIdTable().addMessageId(QStringLiteral("<shared@x>"), a->id, inA, true));
    // Two ways for a message to be gone: this one is deleted from the group, while the next is
    // only marked as deleted in the index. Neither may have a ref after the rebuild.
    QVERIFY(a->deleteMessage(deleted, false, true, true));
    a->flush(true);
    QVERIFY(indexSetDeleted(a, marked, true));
    a->flush(true);
    b->flush(true);

    QVERIFY(rebuildIdDatabase());
    QCOMPARE(messageIdTable().findMessagesById(QStringLiteral("shared@x")),
             (StoredCopyList{{a->id, inA}, {b->id, inB}}));
    QVERIFY(messageIdTable().findMessagesById(QStringLiteral("deleted@x")).isEmpty());
    QVERIFY(messageIdTable().findMessagesById(QStringLiteral("marked@x")).isEmpty());
    // One mention for each live copy. Refs logged before the rebuild must not stay beside the new
    // ones.
    QCOMPARE(fileBytes(messageIdTable().logPath()).count("shared@x"), 2);
    // Made again from the log, the table says the same.
    QVERIFY(messageIdTable().rebuildIdIndex());
    QCOMPARE(messageIdTable().findMessagesById(QStringLiteral("shared@x")).size(), 2);
}

void TestGroupClear::removeGroupIdsRewritesLog()
{
    QTemporaryDir dir;
    MessageIdTable table(dir.path());
    // A line holds an id and its (group, number) pairs. Group 15 is there because a careless
    // search for group 5 could match the end of it.
    putFile(dir.path() + QStringLiteral("/MsgIDs"),
            "a@x (5,1)\nb@x (6,2)\nc@x (5,3) (6,4)\nd@x (15,1)\n");
    QVERIFY(table.rebuildIdIndex());
    // A line the rewrite does not understand stays as it is.
    putFile(dir.path() + QStringLiteral("/MsgIDs"),
            "a@x (5,1)\nb@x (6,2)\nc@x (5,3) (6,4)\nnopair\nd@x (15,1)\n");
    QVERIFY(table.removeGroupIds(5));
    // Group 5 was the only place of a@x, so that line goes. c@x loses (5,3) and keeps (6,4), and
    // the other lines stay unchanged and in order.
    QCOMPARE(fileBytes(dir.path() + QStringLiteral("/MsgIDs")),
             QByteArray("b@x (6,2)\nc@x (6,4)\nnopair\nd@x (15,1)\n"));
    QVERIFY(table.findMessagesById(QStringLiteral("a@x")).isEmpty());
    QCOMPARE(table.findMessagesById(QStringLiteral("c@x")), (StoredCopyList{{6, 4}}));
    QCOMPARE(table.findMessagesById(QStringLiteral("d@x")), (StoredCopyList{{15, 1}}));
    // No temporary file may be left beside the log after the rewrite.
    QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/MsgIDs~")));
}

QTEST_MAIN(TestGroupClear)
#include "tst_groupclear.moc"
