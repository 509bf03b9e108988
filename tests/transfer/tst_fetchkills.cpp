// A transfer from a real dovecot (POP3 and offline IMAP, leaving mail on the server or
// deleting it) killed at each of its steps: a message stored, a batch saved, the batch
// recorded as fetched, the server's answer to the command that lets it forget them (DELE,
// the \Deleted store) and to the one that makes it forget (QUIT, EXPUNGE). Each run is a
// child process of its own that really dies there; a fresh one then finds every message the
// server no longer offers on the disk, and the next transfer leaves every message stored
// exactly once, a repair of the folder included.
#include "childrunner.h"
#include "../message/messageportfakes.h"
#include "../accounts/storeaccountanswers.h"
#include "dovecotserver.h"
#include "serverprocess.h"
#include "testenvironment.h"
#include "transferports.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsfile.h"
#include "accounts/accountsregistration.h"
#include "message/messageports.h"
#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/indexfile.h"
#include "store/storemessagegroups.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"
#include "transfer/fetchbatch_p.h"
#include "transfer/imapregistration.h"
#include "transfer/mailclientregistration.h"
#include "transfer/transferregistration.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace childrunner;

namespace {

const char modeVariable[] = "SORVELLE_FETCHKILL_MODE";
constexpr int messageCount = 10;

QByteArray messageId(int n)
{
    return "<" + QByteArray::number(n) + ".kill@example.org>";
}

QByteArray seeded(int n)
{
    QByteArray body;
    for (int line = 0; line < 30; ++line)
        body += "Line " + QByteArray::number(line) + " of message " + QByteArray::number(n) + "\r\n";
    return "From: Sender <s@example.org>\r\nTo: tester@example.net\r\nSubject: kill "
        + QByteArray::number(n) + "\r\nMessage-ID: " + messageId(n) + "\r\n\r\n" + body;
}

QByteArray messageIdOf(const QByteArray &raw)
{
    const qsizetype at = raw.indexOf("Message-ID: ");
    return at < 0 ? QByteArray() : raw.mid(at + 12, raw.indexOf('\n', at) - at - 12).trimmed();
}

FetchStep stepNamed(const QByteArray &name)
{
    if (name == "saved")
        return FetchStep::BatchSaved;
    if (name == "recorded")
        return FetchStep::Recorded;
    if (name == "forget")
        return FetchStep::ForgetAnswered;
    if (name == "end")
        return FetchStep::EndAnswered;
    return FetchStep::Stored;
}

// --- The child processes -----------------------------------------------------------------

bool prepareChild()
{
    if (!createConfigDirectories())
        return false;
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    Config::setBool(ConfigKey::FlushMail, qEnvironmentVariableIntValue("SORVELLE_FETCHKILL_FLUSH"));
    setMessageHandler([](QWidget *, int, const QString &text) { say("box " + text.toUtf8()); });
    installTransferHooks();
    installMessagePortFakes();
    installAccountsForStore();
    accountKinds().install(accountKindsForMessages());
    registerMailClients();
    registerImapClients();
    // The child's whole life.
    transferTestPorts().emplace();
    transferTestPorts()->addPop();
    transferTestPorts()->addImap();
    // Three messages a batch: ten messages make several.
    FetchBatch::setLimitsForTesting(3);
    QString accounts = QStringLiteral("Accounts/Index");
    if (configPath(accounts, false) && QFile::exists(accounts)) {
        if (!readAccounts(false))
            return false;
    }
    messageGroups().install(storeForMessages());
    return loadGroups() && ensureSpecialGroups();
}

Account *childAccount()
{
    if (Account *account = findAccount(1))
        return account;
    const bool imap = qgetenv("SORVELLE_FETCHKILL_PROTOCOL") == "imap";
    const quint32 flags = qEnvironmentVariableIntValue("SORVELLE_FETCHKILL_DELETE")
                              ? quint32(AccountFlag::DeleteFromServer)
                              : 0u;
    auto *account = new Account(
        QStringLiteral("Box"), imap ? AccountType::OfflineIMAP : AccountType::POP3,
        QStringLiteral("127.0.0.1"), quint16(qEnvironmentVariableIntValue("SORVELLE_FETCHKILL_PORT")),
        QString::fromLatin1(qgetenv("SORVELLE_FETCHKILL_USER")), QStringLiteral("secret"),
        flags | AccountFlag::Logging, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, 1);
    accountStore().setDirty(true);
    writeAccounts();
    return account;
}

// The live messages of the inbox as its Index file and bins hold them, read without
// loading the index.
QList<QByteArray> savedIds()
{
    QList<QByteArray> ids;
    QList<IndexRecord> records;
    readIndexFile(groupStore().inbox()->filePath(QStringLiteral("Index")), &records);
    for (const IndexRecord &record : std::as_const(records)) {
        if (record.has(IndexFlag::Removed))
            continue;
        QFile bin(groupStore().inbox()->binPath(record.bin));
        if (!bin.open(QIODevice::ReadOnly))
            continue;
        ids << messageIdOf(readFromBin(*groupStore().inbox(), bin, record.offset, record.number, true));
    }
    return ids;
}

// One transfer as the program runs it, killed at the step of SORVELLE_FETCHKILL_KILL
// ("step:occurrence") when it gets there; then what the inbox holds, and holds after a
// repair.
int runFetchChild()
{
    if (!prepareChild())
        return 2;
    Account *account = childAccount();
    const QList<QByteArray> kill = qgetenv("SORVELLE_FETCHKILL_KILL").split(':');
    const FetchStep killStep = stepNamed(kill.value(0));
    const int occurrence = kill.value(1).toInt();
    int seen = 0;
    setFetchStepHookForTesting([&](FetchStep step) {
        if (occurrence > 0 && step == killStep && ++seen == occurrence)
            killSelf();
    });
    say("ready");
    account->transfer(false, true);
    QElapsedTimer clock;
    clock.start();
    while (account->runningTransfers > 0 && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    setFetchStepHookForTesting({});
    say("errors " + QByteArray::number(account->errors.size()));
    saveGroups(true);
    writeAccounts();
    for (const int number : indexNumbers(groupStore().inbox()))
        say("stored " + messageIdOf(groupStore().inbox()->messageData(number, true)));
    if (!groupStore().inbox()->repair(true, false))
        say("repairfailed");
    for (const int number : indexNumbers(groupStore().inbox()))
        say("repaired " + messageIdOf(groupStore().inbox()->messageData(number, true)));
    say("done");
    return 0;
}

// What a fresh process finds saved, before anything fetches again.
int runCheckChild()
{
    if (!prepareChild())
        return 2;
    for (const QByteArray &id : savedIds())
        say("saved " + id);
    say("done");
    return 0;
}

QList<QByteArray> said(const ChildRun &run, const QByteArray &word)
{
    QList<QByteArray> found;
    for (const QByteArray &line : run.lines) {
        if (line.startsWith(word + ' '))
            found << line.mid(word.size() + 1);
    }
    return found;
}

} // namespace

class TestFetchKills : public QObject
{
    Q_OBJECT

public:
    TestFetchKills()
    {
        const QByteArray mode = qgetenv(modeVariable);
        if (mode == "fetch")
            ::_exit(runFetchChild());
        if (mode == "check")
            ::_exit(runCheckChild());
    }

private slots:
    void initTestCase();
    void cleanupTestCase() { server.reset(); }
    void killAtEachStep_data();
    void killAtEachStep();

private:
    ChildRun runChildFetch(const QString &home, const QString &user, bool imap, bool deleting,
                           bool flushMail, const QByteArray &kill);
    // The Message-IDs left on the server for the user, and those of them marked \Deleted.
    QList<QByteArray> onServer(const QString &user, bool deletedOnly) const;

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<DovecotServer> server;
    int users = 0;
};

void TestFetchKills::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    QVERIFY2(transferfixture::ensureTlsMaterial(), "the test certificates could not be made");
    const QString material = transferfixture::tlsMaterial();
    server = std::make_unique<DovecotServer>(material + QStringLiteral("/good.pem"),
                                             material + QStringLiteral("/good.key"));
    // A mailbox of its own for every row.
    for (int user = 1; user <= 40; ++user)
        server->addUser(QStringLiteral("user%1").arg(user), QStringLiteral("secret"));
    QVERIFY2(server->start(), qPrintable(server->log()));
}

void TestFetchKills::killAtEachStep_data()
{
    QTest::addColumn<bool>("imap");
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<bool>("flushMail");
    QTest::addColumn<QByteArray>("kill");
    for (const bool imap : {false, true}) {
        for (const bool deleting : {false, true}) {
            const QByteArray name = QByteArray(imap ? "IMAP" : "POP3")
                                    + (deleting ? ", deleting" : ", leaving on server");
            QList<QByteArray> kills = {"stored:1", "stored:5", "saved:1", "saved:2",
                                       "recorded:2"};
            if (deleting)
                kills << "forget:1" << "forget:2" << "end:1";
            else if (!imap)
                kills << "end:1";
            for (const QByteArray &kill : std::as_const(kills))
                QTest::newRow(name + ", killed at " + kill) << imap << deleting << true << kill;
            // Without FlushMail the transfer saves once, before the server forgets anything.
            for (const QByteArray &kill : QList<QByteArray>{"stored:5", "saved:1"})
                QTest::newRow(name + ", FlushMail off, killed at " + kill)
                    << imap << deleting << false << kill;
        }
    }
}

void TestFetchKills::killAtEachStep()
{
    QFETCH(bool, imap);
    QFETCH(bool, deleting);
    QFETCH(bool, flushMail);
    QFETCH(QByteArray, kill);
    const QString user = QStringLiteral("user%1").arg(++users);
    QList<QByteArray> all;
    for (int n = 1; n <= messageCount; ++n) {
        server->deliver(user, seeded(n));
        all << messageId(n);
    }
    QTemporaryDir home;
    QVERIFY(home.isValid());

    const ChildRun killed = runChildFetch(home.path(), user, imap, deleting, flushMail, kill);
    QVERIFY2(killed.killed, killed.lines.join('\n').constData());

    // Whatever the server forgot, or may forget, is on the disk.
    QList<QByteArray> gone = all;
    for (const QByteArray &id : onServer(user, false))
        gone.removeAll(id);
    gone += onServer(user, true);
    QProcessEnvironment check;
    check.insert(modeVariable, QStringLiteral("check"));
    const ChildRun checked = runChild(home.path(), check);
    QVERIFY2(checked.lines.contains("done"), checked.lines.join('\n').constData());
    const QList<QByteArray> saved = said(checked, "saved");
    for (const QByteArray &id : std::as_const(gone))
        QVERIFY2(saved.contains(id), id.constData());

    // The next transfer leaves each message stored once, and a repair finds no other.
    const ChildRun again = runChildFetch(home.path(), user, imap, deleting, flushMail, QByteArray());
    QVERIFY2(again.lines.contains("done"), again.lines.join('\n').constData());
    QCOMPARE(said(again, "errors"), QList<QByteArray>{"0"});
    for (const QByteArray &word : {QByteArray("stored"), QByteArray("repaired")}) {
        QList<QByteArray> stored = said(again, word);
        std::sort(stored.begin(), stored.end());
        QList<QByteArray> expected = all;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(stored, expected);
    }
    if (imap && deleting)
        QVERIFY(onServer(user, false).isEmpty());
}

ChildRun TestFetchKills::runChildFetch(const QString &home, const QString &user, bool imap,
                                       bool deleting, bool flushMail, const QByteArray &kill)
{
    QProcessEnvironment extra;
    extra.insert(modeVariable, QStringLiteral("fetch"));
    extra.insert(QStringLiteral("SORVELLE_FETCHKILL_PROTOCOL"),
                 imap ? QStringLiteral("imap") : QStringLiteral("pop3"));
    extra.insert(QStringLiteral("SORVELLE_FETCHKILL_PORT"),
                 QString::number(imap ? server->imapPort : server->pop3Port));
    extra.insert(QStringLiteral("SORVELLE_FETCHKILL_USER"), user);
    extra.insert(QStringLiteral("SORVELLE_FETCHKILL_DELETE"), deleting ? "1" : "0");
    extra.insert(QStringLiteral("SORVELLE_FETCHKILL_FLUSH"), flushMail ? "1" : "0");
    extra.insert(QStringLiteral("SORVELLE_FETCHKILL_KILL"), QString::fromLatin1(kill));
    return runChild(home, extra);
}

QList<QByteArray> TestFetchKills::onServer(const QString &user, bool deletedOnly) const
{
    QList<QByteArray> ids;
    for (const char *sub : {"/new", "/cur"}) {
        const QDir folder(server->maildirOf(user) + QLatin1String(sub));
        for (const QFileInfo &info : folder.entryInfoList(QDir::Files)) {
            // A maildir name ends in ":2," and its flags; T is \Deleted.
            const QString flags = info.fileName().section(QStringLiteral(":2,"), 1);
            if (deletedOnly && !flags.contains(QLatin1Char('T')))
                continue;
            QFile file(info.filePath());
            if (file.open(QIODevice::ReadOnly))
                ids << messageIdOf(file.readAll());
        }
    }
    return ids;
}

QTEST_MAIN(TestFetchKills)
#include "tst_fetchkills.moc"
