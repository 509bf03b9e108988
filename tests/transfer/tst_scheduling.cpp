/*
 * Drives account transfers through a scripted protocol client and checks which transfers start,
 * wait in the queue, are refused or run again. Calling transfer() on an account leads through the
 * registered factory to a new client, which is noted in a shared list and ends when the test makes
 * it emit a signal to the account's slots. Configuration, clock, transfer queue, accounts and
 * groups are state shared by the whole process. So init() sets them up before each case and
 * cleanup() empties them after it, clients before the accounts they refer to.
 */
#include "messagerecorder.h"
#include "testenvironment.h"
#include "transferports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountlogin_p.h"
#include "accounts/accountevents.h"
#include "accounts/transferclients.h"
#include "accounts/transferscheduling.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "transfer/fetcher.h"
#include "transfer/transferregistration.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

// A protocol client double: it records what it was made with and ends when told to.
class ScriptedClient : public Fetcher
{
    Q_OBJECT

public:
    // Keeps the request it was made with, so that a test can check what the account asked of each
    // client, such as which one was given the outbox.
    ScriptedClient(Account *account, const TransferClientRequest &request)
        : Fetcher(account)
        , request(request)
    {
    }
    bool isIdle() const override { return idle; }
    // Only counts the call. The client neither ends nor deletes itself, so a test can see that a
    // quit was asked for and then decide what happens next.
    void quit() override { ++quits; }
    void abortFetch() override { emit fetchError(this, FetchAborted, QString(), true); }

    // Reaches the account through a direct connection in the same thread, so the account's slot
    // has run in full when this returns and tests can check the outcome on the next line. With
    // more set, the account starts another transfer at once.
    void finish(bool more = false) { emit fetchComplete(this, more); }
    void failFatally(AccountFetchReason reason, bool)
    {
        // The error is reported as fatal, so the account ends the transfer here and no
        // fetchComplete has to follow.
        emit fetchError(this, reason, QStringLiteral("detail"), true);
    }

    TransferClientRequest request;
    // False until a test sets it, so a kept connection counts as being at work by default.
    bool idle = false;
    int quits = 0;

signals:
    void fetchComplete(Fetcher *client, bool more);
    void fetchError(Fetcher *client, AccountFetchReason reason, const QString &text, bool fatal);
};

// The guarded pointers turn null when a client is deleted, but their entries stay. So made.size()
// counts the clients made since init(), while liveClients() counts the ones that still exist.
QList<QPointer<ScriptedClient>> made;
// When false, the factory still makes and records a client but reports that its start failed.
// init() sets it back to true for the next case.
bool startsSucceed = true;

// The factory that init() registers. It returns whether the start succeeded, which is how the
// account learns whether a client will report back to it later.
bool makeScriptedClient(Account *account, const TransferClientRequest &request)
{
    auto *client = new ScriptedClient(account, request);
    QObject::connect(client, &ScriptedClient::fetchComplete, account, &Account::slotFetchComplete);
    QObject::connect(client, &ScriptedClient::fetchError, account, &Account::slotFetchError);
    made << client;
    if (!startsSucceed) {
        // Deletion waits for the event loop or for cleanup(), so until then a client whose start
        // failed still counts in liveClients().
        client->deleteLater();
        return false;
    }
    return true;
}

// Builds an account from the few values the tests vary. The id must be unique within a case, since
// trigger names another account by its id. Callers may drop the returned pointer: the account is
// still found by autoTransfer(), and deleteAllAccounts() removes it in cleanup().
Account *newAccount(const QString &name, AccountType type, qint32 id, quint32 flags = 0,
                    qint32 autoSeconds = 0, qint32 connections = 0, qint32 trigger = 0,
                    const QString &host = QStringLiteral("h"))
{
    return new Account(name, type, host, 110, QStringLiteral("joe"), QStringLiteral("pw"), flags,
                       autoSeconds, 0, connections, 0, 0, 0, 0, 0, QString(), QString(), trigger,
                       0, 0, id);
}

int liveClients(const Account *account)
{
    int count = 0;
    for (const auto &client : made) {
        // The null test comes first because entries of deleted clients stay in the list.
        if (client && client->account() == account)
            ++count;
    }
    return count;
}

} // namespace

class TestScheduling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void concurrencyQueue();
    void noLimitNeverQueues();
    void keptConnectionCountsAsBusy();
    void limitReachedOffline_data();
    void limitReachedOffline();
    void newsClientsPerConnection_data();
    void newsClientsPerConnection();
    void idleKeptPopConnectionQuits();
    void triggerCycleRunsOnce();
    void autoTransferInterval();
    void refusals_data();
    void refusals();
    void unregisteredTypeIsAFailedStart();
    void failedStartCountsOutWithoutDraining();
    void fatalErrorWithMoreEndsThere();
    void loginPrompt_data();
    void loginPrompt();
    void openPromptHoldsAccount();
    void groupsDeletedDuringTransferArePassedOver();
    void emptyBatchFileStaysPut();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    // The time the program sees. Tests move it forward by adding seconds, so no case has to wait.
    qint64 now = 1797314400;
};

void TestScheduling::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
    // The function reads the member at each call, so installing it once is enough and later
    // changes to the time take effect at once.
    setClockForTesting([this] { return now; });
}

void TestScheduling::init()
{
    // Undoes the limits and the offline state that an earlier case may have set, before the values
    // needed here are written.
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    installTransferHooks();
    transferTestPorts().emplace();
    // Batch is not in this list, so a transfer of a batch account adds nothing to the list of made
    // clients.
    for (AccountType type : {AccountType::OfflineIMAP, AccountType::POP3, AccountType::News,
                             AccountType::OnlineIMAP, AccountType::SMTP})
        registerTransferClient(type, makeScriptedClient);
    startsSucceed = true;
    made.clear();
    now = 1797314400;
}

void TestScheduling::cleanup()
{
    // The login runners capture local variables of their test by reference, so none may stay
    // installed once that test has returned.
    setLoginRunnerForTesting({});
    // Clients go before the accounts whose slots they are connected to. Entries that are already
    // null are harmless, as deleting a null pointer does nothing.
    for (const auto &client : made)
        delete client.data();
    made.clear();
    // Deferred deletions normally wait for the event loop. They are carried out here so that no
    // object from this case lives on into the next one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    deleteAllAccounts();
    deleteAllGroups();
    transferQueue().pending().clear();
    // The closing state makes the queue refuse transfers, so leaving it set after the "closing"
    // case would stop those that follow.
    transferQueue().setClosing(false);
    clearTransferClientsForTesting();
    transferTestPorts().reset();
}

// With a limit of two, A and B run and C waits. When A ends, C starts from the queue and the busy
// count is back at two, now B and C.
void TestScheduling::concurrencyQueue()
{
    Config::setInt(ConfigKey::FetchConcurrency, 2);
    Account *a = newAccount(QStringLiteral("A"), AccountType::POP3, 1);
    Account *b = newAccount(QStringLiteral("B"), AccountType::POP3, 2);
    Account *c = newAccount(QStringLiteral("C"), AccountType::POP3, 3);
    a->transfer(true, true);
    b->transfer(true, true);
    QCOMPARE(busyAccountCount(), 2);
    c->transfer(true, true);
    // Asking again while already waiting adds no second entry, so the queue still holds one.
    c->transfer(true, true);
    QCOMPARE(transferQueue().pending().size(), 1);
    QCOMPARE(liveClients(c), 0);
    made.first()->finish();
    QCOMPARE(liveClients(c), 1);
    QVERIFY(transferQueue().pending().isEmpty());
    QCOMPARE(busyAccountCount(), 2);
}

void TestScheduling::noLimitNeverQueues()
{
    // Zero means no limit, so eight accounts run side by side and the queue stays empty.
    Config::setInt(ConfigKey::FetchConcurrency, 0);
    for (int id = 1; id <= 8; ++id)
        newAccount(QStringLiteral("A%1").arg(id), AccountType::POP3, id)->transfer(true, true);
    QCOMPARE(busyAccountCount(), 8);
    QVERIFY(transferQueue().pending().isEmpty());
}

void TestScheduling::keptConnectionCountsAsBusy()
{
    Config::setInt(ConfigKey::FetchConcurrency, 1);
    Account *imap = newAccount(QStringLiteral("Imap"), AccountType::OnlineIMAP, 1);
    Account *pop = newAccount(QStringLiteral("Pop"), AccountType::POP3, 2);
    // The account has a started transfer as well as a kept connection, yet it is counted as one
    // busy account. That fills the limit of one, so the POP3 account has to wait.
    imap->transferStarted();
    ScriptedClient kept(imap, {});
    imap->keptConnection = &kept;
    QCOMPARE(busyAccountCount(), 1);
    pop->transfer(true, true);
    QCOMPARE(liveClients(pop), 0);
    QCOMPARE(transferQueue().pending().size(), 1);
    // The kept client lives on the stack, so the account is detached from it before it goes out of
    // scope.
    imap->keptConnection = nullptr;
}

// At the limit while offline, a POP3 request is dropped, but a batch file needs no network and is
// queued.
void TestScheduling::limitReachedOffline_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<bool>("queued");
    QTest::newRow("POP3 dropped") << AccountType::POP3 << false;
    QTest::newRow("batch file queued") << AccountType::Batch << true;
}

void TestScheduling::limitReachedOffline()
{
    QFETCH(AccountType, type);
    QFETCH(bool, queued);
    Config::setInt(ConfigKey::FetchConcurrency, 1);
    Account *busy = newAccount(QStringLiteral("Busy"), AccountType::POP3, 1);
    // Takes the only slot while still online. Going offline first would have this transfer
    // refused, and the limit would not be reached.
    busy->transfer(true, true);
    Config::setBool(ConfigKey::Online, false);
    newAccount(QStringLiteral("Asked"), type, 2)->transfer(true, true);
    QCOMPARE(transferQueue().pending().size(), queued ? 1 : 0);
}

// The account allows three connections. Receiving uses all three, whereas sending alone needs one.
void TestScheduling::newsClientsPerConnection_data()
{
    QTest::addColumn<bool>("send");
    QTest::addColumn<bool>("receive");
    QTest::addColumn<int>("clients");
    QTest::newRow("send and receive") << true << true << 3;
    QTest::newRow("send only") << true << false << 1;
    QTest::newRow("receive only") << false << true << 3;
}

void TestScheduling::newsClientsPerConnection()
{
    QFETCH(bool, send);
    QFETCH(bool, receive);
    QFETCH(int, clients);
    // The outbox must exist before the transfer, because the loop below compares the clients'
    // requests with it.
    QVERIFY(ensureSpecialGroups());
    Account *news = newAccount(QStringLiteral("News"), AccountType::News, 1, 0, 0, 3);
    news->transfer(send, receive);
    QCOMPARE(made.size(), clients);
    QCOMPARE(news->runningTransfers, clients);
    for (int i = 0; i < made.size(); ++i) {
        // Only the first client gets the outbox, and only when sending, so that no article is
        // posted by two connections. The condition reads as (i == 0 && send) ? outbox : nullptr.
        QCOMPARE(made.at(i)->request.outbox, i == 0 && send ? groupStore().outbox() : nullptr);
        QCOMPARE(made.at(i)->request.fetchAfterPosting, receive);
    }
}

void TestScheduling::idleKeptPopConnectionQuits()
{
    Account *pop = newAccount(QStringLiteral("Pop"), AccountType::POP3, 1);
    pop->transferStarted();
    ScriptedClient kept(pop, {});
    pop->keptConnection = &kept;
    // The kept connection is still at work, so this request neither ends it nor makes a new
    // client.
    pop->transfer(true, true);
    QCOMPARE(kept.quits, 0);
    QCOMPARE(made.size(), 0);
    kept.idle = true;
    // Now that it is idle, one call both tells the kept connection to quit and makes the new
    // client.
    pop->transfer(true, true);
    QCOMPARE(kept.quits, 1);
    QCOMPARE(made.size(), 1);
    pop->keptConnection = nullptr;
}

// A triggers B and B triggers A. When the chain comes back to A, that account is already running
// and is refused, so the cycle stops at two clients.
void TestScheduling::triggerCycleRunsOnce()
{
    Account *a = newAccount(QStringLiteral("A"), AccountType::POP3, 1, 0, 0, 0, 2);
    Account *b = newAccount(QStringLiteral("B"), AccountType::SMTP, 2, 0, 0, 0, 1);
    a->transfer(true, true);
    QCOMPARE(liveClients(a), 1);
    QCOMPARE(liveClients(b), 1);
    QCOMPARE(made.size(), 2);
}

void TestScheduling::autoTransferInterval()
{
    // An interval of 60 seconds. The last transfer time starts at zero, so the first automatic run
    // finds the account due.
    Account *a = newAccount(QStringLiteral("A"), AccountType::POP3, 1, 0, 60);
    newAccount(QStringLiteral("Never"), AccountType::POP3, 2, 0, 0);
    autoTransfer(false);
    QCOMPARE(made.size(), 1);
    // Ended first, because an account that is still running would be refused whatever the clock
    // says.
    made.last()->finish();
    // Exactly 60 seconds later the account is not yet due. The interval has to be exceeded, which
    // the next second does.
    now += 60;
    autoTransfer(false);
    QCOMPARE(made.size(), 1);
    now += 1;
    autoTransfer(false);
    QCOMPARE(made.size(), 2);
    QCOMPARE(a->lastTransfer, now);
    made.last()->finish();
    // With true, the interval no longer matters: both accounts start, also the one with interval
    // zero, taking the count from two to four.
    autoTransfer(true);
    QCOMPARE(made.size(), 4);
}

// Each row names one state in which transfer() must do nothing: no client, no queue entry and,
// unless a transfer already ran, no new time stamp.
void TestScheduling::refusals_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("held") << "held";
    QTest::newRow("disabled") << "disabled";
    QTest::newRow("closing") << "closing";
    QTest::newRow("error shown") << "error";
    QTest::newRow("offline") << "offline";
    QTest::newRow("still running") << "running";
}

void TestScheduling::refusals()
{
    QFETCH(QString, why);
    Account *a = newAccount(QStringLiteral("A"), AccountType::POP3, 1);
    if (why == QLatin1String("held"))
        a->suspendTransfers(true);
    else if (why == QLatin1String("disabled"))
        a->setFlag(AccountFlag::Disabled, true);
    else if (why == QLatin1String("closing"))
        transferQueue().setClosing(true);
    else if (why == QLatin1String("error"))
        a->errorReportDepth = 1;
    else if (why == QLatin1String("offline"))
        Config::setBool(ConfigKey::Online, false);
    else
        a->transfer(true, true);
    // Taken after the state is set up, because the "running" case has already made one client by
    // then.
    const int before = made.size();
    a->transfer(true, true);
    QCOMPARE(made.size(), before);
    // The running case is left out since its first, accepted transfer has stamped the time.
    if (why != QLatin1String("running"))
        QCOMPARE(a->lastTransfer, qint64(0));
    QVERIFY(transferQueue().pending().isEmpty());
}

void TestScheduling::unregisteredTypeIsAFailedStart()
{
    clearTransferClientsForTesting();
    QList<int> indicator;
    // Context object for the connection. It is declared after the list and so destroyed before it,
    // which ends the connection while the list captured by reference still exists.
    QObject listener;
    QObject::connect(&accountEvents(), &AccountEvents::transfersChanged, &listener,
                     [&indicator](int n) { indicator << n; });
    Account *a = newAccount(QStringLiteral("A"), AccountType::POP3, 1);
    a->transfer(true, true);
    // The transfer is counted in before the start is tried and counted out when no factory is
    // found, so listeners see one and then zero.
    QCOMPARE(indicator, (QList<int>{1, 0}));
    QCOMPARE(a->runningTransfers, 0);
}

void TestScheduling::failedStartCountsOutWithoutDraining()
{
    Config::setInt(ConfigKey::FetchConcurrency, 1);
    Account *a = newAccount(QStringLiteral("A"), AccountType::POP3, 1);
    Account *b = newAccount(QStringLiteral("B"), AccountType::POP3, 2);
    a->transfer(true, true);
    b->transfer(true, true);
    QCOMPARE(transferQueue().pending().size(), 1);
    // A's normal end frees the only slot, and B starts from the queue.
    made.first()->finish();
    QCOMPARE(liveClients(b), 1);
    startsSucceed = false;
    Account *c = newAccount(QStringLiteral("C"), AccountType::POP3, 3);
    // B still holds the only slot. Lifting the limit lets C try to start, and fail, instead of
    // being queued.
    Config::setInt(ConfigKey::FetchConcurrency, 0);
    c->transfer(true, true);
    // The failed start has been counted out again; otherwise C would look as if it were running
    // for good.
    QCOMPARE(c->runningTransfers, 0);
}

void TestScheduling::fatalErrorWithMoreEndsThere()
{
    Account *a = newAccount(QStringLiteral("A"), AccountType::OfflineIMAP, 1);
    a->transfer(true, true);
    made.first()->failFatally(FetchTimedOut, true);
    QCOMPARE(made.size(), 1);
    QCOMPARE(a->runningTransfers, 0);
    QCOMPARE(a->errors.size(), 1);
    // Back at zero once the error has been reported. A value above zero makes the account refuse
    // transfers, as the "error shown" case checks.
    QCOMPARE(a->errorReportDepth, 0);

    // More work after a normal end starts the next transfer at once.
    a->transfer(true, true);
    made.last()->finish(true);
    QCOMPARE(made.size(), 3);
}

void TestScheduling::loginPrompt_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("userAfter");
    QTest::addColumn<QString>("passwordAfter");

    // Cancelling keeps the stored user name and leaves the password empty.
    QTest::newRow("cancel") << false << "" << "" << false << "joe" << "";
    QTest::newRow("password typed") << true << "joe" << "typed" << false << "joe" << "typed";
    QTest::newRow("emptied user name keeps the stored one")
        << true << "" << "typed" << false << "joe" << "typed";
    QTest::newRow("remembered") << true << "ann" << "typed" << true << "ann" << "typed";
}

void TestScheduling::loginPrompt()
{
    QFETCH(bool, accept);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, remember);
    QFETCH(QString, userAfter);
    QFETCH(QString, passwordAfter);

    // Built directly, since newAccount() always gives a password and this account must start
    // without one. Its trigger is account 2, which shows whether the chain goes on after the
    // prompt.
    Account *a = new Account(QStringLiteral("A"), AccountType::POP3, QStringLiteral("h"), 110,
                             QStringLiteral("joe"), QString(), AccountFlag::ForgetLogin, 0, 0, 0,
                             0, 0, 0, 0, 0, QString(), QString(), 2, 0, 0, 1);
    newAccount(QStringLiteral("Triggered"), AccountType::SMTP, 2);
    QVERIFY(!a->loggedIn);
    int prompts = 0;
    setLoginRunnerForTesting([&](AccountLogin &dialog) -> int {
        ++prompts;
        if (prompts == 1) {
            // On failure QCOMPARE leaves the function with a plain return, which does not fit a
            // runner returning int. The inner lambda returns void and takes that return.
            [&] {
                QCOMPARE(dialog.userField()->text(), QStringLiteral("joe"));
                QCOMPARE(dialog.passwordField()->text(), QString());
            }();
        }
        dialog.userField()->setText(user);
        dialog.passwordField()->setText(password);
        dialog.rememberBox()->setChecked(remember);
        return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    a->transfer(true, true);
    QCOMPARE(prompts, 1);
    QCOMPARE(a->user(), userAfter);
    QCOMPARE(a->password(), passwordAfter);
    QCOMPARE(a->loggedIn, accept);
    QCOMPARE(a->hasFlag(AccountFlag::ForgetLogin), !remember);
    // The time is stamped even if the user cancels.
    QCOMPARE(a->lastTransfer, now);
    // Cancel: no client and no trigger.
    QCOMPARE(made.size(), accept ? 2 : 0);
    if (accept) {
        made.first()->finish();
        made.last()->finish();
        // The account stays logged in after an accepted prompt, so a second transfer does not ask
        // again.
        a->transfer(true, true);
        QCOMPARE(prompts, 1);
    }
}

// While the dialog is open the account is held, so a transfer asked for from inside it, by the
// user or by the timer, neither makes a client nor opens a second prompt.
void TestScheduling::openPromptHoldsAccount()
{
    Account *a = new Account(QStringLiteral("A"), AccountType::POP3, QStringLiteral("h"), 110,
                             QStringLiteral("joe"), QString(), AccountFlag::ForgetLogin, 0, 0, 0,
                             0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, 1);
    // Starting at -1 makes the checks fail if the runner is never called.
    int nested = -1;
    int holdSeen = -1;
    setLoginRunnerForTesting([&](AccountLogin &) -> int {
        holdSeen = a->holdCount;
        a->transfer(true, true);
        autoTransfer(true);
        nested = made.size();
        return int(QDialog::Rejected);
    });
    a->transfer(true, true);
    QCOMPARE(holdSeen, 1);
    QCOMPARE(nested, 0);
    // The hold is released after a cancelled prompt too, so the account can transfer again.
    QCOMPARE(a->holdCount, 0);
}

void TestScheduling::groupsDeletedDuringTransferArePassedOver()
{
    Account *news = newAccount(QStringLiteral("News"), AccountType::News, 1);
    auto *first = new Group(QStringLiteral("alt.first"), GroupType::Newsgroup);
    auto *gone = new Group(QStringLiteral("alt.gone"), GroupType::Newsgroup);
    auto *stopped = new Group(QStringLiteral("alt.stopped"), GroupType::Newsgroup);
    stopped->setFlag(GroupFlag::StopFetching, true);
    auto *last = new Group(QStringLiteral("alt.last"), GroupType::Newsgroup);
    new Group(QStringLiteral("Local"), GroupType::Folder);
    news->transfer(false, true);
    QCOMPARE(news->nextGroupToSync(), first);
    // Deleted while the walk is under way: the next call must pass over it without touching the
    // freed group.
    delete gone;
    // Added after the walk began, so it waits for the next transfer.
    new Group(QStringLiteral("alt.later"), GroupType::Newsgroup);
    // Passes over the deleted group and the one whose fetching is stopped. The local folder is not
    // a newsgroup and does not come up either.
    QCOMPARE(news->nextGroupToSync(), last);
    QCOMPARE(news->nextGroupToSync(), static_cast<Group *>(nullptr));
    // Reaching the end drops the iterator, so the next transfer starts a fresh walk.
    QVERIFY(!news->groupIterator);
}

// An empty batch file counts as a finished transfer: the time is stamped and nothing keeps
// running, but the file is neither moved nor deleted.
void TestScheduling::emptyBatchFileStaysPut()
{
    const QString batch = environment->root() + QStringLiteral("/empty.mbox");
    QFile file(batch);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // For a batch account the host argument carries the path of the file.
    Account *a = newAccount(QStringLiteral("Batch"), AccountType::Batch, 1, 0, 0, 0, 0, batch);
    a->transfer(true, true);
    QVERIFY(QFile::exists(batch));
    QCOMPARE(a->lastTransfer, now);
    QCOMPARE(a->runningTransfers, 0);
    QVERIFY(!QFile::exists(configDirectory() + QStringLiteral("/Batches/1")));
}

QTEST_MAIN(TestScheduling)
#include "tst_scheduling.moc"
