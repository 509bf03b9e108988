// The NNTP client against a private INN server, and a scripted server for the dialogues INN
// does not produce.
#include "innserver.h"
#include "messagerecorder.h"
#include "serverprocess.h"
#include "testenvironment.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountnewssessions.h"
#include "accounts/accountsregistration.h"
#include "accounts/transferclients.h"
#include "accounts/transferscheduling.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/indexrecord.h"
#include "store/messageidtable.h"
#include "store/storehooks.h"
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
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// 2026-12-15 06:00:00 UTC.
constexpr qint64 nntpTestNow = 1797314400;

struct SeenError
{
    int reason = 0;
    QString text;
    bool fatal = false;
};

QList<SeenError> seenErrors;

// Records every error of every live NNTP client not yet watched.
void watchClients()
{
    for (Fetcher *fetcher : Fetcher::fetchers()) {
        auto *client = qobject_cast<NNTPFetcher *>(fetcher);
        if (!client || client->property("watched").toBool())
            continue;
        client->setProperty("watched", true);
        QObject::connect(client, &NNTPFetcher::fetchError, client,
                         [](Fetcher *, AccountFetchReason reason, const QString &text, bool fatal) {
                             seenErrors.append(SeenError{int(reason), text, fatal});
                         });
    }
}

bool waitIdle(Account *account, int ms = 30000)
{
    return QTest::qWaitFor(
        [account] {
            watchClients();
            return account->runningTransfers == 0;
        },
        ms);
}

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

QList<int> liveNumbers(Group *group)
{
    QList<int> numbers;
    for (int number : group->messageNumbers(nullptr)) {
        if (!indexIsDeleted(group, number, false))
            numbers << number;
    }
    return numbers;
}

// A news server playing rows of (expected client line prefix, reply bytes).
class ScriptedNntp : public QObject
{
public:
    struct Step
    {
        QByteArray expect;
        QByteArray reply;
    };

    explicit ScriptedNntp(QByteArray greeting, QList<Step> steps)
        : steps(std::move(steps))
        , greeting(std::move(greeting))
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            peer = server.nextPendingConnection();
            peer->write(this->greeting);
            connect(peer, &QTcpSocket::readyRead, this, [this] { serve(); });
        });
    }
    quint16 port() const { return server.serverPort(); }

    QList<QByteArray> received;
    QList<Step> steps;

private:
    void serve()
    {
        while (peer && peer->canReadLine()) {
            const QByteArray line = peer->readLine().trimmed();
            received << line;
            if (inPost) {
                if (line == ".") {
                    inPost = false;
                    nextReply(line);
                }
                continue;
            }
            nextReply(line);
        }
    }
    void nextReply(const QByteArray &line)
    {
        if (steps.isEmpty())
            return;
        if (!line.startsWith(steps.first().expect))
            return;
        Step step = steps.takeFirst();
        const bool close = step.reply.endsWith("<close>");
        if (close)
            step.reply.chop(7);
        if (step.reply.startsWith("340"))
            inPost = true;
        peer->write(step.reply);
        if (close)
            peer->disconnectFromHost();
    }

    QByteArray greeting;
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    bool inPost = false;
};

} // namespace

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
    void certificateForAnotherName();
    void groupListAbortsRunningTransfer();
    void userNameThatWouldChangeTheCommand();

private:
    Account *newsAccount(quint16 port, const QString &user, const QString &password,
                         quint32 flags = 0);
    Group *subscribe(const QString &name, bool headersOnly = false);
    void runTransfer(Account *account, bool send = true, bool receive = true);

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<InnServer> inn;
    QList<QPointer<Group>> made;
    qint64 now = nntpTestNow;
};

void TestNntp::initTestCase()
{
    qputenv("TZ", "UTC");
    tzset();
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
    QVERIFY(transferfixture::ensureTlsMaterial());
    qputenv("SORVELLE_EXTRA_CA_FILE", (transferfixture::tlsMaterial() + QStringLiteral("/ca.pem")).toLocal8Bit());
    QVERIFY(installExtraTrustFromEnvironment());
    Config::resetToDefaults();
    QVERIFY(loadGroups());

    inn = std::make_unique<InnServer>();
    inn->setTlsFiles(transferfixture::tlsMaterial() + QStringLiteral("/good.pem"),
                     transferfixture::tlsMaterial() + QStringLiteral("/good.key"));
    for (int i = 0; i < 5000; ++i)
        inn->addGroup(QStringLiteral("list.g%1").arg(i, 4, 10, QLatin1Char('0')),
                      i % 2 ? QStringLiteral("Group number %1").arg(i) : QString());
    for (const char *name : {"test.big", "test.ids", "test.hdr", "test.post", "test.x1", "test.x2"})
        inn->addGroup(QString::fromLatin1(name), QStringLiteral("Test group"));
    QVERIFY2(inn->start(), qPrintable(inn->log()));

    QList<QByteArray> articles;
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
    articles << InnServer::makeArticle(QStringLiteral("test.x1,test.x2"), QStringLiteral("<cross@feed.test>"),
                                       QStringLiteral("Cross"), "Both\n");
    QVERIFY2(inn->feedArticles(articles), qPrintable(inn->log()));
}

void TestNntp::cleanupTestCase()
{
    inn.reset();
}

void TestNntp::init()
{
    now = nntpTestNow;
    setClockForTesting([this] { return now; });
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    Config::setBool(ConfigKey::SilentTransferErrors, true);
    installAccountStoreHooks();
    installTransferHooks();
    registerNntpClient();
    NNTPFetcher::setResponseTimeoutForTesting(10000);
    seenErrors.clear();
    messages->clear();
}

void TestNntp::cleanup()
{
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (Fetcher *fetcher : QList<Fetcher *>(Fetcher::fetchers()))
        delete fetcher;
    deleteAllAccounts();
    for (const QPointer<Group> &group : std::as_const(made)) {
        if (group) {
            const QString directory = group->directory();
            delete group.data();
            QDir(directory).removeRecursively();
        }
    }
    made.clear();
    messageIdTable().rebuildIdIndex();
    setClockForTesting({});
    clearTransferClientsForTesting();
}

Account *TestNntp::newsAccount(quint16 port, const QString &user, const QString &password, quint32 flags)
{
    auto *account = new Account(QStringLiteral("News"), AccountNews, QStringLiteral("localhost"), port, user,
                                password, flags | AccountFlag::Logging, 0, 0, 0, 0, 0, 0, 0, 0, QString(),
                                QString(), 0, 0, 0, 0);
    return account;
}

Group *TestNntp::subscribe(const QString &name, bool headersOnly)
{
    auto *group = new Group(name, GroupType::Newsgroup);
    group->setFlag(GroupFlag::HeadersOnly, headersOnly);
    made << group;
    return group;
}

void TestNntp::runTransfer(Account *account, bool send, bool receive)
{
    account->transfer(send, receive);
    watchClients();
    QVERIFY2(waitIdle(account), qPrintable(errorList()));
}

void TestNntp::fullListThenNewGroups()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    account->setNewGroupDays(1);
    checkNewGroups(); // never listed: the complete list
    QVERIFY2(waitIdle(account), qPrintable(errorList()));
    QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
    const QByteArray list = fileBytes(account->newsgroupsPath());
    QVERIFY(list.contains("list.g0001\tGroup number 1\n"));
    QVERIFY(list.contains("\nlist.g0002\n"));
    QStringList names;
    QVERIFY(account->readGroupList(names, false, false));
    QVERIFY(names.contains(QStringLiteral("list.g4999")));
    QVERIFY(names.contains(QStringLiteral("test.big")));

    // INN stamps new groups with the real time; the next check asks for those since then.
    now = QDateTime::currentSecsSinceEpoch() - 60;
    account->lastGroupList = now;
    QVERIFY2(inn->createGroup(QStringLiteral("fresh.described"), QStringLiteral("Fresh and described")),
             qPrintable(inn->log()));
    QVERIFY2(inn->createGroup(QStringLiteral("fresh.bare")), qPrintable(inn->log()));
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
    refetchGroupLists(AccountNews);
    QVERIFY2(waitIdle(account), qPrintable(errorList()));
    QVERIFY(!QFile::exists(account->newNewsgroupsPath()));
    QVERIFY(fileBytes(account->newsgroupsPath()).contains("fresh.bare\n"));
    QCOMPARE(account->newGroupDays(), 0);
}

void TestNntp::newSubscriptionAndResume()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    Group *big = subscribe(QStringLiteral("test.big"));
    big->setFlag(GroupFlag::StatusKnown, false);
    runTransfer(account, false, true);
    QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
    QCOMPARE(liveNumbers(big).size(), 101); // 200 to 300
    QVERIFY(big->hasFlag(GroupFlag::StatusKnown));
    QVERIFY(big->hasFlag(GroupFlag::PostingAllowed));
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<big200@feed.test>"), false, true));
    QVERIFY(!messageIdTable().isIdStored(QStringLiteral("<big199@feed.test>"), false, true));
    const QByteArray stored = big->messageData(liveNumbers(big).first(), true);
    // Fed as "..dotted": INN holds it so, and the client takes one dot of the wire's three.
    QVERIFY2(stored.contains("\n..dotted\n"), stored.constData());
    QVERIFY(fileBytes(account->newsStatusPath()).contains(QByteArray::number(big->id) + " 300"));

    // Nothing new: nothing fetched, the last number kept.
    runTransfer(account, false, true);
    QCOMPARE(liveNumbers(big).size(), 101);
    QVERIFY(seenErrors.isEmpty());
}

void TestNntp::newestNAndFetchIds()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    Group *ids = subscribe(QStringLiteral("test.ids"));
    QVERIFY(QFile(account->newsStatusPath()).open(QIODevice::WriteOnly));
    {
        QFile status(account->newsStatusPath());
        QVERIFY(status.open(QIODevice::WriteOnly));
        status.write(QByteArray::number(ids->id) + " -5\n");
    }
    account->newsStatus.reset();
    QVERIFY(account->writeFetchIds({QStringLiteral("<ids2@feed.test>"), QStringLiteral("<absent@feed.test>"),
                                    QStringLiteral("<bad\rid@feed.test>")},
                                   false));
    runTransfer(account, false, true);
    // The newest five, the requested one; the absent one warned about once and dropped.
    QCOMPARE(liveNumbers(ids).size(), 6);
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<ids2@feed.test>"), false, true));
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<ids26@feed.test>"), false, true));
    QVERIFY(!messageIdTable().isIdStored(QStringLiteral("<ids25@feed.test>"), false, true));
    QVERIFY(account->readFetchIds(false).isEmpty());
    int warnings = 0;
    for (const QString &text : messages->texts())
        warnings += text.contains(QStringLiteral("could not be retrieved")) ? 1 : 0;
    QCOMPARE(warnings, 2);
}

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
    QVERIFY(QTest::qWaitFor([&] { return !indexIsHeaderOnly(hdr, first); }, 10000));
    QVERIFY(hdr->messageData(first, true).contains("The body 1"));

    // A cancelled article: 423, reported, not fatal; the connection serves the next one.
    QVERIFY(inn->cancelArticle(QStringLiteral("<hdr3@feed.test>")));
    watchClients();
    const int third = liveNumbers(hdr).at(2);
    const int fourth = liveNumbers(hdr).at(3);
    QVERIFY(hdr->fetchMessage(third));
    QVERIFY(hdr->fetchMessage(fourth));
    QVERIFY(QTest::qWaitFor([&] { return !indexIsHeaderOnly(hdr, fourth); }, 10000));
    QVERIFY2(hasReason(FetchArticleUnavailable), qPrintable(errorList()));
    QVERIFY(!seenErrors.first().fatal);
    QVERIFY(account->keptConnection);
}

void TestNntp::posting()
{
    Account *account = newsAccount(inn->port(), InnServer::user(), InnServer::password());
    QVERIFY(outboxGroup && sentNewsGroup);
    Config::setBool(ConfigKey::KeepSentNews, true);
    const auto queue = [&](const QByteArray &id, const QByteArray &groups) {
        const QByteArray raw = "From: Tester <tester@example.test>\nNewsgroups: " + groups
            + "\nSubject: Posted " + id + "\nMessage-ID: " + id + "\n\nPosted body\n";
        return outboxGroup->storeMessageData(raw, false, account, 0, 0, true, false, false, 0, 0, false);
    };
    const int kept = queue("<post1@sorvelle.test>", "test.post");
    const int gone = queue("<post2@sorvelle.test>", "test.post");
    const int refused = queue("<post3@sorvelle.test>", "no.such.group");
    QVERIFY(kept > 0 && gone > 0 && refused > 0);
    QVERIFY(outboxGroup->messageData(kept, true).size() > 0);
    // One of them asks for no sent copy.
    const IndexRecord *found = indexRecord(outboxGroup, gone, true);
    QVERIFY(found);
    IndexRecord record = *found;
    record.flags |= IndexFlag::NoSentCopy;
    QVERIFY(indexReplaceRecord(outboxGroup, record));
    QVERIFY(indexNoSentCopy(outboxGroup, gone));
    QVERIFY(!indexNoSentCopy(outboxGroup, kept));
    const int sentBefore = liveNumbers(sentNewsGroup).size();
    Group *post = subscribe(QStringLiteral("test.post"));
    runTransfer(account, true, true);
    // The refused article stays and is reported with reason 8.
    QVERIFY2(hasReason(FetchPostRejected), qPrintable(errorList()));
    QCOMPARE(liveNumbers(outboxGroup).size() >= 1, true);
    QVERIFY(outboxGroup->messageData(refused, true).contains("post3"));
    QCOMPARE(liveNumbers(sentNewsGroup).size(), sentBefore + 1);
    // The next transfer brings both posted articles into the group.
    account->setLastArticle(post, 0, true);
    runTransfer(account, false, true);
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<post1@sorvelle.test>"), false, true));
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<post2@sorvelle.test>"), false, true));
    outboxGroup->deleteMessage(refused, false);
}

void TestNntp::postingWithoutLogin()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    const QByteArray raw = "From: Tester <tester@example.test>\nNewsgroups: test.post\nSubject: "
                           "Anon\nMessage-ID: <anon@sorvelle.test>\n\nBody\n";
    const int number = outboxGroup->storeMessageData(raw, false, account, 0, 0, true, false, false, 0, 0, false);
    QVERIFY(number > 0);
    runTransfer(account, true, false);
    QVERIFY2(hasReason(FetchUnexpectedResponse), qPrintable(errorList()));
    QVERIFY(seenErrors.first().text.startsWith(QStringLiteral("480")));
    QVERIFY(!indexIsDeleted(outboxGroup, number, false));
    outboxGroup->deleteMessage(number, false);
}

void TestNntp::crossPost()
{
    Account *account = newsAccount(inn->port(), QString(), QString());
    Group *x1 = subscribe(QStringLiteral("test.x1"));
    Group *x2 = subscribe(QStringLiteral("test.x2"));
    Config::setInt(ConfigKey::FetchConcurrency, 0);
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
    QCOMPARE(copy.count("Xref:"), 1);
    QVERIFY2(copy.contains("Xref: orvane"), copy.constData());
    QVERIFY(copy.contains("test.x1:") && copy.contains("test.x2:"));
    // A refetch stores nothing more.
    account->setLastArticle(x1, 0, true);
    account->setLastArticle(x2, 0, true);
    runTransfer(account, false, true);
    QCOMPARE(liveNumbers(x1).size(), 1);
    QCOMPARE(liveNumbers(x2).size(), 1);
}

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
    const quint32 flags = mode == 0 ? 0 : mode == 1 ? AccountFlag::UseTLS : (AccountFlag::UseTLS | AccountFlag::NoStartTLS);
    Account *account = newsAccount(mode == 2 ? inn->tlsPort() : inn->port(), InnServer::user(), password, flags);
    QVERIFY(account->openLog());
    account->fetchGroupList(true, false);
    QVERIFY2(waitIdle(account), qPrintable(errorList()));
    if (succeeds) {
        QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
        QVERIFY(fileBytes(account->newsgroupsPath()).contains("test.big"));
    } else {
        QVERIFY(hasReason(FetchUnexpectedResponse));
        QVERIFY(seenErrors.first().text.startsWith(QStringLiteral("481")));
    }
    account->closeLog();
    const QByteArray log = fileBytes(account->logPath());
    QVERIFY(log.contains("AUTHINFO PASS *"));
    QVERIFY(!log.contains(password.toLatin1()));
}

void TestNntp::scripted_data()
{
    using Steps = QList<ScriptedNntp::Step>;
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("fatal");
    QTest::addColumn<QByteArray>("stored"); // a stored article contains this
    QTest::addColumn<int>("posts");          // outbox articles queued before the transfer
    QTest::addColumn<int>("postsLeft");

    const QByteArray article = "220 1 <s1@x> article\r\nNewsgroups: s.one\r\nMessage-ID: <s1@x>\r\n"
                               "Subject: S\r\n\r\n..x\r\n.\r\n";
    const Steps oneGroup = {{"GROUP s.one", "211 1 1 1 s.one\r\n"},
                            {"XHDR", "221 ok\r\n1 <s1@x>\r\n.\r\n"},
                            {"ARTICLE 1", article},
                            {"QUIT", "205 bye\r\n<close>"}};
    QTest::newRow("dot unstuffed") << QByteArray("200 hi\r\n") << oneGroup << quint32(0) << 0 << false
                                   << QByteArray("\n.x\n") << 0 << 0;
    QTest::newRow("greeting 400") << QByteArray("400 go away\r\n") << Steps{} << quint32(0) << 4 << true
                                  << QByteArray() << 0 << 0;
    QTest::newRow("xhdr refused") << QByteArray("200 hi\r\n")
                                  << Steps{{"GROUP s.one", "211 1 1 1 s.one\r\n"},
                                           {"XHDR", "500 what\r\n"},
                                           {"ARTICLE 1", article},
                                           {"QUIT", "205 bye\r\n<close>"}}
                                  << quint32(0) << 0 << false << QByteArray("\n.x\n") << 0 << 0;
    QTest::newRow("423 is a gap") << QByteArray("200 hi\r\n")
                                  << Steps{{"GROUP s.one", "211 1 1 1 s.one\r\n"},
                                           {"XHDR", "500 what\r\n"},
                                           {"ARTICLE 1", "423 no such number\r\n"},
                                           {"QUIT", "205 bye\r\n<close>"}}
                                  << quint32(0) << 0 << false << QByteArray() << 0 << 0;
    QTest::newRow("480 after GROUP") << QByteArray("200 hi\r\n")
                                     << Steps{{"GROUP s.one", "480 login first\r\n"}} << quint32(0) << 5
                                     << true << QByteArray() << 0 << 0;
    QTest::newRow("group 411") << QByteArray("200 hi\r\n")
                               << Steps{{"GROUP s.one", "411 no such group\r\n"},
                                        {"QUIT", "205 bye\r\n<close>"}}
                               << quint32(0) << 0 << false << QByteArray() << 0 << 0;
    QTest::newRow("starttls refused") << QByteArray("200 hi\r\n") << Steps{{"STARTTLS", "502 no\r\n"}}
                                      << quint32(AccountFlag::UseTLS) << 5 << true << QByteArray() << 0 << 0;
    QTest::newRow("starttls injection") << QByteArray("200 hi\r\n")
                                        << Steps{{"STARTTLS", "382 go\r\n281 injected\r\n"}}
                                        << quint32(AccountFlag::UseTLS) << 5 << true << QByteArray() << 0 << 0;
    QTest::newRow("close") << QByteArray("200 hi\r\n") << Steps{{"GROUP", "<close>"}} << quint32(0) << 12
                           << true << QByteArray() << 0 << 0;
    QTest::newRow("silence") << QByteArray("200 hi\r\n") << Steps{} << quint32(0) << 10 << true
                             << QByteArray() << 0 << 0;
    QTest::newRow("endless line") << QByteArray("200 hi\r\n")
                                  << Steps{{"GROUP", QByteArray(NNTPFetcher::maxLineBytes + 10, 'a')}}
                                  << quint32(0) << 5 << true << QByteArray() << 0 << 0;
    const Steps fetchAfter = {{"GROUP s.one", "211 0 0 0 s.one\r\n"}, {"QUIT", "205 bye\r\n<close>"}};
    QTest::newRow("greeting 201") << QByteArray("201 no posting\r\n") << fetchAfter << quint32(0) << 0
                                  << false << QByteArray() << 2 << 2;
    QTest::newRow("post 440") << QByteArray("200 hi\r\n")
                              << (Steps{{"POST", "440 posting not allowed\r\n"}} + fetchAfter)
                              << quint32(0) << 5 << false << QByteArray() << 2 << 2;
    QTest::newRow("post 441 then 240") << QByteArray("200 hi\r\n")
                                       << (Steps{{"POST", "340 go\r\n"},
                                                 {".", "441 refused\r\n"},
                                                 {"POST", "340 go\r\n"},
                                                 {".", "240 ok\r\n"}}
                                           + fetchAfter)
                                       << quint32(0) << 8 << false << QByteArray() << 2 << 1;
    QTest::newRow("oversized article") << QByteArray("200 hi\r\n")
                                       << Steps{{"GROUP s.one", "211 2 1 2 s.one\r\n"},
                                                {"XHDR", "221 ok\r\n1 <big@x>\r\n2 <s1@x>\r\n.\r\n"},
                                                {"ARTICLE 1", "220 1 <big@x>\r\nNewsgroups: s.one\r\n\r\n"
                                                              + QByteArray(5000, 'b') + "\r\n.\r\n"},
                                                {"ARTICLE 2", article},
                                                {"QUIT", "205 bye\r\n<close>"}}
                                       << quint32(0) << 5 << false << QByteArray("\n.x\n") << 0 << 0;
}

void TestNntp::scripted()
{
    using Steps = QList<ScriptedNntp::Step>;
    QFETCH(QByteArray, greeting);
    QFETCH(Steps, steps);
    QFETCH(quint32, flags);
    QFETCH(int, reason);
    QFETCH(bool, fatal);
    QFETCH(QByteArray, stored);
    QFETCH(int, posts);
    QFETCH(int, postsLeft);
    NNTPFetcher::setResponseTimeoutForTesting(reason == 10 ? 300 : 5000);
    NNTPFetcher::setArticleLimitForTesting(4096);
    ScriptedNntp server(greeting, steps);
    Account *account = newsAccount(server.port(), QString(), QString(), flags);
    Group *group = subscribe(QStringLiteral("s.one"));
    group->setFlag(GroupFlag::StatusKnown, true);
    QList<int> queued;
    for (int i = 0; i < posts; ++i) {
        const QByteArray raw = "From: t@example.test\nNewsgroups: s.one\nSubject: P\nMessage-ID: <p"
            + QByteArray::number(i) + "@x>\n\nBody\n";
        queued << outboxGroup->storeMessageData(raw, false, account, 0, 0, true, false, false, 0, 0, false);
    }
    runTransfer(account, true, true);
    NNTPFetcher::setArticleLimitForTesting(0);
    int left = 0;
    for (int number : std::as_const(queued)) {
        if (!indexIsDeleted(outboxGroup, number, false)) {
            ++left;
            outboxGroup->deleteMessage(number, false);
        }
    }
    QCOMPARE(left, postsLeft);
    QVERIFY2(server.steps.isEmpty(), server.steps.isEmpty() ? "" : server.steps.first().expect.constData());
    if (reason == 0) {
        QVERIFY2(seenErrors.isEmpty(), qPrintable(errorList()));
    } else {
        QVERIFY2(!seenErrors.isEmpty(), "no error");
        QCOMPARE(seenErrors.first().reason, reason);
        QCOMPARE(seenErrors.first().fatal, fatal);
    }
    if (!stored.isEmpty()) {
        QCOMPARE(liveNumbers(group).size(), 1);
        QVERIFY(group->messageData(liveNumbers(group).first(), true).contains(stored));
    } else {
        QCOMPARE(liveNumbers(group).size(), 0);
    }
}

void TestNntp::newgroupsDate()
{
    ScriptedNntp server("200 hi\r\n", {{"NEWGROUPS", "231 none\r\n.\r\n"}, {"QUIT", "205 bye\r\n<close>"}});
    Account *account = newsAccount(server.port(), QString(), QString());
    auto *client = new NNTPFetcher(account, nullptr, true);
    QSignalSpy done(client, &NNTPFetcher::fetchComplete);
    // 2009-03-05 14:07:09 UTC
    QVERIFY(client->listGroups(account->newNewsgroupsPath(), 1236262029));
    QVERIFY(done.wait(5000));
    QVERIFY(!server.received.isEmpty());
    QCOMPARE(server.received.first(), QByteArray("NEWGROUPS 090305 140709 GMT"));
    delete client;
}

void TestNntp::scriptedLists_data()
{
    using Steps = QList<ScriptedNntp::Step>;
    QTest::addColumn<qint64>("since");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("descriptions refused") << qint64(0)
                                          << Steps{{"LIST NEWSGROUPS", "503 no\r\n"},
                                                   {"LIST", "215 list\r\na.b 10 1 y\r\nc\"d 2 1 n\r\n"
                                                            "bad\x01name 1 1 y\r\n.\r\n"},
                                                   {"QUIT", "205 bye\r\n<close>"}}
                                          << QByteArray("a.b\nc\\\"d\n");
    QTest::newRow("full list") << qint64(0)
                               << Steps{{"LIST NEWSGROUPS", "215 d\r\na.b\tAbout a\\b\r\n.\r\n"},
                                        {"LIST", "215 list\r\na.b 10 1 y\r\n.\r\n"},
                                        {"QUIT", "205 bye\r\n<close>"}}
                               << QByteArray("a.b\tAbout a\\\\b\na.b\n");
    QTest::newRow("description refused") << qint64(1236262029)
                                         << Steps{{"NEWGROUPS", "231 new\r\nn.one 1 1 y\r\nn.two 1 1 y\r\n.\r\n"},
                                                  {"LIST NEWSGROUPS n.one", "503 no\r\n"},
                                                  {"QUIT", "205 bye\r\n<close>"}}
                                         << QByteArray("n.one\nn.two\n");
    QTest::newRow("no description") << qint64(1236262029)
                                    << Steps{{"NEWGROUPS", "231 new\r\nn.one 1 1 y\r\nn.two 1 1 y\r\n.\r\n"},
                                             {"LIST NEWSGROUPS n.one", "215 d\r\n.\r\n"},
                                             {"LIST NEWSGROUPS n.two", "215 d\r\nn.two\tTwo\r\n.\r\n"},
                                             {"QUIT", "205 bye\r\n<close>"}}
                                    << QByteArray("n.one\nn.two\tTwo\n");
}

void TestNntp::scriptedLists()
{
    using Steps = QList<ScriptedNntp::Step>;
    QFETCH(qint64, since);
    QFETCH(Steps, steps);
    QFETCH(QByteArray, file);
    ScriptedNntp server("200 hi\r\n", steps);
    Account *account = newsAccount(server.port(), QString(), QString());
    auto *client = new NNTPFetcher(account, nullptr, true);
    QSignalSpy done(client, &NNTPFetcher::fetchComplete);
    QSignalSpy failed(client, &NNTPFetcher::fetchError);
    const QString path = since ? account->newNewsgroupsPath() : account->newsgroupsPath();
    QVERIFY(client->listGroups(path, since));
    QVERIFY(done.wait(5000));
    QCOMPARE(failed.size(), 0);
    QCOMPARE(fileBytes(path), file);
    QVERIFY(!QFile::exists(path + QLatin1Char('~')));
    delete client;
}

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

void TestNntp::groupListAbortsRunningTransfer()
{
    // A transfer that hangs on its first command; the group-list request ends it first.
    ScriptedNntp server("200 hi\r\n", {});
    Account *account = newsAccount(server.port(), QString(), QString());
    subscribe(QStringLiteral("s.one"))->setFlag(GroupFlag::StatusKnown, true);
    account->transfer(false, true);
    watchClients();
    QCOMPARE(account->runningTransfers, 1);
    account->fetchGroupList(true, false);
    watchClients();
    QVERIFY(hasReason(FetchAborted));
    QVERIFY(account->groupListRunning);
    QVERIFY(account->fullListRequested);
    QCOMPARE(account->runningTransfers, 1);
}

void TestNntp::userNameThatWouldChangeTheCommand()
{
    ScriptedNntp server("200 hi\r\n", {{"AUTHINFO", "381 more\r\n"}});
    Account *account = newsAccount(server.port(), QStringLiteral("joe\r\nQUIT"), QStringLiteral("pw"));
    account->fetchGroupList(true, false);
    QVERIFY2(waitIdle(account, 10000), qPrintable(errorList()));
    QVERIFY(hasReason(FetchUnexpectedResponse));
    QVERIFY(server.received.isEmpty());
}

QTEST_MAIN(TestNntp)
#include "tst_nntp.moc"
