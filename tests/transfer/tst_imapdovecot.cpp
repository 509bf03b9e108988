// The IMAP client against a real dovecot: offline batches, deletion from the server,
// STARTTLS and implicit TLS, the literal login, folder listing and the kept connection's
// flag, copy, append, expunge and folder work.
#include "dovecotserver.h"
#include "imaptestsupport.h"
#include "../store/storeportfakes.h"

#include "accounts/accountimapsession_p.h"
#include "accounts/accountlist.h"
#include "store/grouptree.h"
#include "store/binfile.h"
#include "store/filesync.h"
#include "store/storing.h"
#include "toolkit/util/clock.h"
#include "transfer/fetchbatch_p.h"
#include "toolkit/util/textfiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>

#include <optional>

using namespace imaptest;

// Runs the client against dovecot processes and judges the result from several sides: the local
// group, the account's log, and the server's own state, seen in its maildir or through a RawImap
// session that doesn't use the client under test. The local store is reset before each test and
// cleared after it. Tests that need special users or passwords start a server of their own; the
// others take the shared one from freshServer().
class TestImapDovecot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startProcess(environment, messages); }
    void init() { resetStore(); }
    void cleanup() { clearStore(); }

    void offlineBatches_data();
    void offlineBatches();
    void pipelinedFetchesMatchOneAtATime_data();
    void pipelinedFetchesMatchOneAtATime();
    void deleteFromServer_data();
    void deleteFromServer();
    void storeFailureKeepsMessageOnServer();
    void failedFlushKeepsMessageOnServer_data();
    void failedFlushKeepsMessageOnServer();
    void connectionKinds_data();
    void connectionKinds();
    void loginRefusals_data();
    void loginRefusals();
    void uidValidityChangeRefetches();
    void folderListing();
    void onlineTransferAndUidValidity();
    void keptConnectionFlags();
    void keptConnectionCopyAppendExpunge();
    void keptConnectionFolders();
    void firstWorkOfKeptConnection_data();
    void firstWorkOfKeptConnection();
    void deleteSelectedParentFolder();
    void appendDraft();
    void clientsWaitOnOneFolder();
    void offlineBodyFromInbox();

private:
    // Returns null when dovecot doesn't start, after writing its log as a warning, so callers must
    // check the pointer. The caller owns the server and has to keep the pointer for as long as the
    // test talks to it.
    std::unique_ptr<DovecotServer> startServer(const QList<QPair<QString, QString>> &users = {
                                                   {QStringLiteral("tester"), QStringLiteral("secret")}})
    {
        const QString material = transferfixture::tlsMaterial();
        auto server = std::make_unique<DovecotServer>(material + QStringLiteral("/good.pem"),
                                                      material + QStringLiteral("/good.key"));
        for (const auto &user : users)
            server->addUser(user.first, user.second);
        if (!server->start()) {
            qWarning("%s", qPrintable(server->log()));
            return nullptr;
        }
        return server;
    }

    // The server stays owned by the member passed in, so tests get a borrowed pointer that they
    // must check but not delete.
    DovecotServer *freshServer() { return transferfixture::freshDovecot(shared); }

    Group *localInbox()
    {
        return findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
    }

    // The kept connection of an online account, idle after login.
    IMAPFetcher *keptConnection(Account *account, Group *group = nullptr)
    {
        auto *client = qobject_cast<IMAPFetcher *>(account->imapSession(group, true, false));
        if (!client)
            return nullptr;
        // The account's pointer is tested before the client is asked, here and in the wait below,
        // so that a connection that has gone ends the wait instead of being used. The caller then
        // gets null and can show the account's log.
        waitFor([&] { return !account->keptConnection || client->isIdle(); });
        if (!account->keptConnection)
            return nullptr;
        // Connecting only logs in; the folder is selected by the next selection.
        if (group) {
            client->selectGroup(group, true);
            waitFor([&] { return !account->keptConnection || client->isIdle(); });
        }
        return account->keptConnection ? client : nullptr;
    }

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<DovecotServer> shared;
    // Counts the stores of storeFailureKeepsMessageOnServer, whose clock reads it. Nothing sets it
    // back to 0, so a second test using it would not start from zero.
    int stored = 0;
};

void TestImapDovecot::offlineBatches_data()
{
    QTest::addColumn<bool>("deleteFromServer");
    QTest::newRow("leaving mail on the server") << false;
    QTest::newRow("deleting from the server") << true;
}

// 120 new messages on one connection: deleting from the server, rounds of 50, 50 and 20,
// each saved, recorded and expunged before the next lists what is new; leaving mail on
// the server, one run.
void TestImapDovecot::offlineBatches()
{
    QFETCH(bool, deleteFromServer);
    DovecotServer *server = freshServer();
    QVERIFY(server);
    // Two full rounds of 50 and a short one of 20, so that both the passage from round to round
    // and a last round that isn't full are covered.
    const int count = 120;
    QList<QByteArray> seeded;
    for (int i = 1; i <= count; ++i) {
        seeded << seededMessage(i);
        server->deliver(QStringLiteral("tester"), seeded.last());
    }
    Account *account = imapAccount(AccountType::OfflineIMAP, server->imapPort,
                                   deleteFromServer ? quint32(AccountFlag::DeleteFromServer) : 0u);
    Group *inbox = localInbox();
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    QVERIFY(outcome.completed);
    QVERIFY(!outcome.more);
    QCOMPARE(inbox->messageCount, count);
    const QList<int> numbers = indexNumbers(inbox);
    for (int i = 0; i < count; ++i) {
        // The seeded messages have CR LF line ends as on the wire, while the local store keeps
        // bare line feeds.
        QByteArray expected = seeded.at(i);
        expected.replace("\r", "");
        QCOMPARE(inbox->messageData(numbers.at(i)), expected);
    }
    // The mailbox is new, so its UIDs run from 1 and the last one equals the number of messages.
    QCOMPARE(account->lastUid, count);
    QVERIFY(account->uidValidity != 0);
    // Each round after the first fetches what the first listing left and lists only the
    // UIDs above the highest one listed; the texts count every message of the folder.
    const QByteArray log = accountLog(account);
    // Counts the lines sent by the client that contain the command after a blank, which is where
    // it stands behind its tag. Replies are left out by the arrow, so an EXPUNGE reported by the
    // server doesn't add to the count.
    const auto sent = [&log](const QByteArray &command) {
        int times = 0;
        for (const QByteArray &line : log.split('\n'))
            times += line.contains(">>>> ") && line.contains(" " + command) ? 1 : 0;
        return times;
    };
    QCOMPARE(sent("LOGIN "), 1);
    QCOMPARE(sent("SELECT "), 1);
    QCOMPARE(sent("EXPUNGE"), deleteFromServer ? 3 : 0);
    QCOMPARE(sent("UID FETCH 1:* (FLAGS)"), 1);
    // The first listing starts at 1 and sees UIDs up to 120, so later ones ask from 121. When
    // deleting, three rounds make one listing from 1 and two from 121; when leaving mail on the
    // server, the first listing serves the whole run.
    QCOMPARE(sent("UID FETCH 121:* (FLAGS)"), deleteFromServer ? 2 : 0);
    int listings = 0;
    for (const QByteArray &line : log.split('\n'))
        listings += line.contains(">>>> ") && line.contains(":* (FLAGS)") ? 1 : 0;
    QCOMPARE(listings, deleteFromServer ? 3 : 1);
    // (After an expunge the folder holds only what is left.)
    const QList<QByteArray> texts = deleteFromServer
        ? QList<QByteArray>{"Fetching message 1 of 120...", "Fetching message 1 of 70...",
                            "Fetching message 1 of 20..."}
        : QList<QByteArray>{"Fetching message 1 of 120...", "Fetching message 51 of 120...",
                            "Fetching message 101 of 120..."};
    // When deleting, each expunge shrinks the folder, from 120 to 70 and then to 20, and counting
    // starts again at 1. Otherwise the folder stays at 120 and the position moves on by 50, to 51
    // and 101.
    for (const QByteArray &text : texts)
        QVERIFY2(log.contains(text), log.constData());
    // The server has what a restart after each round leaves: everything, unread and
    // unmarked, or nothing.
    QCOMPARE(server->inbox(QStringLiteral("tester")).size(), deleteFromServer ? 0 : count);
    if (!deleteFromServer) {
        RawImap raw;
        QVERIFY(raw.open(server->imapPort));
        QVERIFY(raw.ok("SELECT INBOX"));
        const QByteArray flags = raw.command("FETCH 1:* (FLAGS)").join();
        QVERIFY2(!flags.contains("\\Seen") && !flags.contains("\\Deleted"), flags.constData());
    }
    // Nothing new: nothing stored, the server keeps what it has. Deleting from the server,
    // the first listing looks at every message for one left unmarked.
    const Outcome again = runOfflineFetch(account, inbox);
    QVERIFY(again.completed && !again.more);
    QCOMPARE(inbox->messageCount, count);
    // Only what the second run added to the log is searched, because the first run's lines already
    // contain both listings in the deleting row.
    QVERIFY(accountLog(account).mid(log.size()).contains(
        deleteFromServer ? "UID FETCH 1:* (FLAGS)" : "UID FETCH 121:* (FLAGS)"));
}

void TestImapDovecot::pipelinedFetchesMatchOneAtATime_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("setSize");
    QTest::addColumn<bool>("deleteFromServer");
    QTest::newRow("one at a time") << 1 << 1 << false;
    QTest::newRow("sixteen in flight") << 16 << 16 << false;
    QTest::newRow("sixteen in flight, deleted from the server") << 16 << 16 << true;
    // The first number is how many messages may be in flight, the second how many UIDs go into one
    // set, so 32 and 16 make two sets.
    QTest::newRow("two sets of sixteen in flight") << 32 << 16 << false;
    QTest::newRow("two sets of sixteen in flight, deleted from the server") << 32 << 16 << true;
    // 0: the client's own window and set, larger than the folder and than a round of 50.
    QTest::newRow("the default window") << 0 << 0 << false;
    QTest::newRow("the default window, deleted from the server") << 0 << 0 << true;
}

// Messages of very different sizes, so that a reply in flight ends while the next ones are
// still arriving: the store sees them in the server's order, each one once, whatever the
// window.
void TestImapDovecot::pipelinedFetchesMatchOneAtATime()
{
    QFETCH(int, window);
    QFETCH(int, setSize);
    QFETCH(bool, deleteFromServer);
    IMAPFetcher::setFetchWindowForTesting(window, setSize);
    // The window is a static setting that would carry over into later tests. The guard puts the
    // client's own value back even when a failing check leaves the function early.
    auto restore = qScopeGuard([] { IMAPFetcher::setFetchWindowForTesting(0); });
    DovecotServer *server = freshServer();
    QVERIFY(server);
    // Six more than a round of 50, so that when deleting from the server the window also has to
    // work across the border between two rounds.
    const int count = 56;
    QList<QByteArray> seeded;
    for (int i = 1; i <= count; ++i) {
        // Every eleventh message gets a size of 1500 and the others one from 1 to 5. Message 10
        // gets 1, message 11 gets 1500 and message 12 gets 3, so short replies stand right behind
        // a long one.
        seeded << seededMessage(i, i % 11 == 0 ? 1500 : (i % 5) + 1);
        server->deliver(QStringLiteral("tester"), seeded.last());
    }
    Account *account = imapAccount(AccountType::OfflineIMAP, server->imapPort,
                                   deleteFromServer ? quint32(AccountFlag::DeleteFromServer) : 0u);
    Group *inbox = localInbox();
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.value(0).second));
    QVERIFY(outcome.completed && !outcome.more);
    const QList<int> numbers = indexNumbers(inbox);
    QCOMPARE(numbers.size(), count);
    // Comparing by position, not just by count, is what catches a message stored out of order,
    // twice or with another one's text.
    for (int i = 0; i < count; ++i) {
        QByteArray expected = seeded.at(i);
        expected.replace("\r", "");
        QCOMPARE(inbox->messageData(numbers.at(i)), expected);
    }
    QCOMPARE(account->lastUid, count);
    QCOMPARE(server->inbox(QStringLiteral("tester")).size(), deleteFromServer ? 0 : count);
}

void TestImapDovecot::deleteFromServer_data()
{
    QTest::addColumn<bool>("headersOnly");
    QTest::addColumn<int>("leftOnServer");
    QTest::newRow("whole messages") << false << 0;
    // With only the headers stored locally, the server still holds the only full copy, so all
    // three messages must stay there.
    QTest::newRow("headers only marks nothing") << true << 3;
}

void TestImapDovecot::deleteFromServer()
{
    QFETCH(bool, headersOnly);
    QFETCH(int, leftOnServer);
    DovecotServer *server = freshServer();
    QVERIFY(server);
    for (int i = 1; i <= 3; ++i)
        server->deliver(QStringLiteral("tester"), seededMessage(i));
    Account *account = imapAccount(
        AccountType::OfflineIMAP, server->imapPort,
        AccountFlag::DeleteFromServer | (headersOnly ? quint32(AccountFlag::HeadersOnly) : 0u));
    Group *inbox = localInbox();
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(outcome.completed, qPrintable(outcome.errors.value(0).second));
    QCOMPARE(inbox->messageCount, 3);
    QCOMPARE(server->inbox(QStringLiteral("tester")).size(), leftOnServer);
    const QByteArray log = accountLog(account);
    QVERIFY(log.contains(">>>> 0009 EXPUNGE") || log.contains(" EXPUNGE\n"));
    // An EXPUNGE is expected in both rows. What spares the messages in the headers-only row is
    // that none of them was marked \Deleted before it.
    QCOMPARE(log.contains("+FLAGS (\\Deleted)"), !headersOnly);
}

void TestImapDovecot::storeFailureKeepsMessageOnServer()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    for (int i = 1; i <= 5; ++i)
        server->deliver(QStringLiteral("tester"), seededMessage(i));
    Account *account = imapAccount(AccountType::OfflineIMAP, server->imapPort,
                                   AccountFlag::DeleteFromServer);
    Group *inbox = localInbox();
    // After two stores the day changes to one whose bin path is a directory: the third
    // store fails (for root too).
    const qint64 firstDay = 1797314400;
    const qint64 secondDay = firstDay + 40 * 86400;
    // The clock follows the number of finished stores. With 0 or 1 stored it gives the first day;
    // once 2 are stored it gives the day 40 days later, so only the third store meets the
    // directory that stands where its bin should be.
    setClockForTesting([&] { return stored < 2 ? firstDay : secondDay; });
    QVERIFY(QDir().mkpath(inbox->binPath(binForStoring(QDateTime::fromSecsSinceEpoch(secondDay)))));
    connect(inbox, qOverload<Group *, int>(&Group::messageAdded), this, [this] { ++stored; });
    const Outcome outcome = runOfflineFetch(account, inbox);
    // Taken down before the first check, because a failing check returns at once and the hook
    // refers to variables of this function.
    setClockForTesting({});
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.errors.value(0).first, int(FetchMessageNotStored));
    QCOMPARE(inbox->messageCount, 2);
    // The highest UID recorded is that of the last message really stored. Had it moved on to 3,
    // the next fetch would pass over the message that failed.
    QCOMPARE(account->lastUid, 2);
    RawImap raw;
    QVERIFY(raw.open(server->imapPort));
    QVERIFY(raw.ok("SELECT INBOX"));
    const QByteArray flags = raw.command("UID FETCH 1:* (FLAGS)").join();
    // The server may name the attributes of a FETCH reply in either order, so both forms are
    // accepted. The empty list shows that message 3 was neither read nor marked.
    QVERIFY2(flags.contains("UID 3 FLAGS ()") || flags.contains("FLAGS () UID 3"), flags.constData());
    QCOMPARE(server->inbox(QStringLiteral("tester")).size(), 5);
    QVERIFY(!accountLog(account).contains("EXPUNGE"));
}

void TestImapDovecot::failedFlushKeepsMessageOnServer_data()
{
    QTest::addColumn<bool>("filed");
    QTest::newRow("into the fetch's folder") << false;
    QTest::newRow("filed by a filter into another folder") << true;
}

// Delete from server and FlushMail: the second message's flush fails as a disk that fills
// between the write and the fsync. It is not stored and not marked \Deleted, nothing is
// expunged, and the next fetch stores it once.
void TestImapDovecot::failedFlushKeepsMessageOnServer()
{
    QFETCH(bool, filed);
    Config::setBool(ConfigKey::FlushMail, true);
    // Every message saved on its own, as a batch of one.
    FetchBatch::setLimitsForTesting(1);
    // The limit is a static setting of FetchBatch, so the guard sets it back on every way out of
    // the function, early returns from failing checks included.
    auto restoreLimits = qScopeGuard([] { FetchBatch::setLimitsForTesting(0); });
    DovecotServer *server = freshServer();
    QVERIFY(server);
    QList<QByteArray> seeded;
    for (int i = 1; i <= 3; ++i) {
        seeded << seededMessage(i);
        server->deliver(QStringLiteral("tester"), seeded.last());
    }
    Account *account = imapAccount(AccountType::OfflineIMAP, server->imapPort,
                                   AccountFlag::DeleteFromServer);
    Group *inbox = localInbox();
    Group *target = filed ? findOrCreateGroup(QStringLiteral("Filed"), GroupType::Folder, nullptr, true)
                          : inbox;
    // The filter that files every message into the other folder, for this test only.
    FilingFilters filing(target);
    // Installed only in the row that files messages elsewhere. It is declared after the filter
    // object it uses, so it is destroyed first and the port never refers to a filter that is gone.
    std::optional<InstalledPort<MessageFiltering>> filter;
    if (filed)
        filter.emplace(messageFiltering(), filing);
    int stores = 0;
    bool failNext = false;
    // The second message's arrival arms the failure: after the first store the flag stays false,
    // after the second it turns true. The count runs on through the later fetch, so it can't come
    // to 2 again.
    connect(target, qOverload<Group *, int>(&Group::messageAdded), this,
            [&] { failNext = ++stores == 2; });
    // Fails a single sync, the first one on a file below the target's directory once the flag is
    // set, and then disarms itself. Files elsewhere, such as those of the inbox in the filed row,
    // don't use up the failure.
    setSyncHookForTesting([&](const QFile &file) {
        if (!failNext || !file.fileName().startsWith(target->directory()))
            return true;
        failNext = false;
        return false;
    });
    const Outcome outcome = runOfflineFetch(account, inbox);
    setSyncHookForTesting({});
    QVERIFY(!outcome.completed);
    QCOMPARE(outcome.errors.value(0).first, int(FetchMessageNotStored));
    // The second message had already been announced by messageAdded when its flush failed, so it
    // must be taken out again. That leaves one message in the index and 1 as the last UID.
    QCOMPARE(indexNumbers(target).size(), 1);
    QCOMPARE(account->lastUid, 1);
    QVERIFY(!accountLog(account).contains("EXPUNGE"));
    {
        RawImap raw;
        QVERIFY(raw.open(server->imapPort));
        QVERIFY(raw.ok("SELECT INBOX"));
        const QByteArray flags = raw.command("UID FETCH 2 (FLAGS)").join();
        QVERIFY2(flags.contains("UID 2 FLAGS ()") || flags.contains("FLAGS () UID 2"), flags.constData());
    }

    // With the hook gone, the second fetch has to store messages 2 and 3 and clear the server,
    // message 1 included. Exactly three messages afterwards show that message 1 was not stored a
    // second time.
    const Outcome again = runOfflineFetch(account, inbox);
    QVERIFY2(again.completed, qPrintable(again.errors.value(0).second));
    QVERIFY(server->inbox(QStringLiteral("tester")).isEmpty());
    const QList<int> numbers = indexNumbers(target);
    QCOMPARE(numbers.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QByteArray expected = seeded.at(i);
        expected.replace("\r", "");
        QCOMPARE(target->messageData(numbers.at(i)), expected);
    }
}

void TestImapDovecot::connectionKinds_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("implicitTls");
    QTest::addColumn<QString>("password");
    // Text the account's log must contain, which proves that the login took the intended way and
    // not merely that it worked.
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("plain") << quint32(0) << false << QStringLiteral("secret")
                           << QByteArray("LOGIN \"tester\" \"******\"");
    QTest::newRow("starttls") << quint32(AccountFlag::UseTLS) << false << QStringLiteral("secret")
                              << QByteArray("STARTTLS");
    // Both flags together mean TLS from the first byte, so this row also needs the server's other
    // port; UseTLS alone starts in plain text and switches with STARTTLS.
    QTest::newRow("implicit tls") << quint32(AccountFlag::UseTLS | AccountFlag::NoStartTLS) << true
                                  << QStringLiteral("secret") << QByteArray("LOGIN \"tester\"");
    // The password is se"cr\et, which has 8 characters. Its quote and backslash are special inside
    // a quoted IMAP string, so the client sends it as a literal, announced by {8}.
    QTest::newRow("literal password") << quint32(AccountFlag::UseTLS) << false
                                      << QStringLiteral("se\"cr\\et") << QByteArray("LOGIN \"tester\" {8}");
}

void TestImapDovecot::connectionKinds()
{
    QFETCH(quint32, flags);
    QFETCH(bool, implicitTls);
    QFETCH(QString, password);
    QFETCH(QByteArray, logged);
    // A password of its own needs a server of its own.
    std::unique_ptr<DovecotServer> own;
    // The shared server knows the user with the ordinary password only. The pointer lives until
    // the end of the function, so the server started here outlasts the fetch.
    if (password != QStringLiteral("secret"))
        own = startServer({{QStringLiteral("tester"), password}});
    DovecotServer *server = own ? own.get() : freshServer();
    QVERIFY(server);
    server->deliver(QStringLiteral("tester"), seededMessage(1));
    Account *account = imapAccount(AccountType::OfflineIMAP,
                                   implicitTls ? server->imapsPort : server->imapPort, flags,
                                   QStringLiteral("tester"), password);
    Group *inbox = localInbox();
    const Outcome outcome = runOfflineFetch(account, inbox);
    QVERIFY2(outcome.completed, qPrintable(outcome.errors.value(0).second + server->log()));
    QCOMPARE(inbox->messageCount, 1);
    const QByteArray log = accountLog(account);
    QVERIFY2(log.contains(logged), log.constData());
    QVERIFY2(!log.contains(password.toLatin1()), log.constData());
}

// dovecot says [UNAVAILABLE] when its password database cannot answer, and
// [AUTHENTICATIONFAILED] to a wrong password: only the second clears the account's login.
void TestImapDovecot::loginRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("reply");
    QTest::newRow("password database unavailable")
        << "busy" << "secret" << int(FetchServiceUnavailable) << "NO [UNAVAILABLE] ";
    QTest::newRow("wrong password")
        << "tester" << "wrong" << int(FetchLoginFailed) << "NO [AUTHENTICATIONFAILED] ";
}

void TestImapDovecot::loginRefusals()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, reason);
    QFETCH(QString, reply);
    const QString material = transferfixture::tlsMaterial();
    DovecotServer server(material + QStringLiteral("/good.pem"),
                         material + QStringLiteral("/good.key"));
    server.addUser(QStringLiteral("tester"), QStringLiteral("secret"));
    QVERIFY(server.failLoginsOf(QStringLiteral("busy")));
    QVERIFY2(server.start(), qPrintable(server.log()));
    Account *account = imapAccount(AccountType::OfflineIMAP, server.imapPort, 0, user, password);
    // Set by hand so that the last check can tell the rows apart: a wrong password must turn it to
    // false, an unavailable password database must leave it true.
    account->loggedIn = true;
    const Outcome outcome = runOfflineFetch(account, localInbox());
    QCOMPARE(outcome.errors.size(), 1);
    QCOMPARE(outcome.errors.first().first, reason);
    QVERIFY2(outcome.errors.first().second.contains(reply),
             qPrintable(outcome.errors.first().second));
    // The error collected by the fetch is handed to the account here, since it is the account's
    // reaction to the reason, not the reason alone, that the test is about.
    account->reportFetchError(AccountFetchReason(reason), outcome.errors.first().second);
    QCOMPARE(account->loggedIn, reason != int(FetchLoginFailed));
}

void TestImapDovecot::uidValidityChangeRefetches()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    for (int i = 1; i <= 2; ++i)
        server->deliver(QStringLiteral("tester"), seededMessage(i));
    Account *account = imapAccount(AccountType::OfflineIMAP, server->imapPort);
    Group *inbox = localInbox();
    QVERIFY(runOfflineFetch(account, inbox).completed);
    QCOMPARE(inbox->messageCount, 2);
    const qint32 before = account->uidValidity;
    // The server is stopped while its UID list and index files are removed, so that it can't write
    // them back from memory. The mail files themselves stay, so the same two messages come back
    // under a new UIDVALIDITY.
    server->stop();
    QVERIFY(QFile::remove(server->maildirOf(QStringLiteral("tester")) + QStringLiteral("/dovecot-uidlist")));
    for (const QString &name : QDir(server->maildirOf(QStringLiteral("tester")))
                                   .entryList({QStringLiteral("dovecot.index*")}, QDir::Files))
        QFile::remove(server->maildirOf(QStringLiteral("tester")) + QLatin1Char('/') + name);
    // A new UIDVALIDITY is the time of the index's creation: make sure the second differs.
    QTest::qWait(1100);
    QVERIFY2(server->start(), qPrintable(server->log()));
    Account *moved = account;
    // The port is set again from the server after its restart, so the test doesn't rely on the old
    // number still being right.
    moved->setPort(server->imapPort);
    QVERIFY(runOfflineFetch(moved, inbox).completed);
    QVERIFY(moved->uidValidity != before);
    // The UIDs remembered from before mean nothing under the new UIDVALIDITY, so both messages are
    // fetched again. An offline folder keeps its old copies, which makes 2 + 2 = 4.
    QCOMPARE(inbox->messageCount, 4);
}

void TestImapDovecot::folderListing()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    {
        RawImap raw;
        QVERIFY(raw.open(server->imapPort));
        // Names with & are in IMAP's modified UTF-7 and must come out decoded: &AOQ-rger as ärger,
        // A&-B as A&B, and &2D3eAA- as a character that takes two UTF-16 units.
        const QList<QByteArray> folders{"Work", "Work.Old", "Archive.2024", "&AOQ-rger",
                                        "&U,BTFw-", "&2D3eAA-", "A&-B", "With Blank",
                                        "{5}", "Noselect"};
        for (const QByteArray &folder : folders) {
            // At this entry the folder created is Quote"Back\slash, whose quote and backslash need
            // escaping both in the command and in the file of folders.
            if (folder == "{5}") {
                QVERIFY(raw.ok("CREATE \"Quote\\\"Back\\\\slash\""));
                continue;
            }
            QVERIFY(raw.ok("CREATE \"" + folder + "\""));
        }
        QVERIFY(raw.ok("SUBSCRIBE \"Work\""));
        QVERIFY(raw.ok("SUBSCRIBE \"&AOQ-rger\""));
        // A parent that exists only through its child is listed \Noselect.
        QVERIFY(raw.ok("CREATE \"Ghost.Child\""));
        // Enough folders for a long listing, every fourth subscribed.
        for (int i = 0; i < 188; ++i) {
            // Makes F1000 to F1187. Those whose index divides by 4 are subscribed, 47 of the 188,
            // and the loop that builds the expected lines uses the same rule.
            const QByteArray name = "Bulk.F" + QByteArray::number(1000 + i);
            QVERIFY(raw.ok("CREATE " + name));
            if (i % 4 == 0)
                QVERIFY(raw.ok("SUBSCRIBE " + name));
        }
    }
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    account->fetchGroupList(true, true);
    // The listing runs in the background and must be marked as running as soon as the call
    // returns; otherwise the wait below would end before anything had been fetched.
    QVERIFY(account->groupListRunning);
    QVERIFY(waitFor([&] { return !account->groupListRunning; }));
    QCOMPARE(account->hierarchyDelimiter(), QStringLiteral("."));
    const QString folders = readTextFileQuietly(account->foldersPath());
    const QStringList lines = folders.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each folder: the quoted, decoded name, then y or n for subscribed. Ghost has no
    // line, because a \Noselect parent can't be opened, while the folder that is merely named
    // Noselect is an ordinary one.
    QStringList expected{
        QStringLiteral("\"A&B\" n"),
        QStringLiteral("\"Archive.2024\" n"),
        QStringLiteral("\"Ghost.Child\" n"),
        QStringLiteral("\"INBOX\" n"),
        QStringLiteral("\"Noselect\" n"),
        QStringLiteral("\"Quote\\\"Back\\\\slash\" n"),
        QStringLiteral("\"With Blank\" n"),
        QStringLiteral("\"Work\" y"),
        QStringLiteral("\"Work.Old\" n"),
        QString::fromUtf8("\"\xc3\xa4rger\" y"),
        QString::fromUtf8("\"\xe5\x8f\xb0\xe5\x8c\x97\" n"),
        QString::fromUtf8("\"\xf0\x9f\x98\x80\" n"),
    };
    for (int i = 0; i < 188; ++i)
        expected << QStringLiteral("\"Bulk.F%1\" %2").arg(1000 + i).arg(i % 4 == 0 ? 'y' : 'n');
    // The lines read from the file are compared as they stand, so the client has to write them in
    // this same order.
    std::sort(expected.begin(), expected.end());
    QCOMPARE(lines, expected);
    // The server's inbox has its group after the listing asked for it.
    QVERIFY(findGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder));
}

void TestImapDovecot::onlineTransferAndUidValidity()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    server->deliver(QStringLiteral("tester"), seededMessage(1));
    server->deliver(QStringLiteral("tester"), seededMessage(2));
    RawImap raw;
    QVERIFY(raw.open(server->imapPort));
    const QByteArray one = seededMessage(7);
    // Appended as already read, so that the check on the read bit below can only pass if the
    // client took the flag over from the server.
    const auto appendTo = [&](const QByteArray &folder) { return raw.append(folder, "\\Seen", one); };
    QVERIFY(raw.ok("CREATE Work"));
    QVERIFY(appendTo("Work"));
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    Group *work = findOrCreateGroup(QStringLiteral("Work"), GroupType::IMAPFolder, account, true);
    account->transfer(false, true);
    QVERIFY(waitFor([&] { return account->runningTransfers == 0; }));
    QCOMPARE(inbox->messageCount, 2);
    QCOMPARE(work->messageCount, 1);
    // Online, the server's flags come along and the number is the UID.
    QVERIFY(indexIsRead(work, 1));
    const quint32 validity = work->uidValidity;
    QVERIFY(validity != 0);
    // The folder made anew has another UIDVALIDITY: the local copy empties and refetches.
    QVERIFY(raw.ok("DELETE Work"));
    // Dovecot derives the number from the time in seconds, so a folder made anew within the same
    // second could get the old one and the change would go unseen.
    QTest::qWait(1100);
    QVERIFY(raw.ok("CREATE Work"));
    QVERIFY(appendTo("Work"));
    QVERIFY(appendTo("Work"));
    account->transfer(false, true);
    QVERIFY(waitFor([&] { return account->runningTransfers == 0; }));
    QVERIFY(work->uidValidity != validity);
    QCOMPARE(work->messageCount, 2);
    // The numbers are the UIDs of the new folder, which start at 1 again. The copy from the old
    // folder must not remain beside them, unlike in an offline inbox, where the old copies stay.
    QCOMPARE(indexNumbers(work), (QList<int>{1, 2}));
}

void TestImapDovecot::keptConnectionFlags()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    server->deliver(QStringLiteral("tester"), seededMessage(1));
    server->deliver(QStringLiteral("tester"), seededMessage(2));
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    QVERIFY(inbox);
    IMAPFetcher *client = keptConnection(account, inbox);
    QVERIFY2(client, accountLog(account).constData());
    QCOMPARE(inbox->messageCount, 2);
    QVERIFY(!indexIsRead(inbox, 1));
    // The local bit follows the server's answer.
    QVERIFY(inbox->setRead(1, true));
    QVERIFY(waitFor([&] { return indexIsRead(inbox, 1); }));
    QVERIFY(inbox->setJunk(2, true));
    QVERIFY(waitFor([&] { return indexIsJunk(inbox, 2); }));
    // The flag changes are separate commands; only an idle client has finished them all, so the
    // second session must not look any earlier.
    QVERIFY(waitFor([&] { return client->isIdle(); }));
    RawImap raw;
    QVERIFY(raw.open(server->imapPort));
    QVERIFY(raw.ok("SELECT INBOX"));
    const QByteArray flags = raw.command("UID FETCH 1:* (FLAGS)").join();
    QVERIFY2(flags.contains("UID 1 FLAGS (\\Seen)") || flags.contains("FLAGS (\\Seen) UID 1"),
             flags.constData());
    QVERIFY2(flags.contains("$Junk"), flags.constData());
    // Marking as junk must set one keyword without leaving the opposite one beside it.
    QVERIFY2(!flags.contains("$NotJunk"), flags.constData());
    // Another session's change arrives with the next poll.
    QVERIFY(raw.ok("UID STORE 2 +FLAGS (\\Flagged)"));
    raw.command("LOGOUT");
    // The second value is shortened from 15000 to 200 so that a poll comes soon enough for the
    // waits below. The setting is static, so the usual values are put back at the end of the test.
    IMAPFetcher::setTimeoutsForTesting(10000, 200);
    client->selectGroup(inbox, true);
    QVERIFY(waitFor([&] { return indexIsFlagged(inbox, 2); }));
    // Mail another session appended arrives with a poll.
    server->deliver(QStringLiteral("tester"), seededMessage(3));
    QVERIFY(waitFor([&] { return inbox->messageCount == 3; }));
    IMAPFetcher::setTimeoutsForTesting(10000, 15000);
}

void TestImapDovecot::keptConnectionCopyAppendExpunge()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    server->deliver(QStringLiteral("tester"), seededMessage(1));
    server->deliver(QStringLiteral("tester"), seededMessage(2));
    {
        RawImap raw;
        QVERIFY(raw.open(server->imapPort));
        QVERIFY(raw.ok("CREATE Work"));
    }
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    Group *work = findOrCreateGroup(QStringLiteral("Work"), GroupType::IMAPFolder, account, true);
    IMAPFetcher *client = keptConnection(account, inbox);
    QVERIFY(client);
    QCOMPARE(inbox->messageCount, 2);
    // Copy, then move: the target refreshes, the moved message leaves the source.
    QCOMPARE(inbox->copyMessage(1, work, false), -1);
    // The -1 means that there is no local number yet: the server makes the copy and it appears
    // once the target is refreshed. Waiting for the count and for an idle client keeps the next
    // command from mixing with this one.
    QVERIFY(waitFor([&] { return work->messageCount == 1 && client->isIdle(); }));
    QCOMPARE(inbox->copyMessage(2, work, true), -1);
    QVERIFY(waitFor([&] { return work->messageCount == 2 && client->isIdle(); }));
    {
        // The moved message is marked deleted on the server (the expunge removes it).
        QVERIFY(waitFor([&] { return client->isIdle(); }));
        RawImap rawSession;
        QVERIFY(rawSession.open(server->imapPort));
        QVERIFY(rawSession.ok("SELECT INBOX"));
        // Message 2 was moved, but on the server a move is a copy followed by the \Deleted mark,
        // so it can still be listed here with that flag.
        const QByteArray listing = rawSession.command("UID FETCH 2 (FLAGS)").join();
        QVERIFY2(listing.contains("\\Deleted"), listing.constData());
    }
    // APPEND of a local message with its flags and date.
    Group *local = findOrCreateGroup(QStringLiteral("Local"), GroupType::Folder, nullptr, true);
    QByteArray raw = seededMessage(9);
    raw.replace("\r", "");
    QVERIFY(local->storeMessageData(raw, false, nullptr, 0, 0, true, false, true, 0, 0, false) > 0);
    const int localNumber = indexNumbers(local).first();
    QCOMPARE(local->copyMessage(localNumber, work, false), -1);
    QVERIFY(waitFor([&] { return work->messageCount == 3 && client->isIdle(); }));
    {
        RawImap rawSession;
        QVERIFY(rawSession.open(server->imapPort));
        QVERIFY(rawSession.ok("SELECT Work"));
        // The two copies above took UIDs 1 and 2 of Work, so the appended message is number 3.
        const QByteArray listing = rawSession.command("UID FETCH 3 (FLAGS INTERNALDATE)").join();
        QVERIFY2(listing.contains("\\Seen") && listing.contains("\\Flagged"), listing.constData());
    }
    // EXPUNGE of deleted messages.
    QVERIFY(work->setDeleted(indexNumbers(work).first(), true));
    // The mark has to be on the server before the expunge is asked for, since the server removes
    // only what is marked by then. Of the three messages in Work two remain.
    QVERIFY(waitFor([&] { return client->isIdle(); }));
    QVERIFY(work->expunge(false));
    QVERIFY(waitFor([&] { return client->isIdle() && work->messageCount == 2; }));
}

void TestImapDovecot::keptConnectionFolders()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    {
        RawImap raw;
        QVERIFY(raw.open(server->imapPort));
        QVERIFY(raw.ok("CREATE Work"));
        QVERIFY(raw.ok("CREATE Work.Old"));
        QVERIFY(raw.ok("CREATE Gone"));
    }
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    // No folder listing has run in this test, so the account has not learned the delimiter from
    // the server. It is needed to see that Work.Old lies below Work when the groups are arranged.
    account->setHierarchyDelimiter(QStringLiteral("."));
    Group *work = findOrCreateGroup(QStringLiteral("Work"), GroupType::IMAPFolder, account, true);
    Group *old = findOrCreateGroup(QStringLiteral("Work.Old"), GroupType::IMAPFolder, account, true);
    // Exists locally but was never created on the server, which makes it the one the presence
    // check must drop. The QPointer turns null when the group is destroyed, so it can be watched
    // without touching a dead object.
    QPointer<Group> lost = findOrCreateGroup(QStringLiteral("Lost"), GroupType::IMAPFolder, account, true);
    reparentIMAPGroups(false);
    IMAPFetcher *client = keptConnection(account, work);
    QVERIFY(client);
    // The presence check drops a folder the server no longer has.
    account->checkFolders();
    QVERIFY(waitFor([&] { return lost.isNull() && client->isIdle(); }));
    QVERIFY(findGroup(QStringLiteral("Work"), GroupType::IMAPFolder));
    // Rename of the selected folder with its child: CLOSE first.
    QVERIFY(work->rename(QStringLiteral("Jobs"), false, true));
    QVERIFY(waitFor([&] { return work->name(false) == QStringLiteral("Jobs") && client->isIdle(); }));
    // Only the parent was renamed by the test. The child's full name contains the parent's, so it
    // has to follow, from Work.Old to Jobs.Old.
    QCOMPARE(old->name(false), QStringLiteral("Jobs.Old"));
    QVERIFY(accountLog(account).contains("CLOSE"));
    // CREATE through the kept connection makes the local folder.
    QVERIFY(client->createFolder(QStringLiteral("New")));
    QVERIFY(waitFor([&] { return findGroup(QStringLiteral("New"), GroupType::IMAPFolder) && client->isIdle(); }));
    // DELETE of a folder.
    QPointer<Group> newFolder = findGroup(QStringLiteral("New"), GroupType::IMAPFolder);
    QVERIFY(client->deleteFolder(QStringLiteral("New")));
    QVERIFY(waitFor([&] { return newFolder.isNull() && client->isIdle(); }));
    RawImap raw;
    QVERIFY(raw.open(server->imapPort));
    const QByteArray listing = raw.command("LIST \"\" \"*\"").join();
    // The server must agree with the local folders: a Work left anywhere in the listing would mean
    // that the rename had not taken the child along.
    QVERIFY2(listing.contains("Jobs.Old") && !listing.contains("Work") && !listing.contains("New"),
             listing.constData());
}

void TestImapDovecot::firstWorkOfKeptConnection_data()
{
    // Chooses which of the two callers brings the kept connection to life. Both start with no
    // connection at all, which is checked before either is used.
    QTest::addColumn<bool>("startUpCheck");
    QTest::newRow("start-up presence check") << true;
    QTest::newRow("folder created from the folder tree") << false;
}

// A kept connection made without a folder (the start-up check, the folder tree) connects
// for its first queued command, runs it and ends idle: nothing is left counted as a
// transfer in progress.
void TestImapDovecot::firstWorkOfKeptConnection()
{
    QFETCH(bool, startUpCheck);
    DovecotServer *server = freshServer();
    QVERIFY(server);
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    QVERIFY(findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true));
    QPointer<Group> lost = findOrCreateGroup(QStringLiteral("Lost"), GroupType::IMAPFolder, account, true);
    QVERIFY(!account->keptConnection);
    if (startUpCheck) {
        checkImapFolders();
    } else {
        auto *session = qobject_cast<IMAPFetcher *>(account->imapSession(nullptr, false, false));
        QVERIFY(session);
        QVERIFY(session->createFolder(QStringLiteral("New")));
    }
    QPointer<IMAPFetcher> client = qobject_cast<IMAPFetcher *>(account->keptConnection);
    QVERIFY(client);
    // Tells whether the first command has had its effect: the folder unknown to the server is
    // gone, or the new one has its group. Being idle isn't enough, as a client that never ran the
    // command might be idle too.
    const auto done = [&] {
        return startUpCheck ? lost.isNull() : findGroup(QStringLiteral("New"), GroupType::IMAPFolder) != nullptr;
    };
    // The busy count covers all clients of the process, so 0 shows that neither the connection nor
    // its first command is still counted. The pointer is tested first in case the client is
    // destroyed during the wait.
    QVERIFY2(waitFor([&] { return done() && client && client->isIdle() && Fetcher::busyCount() == 0; }),
             accountLog(account).constData());
    QVERIFY(findGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder));
    // Creating a folder must not set off a presence check, so in that row the folder unknown to
    // the server stays.
    QCOMPARE(lost.isNull(), startUpCheck);
}

void TestImapDovecot::deleteSelectedParentFolder()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    {
        RawImap raw;
        QVERIFY(raw.open(server->imapPort));
        QVERIFY(raw.ok("CREATE Work"));
        QVERIFY(raw.ok("CREATE Work.Old"));
        QVERIFY(raw.append("Work", "", seededMessage(1)));
    }
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    account->setHierarchyDelimiter(QStringLiteral("."));
    QPointer<Group> work = findOrCreateGroup(QStringLiteral("Work"), GroupType::IMAPFolder, account, true);
    QPointer<Group> old = findOrCreateGroup(QStringLiteral("Work.Old"), GroupType::IMAPFolder, account, true);
    reparentIMAPGroups(false);
    // Makes sure that the child really lies below Work before the delete; otherwise finding it at
    // the top level afterwards, with parent 0, would prove nothing.
    QCOMPARE(old->parentId, work->id);
    IMAPFetcher *client = keptConnection(account, work);
    QVERIFY(client);
    QCOMPARE(work->messageCount, 1);
    // The selected parent goes (CLOSE first); its child stays and moves to the top level.
    QVERIFY(work->deleteGroup(false, false));
    QVERIFY2(waitFor([&] { return work.isNull() && client->isIdle(); }), accountLog(account).constData());
    QVERIFY(old);
    QCOMPARE(old->parentId, 0);
    QVERIFY(accountLog(account).contains("CLOSE"));
    RawImap raw;
    QVERIFY(raw.open(server->imapPort));
    const QByteArray listing = raw.command("LIST \"\" \"*\"").join();
    QVERIFY2(listing.contains("Work.Old"), listing.constData());
    // The listing can't show that Work is gone, since the name of Work.Old contains it. A refused
    // SELECT does.
    QVERIFY2(!raw.ok("SELECT Work"), listing.constData());
}

void TestImapDovecot::appendDraft()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    {
        RawImap raw;
        QVERIFY(raw.open(server->imapPort));
        QVERIFY(raw.ok("CREATE Drafts"));
    }
    // 2009-03-05 14:07:09 UTC: the draft's stored time becomes its INTERNALDATE.
    const qint64 savedAt = 1236262029;
    setClockForTesting([=] { return savedAt; });
    Group *drafts = findOrCreateGroup(QStringLiteral("Drafts"), GroupType::Drafts, nullptr, true);
    // The lone dot and the line starting with two dots would be changed by the dot-stuffing used
    // when sending mail. APPEND announces its length instead, so both must arrive unaltered.
    QByteArray draft = "From: Tester <tester@example.org>\nTo: ann@example.org\nSubject: Unfinished\n"
                       "Message-ID: <draft1@example.org>\n\nHalf a thought\n.\n..and a dotted line\n";
    // The sixth argument is false and the eighth true, which the server later shows as no \Seen
    // but \Flagged. The append in keptConnectionCopyAppendExpunge passes true for both and expects
    // both flags.
    const int number = drafts->storeMessageData(draft, false, nullptr, 0, 0, false, false, true, 0, 0, false);
    // The clock is put back before the client connects, so that only the stored draft carries the
    // old time and the client's timing runs on the real one.
    setClockForTesting({});
    QVERIFY(number > 0);
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    Group *remote = findOrCreateGroup(QStringLiteral("Drafts"), GroupType::IMAPFolder, account, true);
    IMAPFetcher *client = keptConnection(account, remote);
    QVERIFY(client);
    // Moved: the copy arrives on the server, then the local draft goes.
    QCOMPARE(drafts->copyMessage(number, remote, true), -1);
    // Both counts are awaited because the local draft may go only after the server has taken the
    // copy; losing it earlier would risk the only one there is.
    QVERIFY2(waitFor([&] { return remote->messageCount == 1 && drafts->messageCount == 0 && client->isIdle(); }),
             accountLog(account).constData());
    RawImap raw;
    QVERIFY(raw.open(server->imapPort));
    QVERIFY(raw.ok("SELECT Drafts"));
    const QByteArray listing = raw.command("UID FETCH 1 (FLAGS INTERNALDATE)").join();
    QVERIFY2(listing.contains("\"05-Mar-2009 14:07:09 +0000\""), listing.constData());
    QVERIFY2(listing.contains("\\Flagged") && !listing.contains("\\Seen"), listing.constData());
    const QList<QByteArray> body = raw.command("UID FETCH 1 (BODY.PEEK[])");
    QVERIFY(body.size() >= 3);
    QByteArray expected = draft;
    expected.replace("\n", "\r\n");
    QVERIFY2(body.join().contains(expected), body.join().constData());
    // The appended form ends with one empty line.
    QCOMPARE(remote->messageData(indexNumbers(remote).first()), draft + '\n');
}

void TestImapDovecot::clientsWaitOnOneFolder()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    // Enough messages for several sets of UIDs, so that the transfer holds Work across
    // several round trips rather than one read of the socket.
    const int count = 300;
    {
        RawImap raw;
        QVERIFY(raw.open(server->imapPort));
        QVERIFY(raw.ok("CREATE Work"));
        for (int i = 1; i <= count; ++i)
            QVERIFY(raw.append("Work", "", seededMessage(i, 200)));
    }
    Account *account = imapAccount(AccountType::OnlineIMAP, server->imapPort);
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, account, true);
    Group *work = findOrCreateGroup(QStringLiteral("Work"), GroupType::IMAPFolder, account, true);
    // This connection sits on INBOX, so Work is free for the transfer's own client to take.
    IMAPFetcher *client = keptConnection(account, inbox);
    QVERIFY(client);
    // The account's transfer holds Work while it fetches it.
    account->transfer(false, true);
    // One pass of the event loop between looks: a wait that serves events for a while at a
    // time can see the transfer start and end in one go.
    QPointer<IMAPFetcher> holder;
    QElapsedTimer clock;
    clock.start();
    // Goes on until a client other than the kept one uses Work and at least one message is stored,
    // since message 1 must exist locally before its flags can be changed.
    while (!(holder = IMAPFetcher::fetcherUsingGroup(work, client)) || work->messageCount < 1) {
        QVERIFY2(clock.elapsed() < 60000, accountLog(account).right(3000).constData());
        QCoreApplication::processEvents();
    }
    // The spy must be attached while the holder still has the folder; made any later it could miss
    // the signal, and the test could no longer tell a change made too early.
    QSignalSpy left(holder.data(), &IMAPFetcher::leftGroup);
    // Both the kept connection's command and its body request wait for the holder to leave.
    QVERIFY(work->setRead(1, true));
    QVERIFY(work->setFlagged(1, true));
    bool changedWhileHeld = false;
    const bool settled = waitFor([&] {
        // A flag follows the server's answer, so one that changes before the holder has left means
        // that the kept connection didn't wait its turn. It is noted on every look, because by the
        // end of the wait the holder has left.
        if ((indexIsRead(work, 1) || indexIsFlagged(work, 1)) && left.isEmpty())
            changedWhileHeld = true;
        // The count is expected to settle at 1 here, not at 0 as in onlineTransferAndUidValidity,
        // which never asks for a kept connection.
        return account->runningTransfers == 1 && indexIsRead(work, 1) && indexIsFlagged(work, 1)
            && client->isIdle();
    });
    QVERIFY2(settled, qPrintable(QStringLiteral("transfers %1 read %2 flagged %3 idle %4 left %5\n")
                                     .arg(account->runningTransfers)
                                     .arg(indexIsRead(work, 1))
                                     .arg(indexIsFlagged(work, 1))
                                     .arg(client->isIdle())
                                     .arg(left.size())
                                 + QString::fromLatin1(accountLog(account).right(3000))));
    QVERIFY(!changedWhileHeld);
    QCOMPARE(work->messageCount, count);
    RawImap raw;
    QVERIFY(raw.open(server->imapPort));
    QVERIFY(raw.ok("SELECT Work"));
    const QByteArray flags = raw.command("UID FETCH 1 (FLAGS)").join();
    QVERIFY2(flags.contains("\\Seen") && flags.contains("\\Flagged"), flags.constData());
}

void TestImapDovecot::offlineBodyFromInbox()
{
    DovecotServer *server = freshServer();
    QVERIFY(server);
    server->deliver(QStringLiteral("tester"), seededMessage(1, 40));
    Account *account = imapAccount(AccountType::OfflineIMAP, server->imapPort, AccountFlag::HeadersOnly);
    Group *inbox = localInbox();
    QVERIFY(runOfflineFetch(account, inbox).completed);
    QCOMPARE(inbox->messageCount, 1);
    const int number = indexNumbers(inbox).first();
    QVERIFY(!inbox->messageData(number).contains("Body line 39"));
    QVERIFY(inbox->fetchMessage(number));
    QVERIFY(waitFor([&] { return inbox->messageData(number, true).contains("Body line 39"); }));
    // The local group is called Inbox and belongs to no account, so the client has to select the
    // server's INBOX to find the body and not a folder named after the group.
    QVERIFY(accountLog(account).contains("SELECT \"INBOX\""));
}

QTEST_MAIN(TestImapDovecot)
#include "tst_imapdovecot.moc"
