/*
 * Checks where a message goes when it is deleted from a group or the group is expunged: into the
 * waste basket, away for good, or, in an IMAP folder, no further than a request to the server. The
 * cases store messages in a group, delete or expunge, then compare the return value with the
 * counters, index records and bytes left behind. Requests to the server are recorded in
 * connection.calls and take effect locally once answerAll() runs, while message boxes are
 * collected in messages. Both, like the group store, come from the inherited fixture, which init()
 * starts and cleanup() ends around every case.
 */
#include "keptconnectionfixture.h"

#include "store/groupindex.h"
#include "store/grouplist.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/showmessage.h"

#include <QTest>

#include <ctime>
#include <memory>

using namespace keptfixture;

namespace {

constexpr qint64 fixedNow = 1797314400;

} // namespace

// QObject has to stay the first base, as moc requires. Qt Test runs the private slots in declared
// order and pairs deleteRoutes with deleteRoutes_data by name; init() and cleanup() surround each
// data row, not just each slot.
class TestWasteBasket : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deleteRoutes_data();
    void deleteRoutes();
    void deleteInsideWasteBasket();
    void lockedMessageStays();
    void checkUnlockedText();
    void missingMessage();
    void imapDeleteMarksOnly();
    void expungeLocal();
    void expungeImap();

};

void TestWasteBasket::initTestCase()
{
    startProcess();
}

void TestWasteBasket::init()
{
    startTest([] { return fixedNow; }, true);
    // The cases dereference wasteBasket() without checking it. A failure here makes Qt Test skip
    // the case instead of letting it crash.
    QVERIFY(groupStore().wasteBasket());
}

void TestWasteBasket::cleanup()
{
    endTest();
}

void TestWasteBasket::deleteRoutes_data()
{
    QTest::addColumn<bool>("useWasteBasket");  // the caller's wish
    QTest::addColumn<bool>("settingWaste");    // "UseWasteBasket"
    QTest::addColumn<bool>("newsgroup");
    QTest::addColumn<bool>("settingNews");     // "UseWasteBasketForNews"
    QTest::addColumn<bool>("markRead");        // "MarkWasteAsRead"
    QTest::addColumn<bool>("intoWaste");

    for (const bool wish : {false, true}) {
        for (const bool setting : {false, true}) {
            for (const bool news : {false, true}) {
                for (const bool forNews : {false, true}) {
                    for (const bool markRead : {false, true}) {
                        // The caller's wish and the general setting must both be on, and a
                        // newsgroup needs its own setting as well. For a folder forNews makes no
                        // difference: wish 1, setting 1, forNews 0 gives true, while the same row
                        // for a newsgroup gives false. Of the 32 rows, 6 expect the basket.
                        const bool into = wish && setting && (!news || forNews);
                        QTest::newRow(qPrintable(
                            QStringLiteral("wish %1 setting %2 %3 news %4 markread %5")
                                .arg(wish)
                                .arg(setting)
                                .arg(news ? QStringLiteral("newsgroup") : QStringLiteral("folder"))
                                .arg(forNews)
                                .arg(markRead)))
                            << wish << setting << news << forNews << markRead << into;
                    }
                }
            }
        }
    }
}

void TestWasteBasket::deleteRoutes()
{
    QFETCH(bool, useWasteBasket);
    QFETCH(bool, newsgroup);
    QFETCH(bool, markRead);
    QFETCH(bool, intoWaste);
    QFETCH(bool, settingWaste);
    QFETCH(bool, settingNews);
    Config::setBool(ConfigKey::UseWasteBasket, settingWaste);
    Config::setBool(ConfigKey::UseWasteBasketForNews, settingNews);
    Config::setBool(ConfigKey::MarkWasteAsRead, markRead);

    auto *group = new Group(newsgroup ? QStringLiteral("comp.lang.c") : QStringLiteral("Work"),
                            newsgroup ? GroupType::Newsgroup : GroupType::Folder);
    // The message starts unread and flagged, so the checks at the end can tell a kept state from
    // one changed by MarkWasteAsRead.
    const int number = store(group, "<1@x>", false, true);
    QVERIFY(number > 0);
    // Read before the deletion, since afterwards the group no longer has the message to compare
    // with.
    const QByteArray bytes = storefixture::storedBytes(group, number);
    const int wasteBefore = groupStore().wasteBasket()->messageCount;

    QVERIFY(group->deleteMessage(number, useWasteBasket));
    QVERIFY(!group->hasMessage(number));
    QCOMPARE(group->messageCount, 0);
    QCOMPARE(group->unreadCount, 0);
    QCOMPARE(group->flaggedCount, 0);
    QCOMPARE(groupStore().wasteBasket()->messageCount, wasteBefore + (intoWaste ? 1 : 0));
    if (!intoWaste)
        return;
    // The message gets a number of the basket's own. As the latest arrival it holds the highest
    // one.
    const int binned = groupStore().wasteBasket()->highestNumber;
    QCOMPARE(storefixture::storedBytes(groupStore().wasteBasket(), binned), bytes);
    QCOMPARE(indexOriginalGroup(groupStore().wasteBasket(), binned), group);
    const IndexRecord record = storefixture::recordOf(groupStore().wasteBasket(), binned);
    // Marking waste as read also takes the flag off; with the setting off, both states survive the
    // move.
    QCOMPARE(record.has(IndexFlag::Read), markRead);
    QCOMPARE(record.has(IndexFlag::Flagged), !markRead);
    // These totals are absolute, unlike messageCount above, so they rely on a basket that starts
    // without unread or flagged messages.
    QCOMPARE(groupStore().wasteBasket()->unreadCount, markRead ? 0 : 1);
    QCOMPARE(groupStore().wasteBasket()->flaggedCount, markRead ? 0 : 1);
}

// Deleting from the basket itself must remove the message even though the wish and the setting
// both ask for the basket. The count catches a message filed there again under a new number, which
// hasMessage() alone would miss.
void TestWasteBasket::deleteInsideWasteBasket()
{
    Config::setBool(ConfigKey::UseWasteBasket, true);
    const int number = store(groupStore().wasteBasket(), "<1@x>");
    const int count = groupStore().wasteBasket()->messageCount;
    QVERIFY(groupStore().wasteBasket()->deleteMessage(number, true));
    QVERIFY(!groupStore().wasteBasket()->hasMessage(number));
    QCOMPARE(groupStore().wasteBasket()->messageCount, count - 1);
}

// A lock refuses both routes, and the unchanged basket count shows that no copy was made before
// the refusal.
void TestWasteBasket::lockedMessageStays()
{
    Config::setBool(ConfigKey::UseWasteBasket, true);
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int number = store(group, "<1@x>");
    QVERIFY(group->setLocked(number, true));
    const int wasteBefore = groupStore().wasteBasket()->messageCount;
    QVERIFY(!group->deleteMessage(number, true));
    QVERIFY(!group->deleteMessage(number, false));
    QVERIFY(group->hasMessage(number));
    QCOMPARE(groupStore().wasteBasket()->messageCount, wasteBefore);
}

// The check is silent for an unlocked message and reports exactly one box for a locked one, so
// reports().first() below is that box.
void TestWasteBasket::checkUnlockedText()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int number = store(group, "<1@x>");
    QVERIFY(group->checkUnlocked(number));
    QVERIFY(messages->texts().isEmpty());
    QVERIFY(group->setLocked(number, true));
    QVERIFY(!group->checkUnlocked(number));
    QCOMPARE(messages->texts(),
             QStringList{QStringLiteral(
                 "You are attempting to delete or move a locked message.\n"
                 "To do this you must first unlock the message and then\n"
                 "reattempt the operation.")});
    QCOMPARE(messages->reports().first().level, int(MessageInformation));
}

void TestWasteBasket::missingMessage()
{
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    store(group, "<1@x>");
    QVERIFY(!group->deleteMessage(42, false));
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Message not found")});
    // Without this the box of the first attempt would still be listed and the silent attempt could
    // not be told apart.
    messages->clear();
    // The fourth argument suppresses the box; the call still returns false.
    QVERIFY(!group->deleteMessage(42, false, false, true));
    QVERIFY(messages->texts().isEmpty());
}

void TestWasteBasket::imapDeleteMarksOnly()
{
    Config::setBool(ConfigKey::UseWasteBasket, true);
    Group *group = imapFolder(QStringLiteral("INBOX"), imapAccount);
    const int number = store(group, "<1@x>", false, false, 77);
    const int wasteBefore = groupStore().wasteBasket()->messageCount;
    QVERIFY(group->deleteMessage(number, true));
    QCOMPARE(connection.calls,
             QStringList{QStringLiteral("deleted %1 uid 77 on").arg(number)});
    // A true result means the request was sent. The Deleted flag waits for the server's answer.
    QVERIFY(!storefixture::recordOf(group, number).has(IndexFlag::Deleted));
    connection.answerAll();
    QVERIFY(storefixture::recordOf(group, number).has(IndexFlag::Deleted));
    QVERIFY(group->hasMessage(number));
    QCOMPARE(group->messageCount, 1);
    // The basket stays untouched although its setting is on and the caller asked for it.
    QCOMPARE(groupStore().wasteBasket()->messageCount, wasteBefore);

    // The local form, as the client uses once the server has expunged it.
    QVERIFY(group->deleteMessage(number, true, true));
    QVERIFY(!group->hasMessage(number));
    QCOMPARE(group->messageCount, 0);

    const int second = store(group, "<2@x>", false, false, 78);
    // With no connection the deletion is refused outright and the message stays; there is no fall
    // back to a local removal.
    connected = false;
    QVERIFY(!group->deleteMessage(second, true));
    QVERIFY(group->hasMessage(second));
}

// Expunging takes the marked message and leaves the other. The argument true sends it through the
// waste basket, hence one more message there.
void TestWasteBasket::expungeLocal()
{
    Config::setBool(ConfigKey::UseWasteBasket, true);
    auto *group = new Group(QStringLiteral("Work"), GroupType::Folder);
    const int kept = store(group, "<1@x>");
    const int marked = store(group, "<2@x>");
    QVERIFY(group->setDeleted(marked, true));
    const int wasteBefore = groupStore().wasteBasket()->messageCount;
    QVERIFY(group->expunge(true));
    QVERIFY(group->hasMessage(kept));
    QVERIFY(!group->hasMessage(marked));
    QCOMPARE(group->messageCount, 1);
    QCOMPARE(groupStore().wasteBasket()->messageCount, wasteBefore + 1);
}

// For an IMAP folder expunging becomes one request naming the folder, sent even though no message
// here was marked deleted, and it fails when disconnected.
void TestWasteBasket::expungeImap()
{
    Group *group = imapFolder(QStringLiteral("INBOX"), imapAccount);
    store(group, "<1@x>", false, false, 5);
    QVERIFY(group->expunge(false));
    QCOMPARE(connection.calls, QStringList{QStringLiteral("expunge INBOX")});
    connected = false;
    QVERIFY(!group->expunge(false));
}

// Runs the cases under a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestWasteBasket)
#include "tst_wastebasket.moc"
