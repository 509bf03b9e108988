/*
 * Checks what locking and unlocking a message do to its index record, to the bin files and to the
 * unread count. The clock is held on the 14th, so new messages go to bin 14, and a lock in an
 * ordinary folder moves the entry to bin 0. Tests store a message, change its lock through the
 * Group, then compare the index record with the header found in the bin file at the recorded
 * offset. The outbox and IMAP groups are the exceptions: their entries stay in bin 14.
 */
#include "keptconnectionfixture.h"

#include "store/binfile.h"
#include "store/groupindex.h"
#include "store/grouplist.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <ctime>
#include <memory>

using namespace keptfixture;

namespace {

// 14 December 2026, noon: today's bin is 14.
constexpr qint64 onThe14th = 1797249600;

} // namespace

// QObject has to be the first base class, as moc requires; the fixture is a private base that
// supplies store(), groupStore() and the start and end calls.
class TestLocks : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockMovesIntoBinZero_data();
    void lockMovesIntoBinZero();
    void unlockKeepsBin();
    void unlockingLockedUnreadMarksRead();
    void imapGroupsAreNotLocked();
    void brokenHeaderMarksForRepair();
};

void TestLocks::initTestCase()
{
    startProcess();
}

void TestLocks::init()
{
    // Runs before each test and each data row. With the real clock the bin number would depend on
    // the day of the run, and the comparisons with 14 would fail.
    startTest([] { return onThe14th; }, storefixture::madeUpAccounts(), nullptr, true);
}

void TestLocks::cleanup()
{
    endTest();
}

void TestLocks::lockMovesIntoBinZero_data()
{
    QTest::addColumn<bool>("outbox");
    QTest::addColumn<bool>("unreadLock");
    QTest::newRow("folder, lock") << false << false;
    QTest::newRow("folder, lock unread") << false << true;
    QTest::newRow("outbox, lock") << true << false;
    QTest::newRow("outbox, lock unread") << true << true;
}

void TestLocks::lockMovesIntoBinZero()
{
    QFETCH(bool, outbox);
    QFETCH(bool, unreadLock);
    Group *group = outbox ? groupStore().outbox() : new Group(QStringLiteral("Work"), GroupType::Folder);
    QVERIFY(group);
    // Something already in bin 0, so the moved entry must land behind it.
    const int earlier = store(group, "<0@x>");
    // Locking this one first puts an entry in bin 0, so an entry wrongly written at offset 0 would
    // be noticed.
    QVERIFY(group->setLocked(earlier, true));
    const int number = store(group, "<1@x>", true);
    const IndexRecord before = storefixture::recordOf(group, number);
    QCOMPARE(before.bin, 14);
    const QByteArray bytes = storefixture::storedBytes(group, number);
    QVERIFY(!bytes.isEmpty());
    // The size of bin 0 is read from the file itself, so pending writes must reach it first.
    QVERIFY(group->flush(true));
    const qint64 bin0Size = QFileInfo(group->binPath(0)).size();

    QVERIFY(unreadLock ? group->lockUnread(number) : group->setLocked(number, true));

    const IndexRecord after = storefixture::recordOf(group, number);
    QVERIFY(after.has(IndexFlag::Locked));
    QCOMPARE(after.has(IndexFlag::LockedUnread), unreadLock);
    // Both kinds of lock set Locked; lockUnread also sets LockedUnread and clears Read.
    QCOMPARE(after.has(IndexFlag::Read), !unreadLock);
    QCOMPARE(storefixture::storedBytes(group, number), bytes);
    // In the outbox only the flags change: same bin, same offset, and the header there is not
    // marked Removed.
    if (outbox) {
        QCOMPARE(after.bin, 14);
        QCOMPARE(after.offset, before.offset);
        QVERIFY(!storefixture::binHeaderAt(group->binPath(14), before.offset).has(IndexFlag::Removed));
        return;
    }
    QCOMPARE(after.bin, 0);
    // The entry is appended, so its offset equals the old file size, and the file grows by exactly
    // one header plus the stored text.
    QCOMPARE(qint64(after.offset), bin0Size);
    QCOMPARE(QFileInfo(group->binPath(0)).size(),
             bin0Size + binEntryHeaderSize + after.storedLength);
    const IndexRecord left = storefixture::binHeaderAt(group->binPath(14), before.offset);
    QCOMPARE(left.number, number);
    // The old copy is not cut out of bin 14. Its header keeps the message number and is flagged
    // Removed.
    QVERIFY(left.has(IndexFlag::Removed));
    QCOMPARE(storefixture::binHeaderAt(group->binPath(0), after.offset).number, number);
    // A move is not a new message: only the earlier one and this one count.
    QCOMPARE(group->messageCount, 2);
}

void TestLocks::unlockKeepsBin()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int number = store(group, "<1@x>");
    QVERIFY(group->setLocked(number, true));
    // A lock makes deleteMessage refuse. The same call succeeds at the end, once the lock is gone.
    QVERIFY(!group->deleteMessage(number, false));
    QVERIFY(group->setLocked(number, false));
    const IndexRecord record = storefixture::recordOf(group, number);
    QVERIFY(!record.has(IndexFlag::Locked));
    // Unlocking clears the flag but does not move the entry back to bin 14.
    QCOMPARE(record.bin, 0);
    QVERIFY(group->deleteMessage(number, false));
}

void TestLocks::unlockingLockedUnreadMarksRead()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int number = store(group, "<1@x>", true);
    QCOMPARE(group->unreadCount, 0);
    QVERIFY(group->lockUnread(number));
    // The message was stored as read, so the count goes from 0 to 1 with lockUnread and must
    // return to 0 on unlocking.
    QCOMPARE(group->unreadCount, 1);
    QVERIFY(!storefixture::recordOf(group, number).has(IndexFlag::Read));

    QVERIFY(group->setLocked(number, false));
    const IndexRecord record = storefixture::recordOf(group, number);
    QVERIFY(record.has(IndexFlag::Read));
    QVERIFY(!record.has(IndexFlag::LockedUnread));
    QVERIFY(!record.has(IndexFlag::Locked));
    QCOMPARE(group->unreadCount, 0);
}

void TestLocks::imapGroupsAreNotLocked()
{
    Group *group = imapFolder(QStringLiteral("INBOX"), disabledImapAccount);
    const int number = store(group, "<1@x>");
    // Both calls report success although nothing is locked, so true does not prove that a lock was
    // set.
    QVERIFY(group->setLocked(number, true));
    QVERIFY(group->lockUnread(number));
    const IndexRecord record = storefixture::recordOf(group, number);
    QVERIFY(!record.has(IndexFlag::Locked));
    QVERIFY(!record.has(IndexFlag::LockedUnread));
    QCOMPARE(record.bin, 14);
}

void TestLocks::brokenHeaderMarksForRepair()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int number = store(group, "<1@x>");
    QVERIFY(group->flush(true));
    IndexRecord record = storefixture::recordOf(group, number);
    IndexRecord stale = record;
    // Bin and offset still point at the real entry; only the number differs. If the message is
    // number 1, the record claims 6 while the header on disk says 1.
    stale.number = number + 5; // the header at this offset names another message
    stale.flags |= IndexFlag::Removed;
    QVERIFY(!group->rewriteBinHeader(stale));
    QVERIFY(group->hasFlag(GroupFlag::NeedsRepair));
    // The refused rewrite must leave the header as it was, since it belongs to another message
    // than the record names.
    QCOMPARE(storefixture::binHeaderAt(group->binPath(14), record.offset).number, number);
}

QTEST_GUILESS_MAIN(TestLocks)
#include "tst_locks.moc"
