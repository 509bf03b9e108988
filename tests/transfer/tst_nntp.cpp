// The NNTP client against a private INN server, and transcripts for the dialogues INN does
// not produce.
#include "innserver.h"
#include "../message/messageportfakes.h"
#include "../accounts/storeaccountanswers.h"
#include "messagerecorder.h"
#include "serverprocess.h"
#include "testenvironment.h"
#include "transcript.h"
#include "transferports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountlogin_p.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accountsregistration.h"
#include "accounts/transferclients.h"
#include "accounts/transferscheduling.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/indexrecord.h"
#include "store/messageidtable.h"
#include "store/storemessagegroups.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "transfer/nntpfetcher.h"
#include "transfer/nntpregistration.h"
#include "transfer/transferregistration.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// 2026-12-15 06:00:00 UTC.
constexpr qint64 nntpTestNow = 1797314400;

// Holds what one fetchError signal carried, apart from the fetcher. The reason is kept as an int
// so that it compares directly with the enum constants and with the int columns of the test
// tables.
struct SeenError
{
    int reason = 0;
    QString text;
    bool fatal = false;
};

// Shared by all tests: watchClients() connects the clients that append here, init() empties it.
// Errors stay in order of arrival, which matters because several tests look only at the first one.
QList<SeenError> seenErrors;

// Records every error of every live NNTP client not yet watched.
void watchClients()
{
    for (Fetcher *fetcher : Fetcher::fetchers()) {
        auto *client = qobject_cast<NNTPFetcher *>(fetcher);
        if (!client || client->property("watched").toBool())
            continue;
        // The mark lives on the client itself, so calling watchClients() repeatedly connects each
        // client once. A second connection would list every error twice.
        client->setProperty("watched", true);
        // The client is also the context object, so the connection ends with it.
        QObject::connect(client, &NNTPFetcher::fetchError, client,
                         [](Fetcher *, AccountFetchReason reason, const QString &text, bool fatal) {
                             seenErrors.append(SeenError{int(reason), text, fatal});
                         });
    }
}

// Spins the event loop until the account counts no running transfer, or returns false after ms
// milliseconds. Each poll calls watchClients() again, because a transfer may create further
// clients while it runs and their errors would otherwise go unrecorded.
bool waitIdle(Account *account, int ms = 30000)
{
    return QTest::qWaitFor(
        [account] {
            watchClients();
            return account->runningTransfers == 0;
        },
        ms);
}

// A file that cannot be opened gives the same empty result as an empty file; tests that care about
// the difference check QFile::exists() as well.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool hasReason(int reason)
{
    for (const SeenError &error : std::as_const(seenErrors)) {
        if (error.reason == reason)
            return true;
    }
    return false;
}

QString errorList()
{
    QStringList list;
    for (const SeenError &error : std::as_const(seenErrors))
        list << QStringLiteral("%1 %2 %3").arg(error.reason).arg(error.text).arg(error.fatal);
    return list.join(QStringLiteral("; "));
}

// Lists the group's message numbers without those the index marks as deleted, in the order
// messageNumbers() gives them. Tests count with this rather than with messageNumbers() because a
// deleted message can still have a number.
QList<int> liveNumbers(Group *group)
{
    QList<int> numbers;
    for (int number : group->messageNumbers(nullptr)) {
        if (!indexIsDeleted(group, number, false))
            numbers << number;
    }
    return numbers;
}

} // namespace

// Runs the news client in two settings. Tests that use inn talk to one real server, started once
// in initTestCase() and shared, so articles posted or cancelled there remain for later tests. The
// others create a transcript::Server, which plays fixed dialogues: "C:" lines are what the client
// must send, "S:" lines what it gets back. init() and cleanup() give each test fresh settings,
// accounts, groups and clock.
class TestNntp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void fullListThenNewGroups();
    void newSubscriptionAndResume();
    void newestNAndFetchIds();
    void headersOnlyThenBodyOnDemand();
    void posting();
    void postingWithoutLogin();
    void crossPost();
    void logins_data();
    void logins();
    void scripted_data();
    void scripted();
    void newgroupsDate();
    void scriptedLists_data();
    void scriptedLists();
    void failedFullListKeepsTheOldList_data();
    void failedFullListKeepsTheOldList();
    void certificateForAnotherName();
    void groupListAbortsRunningTransfer();
    void userNameThatWouldChangeTheCommand();
    void refusedLoginAsksAgain_data();
    void refusedLoginAsksAgain();

private:
    Account *newsAccount(quint16 port, const QString &user, const QString &password,
                         quint32 flags = 0);
    Group *subscribe(const QString &name, bool headersOnly = false);
    void runTransfer(Account *account, bool send = true, bool receive = true);

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<InnServer> inn;
    // The groups subscribe() made, for cleanup() to delete along with their directories. QPointer
    // turns null if a group is deleted earlier, which prevents a second delete.
    QList<QPointer<Group>> made;
    // The time the code under test sees: init() installs a clock that reads this field, so a test
    // moves time by assigning to it.
    qint64 now = nntpTestNow;
};

void TestNntp::initTestCase()
{
    // A fixed zone keeps local-time conversions the same on each machine; tzset() makes the C
    // library take up the changed variable.
    qputenv("TZ", "UTC");
    tzset();
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
    QVERIFY(transferfixture::ensureTlsMaterial());
    // The variable must be set before installExtraTrustFromEnvironment() reads it, and the
    // certificate files must exist by then. Without this authority the TLS logins to the test
    // server would fail on its certificate.
    qputenv("SORVELLE_EXTRA_CA_FILE", (transferfixture::tlsMaterial() + QStringLiteral("/ca.pem")).toLocal8Bit());
    QVERIFY(installExtraTrustFromEnvironment());
    Config::resetToDefaults();
    installMessagePortFakes();
    messageGroups().install(storeForMessages());
    QVERIFY(loadGroups());

    inn = std::make_unique<InnServer>();
    inn->setTlsFiles(transferfixture::tlsMaterial() + QStringLiteral("/good.pem"),
                     transferfixture::tlsMaterial() + QStringLiteral("/good.key"));
    // Gives the list tests some bulk and both kinds of entry. Names are padded to four digits; odd
    // ones get a description and even ones none, so list.g0001 has "Group number 1" and list.g0002
    // stands bare.
    for (int i = 0; i < 5000; ++i)
        inn->addGroup(QStringLiteral("list.g%1").arg(i, 4, 10, QLatin1Char('0')),
                      i % 2 ? QStringLiteral("Group number %1").arg(i) : QString());
    for (const char *name : {"test.big", "test.ids", "test.hdr", "test.post", "test.x1", "test.x2"})
        inn->addGroup(QString::fromLatin1(name), QStringLiteral("Test group"));
    // The TLS files and the groups are handed over before the start; the articles are fed
    // afterwards, to the running server.
    QVERIFY2(inn->start(), qPrintable(inn->log()));

    QList<QByteArray> articles;
    // 300 articles are more than a first fetch takes, so newSubscriptionAndResume() can see where
    // the client starts. The line with two leading dots tests the removal of dot stuffing.
    for (int i = 1; i <= 300; ++i)
        articles << InnServer::makeArticle(QStringLiteral("test.big"),
                                           QStringLiteral("<big%1@feed.test>").arg(i),
                                           QStringLiteral("Big %1").arg(i),
                                           QByteArray("Line one\n..dotted\nArticle ") + QByteArray::number(i) + '\n');
    for (int i = 1; i <= 30; ++i)
        articles << InnServer::makeArticle(QStringLiteral("test.ids"),
                                           QStringLiteral("<ids%1@feed.test>").arg(i),
                                           QStringLiteral("Ids %1").arg(i), "Body\n");
    for (int i = 1; i <= 5; ++i)
        articles << InnServer::makeArticle(QStringLiteral("test.hdr"),
                                           QStringLiteral("<hdr%1@feed.test>").arg(i),
                                           QStringLiteral("Hdr %1").arg(i), "The body " + QByteArray::number(i) + "\n");
    // One article under one Message-ID in two groups, for crossPost().
    articles << InnServer::makeArticle(QStringLiteral("test.x1,test.x2"), QStringLiteral("<cross@feed.test>"),
                                       QStringLiteral("Cross"), "Both\n");
    QVERIFY2(inn->feedArticles(articles), qPrintable(inn->log()));
}

void TestNntp::cleanupTestCase()
{
    inn.reset();
}

// Builds the state for one test. Settings are reset before the test values go in, and the account
// kinds, transfer hooks and news client are registered anew because cleanup() clears the clients
// again.
void TestNntp::init()
{
    now = nntpTestNow;
    // The lambda reads now at each call rather than copying it, so later changes to the field take
    // effect at once.
    setClockForTesting([this] { return now; });
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    Config::setBool(ConfigKey::SilentTransferErrors, true);
    installAccountsForStore();
    accountKinds().install(accountKindsForMessages());
    installTransferHooks();
    registerNntpClient();
    transferTestPorts().emplace();
    transferTestPorts()->addNews();
    NNTPFetcher::setResponseTimeoutForTesting(10000);
    seenErrors.clear();
    messages->clear();
}

// Takes the test's objects down from the users to the used: clients first, then accounts, then
// groups with their files. It runs after failed tests too, so it cannot assume that a transfer has
// ended.
void TestNntp::cleanup()
{
    QTest::qWait(0);
    // Objects released with deleteLater() go now, while the accounts and groups they may refer to
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Walks a copy of the list, since deleting a fetcher may change the registry being walked.
    for (Fetcher *fetcher : QList<Fetcher *>(Fetcher::fetchers()))
        delete fetcher;
    deleteAllAccounts();
    for (const QPointer<Group> &group : std::as_const(made)) {
        if (group) {
            // The path is read before the delete, because the group is needed to tell it.
            const QString directory = group->directory();
            delete group.data();
            QDir(directory).removeRecursively();
        }
    }
    made.clear();
    // The Message-IDs of the removed groups must leave the table. Otherwise the next test that
    // fetches the same articles could find them already stored.
    messageIdTable().rebuildIdIndex();
    setClockForTesting({});
    clearTransferClientsForTesting();
    transferTestPorts().reset();
}

// Makes a news account on localhost, with logging switched on in addition to the given flags.
// Tests do not delete the result; cleanup() calls deleteAllAccounts().
Account *TestNntp::newsAccount(quint16 port, const QString &user, const QString &password, quint32 flags)
{
    auto *account = new Account(QStringLiteral("News"), AccountType::News, QStringLiteral("localhost"),
                                port, user, password, flags | AccountFlag::Logging, 0, 0, 0, 0, 0, 0, 0,
                                0, QString(), QString(), 0, 0, 0, 0);
    return account;
}

// Creates a newsgroup and remembers it in made. The name must match one on the server or in the
// transcript, as the client sends it in its GROUP command.
Group *TestNntp::subscribe(const QString &name, bool headersOnly)
{
    auto *group = new Group(name, GroupType::Newsgroup);
    group->setFlag(GroupFlag::HeadersOnly, headersOnly);
    made << group;
    return group;
}

// Starts a transfer and waits for its end. Clients are watched right after the start, before the
// event loop can deliver an error. On a timeout QVERIFY2 marks the test as failed but returns only
// from this helper, so the caller's next lines still run.
void TestNntp::runTransfer(Account *account, bool send, bool receive)
{
    account->transfer(send, receive);
    watchClients();
    QVERIFY2(waitIdle(account), qPrintable(errorList()));
}

// Follows a group list through three stages: the first complete list, a later check for new groups
// only, and a complete refetch that replaces both.
void TestNntp::fullListThenNewGroups()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    account->setNewGroupDays(1);
    checkNewGroups(); // never listed: the complete list
    QVERIFY2(waitIdle(account), qPrintable(errorList()));
    QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
    const QByteArray list = fileBytes(account->newsgroupsPath());
    QVERIFY(list.contains("list.g0001\tGroup number 1\n"));
    // The leading newline and the missing tab prove a line that holds the name alone, as expected
    // for a group without a description.
    QVERIFY(list.contains("\nlist.g0002\n"));
    QStringList names;
    QVERIFY(account->readGroupList(names, false, false));
    QVERIFY(names.contains(QStringLiteral("list.g4999")));
    QVERIFY(names.contains(QStringLiteral("test.big")));

    // INN stamps new groups with the real time; the next check asks for those since then.
    now = QDateTime::currentSecsSinceEpoch() - 60;
    // Sets the last listing one minute before the real time, so the groups created next are
    // certain to be newer.
    account->lastGroupList = now;
    QVERIFY2(inn->createGroup(QStringLiteral("fresh.described"), QStringLiteral("Fresh and described")),
             qPrintable(inn->log()));
    QVERIFY2(inn->createGroup(QStringLiteral("fresh.bare")), qPrintable(inn->log()));
    // Two days pass on the test clock while the interval is one day, so the check is due. The
    // request still has to ask from lastGroupList, not from this moved time.
    now += 2 * 86400;
    checkNewGroups();
    QVERIFY2(waitIdle(account), qPrintable(errorList()));
    QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
    const QByteArray fresh = fileBytes(account->newNewsgroupsPath());
    QVERIFY2(fresh.contains("fresh.described\tFresh and described\n"), fresh.constData());
    QVERIFY2(fresh.contains("fresh.bare\n"), fresh.constData());
    names.clear();
    QVERIFY(account->readGroupList(names, false, true));
    QVERIFY(names.contains(QStringLiteral("fresh.bare")));

    // A complete list holds them and drops the new-groups file.
    refetchGroupLists(AccountType::News);
    QVERIFY2(waitIdle(account), qPrintable(errorList()));
    QVERIFY(!QFile::exists(account->newNewsgroupsPath()));
    QVERIFY(fileBytes(account->newsgroupsPath()).contains("fresh.bare\n"));
    QCOMPARE(account->newGroupDays(), 0);
}

// A first fetch of a group takes a limited number of articles, and a second run must carry on
// after the last one.
void TestNntp::newSubscriptionAndResume()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    Group *big = subscribe(QStringLiteral("test.big"));
    // Starts without a known status, so that the flags checked after the transfer must come from
    // the server.
    big->setFlag(GroupFlag::StatusKnown, false);
    runTransfer(account, false, true);
    QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
    QCOMPARE(liveNumbers(big).size(), 101); // 200 to 300
    QVERIFY(big->hasFlag(GroupFlag::StatusKnown));
    QVERIFY(big->hasFlag(GroupFlag::PostingAllowed));
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<big200@feed.test>"), false, true));
    // The other side of the limit: 300 - 200 + 1 gives the 101 articles counted above, and 199 is
    // the first one left out.
    QVERIFY(!messageIdTable().isIdStored(QStringLiteral("<big199@feed.test>"), false, true));
    const QByteArray stored = big->messageData(liveNumbers(big).first(), true);
    // Fed as "..dotted": INN holds it so, and the client takes one dot of the wire's three.
    QVERIFY2(stored.contains("\n..dotted\n"), stored.constData());
    // The status file pairs the group's id with the highest article number seen; the next run
    // resumes from it.
    QVERIFY(fileBytes(account->newsStatusPath()).contains(QByteArray::number(big->id) + " 300"));

    // Nothing new: nothing fetched, the last number kept.
    runTransfer(account, false, true);
    QCOMPARE(liveNumbers(big).size(), 101);
    QVERIFY(seenErrors.isEmpty());
}

// Combines two requests in one transfer: the newest few articles of a group, and single articles
// by Message-ID.
void TestNntp::newestNAndFetchIds()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    Group *ids = subscribe(QStringLiteral("test.ids"));
    QVERIFY(QFile(account->newsStatusPath()).open(QIODevice::WriteOnly));
    {
        QFile status(account->newsStatusPath());
        QVERIFY(status.open(QIODevice::WriteOnly));
        // A negative number asks for that many of the newest articles instead of naming the last
        // one seen. With 30 articles, -5 means 26 to 30.
        status.write(QByteArray::number(ids->id) + " -5\n");
    }
    // Drops the status the account holds in memory, so the file just written is what counts.
    account->newsStatus.reset();
    QVERIFY(account->writeFetchIds({QStringLiteral("<ids2@feed.test>"), QStringLiteral("<absent@feed.test>"),
                                    QStringLiteral("<bad\rid@feed.test>")},
                                   false));
    runTransfer(account, false, true);
    // The newest five, the requested one; the absent one warned about once and dropped.
    QCOMPARE(liveNumbers(ids).size(), 6);
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<ids2@feed.test>"), false, true));
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<ids26@feed.test>"), false, true));
    // Article 25 lies just below the newest five. Article 2 is far outside them, so only the
    // request by Message-ID can have brought it.
    QVERIFY(!messageIdTable().isIdStored(QStringLiteral("<ids25@feed.test>"), false, true));
    // The list of wanted ids is empty afterwards, failures included, so they are not asked for
    // again.
    QVERIFY(account->readFetchIds(false).isEmpty());
    int warnings = 0;
    for (const QString &text : messages->texts())
        warnings += text.contains(QStringLiteral("could not be retrieved")) ? 1 : 0;
    // Two of the three requested ids yield no article: the absent one and the one with a carriage
    // return inside.
    QCOMPARE(warnings, 2);
}

// Stores headers alone, then fetches single bodies later over a connection the account keeps open.
void TestNntp::headersOnlyThenBodyOnDemand()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    Group *hdr = subscribe(QStringLiteral("test.hdr"), true);
    runTransfer(account, false, true);
    QCOMPARE(liveNumbers(hdr).size(), 5);
    const int first = liveNumbers(hdr).first();
    QVERIFY(indexIsHeaderOnly(hdr, first));
    QVERIFY(!hdr->messageData(first, true).contains("The body"));

    QVERIFY(hdr->fetchMessage(first));
    QVERIFY(account->keptConnection);
    // fetchMessage() only starts the work; the body has arrived when the index no longer marks the
    // message as header only.
    QVERIFY(QTest::qWaitFor([&] { return !indexIsHeaderOnly(hdr, first); }, 10000));
    QVERIFY(hdr->messageData(first, true).contains("The body 1"));

    // A cancelled article: 423, reported, not fatal; the connection serves the next one.
    QVERIFY(inn->cancelArticle(QStringLiteral("<hdr3@feed.test>")));
    watchClients();
    const int third = liveNumbers(hdr).at(2);
    const int fourth = liveNumbers(hdr).at(3);
    QVERIFY(hdr->fetchMessage(third));
    QVERIFY(hdr->fetchMessage(fourth));
    // Waiting for the fourth body shows that the 423 to the third did not stop the queue.
    QVERIFY(QTest::qWaitFor([&] { return !indexIsHeaderOnly(hdr, fourth); }, 10000));
    QVERIFY2(hasReason(FetchArticleUnavailable), qPrintable(errorList()));
    QVERIFY(!seenErrors.first().fatal);
    QVERIFY(account->keptConnection);
}

// Queues three articles, of which the server accepts two, and checks what happens to each: one
// posted with a sent copy, one posted without, one refused and kept in the outbox.
void TestNntp::posting()
{
    Account *account = newsAccount(inn->port(), InnServer::user(), InnServer::password());
    QVERIFY(groupStore().outbox() && groupStore().sentNews());
    Config::setBool(ConfigKey::KeepSentNews, true);
    // Stores an article in the outbox under this account and returns its number; the test requires
    // it to be positive. The Message-ID is set here so the article can be recognised after its
    // trip through the server.
    const auto queue = [&](const QByteArray &id, const QByteArray &groups) {
        const QByteArray raw = "From: Tester <tester@example.test>\nNewsgroups: " + groups
            + "\nSubject: Posted " + id + "\nMessage-ID: " + id + "\n\nPosted body\n";
        return groupStore().outbox()->storeMessageData(raw, false, account, 0, 0, true, false, false, 0,
                                                       0, false);
    };
    const int kept = queue("<post1@sorvelle.test>", "test.post");
    const int gone = queue("<post2@sorvelle.test>", "test.post");
    const int refused = queue("<post3@sorvelle.test>", "no.such.group");
    QVERIFY(kept > 0 && gone > 0 && refused > 0);
    QVERIFY(groupStore().outbox()->messageData(kept, true).size() > 0);
    // One of them asks for no sent copy.
    const IndexRecord *found = indexRecord(groupStore().outbox(), gone, true);
    QVERIFY(found);
    IndexRecord record = *found;
    record.flags |= IndexFlag::NoSentCopy;
    QVERIFY(indexReplaceRecord(groupStore().outbox(), record));
    QVERIFY(indexNoSentCopy(groupStore().outbox(), gone));
    QVERIFY(!indexNoSentCopy(groupStore().outbox(), kept));
    const int sentBefore = liveNumbers(groupStore().sentNews()).size();
    Group *post = subscribe(QStringLiteral("test.post"));
    runTransfer(account, true, true);
    // The refused article stays and is reported with reason 8.
    QVERIFY2(hasReason(FetchPostRejected), qPrintable(errorList()));
    QCOMPARE(liveNumbers(groupStore().outbox()).size() >= 1, true);
    QVERIFY(groupStore().outbox()->messageData(refused, true).contains("post3"));
    // Two articles were posted but only one copy is added, because the other carries NoSentCopy.
    QCOMPARE(liveNumbers(groupStore().sentNews()).size(), sentBefore + 1);
    // The next transfer brings both posted articles into the group.
    account->setLastArticle(post, 0, true);
    // With the last article set back to 0, this run starts from the beginning of test.post and
    // must find both posted articles.
    runTransfer(account, false, true);
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<post1@sorvelle.test>"), false, true));
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<post2@sorvelle.test>"), false, true));
    // The outbox is not in made, so cleanup() does not empty it; the refused article would be sent
    // again by a later test.
    groupStore().outbox()->deleteMessage(refused, false);
}

// Without a login the server answers the posting with 480. The error must carry that reply, and
// the article must stay in the outbox.
void TestNntp::postingWithoutLogin()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    const QByteArray raw = "From: Tester <tester@example.test>\nNewsgroups: test.post\nSubject: "
                           "Anon\nMessage-ID: <anon@sorvelle.test>\n\nBody\n";
    const int number = groupStore().outbox()->storeMessageData(raw, false, account, 0, 0, true, false,
                                                               false, 0, 0, false);
    QVERIFY(number > 0);
    runTransfer(account, true, false);
    QVERIFY2(hasReason(FetchUnexpectedResponse), qPrintable(errorList()));
    QVERIFY(seenErrors.first().text.startsWith(QStringLiteral("480")));
    QVERIFY(!indexIsDeleted(groupStore().outbox(), number, false));
    groupStore().outbox()->deleteMessage(number, false);
}

// One article in two groups, fetched by several clients at once: each group gets its own copy, and
// no group is fetched twice.
void TestNntp::crossPost()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    Group *x1 = subscribe(QStringLiteral("test.x1"));
    Group *x2 = subscribe(QStringLiteral("test.x2"));
    Config::setInt(ConfigKey::FetchConcurrency, 0);
    // Allows more connections than there are groups, so one client is left without work and must
    // not take a group another already has.
    account->setConnectionLimit(3);
    QVERIFY(account->openLog());
    runTransfer(account, false, true);
    QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
    account->closeLog();
    // Three clients, two groups: each group is taken by one client.
    const QByteArray log = fileBytes(account->logPath());
    QCOMPARE(log.count(">>>> GROUP test.x1\n"), 1);
    QCOMPARE(log.count(">>>> GROUP test.x2\n"), 1);
    QCOMPARE(liveNumbers(x1).size(), 1);
    QCOMPARE(liveNumbers(x2).size(), 1);
    const QByteArray copy = x1->messageData(liveNumbers(x1).first(), true);
    // One Xref header only, and it names both groups.
    QCOMPARE(copy.count("Xref:"), 1);
    QVERIFY2(copy.contains("Xref: orvane"), copy.constData());
    QVERIFY(copy.contains("test.x1:") && copy.contains("test.x2:"));
    // A refetch stores nothing more.
    account->setLastArticle(x1, 0, true);
    account->setLastArticle(x2, 0, true);
    // Both groups are read from the start again, but the article is already stored, so the counts
    // stay at one.
    runTransfer(account, false, true);
    QCOMPARE(liveNumbers(x1).size(), 1);
    QCOMPARE(liveNumbers(x2).size(), 1);
}

// Each row is one way to secure the connection; the failing row uses STARTTLS, so the refusal also
// travels over TLS.
void TestNntp::logins_data()
{
    QTest::addColumn<int>("mode"); // 0 plain, 1 STARTTLS, 2 TLS
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("plain") << 0 << InnServer::password() << true;
    QTest::newRow("starttls") << 1 << InnServer::password() << true;
    QTest::newRow("tls") << 2 << InnServer::password() << true;
    QTest::newRow("wrong password") << 1 << QStringLiteral("wrongpass") << false;
}

void TestNntp::logins()
{
    QFETCH(int, mode);
    QFETCH(QString, password);
    QFETCH(bool, succeeds);
    // UseTLS alone upgrades the plain port with STARTTLS. Together with NoStartTLS it means TLS
    // from the first byte, which needs the server's other port.
    const quint32 flags = mode == 0 ? 0 : mode == 1 ? AccountFlag::UseTLS : (AccountFlag::UseTLS | AccountFlag::NoStartTLS);
    Account *account = newsAccount(mode == 2 ? inn->tlsPort() : inn->port(), InnServer::user(), password, flags);
    QVERIFY(account->openLog());
    account->fetchGroupList(true, false);
    QVERIFY2(waitIdle(account), qPrintable(errorList()));
    if (succeeds) {
        QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
        QVERIFY(fileBytes(account->newsgroupsPath()).contains("test.big"));
    } else {
        QVERIFY(hasReason(FetchLoginFailed));
        QVERIFY(seenErrors.first().text.startsWith(QStringLiteral("481")));
    }
    account->closeLog();
    const QByteArray log = fileBytes(account->logPath());
    // The log shows that a password was sent but puts a star in its place. This is checked for the
    // refused login too.
    QVERIFY(log.contains("AUTHINFO PASS *"));
    QVERIFY(!log.contains(password.toLatin1()));
}

// Each row is a whole dialogue with its expected outcome. The fragments below are shared: article
// is a complete reply to ARTICLE, quit a normal goodbye, and oneGroup leads up to the first
// ARTICLE command.
void TestNntp::scripted_data()
{
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<quint32>("flags");
    // 0 means that no error at all may be reported; any other value is the reason of the first
    // error.
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("fatal");
    QTest::addColumn<QByteArray>("stored"); // a stored article contains this
    QTest::addColumn<int>("posts");          // outbox articles queued before the transfer
    QTest::addColumn<int>("postsLeft");

    const QStringList article = {"S: 220 1 <s1@x> article", "S: Newsgroups: s.one",
                                 "S: Message-ID: <s1@x>", "S: Subject: S", "S: ", "S: ..x",
                                 "S: ."};
    const QStringList quit = {"C: QUIT", "S: 205 bye", "close"};
    const QStringList hi = {"S: 200 hi"};
    // The 211 reply gives count, first number, last number and name, so "1 1 1" is a group with
    // the single article 1, and the client asks for the range 1-1.
    const QStringList oneGroup = hi
        + QStringList{"C: GROUP s.one", "S: 211 1 1 1 s.one", "C: XHDR Message-ID 1-1",
                      "S: 221 ok", "S: 1 <s1@x>", "S: .", "C: ARTICLE 1"};
    // The wire line "..x" must be stored as ".x".
    QTest::newRow("dot unstuffed") << (oneGroup + article + quit) << quint32(0) << 0 << false
                                   << QByteArray("\n.x\n") << 0 << 0;
    QTest::newRow("greeting 400") << QStringList{"S: 400 go away", "wait"} << quint32(0) << 4
                                  << true << QByteArray() << 0 << 0;
    // Without the Message-ID listing the client cannot tell in advance which articles it has, so
    // it asks for each number in the range.
    const QStringList xhdrRefused = hi
        + QStringList{"C: GROUP s.one", "S: 211 1 1 1 s.one", "C: XHDR Message-ID 1-1",
                      "S: 500 what", "C: ARTICLE 1"};
    QTest::newRow("xhdr refused") << (xhdrRefused + article + quit) << quint32(0) << 0 << false
                                  << QByteArray("\n.x\n") << 0 << 0;
    // Numbers in a range may have no article. A 423 during a normal fetch is therefore passed over
    // without an error, unlike in headersOnlyThenBodyOnDemand(), where the user asked for that one
    // article.
    QTest::newRow("423 is a gap") << (xhdrRefused + QStringList{"S: 423 no such number"} + quit)
                                  << quint32(0) << 0 << false << QByteArray() << 0 << 0;
    QTest::newRow("480 after GROUP")
        << (hi + QStringList{"C: GROUP s.one", "S: 480 login first", "wait"}) << quint32(0) << 5
        << true << QByteArray() << 0 << 0;
    // A group the server does not know raises no error and does not end the session: the client
    // still says QUIT.
    QTest::newRow("group 411")
        << (hi + QStringList{"C: GROUP s.one", "S: 411 no such group"} + quit) << quint32(0)
        << 0 << false << QByteArray() << 0 << 0;
    QTest::newRow("starttls refused")
        << (hi + QStringList{"C: STARTTLS", "S: 502 no", "wait"}) << quint32(AccountFlag::UseTLS)
        << 5 << true << QByteArray() << 0 << 0;
    // A further reply line arrives together with the 382, before TLS has begun. The client must
    // not take it for a reply received under TLS, so the transfer ends here.
    QTest::newRow("starttls injection")
        << (hi + QStringList{"C: STARTTLS", "S: 382 go\\r\\n281 injected", "wait"})
        << quint32(AccountFlag::UseTLS) << 5 << true << QByteArray() << 0 << 0;
    QTest::newRow("starttls, then the groups")
        << (hi + QStringList{"C: STARTTLS", "S: 382 go", "tls", "C: GROUP s.one",
                             "S: 411 no such group"}
            + quit)
        << quint32(AccountFlag::UseTLS) << 0 << false << QByteArray() << 0 << 0;
    QTest::newRow("close") << (hi + QStringList{"C: GROUP s.one", "close"}) << quint32(0) << 12
                           << true << QByteArray() << 0 << 0;
    QTest::newRow("silence") << (hi + QStringList{"C: GROUP s.one", "wait"}) << quint32(0) << 10
                             << true << QByteArray() << 0 << 0;
    QTest::newRow("endless line")
        << (hi + QStringList{"C: GROUP s.one", "endless= aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})
        << quint32(0) << 5 << true << QByteArray() << 0 << 0;
    // An empty group: the client sends neither XHDR nor ARTICLE, which keeps the posting rows
    // short.
    const QStringList fetchAfter = {"C: GROUP s.one", "S: 211 0 0 0 s.one"};
    // A 201 greeting means no posting. The client sends no POST, goes straight to fetching, and
    // both queued articles remain.
    QTest::newRow("greeting 201")
        << (QStringList{"S: 201 no posting"} + fetchAfter + quit) << quint32(0) << 0 << false
        << QByteArray() << 2 << 2;
    // One 440 speaks for the whole session: the second article is not tried, but the fetch still
    // takes place.
    QTest::newRow("post 440")
        << (hi + QStringList{"C: POST", "S: 440 posting not allowed"} + fetchAfter + quit)
        << quint32(0) << 5 << false << QByteArray() << 2 << 2;
    // A 441 refuses just the one article, so the next is sent on the same connection. Of two
    // queued, one is left.
    QTest::newRow("post 441 then 240")
        << (hi
            + QStringList{"C: POST", "S: 340 go", "C: <data>", "S: 441 refused", "C: POST",
                          "S: 340 go", "C: <data>", "S: 240 ok"}
            + fetchAfter + quit)
        << quint32(0) << 8 << false << QByteArray() << 2 << 1;
    // Ends inside the first of two articles, after its headers, so that each row can decide how
    // the body goes on.
    const QStringList twoListed = hi
        + QStringList{"C: GROUP s.one", "S: 211 2 1 2 s.one", "C: XHDR Message-ID 1-2",
                      "S: 221 ok", "S: 1 <big@x>", "S: 2 <s1@x>", "S: .", "C: ARTICLE 1",
                      "S: 220 1 <big@x>", "S: Newsgroups: s.one", "S: "};
    // The body line of 5000 characters exceeds the 4096 that scripted() sets as the limit. The
    // client must read on to the closing dot, report the article without ending the transfer, and
    // store only the second.
    QTest::newRow("oversized article")
        << (twoListed + QStringList{"S: " + QString(5000, QLatin1Char('b')), "S: .", "C: ARTICLE 2"}
            + article + quit)
        << quint32(0) << 5 << false << QByteArray("\n.x\n") << 0 << 0;
    // Hostile servers: an article or a listing that never ends, fast or line by line, ends
    // the transfer with bounded memory and stores nothing of it.
    QTest::newRow("article without an end")
        << (twoListed + QStringList{"endless a line of an article that never ends"})
        << quint32(0) << 10 << true << QByteArray() << 0 << 0;
    QTest::newRow("article dripping forever")
        << (twoListed + QStringList{"drip 100 one more line"}) << quint32(0) << 10 << true
        << QByteArray() << 0 << 0;
    QTest::newRow("listing without an end")
        << (hi + QStringList{"C: GROUP s.one", "S: 211 9 1 9 s.one", "C: XHDR Message-ID 1-9",
                             "S: 221 ok", "endless 1 <again@x>"})
        << quint32(0) << 10 << true << QByteArray() << 0 << 0;
    QTest::newRow("listing dripping forever")
        << (hi + QStringList{"C: GROUP s.one", "S: 211 9 1 9 s.one", "C: XHDR Message-ID 1-9",
                             "S: 221 ok", "drip 100 1 <again@x>"})
        << quint32(0) << 10 << true << QByteArray() << 0 << 0;
}

// Plays one row: queues the outbox articles, runs a full transfer, then compares what is left in
// the outbox, the dialogue, the first error and the stored articles.
void TestNntp::scripted()
{
    QFETCH(QStringList, transcript);
    QFETCH(quint32, flags);
    QFETCH(int, reason);
    QFETCH(bool, fatal);
    QFETCH(QByteArray, stored);
    QFETCH(int, posts);
    QFETCH(int, postsLeft);
    // Rows that expect reason 10 have to run into the time limit, so theirs is short; the others
    // get ample time so that a slow machine does not trip it.
    NNTPFetcher::setResponseTimeoutForTesting(reason == 10 ? 300 : 5000);
    NNTPFetcher::setArticleLimitForTesting(4096);
    LineClient::setReplyLimitForTesting(256 * 1024);
    transcript::Server server(transcript);
    Account *account = newsAccount(119, QString(), QString(), flags);
    Group *group = subscribe(QStringLiteral("s.one"));
    // The transcripts begin with GROUP and contain no exchange about the group's status, so the
    // status has to count as known already.
    group->setFlag(GroupFlag::StatusKnown, true);
    QList<int> queued;
    for (int i = 0; i < posts; ++i) {
        const QByteArray raw = "From: t@example.test\nNewsgroups: s.one\nSubject: P\nMessage-ID: <p"
            + QByteArray::number(i) + "@x>\n\nBody\n";
        queued << groupStore().outbox()->storeMessageData(raw, false, account, 0, 0, true, false, false,
                                                          0, 0, false);
    }
    runTransfer(account, true, true);
    // These limits are static and would carry over into later tests. They are put back before the
    // first check, because a failing check returns at once.
    NNTPFetcher::setArticleLimitForTesting(0);
    LineClient::setReplyLimitForTesting(0);
    int left = 0;
    // Counts what remains and deletes it in the same pass, also ahead of the checks, so a failing
    // row leaves nothing for the next one to post.
    for (int number : std::as_const(queued)) {
        if (!indexIsDeleted(groupStore().outbox(), number, false)) {
            ++left;
            groupStore().outbox()->deleteMessage(number, false);
        }
    }
    QCOMPARE(left, postsLeft);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY2(server.finished(), server.received().constData());
    // Bounds how much an endless server could get rid of: a client that kept reading would take
    // far more than 4 MiB.
    QVERIFY2(server.flooded() < 4 * 1024 * 1024, QByteArray::number(server.flooded()).constData());
    if (reason == 0) {
        QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
    } else {
        QVERIFY2(!seenErrors.isEmpty(), "no error");
        QCOMPARE(seenErrors.first().reason, reason);
        QCOMPARE(seenErrors.first().fatal, fatal);
    }
    // A row either names text that the one stored article must contain, or expects the group to be
    // empty. In the oversized row this also proves that the large article was not stored.
    if (!stored.isEmpty()) {
        QCOMPARE(liveNumbers(group).size(), 1);
        QVERIFY(group->messageData(liveNumbers(group).first(), true).contains(stored));
    } else {
        QCOMPARE(liveNumbers(group).size(), 0);
    }
}

// Pins the date format of NEWGROUPS: two digits each for year, month and day, then the time, in
// GMT. 2009-03-05 14:07:09 becomes 090305 140709.
void TestNntp::newgroupsDate()
{
    transcript::Server server(QStringList{"S: 200 hi", "C: NEWGROUPS 090305 140709 GMT",
                                          "S: 231 none", "S: .", "C: QUIT", "S: 205 bye", "close"});
    Account *account = newsAccount(119, QString(), QString());
    // The client is made directly rather than through the account's own scheduling, so the test
    // deletes it itself.
    auto *client = new NNTPFetcher(account, nullptr, true);
    QSignalSpy done(client, &NNTPFetcher::fetchComplete);
    // 2009-03-05 14:07:09 UTC
    QVERIFY(client->listGroups(account->newNewsgroupsPath(), 1236262029));
    QVERIFY(done.wait(5000));
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    // With no user name set, the date request is the very first command after the greeting.
    QVERIFY(server.received().startsWith("NEWGROUPS 090305 140709 GMT\r\n"));
    delete client;
}

void TestNntp::scriptedLists_data()
{
    QTest::addColumn<qint64>("since");
    QTest::addColumn<QStringList>("transcript");
    QTest::addColumn<QByteArray>("file");
    const QStringList quit = {"C: QUIT", "S: 205 bye", "close"};
    // The client falls back to LIST alone when descriptions are refused. A quote in a name is
    // written with a backslash before it, and the name with a control character is left out.
    QTest::newRow("descriptions refused")
        << qint64(0)
        << (QStringList{"S: 200 hi", "C: LIST NEWSGROUPS", "S: 503 no", "C: LIST", "S: 215 list",
                        "S: a.b 10 1 y", "S: c\"d 2 1 n", "S: bad\\x01name 1 1 y", "S: ."}
            + quit)
        << QByteArray("a.b\nc\\\"d\n");
    // The file holds the described lines first and the plain names after them, so a.b appears
    // twice.
    QTest::newRow("full list")
        << qint64(0)
        << (QStringList{"S: 200 hi", "C: LIST NEWSGROUPS", "S: 215 d", "S: a.b\tAbout a\\\\b",
                        "S: .", "C: LIST", "S: 215 list", "S: a.b 10 1 y", "S: ."}
            + quit)
        << QByteArray("a.b\tAbout a\\\\b\na.b\n");
    // Descriptions of new groups are asked for one at a time. After the first refusal n.two is not
    // asked about, and both names are still written.
    QTest::newRow("description refused")
        << qint64(1236262029)
        << (QStringList{"S: 200 hi", "C: NEWGROUPS 090305 140709 GMT", "S: 231 new",
                        "S: n.one 1 1 y", "S: n.two 1 1 y", "S: .", "C: LIST NEWSGROUPS n.one",
                        "S: 503 no"}
            + quit)
        << QByteArray("n.one\nn.two\n");
    // An empty answer is not a refusal: n.one is written without a description and the client goes
    // on to ask about n.two.
    QTest::newRow("no description")
        << qint64(1236262029)
        << (QStringList{"S: 200 hi", "C: NEWGROUPS 090305 140709 GMT", "S: 231 new",
                        "S: n.one 1 1 y", "S: n.two 1 1 y", "S: .", "C: LIST NEWSGROUPS n.one",
                        "S: 215 d", "S: .", "C: LIST NEWSGROUPS n.two", "S: 215 d",
                        "S: n.two\tTwo", "S: ."}
            + quit)
        << QByteArray("n.one\nn.two\tTwo\n");
}

void TestNntp::scriptedLists()
{
    QFETCH(qint64, since);
    QFETCH(QStringList, transcript);
    QFETCH(QByteArray, file);
    transcript::Server server(transcript);
    Account *account = newsAccount(119, QString(), QString());
    auto *client = new NNTPFetcher(account, nullptr, true);
    QSignalSpy done(client, &NNTPFetcher::fetchComplete);
    QSignalSpy failed(client, &NNTPFetcher::fetchError);
    // since chooses both the command and the file: 0 fetches the complete list, any other time the
    // groups added after it.
    const QString path = since ? account->newNewsgroupsPath() : account->newsgroupsPath();
    QVERIFY(client->listGroups(path, since));
    QVERIFY(done.wait(5000));
    QCOMPARE(failed.size(), 0);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QCOMPARE(fileBytes(path), file);
    // The name with a tilde is the working file; once the list is complete, it must be gone.
    QVERIFY(!QFile::exists(path + QLatin1Char('~')));
    delete client;
}

void TestNntp::failedFullListKeepsTheOldList_data()
{
    // Each inner list is one connection's dialogue.
    QTest::addColumn<QList<QStringList>>("transcripts"); // none: the connection is refused
    QTest::addColumn<int>("reason");
    QTest::newRow("connection refused") << QList<QStringList>{} << int(FetchConnectFailed);
    QTest::newRow("greeting refused")
        << QList<QStringList>{{"S: 400 go away", "wait"}} << int(FetchServiceUnavailable);
    QTest::newRow("LIST refused")
        << QList<QStringList>{{"S: 200 hi", "C: LIST NEWSGROUPS", "S: 503 no", "C: LIST",
                               "S: 502 no"}}
        << int(FetchUnexpectedResponse);
    // The connection breaks after some lines have already come in, so a partial list has been
    // received when the fetch fails.
    QTest::newRow("closed mid-list")
        << QList<QStringList>{{"S: 200 hi", "C: LIST NEWSGROUPS", "S: 215 d", "S: new.one\tNew",
                               "close"}}
        << int(FetchConnectionClosed);
}

// The full list is written beside the old one; a fetch that fails leaves the old list as it
// was and nothing beside it.
void TestNntp::failedFullListKeepsTheOldList()
{
    QFETCH(QList<QStringList>, transcripts);
    QFETCH(int, reason);
    transcript::Server server(transcripts);
    Account *account = newsAccount(119, QString(), QString());
    const QString path = account->newsgroupsPath();
    QVERIFY(QDir().mkpath(account->directoryPath()));
    {
        // Puts a known old list in place; the test later requires exactly these bytes.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old.group\tThe old list\nold.group\n");
    }
    auto *client = new NNTPFetcher(account, nullptr, true);
    watchClients();
    QVERIFY(client->listGroups(path, 0));
    QVERIFY(QTest::qWaitFor([] { return !seenErrors.isEmpty(); }, 5000));
    QCOMPARE(seenErrors.first().reason, reason);
    // The working file must be gone as soon as the error is reported, while the client still
    // exists, and must not come back when it is deleted.
    QVERIFY2(!QFile::exists(path + QLatin1Char('~')), "the partial list is still there");
    QCOMPARE(fileBytes(path), QByteArray("old.group\tThe old list\nold.group\n"));
    delete client;
    QVERIFY(!QFile::exists(path + QLatin1Char('~')));
}

// The server's certificate is for another name than localhost. TLS starts with the connection
// here, so the mismatch must show as a failed connection and not as a refused login.
void TestNntp::certificateForAnotherName()
{
    transferfixture::ServerProcess server;
    QVERIFY2(server.startTlsServer(QStringLiteral("wrongname")), qPrintable(server.log()));
    Account *account = newsAccount(server.port, QString(), QString(),
                                   AccountFlag::UseTLS | AccountFlag::NoStartTLS);
    account->fetchGroupList(true, false);
    QVERIFY2(waitIdle(account, 10000), qPrintable(errorList()));
    QVERIFY2(hasReason(FetchConnectFailed), qPrintable(errorList()));
}

// Asking for the group list while a transfer runs must abort that transfer and start the listing
// in its place.
void TestNntp::groupListAbortsRunningTransfer()
{
    // A transfer that hangs on its first command; the group-list request ends it first.
    transcript::Server server({{"S: 200 hi", "C: GROUP s.one", "wait"}, {"S: 200 hi", "wait"}});
    Account *account = newsAccount(119, QString(), QString());
    subscribe(QStringLiteral("s.one"))->setFlag(GroupFlag::StatusKnown, true);
    account->transfer(false, true);
    watchClients();
    QCOMPARE(account->runningTransfers, 1);
    account->fetchGroupList(true, false);
    watchClients();
    // No event loop runs between the request and these checks, so the abort has to be reported
    // from within fetchGroupList().
    QVERIFY(hasReason(FetchAborted));
    QVERIFY(account->groupListRunning);
    QVERIFY(account->fullListRequested);
    // Still one, but now it is the listing: the aborted transfer has been subtracted and the new
    // client added. cleanup() removes it, as its dialogue never ends.
    QCOMPARE(account->runningTransfers, 1);
}

// A line break in the user name would end AUTHINFO USER early and make the rest a command of its
// own. The client must report an error instead.
void TestNntp::userNameThatWouldChangeTheCommand()
{
    transcript::Server server(QStringList{"S: 200 hi", "wait"});
    Account *account = newsAccount(119, QStringLiteral("joe\r\nQUIT"), QStringLiteral("pw"));
    account->fetchGroupList(true, false);
    QVERIFY2(waitIdle(account, 10000), qPrintable(errorList()));
    QVERIFY(hasReason(FetchUnexpectedResponse));
    // Nothing at all was sent, not even the part of the name before the line break.
    QVERIFY(server.received().isEmpty());
}

// A refused login (481, or 482 out of sequence) clears the account's login: the next
// transfer asks for it and sends what the user typed.
void TestNntp::refusedLoginAsksAgain_data()
{
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<int>("reason");
    QTest::newRow("481 to the password")
        << QStringList{"S: 200 hi", "C: AUTHINFO USER joe", "S: 381 more", "C: AUTHINFO PASS pw",
                       "S: 481 Authentication failed", "wait"}
        << int(FetchLoginFailed);
    QTest::newRow("482 to the user name")
        << QStringList{"S: 200 hi", "C: AUTHINFO USER joe", "S: 482 out of sequence", "wait"}
        << int(FetchLoginFailed);
}

void TestNntp::refusedLoginAsksAgain()
{
    QFETCH(QStringList, refused);
    QFETCH(int, reason);
    // Two dialogues for two connections: the refusal from the row, then a login that expects the
    // newly typed password.
    transcript::Server server({refused,
                               {"S: 200 hi", "C: AUTHINFO USER joe", "S: 381 more",
                                "C: AUTHINFO PASS right", "S: 281 ok", "C: QUIT", "S: 205 bye",
                                "close"}});
    Account *account = newsAccount(119, QStringLiteral("joe"), QStringLiteral("pw"));
    int prompts = 0;
    // Stands in for the login dialog: it types the right password, accepts, and counts how often
    // it was shown.
    setLoginRunnerForTesting([&prompts](AccountLogin &dialog) {
        ++prompts;
        dialog.passwordField()->setText(QStringLiteral("right"));
        return int(QDialog::Accepted);
    });
    runTransfer(account, false, true);
    // The first transfer uses the stored password without asking, and the refusal itself opens no
    // dialog; only the second transfer asks, once.
    QCOMPARE(prompts, 0);
    QVERIFY(hasReason(reason));
    QVERIFY(!account->loggedIn);
    runTransfer(account, false, true);
    setLoginRunnerForTesting({});
    QCOMPARE(prompts, 1);
    QVERIFY2(server.failure().isEmpty(), qPrintable(server.failure()));
    QVERIFY(server.finished());
}

QTEST_MAIN(TestNntp)
#include "tst_nntp.moc"
