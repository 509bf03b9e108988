/*
 * Checks how isOnline and setOnline combine the stored Online setting with what the system
 * reports, and that localHostName uses the official host name. SimulatedSystem stands in for the
 * system: setOnline reaches it through attemptConnection and setState, setState switches its
 * offline mode, and the next isOnline reads that back through queryState. A test can therefore
 * check both the calls made and their effect. init installs a fresh simulation before each test
 * and cleanup takes it out again.
 */
#include "toolkit/util/onlinestate.h"

#include "toolkit/platform/connectionstate.h"
#include "toolkit/platform/hostlookup.h"
#include "toolkit/settings/config.h"

#include "testenvironment.h"

#include <QFile>
#include <QTest>

namespace {

// A system internet layer in miniature: a link that is up or down, an offline mode that
// the set-state call switches, and a connection attempt that succeeds or fails.
class SimulatedSystem : public ConnectionStateBackend
{
public:
    // The three has flags say which calls the system offers, so a test can take one away and see
    // what is used in its place.
    bool hasQuery = true;
    bool hasSetState = true;
    bool hasAttempt = true;
    bool linkUp = true;
    bool offlineMode = false;
    bool attemptSucceeds = true;
    int attempts = 0;
    // Every setState call in order, as state and flags, so a test can also tell that no further
    // call was made.
    QList<QPair<quint32, quint32>> stateCalls;

    bool canQueryState() override { return hasQuery; }
    // The link and the offline mode are reported apart: with both on, this returns true and sets
    // the offline bit. A caller that looked only at the return value would take that for online.
    bool queryState(quint32 &flags) override
    {
        flags = offlineMode ? connectionOfflineMode : 0;
        return linkUp;
    }
    bool canSetState() override { return hasSetState; }
    void setState(quint32 state, quint32 flags) override
    {
        stateCalls.append({state, flags});
        // Any state other than disconnected by user ends the offline mode.
        offlineMode = state == connectionStateDisconnectedByUser;
    }
    bool canAttemptConnect() override { return hasAttempt; }
    quint32 attemptConnection() override
    {
        ++attempts;
        // Zero means success and any other value failure.
        return attemptSucceeds ? 0 : 12029;
    }
};

// The official name differs from the host name and is given whatever name is asked for, so a test
// can see which of the two was used.
class NamedHost : public HostResolver
{
public:
    QByteArray hostName() override { return "kestrel"; }
    QByteArray officialName(const QByteArray &) override { return "kestrel.example.org"; }
    QByteArray firstIPv4Address(const QByteArray &) override { return {}; }
};

} // namespace

class OnlineStateTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { setConnectionStateBackendForTesting(nullptr); }
    void isOnlineFollowsTheSystem_data();
    void isOnlineFollowsTheSystem();
    void ignoreOnlineStatusUsesTheSetting();
    void goingOfflineDisconnectsByUser();
    void goingOnlineWithFailedAttempt();
    void goingOnlineWithSuccessfulAttempt();
    void withoutSetStateOnlyTheSettingChanges();
    void withoutAttemptGoingOnlineConnects();
    void setOnlineDoesNotWriteConfig();
    void localHostNameIsTheOfficialName();
    void workOfflineHoldsWithTheSystemBackend();

private:
    TestEnvironment env;
    SimulatedSystem system;
};

void OnlineStateTest::init()
{
    Config::resetToDefaults();
    // Assigning restores the default values in the same object, so counters and recorded calls
    // from an earlier test or row are gone.
    system = SimulatedSystem();
    setConnectionStateBackendForTesting(&system);
}

// When the system can be queried, its link and offline mode decide and the setting has no say.
// Without a query only the setting counts: "no query, setting on" expects online although the link
// is down and the offline mode is on.
void OnlineStateTest::isOnlineFollowsTheSystem_data()
{
    QTest::addColumn<bool>("hasQuery");
    QTest::addColumn<bool>("linkUp");
    QTest::addColumn<bool>("offlineMode");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("expected");
    QTest::newRow("connected, setting on") << true << true << false << true << true;
    QTest::newRow("connected, setting off") << true << true << false << false << true;
    QTest::newRow("connected in offline mode") << true << true << true << true << false;
    QTest::newRow("no connection, setting on") << true << false << false << true << false;
    QTest::newRow("no connection, setting off") << true << false << false << false << false;
    QTest::newRow("no query, setting on") << false << false << true << true << true;
    QTest::newRow("no query, setting off") << false << true << false << false << false;
}

void OnlineStateTest::isOnlineFollowsTheSystem()
{
    QFETCH(bool, hasQuery);
    QFETCH(bool, linkUp);
    QFETCH(bool, offlineMode);
    QFETCH(bool, setting);
    QFETCH(bool, expected);
    system.hasQuery = hasQuery;
    system.linkUp = linkUp;
    system.offlineMode = offlineMode;
    Config::setBool(ConfigKey::Online, setting, false);
    QCOMPARE(isOnline(), expected);
}

void OnlineStateTest::ignoreOnlineStatusUsesTheSetting()
{
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true, false);
    // The link is down while the setting says online, so the first answer of true can only come
    // from the setting.
    system.linkUp = false;
    Config::setBool(ConfigKey::Online, true, false);
    QVERIFY(isOnline());
    system.linkUp = true;
    setOnline(false);
    QVERIFY(!isOnline());
    QVERIFY(!Config::getBool(ConfigKey::Online));
}

void OnlineStateTest::goingOfflineDisconnectsByUser()
{
    QVERIFY(isOnline());
    setOnline(false);
    // Exactly one call, which turns on the offline mode and so makes isOnline false below. The
    // extra parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(system.stateCalls, (QList<QPair<quint32, quint32>>{{0x10, 1}}));
    QCOMPARE(system.attempts, 0);
    QVERIFY(!Config::getBool(ConfigKey::Online));
    QVERIFY(!isOnline());
}

void OnlineStateTest::goingOnlineWithFailedAttempt()
{
    system.attemptSucceeds = false;
    Config::setBool(ConfigKey::Online, false, false);
    setOnline(true);
    QCOMPARE(system.attempts, 1);
    // The failed attempt puts the system offline; the connected state is never set.
    QCOMPARE(system.stateCalls, (QList<QPair<quint32, quint32>>{{0x10, 1}}));
    // The setting keeps what was asked for, even though the attempt failed; isOnline reports what
    // the system says and is false.
    QVERIFY(Config::getBool(ConfigKey::Online));
    QVERIFY(!isOnline());
}

void OnlineStateTest::goingOnlineWithSuccessfulAttempt()
{
    system.offlineMode = true;
    QVERIFY(!isOnline());
    setOnline(true);
    QCOMPARE(system.attempts, 1);
    // After the successful attempt a single call sets state 1 with no flags, which ends the
    // offline mode set above.
    QCOMPARE(system.stateCalls, (QList<QPair<quint32, quint32>>{{1, 0}}));
    QVERIFY(isOnline());
}

// Without setState there is nothing to switch, so no connection attempt is made either.
void OnlineStateTest::withoutSetStateOnlyTheSettingChanges()
{
    system.hasSetState = false;
    setOnline(false);
    QVERIFY(system.stateCalls.isEmpty());
    QCOMPARE(system.attempts, 0);
    QVERIFY(!Config::getBool(ConfigKey::Online));
    // The system still reports its connection, and it decides.
    QVERIFY(isOnline());
}

// With no way to try a connection, the connected state is set straight away, as after a successful
// attempt.
void OnlineStateTest::withoutAttemptGoingOnlineConnects()
{
    system.hasAttempt = false;
    system.offlineMode = true;
    setOnline(true);
    QCOMPARE(system.stateCalls, (QList<QPair<quint32, quint32>>{{1, 0}}));
    QVERIFY(isOnline());
}

// setOnline changes the setting in memory and leaves it marked as unsaved; writing the file is a
// separate step.
void OnlineStateTest::setOnlineDoesNotWriteConfig()
{
    setOnline(false);
    QVERIFY(Config::isDirty());
    QVERIFY(!QFile::exists(env.defaultConfigDirectory() + QStringLiteral("/Config")));
}

void OnlineStateTest::localHostNameIsTheOfficialName()
{
    NamedHost host;
    setHostResolverForTesting(&host);
    QCOMPARE(localHostName(), QStringLiteral("kestrel.example.org"));
    setHostResolverForTesting(nullptr);
}

// Whatever the machine's network looks like, the work-offline switch must take effect:
// either no reachability is known and the setting decides, or the offline mode does.
void OnlineStateTest::workOfflineHoldsWithTheSystemBackend()
{
    // Takes out the simulation that init installed, so this test runs against the machine's own
    // state.
    setConnectionStateBackendForTesting(nullptr);
    setOnline(false);
    QVERIFY(!isOnline());
}

QTEST_GUILESS_MAIN(OnlineStateTest)
#include "tst_onlinestate.moc"
