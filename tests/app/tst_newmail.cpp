/*
 * Drives the new-mail notifier with made-up arrivals and checks the sounds it plays, the rows in
 * its pop-up, and its unread and outbox icons. Three outside parts are replaced for the whole run:
 * the sample player appends paths to a list, the address book returns a set answer, and the
 * message list only collects its rows. Before each test the settings and the store are rebuilt;
 * the test then adjusts them and creates the notifier itself, and cleanup deletes it. Transfers
 * are switched on and off by hand, because the notifier chimes once for each batch of transfers.
 */
#include "../store/groupfixture.h"
#include "installedport.h"
#include "testenvironment.h"

#include "accounts/accountevents.h"
#include "app/appports.h"
#include "app/newmail.h"
#include "app/panes.h"
#include "store/grouptypes.h"
#include "store/overview.h"
#include "toolkit/images.h"
#include "toolkit/platform/soundplayback.h"
#include "toolkit/settings/config.h"

#include <QMenu>
#include <QSet>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The pop-up's message list as the notifier sees it: the rows it was handed, in order. The
// real list (the message list in its new-mail mode) is tested with the folder windows.
class ArrivalsDouble : public GroupViewer
{
public:
    // The fixed arguments follow the order of the factory's parameters; only the parent and the
    // new-mail flag are passed on, so popUpLayout can check what the notifier asked for.
    ArrivalsDouble(QWidget *parent, bool newMailList)
        : GroupViewer(parent, false, false, nullptr, newMailList, false)
    {
    }
    // Takes ownership of the summary: it is freed when the list is cleared or destroyed, so the
    // notifier must hand over a separate object for each row.
    void addMessage(Overview *summary) override { rows.emplace_back(summary); }
    void clear() override { rows.clear(); }

    std::vector<std::unique_ptr<Overview>> rows;
};

ArrivalsDouble *arrivalsOf(NewMail *notifier)
{
    // The cast is unchecked. It holds because initTestCase installs a factory that makes every
    // list an ArrivalsDouble, and that must be in place before the notifier is created.
    return static_cast<ArrivalsDouble *>(notifier->arrivalList());
}

int rowCount(NewMail *notifier)
{
    return int(arrivalsOf(notifier)->rows.size());
}

// The address book's answer for every sender, and the last sender asked about.
class SenderSounds final : public ContactSounds
{
public:
    QString sampleForAddress(const QString &from) override
    {
        askedFor = from;
        return sample;
    }

    QString sample;
    QString askedFor;
};

} // namespace

// The new-mail notifier against a store of an Inbox, an Outbox and a folder: unread flags,
// counts, sounds.
class TestNewMail : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void arrivals_data();
    void arrivals();
    void closingDuringATransferSilencesTheRest();
    void soundChoice_data();
    void soundChoice();
    void trayIconsFollowCounts_data();
    void trayIconsFollowCounts();
    void trayIconsOffAndOnAgain();
    void incomingTransfersReachTheNotifier();
    void popUpLayout();

private:
    // The Inbox's messages of these numbers are read already, the others unread.
    void markRead(const QList<int> &numbers);
    void setCounts(int unread, int waiting);
    // Both counts are refreshed by this one signal from the Inbox; trayIconsFollowCounts relies on
    // it for the Outbox flag too.
    void storeUpdated() { emit inbox->groupUpdated(inbox, 0); }

    TestEnvironment *environment = nullptr;
    // Paths of the sounds the notifier asked for, in order; nothing is actually played.
    QStringList played;
    SenderSounds senders;
    // Declared after senders, so it is destroyed first and never outlives the object it was given.
    std::unique_ptr<InstalledPort<ContactSounds>> sendersPort;
    Group *inbox = nullptr;
    Group *outbox = nullptr;
    Group *folder = nullptr;
};

// Writes an index file for the Inbox holding only these messages, flagged as read. The notifier
// must find the flag there, so this has to run before the arrivals are reported. Numbers that are
// not listed get no record and count as unread.
void TestNewMail::markRead(const QList<int> &numbers)
{
    QList<IndexRecord> records;
    for (int n : numbers)
        records << groupfixture::record(n, IndexFlag::Stored | IndexFlag::Read);
    putFile(inbox->filePath(QStringLiteral("Index")), indexFileBytes(records));
}

// Assigns the counters directly, which emits nothing. A test that wants the notifier to notice
// must call storeUpdated afterwards, and trayIconsOffAndOnAgain makes use of the silence.
void TestNewMail::setCounts(int unread, int waiting)
{
    inbox->unreadCount = unread;
    outbox->messageCount = waiting;
}

void TestNewMail::initTestCase()
{
    environment = new TestEnvironment;
    // The configuration directories are created inside the test environment, so that has to exist
    // first.
    QVERIFY(createConfigDirectories());
    QVERIFY(initImages());
    sendersPort = std::make_unique<InstalledPort<ContactSounds>>(contactSounds(), senders);
    // The function captures this object, which is why cleanupTestCase takes it out again before
    // the object goes away.
    setSamplePlayerForTesting([this](const QString &path) { played << path; });
    setGroupViewerFactory([](QWidget *parent, bool, bool, MainWindow *, bool newMailList, bool) -> GroupViewer * {
        return new ArrivalsDouble(parent, newMailList);
    });
}

// Takes things down in reverse: first the replaced player, factory and address book, then the
// groups, and the environment last because the others were set up inside it.
void TestNewMail::cleanupTestCase()
{
    setSamplePlayerForTesting({});
    setGroupViewerFactory({});
    sendersPort.reset();
    groupfixture::resetStore();
    delete environment;
}

// Leaves a known state but no notifier. Each test creates its own after changing settings, counts
// or the index, so those are in place when it starts.
void TestNewMail::init()
{
    Config::resetStateForTesting();
    Config::setBool(ConfigKey::ChimeNewMail, true);
    Config::setBool(ConfigKey::AnnounceNewArrivals, true);
    Config::setString(ConfigKey::NewMailSample, QStringLiteral("/sounds/default.wav"));
    played.clear();
    // Assigns into the existing object, so the one installed through sendersPort stays the same
    // and only its answer and record are cleared.
    senders = SenderSounds();
    groupfixture::resetStore();
    inbox = new Group(QStringLiteral("Inbox"), GroupType::Inbox);
    outbox = new Group(QStringLiteral("Outbox"), GroupType::Outbox);
    folder = new Group(QStringLiteral("Lists"), GroupType::Folder);
    // Creating a group of these types is enough to make it the store's Inbox or Outbox. If that
    // failed, the notifier would watch other groups than the tests change.
    QCOMPARE(groupStore().inbox(), inbox);
    QCOMPARE(groupStore().outbox(), outbox);
}

void TestNewMail::cleanup()
{
    // Runs after each data row, even when a check failed. After incomingTransfersReachTheNotifier
    // the notifier is already gone, so this call must also work without one.
    deleteNewMailNotifier();
}

void TestNewMail::arrivals_data()
{
    QTest::addColumn<bool>("chime");
    QTest::addColumn<bool>("announce");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("alreadyRead");
    QTest::addColumn<int>("chimes");
    QTest::addColumn<int>("rows");
    QTest::newRow("ten in one transfer: one chime, ten rows") << true << true << 10 << QList<int>{} << 1 << 10;
    QTest::newRow("announcing off: chime, no list") << true << false << 3 << QList<int>{} << 1 << 0;
    QTest::newRow("chime off: silent pop-up") << false << true << 3 << QList<int>{} << 0 << 3;
    QTest::newRow("read by a filter: nothing") << true << true << 2 << QList<int>{1, 2} << 0 << 0;
    // Message 1 is read and must neither add a row nor use up the batch's chime; message 2 then
    // chimes, and messages 2 and 3 make the two rows.
    QTest::newRow("read first, unread later") << true << true << 3 << QList<int>{1} << 1 << 2;
}

void TestNewMail::arrivals()
{
    QFETCH(bool, chime);
    QFETCH(bool, announce);
    QFETCH(int, count);
    QFETCH(QList<int>, alreadyRead);
    QFETCH(int, chimes);
    QFETCH(int, rows);
    Config::setBool(ConfigKey::ChimeNewMail, chime);
    Config::setBool(ConfigKey::AnnounceNewArrivals, announce);
    // Placed before the notifier and the arrivals, since the read flags decide what each arrival
    // does.
    markRead(alreadyRead);
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = NewMail::instance();
    // Opens one batch for all the messages of the row, which is why ten arrivals are expected to
    // chime once.
    notifier->setTransfersActive(true);
    for (int n = 1; n <= count; ++n)
        notifier->messageArrived(inbox, n, QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Subject %1").arg(n));
    QCOMPARE(played.size(), chimes);
    QCOMPARE(rowCount(notifier), rows);
    // The pop-up appears only if it has something to list, so a row with no rows must leave it
    // hidden even when a chime was played.
    QCOMPARE(notifier->isVisible(), rows > 0);
    if (rows > 0) {
        const Overview &first = *arrivalsOf(notifier)->rows.front();
        QCOMPARE(first.from, QStringLiteral("Ann <ann@example.org>"));
        QCOMPARE(first.group, inbox);
        // Each row's own summary, of no group's overview map.
        QVERIFY(first.standalone);
        // The number is checked on the last row only, because the first row is not always message
        // 1: with message 1 read, the front row is message 2 and the back row message 3.
        const Overview &last = *arrivalsOf(notifier)->rows.back();
        QCOMPARE(last.subject, QStringLiteral("Subject %1").arg(count));
        QCOMPARE(last.number, count);
    }
}

// Closing the pop-up means no more interruptions until all transfers are over. The played count is
// followed through the test: one after the first message, still one after the second and third,
// two after the fourth.
void TestNewMail::closingDuringATransferSilencesTheRest()
{
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = NewMail::instance();
    notifier->setTransfersActive(true);
    notifier->messageArrived(inbox, 1, QStringLiteral("a@example.org"), QStringLiteral("one"));
    QVERIFY(notifier->isShown());
    // Rejecting both hides the pop-up and empties its list, so old rows do not come back with the
    // next batch.
    notifier->reject();
    QVERIFY(!notifier->isShown());
    QCOMPARE(rowCount(notifier), 0);
    notifier->messageArrived(inbox, 2, QStringLiteral("a@example.org"), QStringLiteral("two"));
    QVERIFY(!notifier->isShown());
    QCOMPARE(played.size(), 1);
    // Another transfer still running keeps the batch going.
    notifier->setTransfersActive(true);
    notifier->messageArrived(inbox, 3, QStringLiteral("a@example.org"), QStringLiteral("three"));
    QCOMPARE(played.size(), 1);
    // All transfers over: the next batch chimes and pops up again.
    notifier->setTransfersActive(false);
    notifier->setTransfersActive(true);
    notifier->messageArrived(inbox, 4, QStringLiteral("a@example.org"), QStringLiteral("four"));
    QCOMPARE(played.size(), 2);
    QVERIFY(notifier->isShown());
    // Only message 4 is listed: messages 2 and 3, which arrived while the pop-up was silenced, are
    // not carried over into the new batch.
    QCOMPARE(rowCount(notifier), 1);
}

// Each row takes away the first remaining source of a sound, which fixes the order: the sender,
// then the message's group, then the general setting.
void TestNewMail::soundChoice_data()
{
    QTest::addColumn<QString>("contactSound");
    QTest::addColumn<QString>("groupSound");
    QTest::addColumn<QString>("defaultSound");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("the sender's own") << "/s/ann.wav" << "/s/group.wav" << "/s/default.wav" << QStringList{"/s/ann.wav"};
    QTest::newRow("the group's") << "" << "/s/group.wav" << "/s/default.wav" << QStringList{"/s/group.wav"};
    QTest::newRow("the setting") << "" << "" << "/s/default.wav" << QStringList{"/s/default.wav"};
    QTest::newRow("none at all") << "" << "" << "" << QStringList{};
}

void TestNewMail::soundChoice()
{
    QFETCH(QString, contactSound);
    QFETCH(QString, groupSound);
    QFETCH(QString, defaultSound);
    QFETCH(QStringList, expected);
    Config::setString(ConfigKey::NewMailSample, defaultSound);
    senders.sample = contactSound;
    folder->arrivalSound = groupSound;
    // A decoy: the message goes to the folder, so this sound must not be played in any row. It
    // would show up if the notifier took the Inbox's sound instead.
    inbox->arrivalSound = QStringLiteral("/s/another group.wav");
    QVERIFY(createNewMailNotifier());
    // No transfer was announced here, so a fresh notifier must be ready to chime from the start.
    NewMail::instance()->messageArrived(folder, 1, QStringLiteral("Ann <ann@example.org>"), QStringLiteral("hi"));
    QCOMPARE(played, expected);
    QCOMPARE(senders.askedFor, QStringLiteral("Ann <ann@example.org>"));
    // The pop-up comes up with no sound as well.
    QVERIFY(NewMail::instance()->isShown());
}

// The two lists are read in step and must be equally long; the first pair is the state before the
// notifier exists. In the first row the icons go from outbox only, to both, to unread only, to
// none, and to both again.
void TestNewMail::trayIconsFollowCounts_data()
{
    QTest::addColumn<bool>("trayOn");
    QTest::addColumn<QList<int>>("unreadCounts");
    QTest::addColumn<QList<int>>("outboxCounts");
    QTest::newRow("icons on") << true << QList<int>{0, 3, 3, 0, 1} << QList<int>{2, 2, 0, 0, 1};
    QTest::newRow("icons off: flags follow all the same") << false << QList<int>{0, 3, 0} << QList<int>{1, 0, 4};
}

void TestNewMail::trayIconsFollowCounts()
{
    QFETCH(bool, trayOn);
    QFETCH(QList<int>, unreadCounts);
    QFETCH(QList<int>, outboxCounts);
    Config::setBool(ConfigKey::UseSystemTray, trayOn);
    // Set before creation, so that the first pass of the loop can check icons that were brought up
    // with the right state and no update.
    setCounts(unreadCounts.first(), outboxCounts.first());
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = NewMail::instance();
    // With the setting off the icons are not created at all, so their pointers are null and must
    // not be used below.
    QCOMPARE(bool(notifier->unreadTrayIcon()), trayOn);
    QCOMPARE(bool(notifier->outboxTrayIcon()), trayOn);
    for (int i = 0; i < unreadCounts.size(); ++i) {
        const int unread = unreadCounts.at(i);
        const int waiting = outboxCounts.at(i);
        setCounts(unread, waiting);
        if (i > 0)
            storeUpdated();
        else if (!trayOn)
            continue; // without icons the flags are first set by an update
        QCOMPARE(notifier->isUnreadIconShown(), unread != 0);
        QCOMPARE(notifier->isOutboxIconShown(), waiting != 0);
        if (trayOn) {
            QCOMPARE(notifier->unreadTrayIcon()->isVisible(), unread != 0);
            QCOMPARE(notifier->outboxTrayIcon()->isVisible(), waiting != 0);
        }
    }
}

// Turning the icons off destroys them, and turning them on makes new ones from the counts of that
// moment.
void TestNewMail::trayIconsOffAndOnAgain()
{
    Config::setBool(ConfigKey::UseSystemTray, true);
    setCounts(0, 1);
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = NewMail::instance();
    QPointer<QSystemTrayIcon> oldUnread = notifier->unreadTrayIcon();
    notifier->setTrayIconsEnabled(false);
    // The old icon must be gone at once, since no event loop runs between the call and this check.
    QVERIFY(!oldUnread);
    QVERIFY(!notifier->unreadTrayIcon() && !notifier->outboxTrayIcon());
    // No update is signalled after this change, so the new icons can be right only if enabling
    // them reads the counts again: five unread shows one, an empty outbox hides the other.
    setCounts(5, 0);
    notifier->setTrayIconsEnabled(true);
    QVERIFY(notifier->unreadTrayIcon()->isVisible());
    QVERIFY(!notifier->outboxTrayIcon()->isVisible());
    QCOMPARE(notifier->unreadTrayIcon()->contextMenu()->actions().first()->text(), QStringLiteral("&Open"));
    // Asking again with both present makes nothing new.
    QSystemTrayIcon *current = notifier->unreadTrayIcon();
    notifier->setTrayIconsEnabled(true);
    QCOMPARE(notifier->unreadTrayIcon(), current);
}

// Goes through the accounts' signal instead of calling setTransfersActive, so it checks the
// connection as well as the state it leads to.
void TestNewMail::incomingTransfersReachTheNotifier()
{
    QVERIFY(createNewMailNotifier());
    QPointer<NewMail> notifier = NewMail::instance();
    emit accountEvents().incomingTransfersRunning(true);
    notifier->messageArrived(inbox, 1, QStringLiteral("a@example.org"), QStringLiteral("one"));
    // The first message has spent the chime. Hearing again that transfers are running does not
    // bring it back; only their end does.
    QVERIFY(!notifier->isChimeArmed());
    emit accountEvents().incomingTransfersRunning(true);
    QVERIFY(!notifier->isChimeArmed());
    emit accountEvents().incomingTransfersRunning(false);
    QVERIFY(notifier->isChimeArmed());
    deleteNewMailNotifier();
    QVERIFY(!notifier);
    // The accounts may still report transfers after quit began; nothing is left to hear them.
    emit accountEvents().incomingTransfersRunning(false);
}

void TestNewMail::popUpLayout()
{
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = NewMail::instance();
    QCOMPARE(notifier->windowTitle(), QStringLiteral("New Messages - Sorvelle"));
    QCOMPARE(notifier->size(), QSize(325, 200));
    // The list is a message list in its new-mail mode.
    QVERIFY(notifier->arrivalList()->isNewMailList());
    QVERIFY(notifier->isAncestorOf(notifier->arrivalList()));
    notifier->messageArrived(inbox, 1, QStringLiteral("a@example.org"), QStringLiteral("one"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The pop-up is centred in the usable part of the primary screen, with whole-number division:
    // for an area 800 wide, (800 - 325) / 2 gives 237. The position is read after an arrival
    // because that is what shows the window.
    QCOMPARE(notifier->pos(), QPoint(area.x() + (area.width() - 325) / 2, area.y() + (area.height() - 200) / 2));
}

QTEST_MAIN(TestNewMail)
#include "tst_newmail.moc"
