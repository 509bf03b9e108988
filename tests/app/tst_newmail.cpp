#include "testenvironment.h"

#include "app/newmail.h"
#include "app/panes.h"
#include "store/overview.h"
#include "toolkit/images.h"
#include "toolkit/platform/soundplayback.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/shellhooks.h"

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
    ArrivalsDouble(QWidget *parent, bool newMailList)
        : GroupViewer(parent, false, false, nullptr, newMailList, false)
    {
    }
    void addMessage(Overview *summary) override { rows.emplace_back(summary); }
    void clear() override { rows.clear(); }

    std::vector<std::unique_ptr<Overview>> rows;
};

ArrivalsDouble *arrivalsOf(NewMail *notifier)
{
    return static_cast<ArrivalsDouble *>(notifier->arrivalList());
}

int rowCount(NewMail *notifier)
{
    return int(arrivalsOf(notifier)->rows.size());
}

} // namespace

// The new-mail notifier against a fake store: unread flags, counts, sounds.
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
    void shellRecordReachesTheNotifier();
    void popUpLayout();

private:
    Group *group(int n) const { return reinterpret_cast<Group *>(quintptr(0x1000 + n)); }

    TestEnvironment *environment = nullptr;
    QStringList played;
    QSet<int> readNumbers;
    int unread = 0;
    int outbox = 0;
    std::function<void()> storeUpdated;
};

void TestNewMail::initTestCase()
{
    environment = new TestEnvironment;
    QVERIFY(initImages());
    setSamplePlayerForTesting([this](const QString &path) { played << path; });
    setGroupViewerFactory([](QWidget *parent, bool, bool, MainWindow *, bool newMailList, bool) -> GroupViewer * {
        return new ArrivalsDouble(parent, newMailList);
    });
}

void TestNewMail::cleanupTestCase()
{
    setSamplePlayerForTesting({});
    setGroupViewerFactory({});
    delete environment;
}

void TestNewMail::init()
{
    Config::resetStateForTesting();
    Config::setBool(ConfigKey::ChimeNewMail, true);
    Config::setBool(ConfigKey::AnnounceNewArrivals, true);
    Config::setString(ConfigKey::NewMailSample, QStringLiteral("/sounds/default.wav"));
    shellHooks().clear();
    played.clear();
    readNumbers.clear();
    unread = 0;
    outbox = 0;
    storeUpdated = {};
    ShellHooks &hooks = shellHooks();
    hooks.isMessageRead = [this](Group *, int number) { return readNumbers.contains(number); };
    hooks.inboxUnreadCount = [this] { return unread; };
    hooks.outboxMessageCount = [this] { return outbox; };
    hooks.watchInboxAndOutbox = [this](QObject *, std::function<void()> onUpdate) { storeUpdated = onUpdate; };
}

void TestNewMail::cleanup()
{
    deleteNewMailNotifier();
    shellHooks().clear();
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
    for (int n : alreadyRead)
        readNumbers << n;
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = newMailNotifier;
    notifier->setTransfersActive(true);
    for (int n = 1; n <= count; ++n)
        notifier->messageArrived(group(1), n, QStringLiteral("Ann <ann@example.org>"), QStringLiteral("Subject %1").arg(n));
    QCOMPARE(played.size(), chimes);
    QCOMPARE(rowCount(notifier), rows);
    QCOMPARE(notifier->isVisible(), rows > 0);
    if (rows > 0) {
        const Overview &first = *arrivalsOf(notifier)->rows.front();
        QCOMPARE(first.from, QStringLiteral("Ann <ann@example.org>"));
        QCOMPARE(first.group, group(1));
        // Each row's own summary, of no group's overview map.
        QVERIFY(first.standalone);
        const Overview &last = *arrivalsOf(notifier)->rows.back();
        QCOMPARE(last.subject, QStringLiteral("Subject %1").arg(count));
        QCOMPARE(last.number, count);
    }
}

void TestNewMail::closingDuringATransferSilencesTheRest()
{
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = newMailNotifier;
    notifier->setTransfersActive(true);
    notifier->messageArrived(group(1), 1, QStringLiteral("a@example.org"), QStringLiteral("one"));
    QVERIFY(notifier->isShown());
    notifier->reject();
    QVERIFY(!notifier->isShown());
    QCOMPARE(rowCount(notifier), 0);
    notifier->messageArrived(group(1), 2, QStringLiteral("a@example.org"), QStringLiteral("two"));
    QVERIFY(!notifier->isShown());
    QCOMPARE(played.size(), 1);
    // Another transfer still running keeps the batch going.
    notifier->setTransfersActive(true);
    notifier->messageArrived(group(1), 3, QStringLiteral("a@example.org"), QStringLiteral("three"));
    QCOMPARE(played.size(), 1);
    // All transfers over: the next batch chimes and pops up again.
    notifier->setTransfersActive(false);
    notifier->setTransfersActive(true);
    notifier->messageArrived(group(1), 4, QStringLiteral("a@example.org"), QStringLiteral("four"));
    QCOMPARE(played.size(), 2);
    QVERIFY(notifier->isShown());
    QCOMPARE(rowCount(notifier), 1);
}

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
    QString askedFor;
    shellHooks().contactSampleForAddress = [&](const QString &from) {
        askedFor = from;
        return contactSound;
    };
    shellHooks().groupArrivalSound = [&](Group *g) { return g == group(7) ? groupSound : QString(); };
    QVERIFY(createNewMailNotifier());
    newMailNotifier->messageArrived(group(7), 1, QStringLiteral("Ann <ann@example.org>"), QStringLiteral("hi"));
    QCOMPARE(played, expected);
    QCOMPARE(askedFor, QStringLiteral("Ann <ann@example.org>"));
    // The pop-up comes up with no sound as well.
    QVERIFY(newMailNotifier->isShown());
}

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
    unread = unreadCounts.first();
    outbox = outboxCounts.first();
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = newMailNotifier;
    QCOMPARE(bool(notifier->unreadTrayIcon()), trayOn);
    QCOMPARE(bool(notifier->outboxTrayIcon()), trayOn);
    QVERIFY(storeUpdated);
    for (int i = 0; i < unreadCounts.size(); ++i) {
        unread = unreadCounts.at(i);
        outbox = outboxCounts.at(i);
        if (i > 0)
            storeUpdated();
        else if (!trayOn)
            continue; // without icons the flags are first set by an update
        QCOMPARE(notifier->isUnreadIconShown(), unread != 0);
        QCOMPARE(notifier->isOutboxIconShown(), outbox != 0);
        if (trayOn) {
            QCOMPARE(notifier->unreadTrayIcon()->isVisible(), unread != 0);
            QCOMPARE(notifier->outboxTrayIcon()->isVisible(), outbox != 0);
        }
    }
}

void TestNewMail::trayIconsOffAndOnAgain()
{
    Config::setBool(ConfigKey::UseSystemTray, true);
    unread = 0;
    outbox = 1;
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = newMailNotifier;
    QPointer<QSystemTrayIcon> oldUnread = notifier->unreadTrayIcon();
    notifier->setTrayIconsEnabled(false);
    QVERIFY(!oldUnread);
    QVERIFY(!notifier->unreadTrayIcon() && !notifier->outboxTrayIcon());
    unread = 5;
    outbox = 0;
    notifier->setTrayIconsEnabled(true);
    QVERIFY(notifier->unreadTrayIcon()->isVisible());
    QVERIFY(!notifier->outboxTrayIcon()->isVisible());
    QCOMPARE(notifier->unreadTrayIcon()->contextMenu()->actions().first()->text(), QStringLiteral("&Open"));
    // Asking again with both present makes nothing new.
    QSystemTrayIcon *current = notifier->unreadTrayIcon();
    notifier->setTrayIconsEnabled(true);
    QCOMPARE(notifier->unreadTrayIcon(), current);
}

void TestNewMail::shellRecordReachesTheNotifier()
{
    const ShellHooks &hooks = shellHooks();
    QVERIFY(!hooks.notifyMessageArrived);
    QVERIFY(createNewMailNotifier());
    QPointer<NewMail> notifier = newMailNotifier;
    hooks.setTransfersActive(true);
    hooks.notifyMessageArrived(group(1), 1, QStringLiteral("a@example.org"), QStringLiteral("one"));
    QCOMPARE(rowCount(notifier), 1);
    Config::setBool(ConfigKey::UseSystemTray, false);
    hooks.setTrayIconsEnabled(true);
    QVERIFY(notifier->unreadTrayIcon());
    deleteNewMailNotifier();
    QVERIFY(!notifier);
    // The store may still report arrivals after quit began; nothing is left to call.
    QVERIFY(!hooks.notifyMessageArrived && !hooks.setTransfersActive && !hooks.setTrayIconsEnabled);
}

void TestNewMail::popUpLayout()
{
    QVERIFY(createNewMailNotifier());
    NewMail *notifier = newMailNotifier;
    QCOMPARE(notifier->windowTitle(), QStringLiteral("New Messages - Sorvelle"));
    QCOMPARE(notifier->size(), QSize(325, 200));
    // The list is a message list in its new-mail mode.
    QVERIFY(notifier->arrivalList()->isNewMailList());
    QVERIFY(notifier->isAncestorOf(notifier->arrivalList()));
    notifier->messageArrived(group(1), 1, QStringLiteral("a@example.org"), QStringLiteral("one"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(notifier->pos(), QPoint(area.x() + (area.width() - 325) / 2, area.y() + (area.height() - 200) / 2));
}

QTEST_MAIN(TestNewMail)
#include "tst_newmail.moc"
