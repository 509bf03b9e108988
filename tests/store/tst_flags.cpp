/*
 * Checks that changing a message's flags keeps the index record, the group's counts and the calls
 * to an IMAP server in step. A test stores messages, calls a setter and looks at the record and
 * the queued calls; for a connected account it then lets the fake connection answer and looks
 * again, because the change takes effect only with the answer. The connected switch decides
 * whether there is a connection at all. Further tests cover locked messages, numbers without a
 * record, counts set directly and marking a whole group read.
 */
#include "keptconnectionfixture.h"

#include "store/groupindex.h"
#include "store/grouplist.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>

using namespace keptfixture;

namespace {

// 06:00 UTC on 15 December 2026, which the clock gives for the whole of each test.
constexpr qint64 fixedNow = 1797314400;

enum Setter { Read, Replied, Flagged, Junk, Deleted };
// Local is a folder without a server. The others are IMAP folders whose account has a connection
// that queues calls, is disabled, or is in use but has no connection.
enum Route { Local, ImapQueued, ImapDisabled, ImapOffline };

// The default branch stands for Deleted, so a new Setter needs its own case here and in
// callSetter(), or it would be tested as Deleted.
quint32 bitOf(int setter)
{
    switch (setter) {
    case Read:
        return IndexFlag::Read;
    case Replied:
        return IndexFlag::Replied;
    case Flagged:
        return IndexFlag::Flagged;
    case Junk:
        return IndexFlag::Junk;
    default:
        return IndexFlag::Deleted;
    }
}

bool callSetter(Group *group, int setter, int number, bool value)
{
    switch (setter) {
    case Read:
        return group->setRead(number, value);
    case Replied:
        return group->setReplied(number, value);
    case Flagged:
        return group->setFlagged(number, value);
    case Junk:
        return group->setJunk(number, value);
    default:
        return group->setDeleted(number, value);
    }
}

} // namespace

class TestFlags : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void setter_data();
    void setter();
    void lockedUnreadStaysUnread();
    void lockedRefusesDeleted();
    void missingRecord();
    void setCounts_data();
    void setCounts();
    void markAllReadAfterDelete();
    void markAllReadOnServer();

};

void TestFlags::initTestCase()
{
    startProcess();
}

void TestFlags::init()
{
    startTest([] { return fixedNow; }, false);
}

void TestFlags::cleanup()
{
    endTest();
}

void TestFlags::setter_data()
{
    QTest::addColumn<int>("setter");
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("result");
    // The bit right after the call, and after the server's answer.
    QTest::addColumn<bool>("bitAfterCall");
    QTest::addColumn<bool>("bitAfterAnswer");
    QTest::addColumn<int>("serverCalls");
    QTest::addColumn<bool>("syncPending");

    const struct
    {
        const char *name;
        int setter;
    } setters[] = {{"read", Read},
                   {"replied", Replied},
                   {"flagged", Flagged},
                   {"junk", Junk},
                   {"deleted", Deleted}};
    for (const auto &s : setters) {
        const bool junk = s.setter == Junk;
        auto row = [&](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(
                QLatin1String(s.name), QLatin1String(what))));
        };
        // setter, route, current, result, after call, after answer, calls, SyncPending
        row("local off->on") << s.setter << int(Local) << false << true << true << true << 0
                             << false;
        row("local on->on") << s.setter << int(Local) << true << true << true << true << 0
                            << false;
        // The call succeeds and one server call is queued, but the bit stays off until the answer.
        row("imap queued off->on") << s.setter << int(ImapQueued) << false << true << false
                                   << true << 1 << false;
        // Only the junk keywords go out when the state already agrees.
        row("imap queued on->on") << s.setter << int(ImapQueued) << true << true << true
                                  << true << (junk ? 1 : 0) << false;
        // Nothing is sent for a disabled account: the bit changes at once, and SyncPending marks
        // the record as changed on this side only.
        row("disabled account off->on") << s.setter << int(ImapDisabled) << false << true
                                        << true << true << 0 << true;
        // An account in use but without a connection refuses the change, and the record stays as
        // it was.
        row("no connection off->on") << s.setter << int(ImapOffline) << false << false
                                     << false << false << 0 << false;
        // A state that already agrees needs no server, so the call succeeds. Junk fails, because
        // its keywords would still have to go out.
        row("no connection on->on") << s.setter << int(ImapOffline) << true << !junk << true
                                    << true << 0 << false;
    }
}

void TestFlags::setter()
{
    QFETCH(int, setter);
    QFETCH(int, route);
    QFETCH(bool, current);
    const quint32 bit = bitOf(setter);

    Group *group = route == Local ? new Group(QStringLiteral("Work"), GroupType::Folder)
                                  : imapFolder(QStringLiteral("Work"),
                                               route == ImapDisabled ? disabledImapAccount
                                                                     : imapAccount);
    const int number = store(group, "<1@x>", false, false, 41);
    QVERIFY(number > 0);
    const int other = store(group, "<2@x>", true, true, 42);
    QVERIFY(other > 0);
    if (current) {
        // Sets the bit in the index directly, so no server call is queued before the one under
        // test. The counts are then adjusted by hand: message 1 starts unread and unflagged,
        // message 2 read and flagged, so Read takes unreadCount from 1 to 0 and Flagged takes
        // flaggedCount from 1 to 2.
        IndexRecord record = storefixture::recordOf(group, number);
        record.flags |= bit;
        QVERIFY(indexReplaceRecord(group, record));
        group->unreadCount -= setter == Read ? 1 : 0;
        group->flaggedCount += setter == Flagged ? 1 : 0;
    }
    connected = route != ImapOffline;
    const int unreadBefore = group->unreadCount;
    const int flaggedBefore = group->flaggedCount;

    QTEST(callSetter(group, setter, number, true), "result");
    QTEST(storefixture::recordOf(group, number).has(bit), "bitAfterCall");
    QTEST(int(connection.calls.size()), "serverCalls");
    QTEST(storefixture::recordOf(group, number).has(IndexFlag::SyncPending), "syncPending");
    if (!connection.calls.isEmpty())
        QVERIFY2(connection.calls.first().contains(QStringLiteral(" uid 41 on")),
                 qPrintable(connection.calls.first()));

    connection.answerAll();
    QFETCH(bool, bitAfterAnswer);
    QCOMPARE(storefixture::recordOf(group, number).has(bit), bitAfterAnswer);
    // The counts may move only when the bit really changes. In "read imap queued off->on" the bit
    // is on after the answer, so unreadCount goes from 1 to 0; in "read local on->on" it stays at
    // 0.
    const bool changed = bitAfterAnswer && !current;
    QCOMPARE(group->unreadCount, unreadBefore - (setter == Read && changed ? 1 : 0));
    QCOMPARE(group->flaggedCount, flaggedBefore + (setter == Flagged && changed ? 1 : 0));
    // A message marked Deleted still counts; setting the bit does not remove it.
    QCOMPARE(group->messageCount, 2);
    // The other message is never touched.
    QVERIFY(storefixture::recordOf(group, other).has(IndexFlag::Read));
    QVERIFY(storefixture::recordOf(group, other).has(IndexFlag::Flagged));
}

void TestFlags::lockedUnreadStaysUnread()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int number = store(group, "<1@x>");
    QVERIFY(group->lockUnread(number));
    QCOMPARE(group->unreadCount, 1);
    // Made after lockUnread(), so it records only what setRead() sends. That call reports success
    // yet changes neither the record nor the count, and sends no signal.
    QSignalSpy notices(group, &Group::groupUpdated);
    QVERIFY(group->setRead(number, true));
    QVERIFY(!storefixture::recordOf(group, number).has(IndexFlag::Read));
    QCOMPARE(group->unreadCount, 1);
    QCOMPARE(notices.size(), 0);
}

void TestFlags::lockedRefusesDeleted()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int number = store(group, "<1@x>");
    QVERIFY(group->setLocked(number, true));
    QVERIFY(!group->setDeleted(number, true));
    QVERIFY(!storefixture::recordOf(group, number).has(IndexFlag::Deleted));

    // The setter rows show that a disabled account takes flag changes locally, so the refusal here
    // comes from the lock and not from a missing connection.
    Group *imap = imapFolder(QStringLiteral("INBOX"), disabledImapAccount);
    const int locked = store(imap, "<2@x>");
    IndexRecord record = storefixture::recordOf(imap, locked);
    record.flags |= IndexFlag::Locked;
    QVERIFY(indexReplaceRecord(imap, record));
    QVERIFY(!imap->setDeleted(locked, true));
    QVERIFY(!storefixture::recordOf(imap, locked).has(IndexFlag::Deleted));
}

void TestFlags::missingRecord()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    store(group, "<1@x>");
    const int unread = group->unreadCount;
    // The group holds one message, so 99 has no record. Each setter has to refuse it and leave the
    // counts alone.
    for (int setter : {Read, Replied, Flagged, Junk, Deleted})
        QVERIFY(!callSetter(group, setter, 99, true));
    QVERIFY(!group->setLocked(99, true));
    QVERIFY(!group->setLearned(99, true));
    QVERIFY(!group->lockUnread(99));
    QCOMPARE(group->unreadCount, unread);
    QCOMPARE(group->flaggedCount, 0);
}

// An argument of -1 leaves that count as it is: from 10, 4, 2 the arguments -1, 5, -1 give 10, 5,
// 2. Passing values equal to the present ones gives no notice either.
void TestFlags::setCounts_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("flagged");
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<bool>("notice");
    QTest::newRow("only unread") << -1 << 5 << -1 << QList<int>{10, 5, 2} << true;
    QTest::newRow("all same") << 10 << 4 << 2 << QList<int>{10, 4, 2} << false;
    QTest::newRow("all new") << 0 << 0 << 0 << QList<int>{0, 0, 0} << true;
    QTest::newRow("none") << -1 << -1 << -1 << QList<int>{10, 4, 2} << false;
}

void TestFlags::setCounts()
{
    QFETCH(int, total);
    QFETCH(int, unread);
    QFETCH(int, flagged);
    QFETCH(QList<int>, after);
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    group->messageCount = 10;
    group->unreadCount = 4;
    group->flaggedCount = 2;
    // Clears whatever creating the group left, so isDirty() below speaks of setCounts() alone.
    groupStore().setDirty(false);
    QSignalSpy notices(group, &Group::groupUpdated);
    group->setCounts(total, unread, flagged);
    QCOMPARE((QList<int>{group->messageCount, group->unreadCount, group->flaggedCount}), after);
    QTEST(groupStore().isDirty(), "notice");
    // One signal for the whole call, even when all three counts change.
    QTEST(notices.size() == 1, "notice");
}

void TestFlags::markAllReadAfterDelete()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int first = store(group, "<1@x>", false, true);
    const int second = store(group, "<2@x>", false, false);
    const int third = store(group, "<3@x>", true, true);
    QVERIFY(group->deleteMessage(second, false));
    QCOMPARE(group->unreadCount, 1);
    QCOMPARE(group->flaggedCount, 2);

    // With true the flags are cleared as well, also on the third message, which was read already.
    QVERIFY(group->markAllRead(true));
    for (int number : {first, third}) {
        const IndexRecord record = storefixture::recordOf(group, number);
        QVERIFY(record.has(IndexFlag::Read));
        QVERIFY(!record.has(IndexFlag::Flagged));
    }
    QVERIFY(!group->hasMessage(second));
    QCOMPARE(group->unreadCount, 0);
    QCOMPARE(group->flaggedCount, 0);
    QCOMPARE(group->messageCount, 2);
}

void TestFlags::markAllReadOnServer()
{
    Group *group = imapFolder(QStringLiteral("INBOX"), imapAccount);
    const int unread = store(group, "<1@x>", false, false, 11);
    store(group, "<2@x>", true, false, 12);
    QVERIFY(group->markAllRead(false));
    // Only uid 11 goes out, as uid 12 is already read, and the unread count waits for the answer.
    QCOMPARE(connection.calls, QStringList{QStringLiteral("seen %1 uid 11 on").arg(unread)});
    QCOMPARE(group->unreadCount, 1);
    connection.answerAll();
    QCOMPARE(group->unreadCount, 0);

    connected = false;
    // Makes the message unread again although there is no connection, so markAllRead() has
    // something to send and must fail without touching the count.
    QVERIFY(group->setRead(unread, false, true));
    QVERIFY(!group->markAllRead(false));
    QCOMPARE(group->unreadCount, 1);
}

QTEST_GUILESS_MAIN(TestFlags)
#include "tst_flags.moc"
