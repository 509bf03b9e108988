#include "messagerecorder.h"
#include "testenvironment.h"
#include "transferports.h"
#include "../message/messagefileportfakes.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accounttypes.h"
#include "message/messagefileports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/clock.h"
#include "transfer/transferregistration.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <optional>

// A batch-file account takes its mbox away into "Batches", imports it into its target
// group, and removes the copy unless "KeepMailBatches" says otherwise; a copy whose import
// failed stays for the user.
namespace {

// Two messages, each opened by a "From " separator line. The first body holds a line starting with
// ">From ", which must not be taken for a separator: the import has to give two messages, not
// three.
const QByteArray twoMessageMbox =
    "From alice@example.org Mon Dec 14 09:00:00 2026\n"
    "From: alice@example.org\nSubject: first\nMessage-ID: <1@example.org>\n\nOne.\n"
    ">From the start of a body line\n\n"
    "From bob@example.org Mon Dec 14 10:00:00 2026\n"
    "From: bob@example.org\nSubject: second\nMessage-ID: <2@example.org>\n\nTwo.\n";

// What one accepted storeFetchedMessage() call was given, kept for comparison after the transfer.
struct StoredMessage
{
    // Not owned. It is only good until cleanup() deletes the groups, and init() empties the list
    // before the next test.
    Group *target = nullptr;
    QByteArray bytes;
};

// The store as the batch account files into it: every message kept in order, refused from
// a count on (-1: never).
class KeepingFiling final : public FakeMessageFiling
{
public:
    // Both arguments are held by reference and must outlive this object. A later change to
    // refuseFrom therefore applies from the next message on, without a new KeepingFiling.
    KeepingFiling(QList<StoredMessage> &stored, const int &refuseFrom)
        : stored(stored)
        , refuseFrom(refuseFrom)
    {
    }

    bool storeFetchedMessage(Group *target, const QByteArray &message, Account *, bool, bool) override
    {
        // With refuseFrom at 1, the first message finds 0 stored and is kept, the second finds 1
        // and is refused. A refusal adds nothing to the list, so further messages are refused too
        // until the limit changes.
        if (refuseFrom >= 0 && stored.size() >= refuseFrom)
            return false;
        stored.append({target, message});
        return true;
    }

private:
    QList<StoredMessage> &stored;
    const int &refuseFrom;
};

} // namespace

class TestBatchAccount : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void importsAndRemovesItsCopy_data();
    void importsAndRemovesItsCopy();
    void missingOrEmptyFileDoesNothing_data();
    void missingOrEmptyFileDoesNothing();
    void refusedMessageKeepsTheCopy();
    void sendOnlyTransferLeavesTheFile();

private:
    QString writeBatch(const QByteArray &bytes);
    Account *newBatchAccount(const QString &fileName);
    // The path of the n-th kept copy: batchCopy(1) is the file "Batches/1" in the configuration
    // directory.
    QString batchCopy(int n) const
    {
        return configDirectory() + QStringLiteral("/Batches/") + QString::number(n);
    }

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    QList<StoredMessage> stored;
    int refuseFrom = -1;
    // Refers to stored and refuseFrom, so it is declared after them and destroyed before them.
    std::optional<KeepingFiling> filing;
    Group *inbox = nullptr;
};

void TestBatchAccount::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
    // A fixed clock lets importsAndRemovesItsCopy() compare lastTransfer with an exact value.
    setClockForTesting([] { return qint64(1797314400); });
}

void TestBatchAccount::init()
{
    // Comes before the settings below, which it would otherwise undo, and clears the
    // KeepMailBatches value an earlier row may have set.
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    installTransferHooks();
    transferTestPorts().emplace();
    stored.clear();
    refuseFrom = -1;
    filing.emplace(stored, refuseFrom);
    inbox = new Group(QStringLiteral("Inbox"), GroupType::Inbox);
    // Tests that keep a copy leave it on disk. Without this the next test could find an old
    // "Batches/1" and its checks on the copy numbers would fail.
    QDir(configDirectory() + QStringLiteral("/Batches")).removeRecursively();
}

void TestBatchAccount::cleanup()
{
    filing.reset();
    deleteAllAccounts();
    deleteAllGroups();
    inbox = nullptr;
    messages->clear();
    transferTestPorts().reset();
}

// Writes the mbox under one fixed name, so a second call replaces the first content. Returns an
// empty string if the file cannot be opened or is written short.
QString TestBatchAccount::writeBatch(const QByteArray &bytes)
{
    const QString name = environment->root() + QStringLiteral("/incoming.mbox");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return name;
}

// Needs the inbox made by init(), whose id is passed as the target group. The tests don't delete
// the account themselves; cleanup() does it through deleteAllAccounts().
Account *TestBatchAccount::newBatchAccount(const QString &fileName)
{
    // A batch account keeps its file name where the others keep their host.
    return new Account(QStringLiteral("Batch"), AccountType::Batch, fileName, 0, QString(), QString(),
                       0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0, inbox->id, 0, 1);
}

void TestBatchAccount::importsAndRemovesItsCopy_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("copy removed") << false;
    QTest::newRow("KeepMailBatches keeps it") << true;
}

void TestBatchAccount::importsAndRemovesItsCopy()
{
    QFETCH(bool, keep);
    Config::setBool(ConfigKey::KeepMailBatches, keep);
    const QString batch = writeBatch(twoMessageMbox);
    QVERIFY(!batch.isEmpty());
    Account *account = newBatchAccount(batch);
    // The first argument asks for sending, the second for fetching; a batch is imported by the
    // second.
    account->transfer(false, true);

    // The source file goes in both rows; "keep" decides only about the copy.
    QVERIFY(!QFile::exists(batch));
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).target, inbox);
    // Starting at the header shows that the separator line was stripped from the message.
    QVERIFY(stored.at(0).bytes.startsWith("From: alice@example.org\n"));
    // The quoting is not undone.
    QVERIFY(stored.at(0).bytes.contains("\n>From the start of a body line\n"));
    QVERIFY(stored.at(1).bytes.contains("Subject: second\n"));
    QCOMPARE(QFile::exists(batchCopy(1)), keep);
    if (keep) {
        QFile copy(batchCopy(1));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), twoMessageMbox);
    }
    QCOMPARE(account->lastTransfer, qint64(1797314400));
    QCOMPARE(account->runningTransfers, 0);
    QVERIFY(messages->texts().isEmpty());
}

void TestBatchAccount::missingOrEmptyFileDoesNothing_data()
{
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void TestBatchAccount::missingOrEmptyFileDoesNothing()
{
    QFETCH(bool, exists);
    // The "empty" row writes zero bytes, which writeBatch() counts as success because 0 bytes were
    // asked for and 0 written. The "missing" row names a path that no test creates.
    const QString batch = exists ? writeBatch(QByteArray())
                                 : environment->root() + QStringLiteral("/absent.mbox");
    Account *account = newBatchAccount(batch);
    account->transfer(false, true);
    // An empty file stays where it is instead of being moved, and a missing one is not created.
    QCOMPARE(QFile::exists(batch), exists);
    QVERIFY(stored.isEmpty());
    QVERIFY(!QFile::exists(batchCopy(1)));
    QCOMPARE(account->runningTransfers, 0);
}

void TestBatchAccount::refusedMessageKeepsTheCopy()
{
    refuseFrom = 1;
    const QString batch = writeBatch(twoMessageMbox);
    Account *account = newBatchAccount(batch);
    account->transfer(false, true);
    QCOMPARE(stored.size(), 1);
    QVERIFY(!QFile::exists(batch));
    QFile copy(batchCopy(1));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // The copy is the whole batch, including the first message that was already stored.
    QCOMPARE(copy.readAll(), twoMessageMbox);

    // The next batch does not overwrite the one kept.
    refuseFrom = -1;
    // Lands on the path the account already has, so the same account picks it up.
    const QString second = writeBatch(twoMessageMbox);
    account->transfer(false, true);
    QVERIFY(!QFile::exists(second));
    QVERIFY(QFile::exists(batchCopy(1)));
    // The second batch imports completely, so no copy of it stays beside the kept number 1. The
    // count below is 1 message from the first run plus 2 from this one.
    QVERIFY(!QFile::exists(batchCopy(2)));
    QCOMPARE(stored.size(), 3);
}

void TestBatchAccount::sendOnlyTransferLeavesTheFile()
{
    const QString batch = writeBatch(twoMessageMbox);
    Account *account = newBatchAccount(batch);
    // Sending without fetching must not touch the mbox.
    account->transfer(true, false);
    QVERIFY(QFile::exists(batch));
    QVERIFY(stored.isEmpty());
}

QTEST_MAIN(TestBatchAccount)
#include "tst_batchaccount.moc"
