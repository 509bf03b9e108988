// When an account lists its groups (at once, periodically, after a reset) and how its kept
// news connection is made, with the clients replaced by a recording fake.
#include "accountportfakes.h"
#include "accountsfixture.h"

#include "accounts/accountkeptsessions.h"
#include "accounts/accountnewssessions.h"
#include "store/keptconnection.h"
#include "toolkit/util/clock.h"

#include <QTest>

#include <memory>
#include <optional>

using namespace accountsfixture;

namespace {

// Adds nothing to KeptConnection: the routing test only compares its address with what keptSession
// returns.
class RecordingSession : public KeptConnection
{
};

} // namespace

// Each test reads its outcome from two places: the listings and sessions the fake ports recorded,
// and the state the account was left in. No listing ever finishes by itself here, so a test that
// needs a second one has to settle the account by hand.
class TestGroupListFetch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void periodicCheck_data();
    void periodicCheck();
    void firstCompleteThenNewSinceFirstRequest();
    void disabledListedOnlyWhenAskedForAll();
    void refetchResetsEveryNewsAccount();
    void failedStartCountsOut();
    void offlineGivesNoSession();
    void sessionMadeOnceAndRouted();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    // The time in seconds that the accounts see. Tests move it forward; init puts it back, so no
    // test depends on the one before.
    qint64 now = 1797314400;
    std::optional<FakeAccountPorts> ports;
};

void TestGroupListFetch::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
}

void TestGroupListFetch::init()
{
    resetAccounts();
    Config::resetToDefaults();
    // Both settings are made explicitly because offlineGivesNoSession turns off just Online and
    // then gets neither a session nor a listing. Every test that expects a listing needs Online
    // set.
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    now = 1797314400;
    // The lambda reads the member at each call, so a test that adds to it moves the clock without
    // installing it again. It holds this object's pointer, which is why cleanup takes it out.
    setClockForTesting([this] { return now; });
    ports.emplace();
    // Listings start unless a test says otherwise; failedStartCountsOut turns this off.
    ports->listingsStart = true;
}

void TestGroupListFetch::cleanup()
{
    resetAccounts();
    ports.reset();
    // An empty route drops the lambda of sessionMadeOnceAndRouted, which refers to a local of that
    // test and must not outlive it.
    setKeptSessionRoute(KeptSession::Nntp, {});
    setClockForTesting({});
}

void TestGroupListFetch::periodicCheck_data()
{
    QTest::addColumn<qint32>("days");
    QTest::addColumn<qint64>("age"); // seconds since the last listing
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<int>("running");
    QTest::addColumn<bool>("listed");
    // Two days are 172800 seconds; an age of 172801 is past them, while the next row, at exactly
    // 172800, is not yet due. The comparison is strict.
    QTest::newRow("due") << 2 << qint64(2 * 86400 + 1) << false << 0 << true;
    QTest::newRow("exactly the interval") << 2 << qint64(2 * 86400) << false << 0 << false;
    // An interval of 0 days turns the periodic check off, however old the last listing is.
    QTest::newRow("no interval") << 0 << qint64(100 * 86400) << false << 0 << false;
    // Three days against an interval of two: this row and the next would be due, so only the flag
    // or the running transfer holds the listing back.
    QTest::newRow("disabled") << 2 << qint64(3 * 86400) << true << 0 << false;
    QTest::newRow("transfer running") << 2 << qint64(3 * 86400) << false << 1 << false;
}

void TestGroupListFetch::periodicCheck()
{
    QFETCH(qint32, days);
    QFETCH(qint64, age);
    QFETCH(bool, disabled);
    QFETCH(int, running);
    QFETCH(bool, listed);
    Account *account = makeAccount(QStringLiteral("News"), AccountType::News, 1,
                                   disabled ? AccountFlag::Disabled : 0);
    account->setNewGroupDays(days);
    account->lastGroupList = now - age;
    account->runningTransfers = running;
    checkNewGroups();
    QCOMPARE(ports->listings.size(), listed ? 1 : 0);
    if (listed) {
        QCOMPARE(ports->listings.first().file, account->newNewsgroupsPath());
        // The listing is asked for from the old stamp, while the account's own stamp has already
        // moved to now. Taking the new stamp here would miss the groups created in between.
        QCOMPARE(ports->listings.first().since, now - age);
        QCOMPARE(account->lastGroupList, now);
        QVERIFY(account->groupListRunning);
        QVERIFY(!account->fullListRequested);
        // The count was 0 in the row that lists, so the 1 is the listing itself. It also keeps a
        // further check from starting another.
        QCOMPARE(account->runningTransfers, 1);
    }
}

void TestGroupListFetch::firstCompleteThenNewSinceFirstRequest()
{
    Account *account = makeAccount(QStringLiteral("News"), AccountType::News, 1);
    // The account has an interval but no earlier listing, so the first check asks for the complete
    // list, with since at 0 and the main newsgroups file as its target.
    account->setNewGroupDays(1);
    checkNewGroups();
    QCOMPARE(ports->listings.size(), 1);
    QCOMPARE(ports->listings.at(0).file, account->newsgroupsPath());
    QCOMPARE(ports->listings.at(0).since, qint64(0));
    const qint64 first = now;
    // The fake never reports an end, so the count is put back by hand. Left at 1, it would make
    // the second check skip the account.
    account->runningTransfers = 0;
    // One second past the one-day interval. The second listing then goes to the file for new
    // groups and starts from the time of the first request.
    now += 86400 + 1;
    checkNewGroups();
    QCOMPARE(ports->listings.size(), 2);
    QCOMPARE(ports->listings.at(1).file, account->newNewsgroupsPath());
    QCOMPARE(ports->listings.at(1).since, first);
}

void TestGroupListFetch::disabledListedOnlyWhenAskedForAll()
{
    Account *account = makeAccount(QStringLiteral("News"), AccountType::News, 1, AccountFlag::Disabled);
    account->fetchGroupList(false, false);
    QCOMPARE(ports->listings.size(), 0);
    // The first argument set to true asks for the complete list and gets past the Disabled flag;
    // with false the same account was skipped.
    account->fetchGroupList(true, false);
    QCOMPARE(ports->listings.size(), 1);
    QVERIFY(account->fullListRequested);
}

void TestGroupListFetch::refetchResetsEveryNewsAccount()
{
    Account *a = makeAccount(QStringLiteral("A"), AccountType::News, 1);
    Account *b = makeAccount(QStringLiteral("B"), AccountType::News, 2);
    makeAccount(QStringLiteral("Mail"), AccountType::POP3, 3);
    a->setNewGroupDays(3);
    // Listed ten seconds ago: a since of 0 below shows that the refetch dropped this stamp. The
    // POP3 account must stay out, hence two listings.
    a->lastGroupList = now - 10;
    b->setNewGroupDays(5);
    refetchGroupLists(AccountType::News);
    QCOMPARE(ports->listings.size(), 2);
    for (const FakeAccountPorts::GroupListing &listing : std::as_const(ports->listings)) {
        QCOMPARE(listing.since, qint64(0));
        QCOMPARE(listing.account->newGroupDays(), 0);
        QVERIFY(listing.account->fullListRequested);
    }
}

void TestGroupListFetch::failedStartCountsOut()
{
    ports->listingsStart = false;
    Account *account = makeAccount(QStringLiteral("News"), AccountType::News, 1);
    account->fetchGroupList(true, false);
    // The request does reach the port, which refuses it. The transfer count and the running flag
    // must then be taken back, or the account would look busy for good.
    QCOMPARE(ports->listings.size(), 1);
    QCOMPARE(account->runningTransfers, 0);
    QVERIFY(!account->groupListRunning);
    QCOMPARE(account->lastGroupList, now); // stamped all the same
}

void TestGroupListFetch::offlineGivesNoSession()
{
    Config::setBool(ConfigKey::Online, false);
    Account *account = makeAccount(QStringLiteral("News"), AccountType::News, 1);
    QVERIFY(!account->nntpSession());
    account->fetchGroupList(true, false);
    QCOMPARE(ports->newsSessionsMade, 0);
    QCOMPARE(ports->listings.size(), 0);
}

void TestGroupListFetch::sessionMadeOnceAndRouted()
{
    Account *account = makeAccount(QStringLiteral("News"), AccountType::News, 1);
    // Any object stands for the client: the accounts only keep and count it.
    auto *stand = reinterpret_cast<Fetcher *>(new char[1]);
    ports->newsSession = stand;
    QCOMPARE(account->nntpSession(), stand);
    // The second call hands out the same pointer without asking the port again, and the session
    // counts as one running transfer, not two.
    QCOMPARE(account->nntpSession(), stand);
    QCOMPARE(ports->newsSessionsMade, 1);
    QCOMPARE(account->runningTransfers, 1);

    RecordingSession session;
    // Without a route there is no kept session to return. Routes are set for each kind, so the one
    // for Nntp leaves Pop without a session.
    QVERIFY(!account->keptSession(nullptr, KeptSession::Nntp));
    setKeptSessionRoute(KeptSession::Nntp, [&session](Account *, Group *) { return &session; });
    QCOMPARE(account->keptSession(nullptr, KeptSession::Nntp), &session);
    QVERIFY(!account->keptSession(nullptr, KeptSession::Pop));
    // Cleared before the bytes are freed, so that the account holds no dangling pointer when
    // cleanup resets it. The memory came from new char[1] and goes back as a char array; no
    // Fetcher was ever constructed in it.
    account->keptConnection = nullptr;
    delete[] reinterpret_cast<char *>(stand);
}

QTEST_MAIN(TestGroupListFetch)
#include "tst_grouplistfetch.moc"
