/*
 * Checks what copying or moving a message between groups returns and changes, for local folders
 * and for IMAP folders on the same or another account. The shown returns of copyMessage are the
 * new message's number for a finished local copy, -1 for work left to the connection, and 0 for
 * failure. The fixture's connection records requests as text in connection.calls and holds them
 * until connection.answerAll(), so the tests can look at the store both before and after the
 * server's answer. Each test works on groups it creates itself, between init and cleanup.
 */
#include "keptconnectionfixture.h"

#include "store/groupindex.h"
#include "store/grouplist.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"

#include <QTest>

#include <ctime>
#include <memory>

using namespace keptfixture;

namespace {

// 10 December 2026, 06:00 and 15 December 2026, 06:00 (UTC).
constexpr qint64 storedAt = 1796882400;
// Exactly five days (432000 seconds) after storedAt, so a time or day taken from the original
// message can't pass for one taken at the copy.
constexpr qint64 copiedAt = 1797314400;

} // namespace

class TestCopyMove : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void localCopy_data();
    void localCopy();
    void lockedSourceIsNotMoved();
    void sameAccountServerCopy_data();
    void sameAccountServerCopy();
    void appendToOtherAccount_data();
    void appendToOtherAccount();
    void headerOnlySourceWaitsForBody();
    void queuedCopyWithoutConnection();

private:
    // The function given to startTest reads this member at every call, so assigning to it in the
    // middle of a test moves the clock at once.
    qint64 now = storedAt;
};

void TestCopyMove::initTestCase()
{
    startProcess();
}

void TestCopyMove::init()
{
    // Qt Test runs init before every data row. The reset undoes the later time that a localCopy
    // row leaves behind.
    now = storedAt;
    startTest([this] { return now; }, true);
}

void TestCopyMove::cleanup()
{
    endTest();
}

void TestCopyMove::localCopy_data()
{
    QTest::addColumn<quint32>("sourceFlags");
    QTest::addColumn<quint32>("targetFlags");
    QTest::addColumn<bool>("move");
    // These three marks must survive a move together. The rows after this one cover marks that are
    // dropped or kept singly.
    const quint32 state = IndexFlag::Read | IndexFlag::Replied | IndexFlag::Flagged;
    QTest::newRow("plain copy") << quint32(0) << quint32(0) << false;
    QTest::newRow("plain move") << quint32(0) << quint32(0) << true;
    QTest::newRow("read, replied, flagged carried") << state << state << true;
    QTest::newRow("junk, deleted, dealt-with dropped")
        << quint32(IndexFlag::Junk | IndexFlag::Deleted | IndexFlag::DealtWith) << quint32(0)
        << true;
    QTest::newRow("learned kept") << quint32(IndexFlag::Learned) << quint32(IndexFlag::Learned)
                                  << true;
    QTest::newRow("locked kept (copy)") << quint32(IndexFlag::Locked)
                                        << quint32(IndexFlag::Locked) << false;
}

void TestCopyMove::localCopy()
{
    QFETCH(quint32, sourceFlags);
    QFETCH(quint32, targetFlags);
    QFETCH(bool, move);
    auto *source = new Group(QStringLiteral("Work"), GroupType::Folder);
    auto *target = new Group(QStringLiteral("Archive"), GroupType::Folder);
    // An offset other than zero makes the deadline checkable: it must be counted from the copy,
    // 1797314400 + 3600 = 1797318000, not from the first storing.
    target->deadlineOffset = 3600;
    // Two messages already in the target make 3 the next number there, so the value returned below
    // is shown to be the target's number.
    store(target, "<t1@x>");
    store(target, "<t2@x>");
    const int number = store(source, "<1@x>");
    IndexRecord record = storefixture::recordOf(source, number);
    // Adds to the flags that storing has already set instead of replacing them, so the record goes
    // on describing the stored bytes correctly.
    record.flags |= sourceFlags;
    record.score = 12;
    record.colour = 3;
    QVERIFY(indexReplaceRecord(source, record));
    // Read before the copy, because after a move the source no longer has the message to compare
    // with.
    const QByteArray bytes = storefixture::storedBytes(source, number);

    now = copiedAt;
    const int copied = source->copyMessage(number, target, move);
    QCOMPARE(copied, 3);
    QCOMPARE(storefixture::storedBytes(target, copied), bytes);
    const IndexRecord made = storefixture::recordOf(target, copied);
    // Limits the comparison to the flags under test, as storing may set others. In the junk row
    // the source has Junk, Deleted and DealtWith, and the masked result must be 0.
    const quint32 carried = IndexFlag::Read | IndexFlag::Replied | IndexFlag::Flagged
                            | IndexFlag::Junk | IndexFlag::Deleted | IndexFlag::DealtWith
                            | IndexFlag::Learned | IndexFlag::Locked;
    QCOMPARE(made.flags & carried, targetFlags);
    QCOMPARE(made.storedTime, quint32(copiedAt));
    // A locked copy goes to bin 0. Any other lands in bin 15, matching the 15th, the day of
    // copiedAt, and not the 10th, when the source was stored.
    QCOMPARE(made.bin, (targetFlags & IndexFlag::Locked) ? 0 : 15);
    QCOMPARE(made.deadline, quint32(copiedAt + 3600));
    QCOMPARE(made.score, 12);
    QCOMPARE(made.colour, 3);
    QCOMPARE(target->messageCount, 3);
    QCOMPARE(source->hasMessage(number), !move);
    QCOMPARE(source->messageCount, move ? 0 : 1);
    // Copying between two local folders must finish without a single request to the server.
    QVERIFY(connection.calls.isEmpty());
}

void TestCopyMove::lockedSourceIsNotMoved()
{
    auto *source = new Group(QStringLiteral("Work"), GroupType::Folder);
    auto *target = new Group(QStringLiteral("Archive"), GroupType::Folder);
    const int number = store(source, "<1@x>");
    QVERIFY(source->setLocked(number, true));
    // The copy exists, but a move whose delete fails reports failure.
    QCOMPARE(source->copyMessage(number, target, true), 0);
    // A result of 0 therefore doesn't mean that the target is unchanged: here it has gained a
    // message while the source kept its own.
    QVERIFY(source->hasMessage(number));
    QCOMPARE(target->messageCount, 1);
}

void TestCopyMove::sameAccountServerCopy_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("answered");
    QTest::newRow("copy, answered") << false << true;
    // The silent row leaves the request unanswered, which shows that a move doesn't mark the
    // source as deleted on the strength of the request alone.
    QTest::newRow("move, silent") << true << false;
    QTest::newRow("move, answered") << true << true;
}

void TestCopyMove::sameAccountServerCopy()
{
    QFETCH(bool, move);
    QFETCH(bool, answered);
    Group *source = imapFolder(QStringLiteral("INBOX"), imapAccount);
    Group *target = imapFolder(QStringLiteral("Jobs"), imapAccount);
    const int number = store(source, "<1@x>", false, false, 314);

    QCOMPARE(source->copyMessage(number, target, move), -1);
    QCOMPARE(connection.calls,
             QStringList{QStringLiteral("copy %1 uid 314 to Jobs%2")
                             .arg(number)
                             .arg(move ? QStringLiteral(" move") : QString())});
    // Nothing changes before the server has answered.
    QVERIFY(source->hasMessage(number));
    QCOMPARE(target->messageCount, 0);
    if (answered)
        connection.answerAll();
    // The source goes by the Deleted mark, queued once the copy is done.
    const bool deleteQueued = move && answered;
    // An answered move makes two requests, the copy and then the Deleted mark. A plain copy or an
    // unanswered move stops at one.
    QCOMPARE(connection.calls.size(), deleteQueued ? 2 : 1);
    if (deleteQueued)
        QCOMPARE(connection.calls.last(), QStringLiteral("deleted %1 uid 314 on").arg(number));
    QVERIFY(source->hasMessage(number));
}

void TestCopyMove::appendToOtherAccount_data()
{
    QTest::addColumn<bool>("localSource");
    QTest::addColumn<bool>("move");
    QTest::newRow("local folder, move") << true << true;
    QTest::newRow("local folder, copy") << true << false;
    QTest::newRow("other account, move") << false << true;
}

void TestCopyMove::appendToOtherAccount()
{
    QFETCH(bool, localSource);
    QFETCH(bool, move);
    Group *source = localSource ? new Group(QStringLiteral("Work"), GroupType::Folder)
                                : imapFolder(QStringLiteral("INBOX"), otherImapAccount);
    Group *target = imapFolder(QStringLiteral("Jobs"), imapAccount);
    // The two true values reappear as "seen 1" and "flagged 1" in the expected request, while
    // "answered 0" shows that the reply mark stays unset.
    const int number = store(source, "<1@x>", true, true, 9);
    const QByteArray bytes = storefixture::storedBytes(source, number);

    QCOMPARE(source->copyMessage(number, target, move), -1);
    QCOMPARE(connection.calls,
             QStringList{QStringLiteral("append to Jobs seen 1 answered 0 flagged 1 date %1 "
                                        "from %2%3")
                             .arg(storedAt)
                             .arg(number)
                             .arg(move ? QStringLiteral(" move") : QString())});
    QCOMPARE(connection.appended, QList<QByteArray>{bytes});
    // The source must outlast the request, since until the answer comes it may be the only
    // complete copy.
    QVERIFY(source->hasMessage(number));
    connection.answerAll();
    // After the answer, a local source is deleted directly, whereas a source on another account
    // needs a second request to its own server.
    if (localSource)
        QCOMPARE(source->hasMessage(number), !move);
    else
        QCOMPARE(connection.calls.size(), move ? 2 : 1);
}

void TestCopyMove::headerOnlySourceWaitsForBody()
{
    Config::setBool(ConfigKey::AutoFetchBodies, true);
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    Group *source = imapFolder(QStringLiteral("INBOX"), imapAccount);
    auto *target = new Group(QStringLiteral("Archive"), GroupType::Folder);
    // The last argument stores the header alone. The uid 55 is the key under which the full body
    // is registered with the connection below.
    const int number = store(source, "<1@x>", false, false, 55, true);
    const QByteArray full = storefixture::mail("<1@x>", "Subject <1@x>", "The whole body.\n");
    connection.bodies.insert(QStringLiteral("55"), full);

    QCOMPARE(source->copyMessage(number, target, false), -1);
    QCOMPARE(connection.calls, QStringList{QStringLiteral("body uid 55")});
    // The copy is parked in the source group until the body arrives, and the target stays empty
    // meanwhile.
    QCOMPARE(source->pendingCopies.size(), 1);
    QCOMPARE(target->messageCount, 0);

    connection.answerAll();
    QVERIFY(source->pendingCopies.isEmpty());
    QCOMPARE(target->messageCount, 1);
    // The copy's number was not returned, as the call gave -1, so it is looked up as the target's
    // highest number.
    QCOMPARE(storefixture::storedBytes(target, target->highestNumber), full);
    QVERIFY(!storefixture::recordOf(target, target->highestNumber).has(IndexFlag::HeaderOnly));

    // A second arrival of the same body runs nothing again.
    QByteArray again = full;
    // The first arrival emptied pendingCopies, so this one finds no copy to run and the target's
    // count stays at 1.
    source->slotMessageFetched(source, number, again);
    QCOMPARE(target->messageCount, 1);
}

void TestCopyMove::queuedCopyWithoutConnection()
{
    Group *source = imapFolder(QStringLiteral("INBOX"), imapAccount);
    Group *sameAccount = imapFolder(QStringLiteral("Jobs"), imapAccount);
    Group *otherAccount = imapFolder(QStringLiteral("Elsewhere"), otherImapAccount);
    const int number = store(source, "<1@x>", false, false, 8);
    // First there is no connection at all, then one that refuses requests. Both must give 0 and
    // not -1, or the caller would wait for an answer that can't come.
    connected = false;
    QCOMPARE(source->copyMessage(number, sameAccount, true), 0);
    QCOMPARE(source->copyMessage(number, otherAccount, true), 0);
    connected = true;
    connection.refuse = true;
    QCOMPARE(source->copyMessage(number, sameAccount, true), 0);
    QCOMPARE(source->copyMessage(number, otherAccount, true), 0);
    // All four failed calls were moves, yet the source message must still be there.
    QVERIFY(source->hasMessage(number));
}

QTEST_GUILESS_MAIN(TestCopyMove)
#include "tst_copymove.moc"
