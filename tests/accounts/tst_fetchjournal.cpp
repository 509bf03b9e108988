// The fetch journal of an account: what a run that ended part way says it stored, settled
// against what its groups really hold; and the records that settling writes into the
// account's own files.
#include "accountsfixture.h"
#include "../message/messageportfakes.h"
#include "storeaccountanswers.h"

#include "accounts/accountsregistration.h"
#include "accounts/fetchjournal.h"
#include "message/messageports.h"
#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/storewatcher.h"

#include <QTest>

#include <memory>

using namespace accountsfixture;

namespace {

QByteArray mail(int n)
{
    return "Message-ID: <" + QByteArray::number(n) + ".journal@example.org>\nSubject: "
        + QByteArray::number(n) + "\n\nbody " + QByteArray::number(n) + "\n";
}

// What a kill leaves in memory: nothing. The index slots go unwritten and the group's
// files are closed, as a new process finds them.
void forgetWhatWasNotSaved(Group *group)
{
    indexDropAllSlotsForTesting();
    group->openBinFile.reset();
    group->openBinNumber = -1;
    group->openBinWritable = false;
    group->closeOverviewFile();
}

int liveMessages(Group *group)
{
    int live = 0;
    for (const int number : indexNumbers(group))
        live += indexRecord(group, number, false) ? 1 : 0;
    return live;
}

} // namespace

class TestFetchJournal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void storesSettled_data();
    void storesSettled();
    void journalLines_data();
    void journalLines();
    void powerCutLeavesTheIndexToTell();
    void settlingWritesTheRecords_data();
    void settlingWritesTheRecords();

private:
    // Stores messages 1..count into the group under the journal, as client 1 does, each
    // under the key "k<n>" and server id n.
    void storeUnderJournal(FetchJournal &journal, int count);

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    Account *pop = nullptr;
    Group *inbox = nullptr;
};

void TestFetchJournal::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
    installMessagePortFakes();
    installAccountsForStore();
    accountKinds().install(accountKindsForMessages());
}

void TestFetchJournal::init()
{
    Config::resetToDefaults();
    resetAccounts();
    messages->clear();
    pop = makeAccount(QStringLiteral("Pop"), AccountType::POP3, 1);
    inbox = findOrCreateGroup(QStringLiteral("Inbox"), GroupType::Folder, nullptr, true);
}

void TestFetchJournal::cleanup()
{
    for (Account *account : accountStore().accounts())
        account->deleteFiles(false);
    resetAccounts();
    indexDropAllSlotsForTesting();
    deleteAllGroups();
}

void TestFetchJournal::storeUnderJournal(FetchJournal &journal, int count)
{
    journal.begin(1);
    for (int n = 1; n <= count; ++n) {
        journal.setKey(1, "k" + QByteArray::number(n));
        WatchedStores watching(&journal);
        QVERIFY(inbox->storeMessageData(mail(n), false, pop, n, 0, false, false, false, 0, 0,
                                        false)
                > 0);
    }
    journal.setKey(1, QByteArray());
}

void TestFetchJournal::storesSettled_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("committed");
    QTest::addColumn<int>("fetched");
    QTest::addColumn<int>("takenBack");
    QTest::newRow("saved and committed") << true << true << 3 << 0;
    // Killed between the save and its commit line: the index tells.
    QTest::newRow("saved, the commit not written") << true << false << 3 << 0;
    // Killed before the save: the messages are in the bins and the Overview, not in the
    // index; they go, and nothing records them.
    QTest::newRow("never saved") << false << false << 0 << 3;
}

void TestFetchJournal::storesSettled()
{
    QFETCH(bool, saved);
    QFETCH(bool, committed);
    QFETCH(int, fetched);
    QFETCH(int, takenBack);
    {
        FetchJournal journal(pop);
        storeUnderJournal(journal, 3);
        if (saved)
            QVERIFY(inbox->saveStored());
        if (committed)
            QVERIFY(journal.committed(1));
    }
    forgetWhatWasNotSaved(inbox);

    FetchJournal later(pop);
    const FetchJournal::Settled settled = later.settle();
    QCOMPARE(settled.fetched.size(), fetched);
    for (int i = 0; i < fetched; ++i) {
        QCOMPARE(settled.fetched.at(i).key, "k" + QByteArray::number(i + 1));
        QCOMPARE(settled.fetched.at(i).serverId, i + 1);
    }
    QCOMPARE(settled.takenBack, takenBack);
    QVERIFY(later.clear());
    QCOMPARE(QFileInfo(later.path()).size(), 0);

    // What was saved stays; what was taken back does not come back with a repair, and its
    // numbers are not given out again.
    QCOMPARE(liveMessages(inbox), saved ? 3 : 0);
    QVERIFY(inbox->repair(true, false));
    QCOMPARE(liveMessages(inbox), saved ? 3 : 0);
    QCOMPARE(inbox->storeMessageData(mail(4), false, pop, 4, 0, false, false, false, 0, 0, false),
             4);
}

void TestFetchJournal::journalLines_data()
{
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QList<QByteArray>>("fetched");
    // Messages 1 and 2 are saved; the lines name a third that never reached the bin.
    const QByteArray unsaved = "S 1 %g 3 15 999999 3 k3\n";
    QTest::newRow("a commit covers its client's lines before it")
        << QByteArray("H 1 filtered\n" + unsaved + "C 1\n") << QList<QByteArray>{"filtered", "k3"};
    QTest::newRow("no commit: only what the index holds")
        << QByteArray("S 1 %g 1 15 0 1 k1\nH 1 filtered\n" + unsaved)
        << QList<QByteArray>{"k1"};
    QTest::newRow("another client's commit does not count")
        << QByteArray(unsaved + "C 2\n") << QList<QByteArray>{};
    QTest::newRow("a commit of a later run does not count")
        << QByteArray(unsaved + "R\nC 1\n") << QList<QByteArray>{};
    QTest::newRow("a store that failed counts for nothing")
        << QByteArray(unsaved + "X 1 k3\nC 1\n") << QList<QByteArray>{};
    QTest::newRow("an index record of another server id is not the message")
        << QByteArray("S 1 %g 2 15 0 7 k2\n") << QList<QByteArray>{};
    QTest::newRow("a last line cut short by the kill")
        << QByteArray("S 1 %g 1 15 0 1 k1\nC 1\nS 1 %g 3 15") << QList<QByteArray>{"k1"};
    QTest::newRow("blanks and line ends in a key")
        << QByteArray("H 1 a%20b%0Ac%25\nC 1\n") << QList<QByteArray>{"a b\nc%"};
}

void TestFetchJournal::journalLines()
{
    QFETCH(QByteArray, journal);
    QFETCH(QList<QByteArray>, fetched);
    QVERIFY(inbox->storeMessageData(mail(1), false, pop, 1, 0, false, false, false, 0, 0, false) > 0);
    QVERIFY(inbox->storeMessageData(mail(2), false, pop, 2, 0, false, false, false, 0, 0, false) > 0);
    QVERIFY(inbox->saveStored());
    forgetWhatWasNotSaved(inbox);
    QVERIFY(writeBytes(pop->fetchJournalPath(),
                       journal.replace("%g", QByteArray::number(inbox->id))));
    FetchJournal later(pop);
    QList<QByteArray> keys;
    for (const FetchJournal::Fetched &message : later.settle().fetched)
        keys << message.key;
    QCOMPARE(keys, fetched);
    QCOMPARE(liveMessages(inbox), 2);
}

// A power cut takes the journal's unsynced lines; the group's line, synced before the
// first store, and the records the index has since saved still tell what was fetched.
void TestFetchJournal::powerCutLeavesTheIndexToTell()
{
    {
        FetchJournal journal(pop);
        journal.begin(1);
        for (int n = 1; n <= 3; ++n) {
            journal.setKey(1, "k" + QByteArray::number(n), 77);
            WatchedStores watching(&journal);
            QVERIFY(inbox->storeMessageData(mail(n), false, pop, 10 + n, 0, false, false, false,
                                            0, 0, false)
                    > 0);
        }
        QVERIFY(inbox->saveStored());
    }
    const QByteArray lines = readBytes(pop->fetchJournalPath());
    QVERIFY(writeBytes(pop->fetchJournalPath(), lines.left(lines.indexOf('\n') + 1)));
    forgetWhatWasNotSaved(inbox);
    FetchJournal later(pop);
    const FetchJournal::Settled settled = later.settle();
    QVERIFY(settled.fetched.isEmpty());
    QList<qint32> derived;
    for (const FetchJournal::Settled::Derived &record : settled.derived) {
        QCOMPARE(record.context, 77u);
        derived << record.serverId;
    }
    QCOMPARE(derived, (QList<qint32>{11, 12, 13}));
}

void TestFetchJournal::settlingWritesTheRecords_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<QByteArray>("journal");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("POP3: the saved UIDLs join the file")
        << AccountType::POP3 << QByteArray("H 1 gone\nS 1 0 0 0 0 9 new\nC 1\n")
        << QByteArray("7\n3 old\n") << QByteArray("9\n3 old\n9 new\n");
    QTest::newRow("POP3: one the file has stays once")
        << AccountType::POP3 << QByteArray("S 1 0 0 0 0 3 old\nC 1\n")
        << QByteArray("7\n3 old\n") << QByteArray("7\n3 old\n");
    QTest::newRow("IMAP: the last UID")
        << AccountType::OfflineIMAP << QByteArray("H 1 5:40\nS 1 0 0 0 0 41 5:41\nC 1\n")
        << QByteArray() << QByteArray("5:41");
    QTest::newRow("IMAP: one below the recorded one changes nothing")
        << AccountType::OfflineIMAP << QByteArray("S 1 0 0 0 0 20 5:20\nC 1\n")
        << QByteArray() << QByteArray("5:30");
    // A run that found a new UIDVALIDITY, killed before the accounts file held it.
    QTest::newRow("IMAP: the UIDs of the last UIDVALIDITY named")
        << AccountType::OfflineIMAP
        << QByteArray("S 1 0 0 0 0 41 5:41\nS 1 0 0 0 0 3 6:3\nS 1 0 0 0 0 2 6:2\nC 1\n")
        << QByteArray() << QByteArray("6:3");
}

void TestFetchJournal::settlingWritesTheRecords()
{
    QFETCH(AccountType, type);
    QFETCH(QByteArray, journal);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    Account *account = makeAccount(QStringLiteral("Mail"), type, 9);
    account->uidValidity = 5;
    account->lastUid = 30;
    if (type == AccountType::POP3)
        QVERIFY(writeBytes(account->uidlsPath(), before));
    QVERIFY(writeBytes(account->fetchJournalPath(), journal));
    QVERIFY(account->settleFetchJournal());
    if (type == AccountType::POP3)
        QCOMPARE(readBytes(account->uidlsPath()), after);
    else
        QCOMPARE(QByteArray::number(account->uidValidity) + ':'
                     + QByteArray::number(account->lastUid),
                 after);
    QCOMPARE(QFileInfo(account->fetchJournalPath()).size(), 0);
}

QTEST_MAIN(TestFetchJournal)
#include "tst_fetchjournal.moc"
