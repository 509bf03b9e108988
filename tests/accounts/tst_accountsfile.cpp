/*
 * Checks how the accounts file is written and read back, and how changes to accounts reach the
 * store and the disk. Many tests put exact bytes in the index file or make accounts in memory,
 * call readAccounts or writeAccounts, and compare the store with the bytes. The file starts with
 * the last id handed out, has one tab-separated line per account and closes with "end"; name,
 * host, user and password go by position, later fields by their leading letter. The account store
 * outlives a single test, so init and cleanup empty it around each one, while fake ports answer
 * what the accounts ask.
 */
#include "accountportfakes.h"
#include "accountsfixture.h"
#include "scriptedprompts.h"

#include "accounts/accountsfile.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFileInfo>

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace accountsfixture;

class TestAccountsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void goldenLine_data();
    void goldenLine();
    void protectedPasswordRoundTrip();
    void legacyPlainPasswordGoesFromBothFiles();
    void undecryptablePasswordKept();
    void lineWithoutIdLeavesFileUntilSave();
    void missingEndReadsBackup();
    void unreadableFileStopsStartUp();
    void twoDefaultSmtpAccounts();
    void defaultRoleMovesWithSetFlag();
    void groupListTimeAfter2038();
    void emptyFieldsKeepPositions();
    void filesAreOwnerOnly();
    void firstUseOffersWizard_data();
    void firstUseOffersWizard();
    void defaultPortTable_data();
    void defaultPortTable();
    void disablingAbortsRunningTransfer();
    void removeLeavesNoLine();

private:
    QString indexPath() const { return configFile(QStringLiteral("Accounts/Index")); }
    QString backupPath() const { return configFile(QStringLiteral("Accounts/Index.backup")); }

    // Members are destroyed in reverse order, so the ports go first and the test environment
    // outlives both the ports and the message recorder.
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::optional<FakeAccountPorts> ports;
};

void TestAccountsFile::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
}

// Qt Test runs this before each test function and each data row. With both files removed and the
// last id back at 0, a test that writes no file of its own starts as a first use.
void TestAccountsFile::init()
{
    Config::resetToDefaults();
    resetAccounts();
    QFile::remove(indexPath());
    QFile::remove(backupPath());
    messages->clear();
    ports.emplace();
}

// The accounts are deleted while the fakes are still installed, so a port asked during deletion
// still has an answer. Only then are the ports given up.
void TestAccountsFile::cleanup()
{
    resetAccounts();
    ports.reset();
}

void TestAccountsFile::goldenLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<uint>("flags");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QByteArray>("line");

    // The loop writes its own L0 and F0, so mid(3) drops the three characters of the leading tab
    // and "L0" from this tail, which then goes on from the tab before H. Type 2, for example,
    // gives "T2, P110, L0, F0, H, E0" and so on, with tabs between.
    const QByteArray tail = "\tL0\tH\tE0\tC0\tG0\tN0\tI0\tV0\tS\"\"\tW0\tD0\tR0";
    for (int type : {1, 2, 3, 4, 5, 6}) {
        QTest::addRow("type %d", type)
            << type << 0u << "joe" << ""
            << ("Box\tmail.example\tjoe\t\tA3\tT" + QByteArray::number(type) + "\tP110\tL0\tF0"
                + tail.mid(3));
    }
    // The delimiter is the five characters a"b\c. Inside the quoted S field both the quote and the
    // backslash gain a backslash, so the file holds S"a\"b\\c".
    QTest::newRow("delimiter with quote and backslash")
        << 1 << 0u << "joe" << "a\"b\\c"
        << QByteArray("Box\tmail.example\tjoe\t\tA3\tT1\tP110\tL0\tF0\tH\tE0\tC0\tG0\tN0\tI0\tV0"
                      "\tS\"a\\\"b\\\\c\"\tW0\tD0\tR0");
    // Flag 0x40 is written in decimal as F64. The account is made with user "joe" and password
    // "pw", yet both fields must come out empty while their tabs stay, or the later positions
    // would shift.
    QTest::newRow("login not kept: empty user and password")
        << 2 << 0x40u << "joe" << ""
        << QByteArray("Box\tmail.example\t\t\tA3\tT2\tP110\tL0\tF64\tH\tE0\tC0\tG0\tN0\tI0\tV0"
                      "\tS\"\"\tW0\tD0\tR0");
}

void TestAccountsFile::goldenLine()
{
    QFETCH(int, type);
    QFETCH(uint, flags);
    QFETCH(QString, user);
    QFETCH(QString, delimiter);
    QFETCH(QByteArray, line);

    // The last id becomes the first line of the file, hence the "3" before the account line in
    // both comparisons; the account itself is given the same id and shows it as A3.
    accountStore().setLastId(3);
    auto *account = new Account(QStringLiteral("Box"), accountTypeFromNumber(type),
                                QStringLiteral("mail.example"), 110, user,
                                flags & 0x40 ? QStringLiteral("pw") : QString(), flags, 0, 0, 0, 0, 0, 0,
                                0, 0, QString(), delimiter, 0, 0, 0, 3);
    QVERIFY(accountStore().isDirty());
    QVERIFY(writeAccounts());
    QCOMPARE(readBytes(indexPath()), "3\n" + line + "\nend\n");

    // Read back and written again: the same bytes.
    QVERIFY(readAccounts(false));
    // One account in memory and one in the file must still give one, so reading does not add to
    // the list. The pointer is fetched afresh because the one from before the read may no longer
    // be valid.
    QCOMPARE(accountStore().accounts().size(), 1);
    account = accountStore().accounts().first();
    QCOMPARE(account->hierarchyDelimiter(), delimiter);
    accountStore().setDirty(true);
    QVERIFY(writeAccounts());
    QCOMPARE(readBytes(indexPath()), "3\n" + line + "\nend\n");
}

void TestAccountsFile::protectedPasswordRoundTrip()
{
    accountStore().setLastId(1);
    makeAccount(QStringLiteral("Box"), AccountType::POP3, 1, 0, QStringLiteral("h"),
                QStringLiteral("joe"), QStringLiteral("s3cr\xe9t"));
    QVERIFY(writeAccounts());
    const QByteArray bytes = readBytes(indexPath());
    const QList<QByteArray> fields = bytes.split('\n').value(1).split('\t');
    QVERIFY(fields.value(3).startsWith("{aesgcm}"));
    QVERIFY(!bytes.contains("s3cr"));
    QVERIFY(!bytes.contains(QByteArray("s3cr\xe9t").toBase64()));

    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().accounts().first()->password(), QStringLiteral("s3cr\xe9t"));
    QVERIFY(accountStore().accounts().first()->loggedIn);
}

// A password stored in plain text has to vanish from the backup as well as from the index. Reading
// marks the store as changed so that the next save seals it, and a further read of the sealed file
// leaves nothing to save.
void TestAccountsFile::legacyPlainPasswordGoesFromBothFiles()
{
    QVERIFY(writeBytes(indexPath(), "1\nBox\th\tjoe\thunter2\tA1\tT2\nend\n"));
    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().accounts().first()->password(), QStringLiteral("hunter2"));
    // init removed the backup, so finding the password here shows that reading made the backup
    // from the index. This is the copy the save below has to replace.
    QVERIFY(readBytes(backupPath()).contains("hunter2"));
    QVERIFY(accountStore().isDirty());

    QVERIFY(writeAccounts());
    QVERIFY(!readBytes(indexPath()).contains("hunter2"));
    QVERIFY(!readBytes(backupPath()).contains("hunter2"));
    QVERIFY(readBytes(backupPath()).contains("{aesgcm}"));

    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().accounts().first()->password(), QStringLiteral("hunter2"));
    QVERIFY(!accountStore().isDirty());
}

// The field has the prefix of a sealed password, but its content cannot be opened. The account
// then loads logged out with an empty password and one warning, and a save must write the field
// back byte for byte, since the user's key may only be out of reach for now.
void TestAccountsFile::undecryptablePasswordKept()
{
    const QByteArray field = "{aesgcm}" + QByteArray("not sealed with this key").toBase64();
    QVERIFY(writeBytes(indexPath(), "1\nBox\th\tjoe\t" + field + "\tA1\tT2\nend\n"));
    QVERIFY(readAccounts(false));
    Account *account = accountStore().accounts().first();
    QVERIFY(!account->loggedIn);
    QVERIFY(account->password().isEmpty());
    QCOMPARE(messages->reports().size(), 1);
    QCOMPARE(messages->reports().first().level, int(MessageWarning));

    accountStore().setDirty(true);
    QVERIFY(writeAccounts());
    QCOMPARE(readBytes(indexPath()).split('\n').value(1).split('\t').value(3), field);

    // A new password replaces the kept text.
    account->setPassword(QStringLiteral("fresh"));
    QVERIFY(writeAccounts());
    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().accounts().first()->password(), QStringLiteral("fresh"));
}

void TestAccountsFile::lineWithoutIdLeavesFileUntilSave()
{
    // The header says 4 and NoId has no A field, so it gets 4 + 1 = 5, and the header becomes 5 on
    // the next save. Later keeps its lower id 2 and its third place: lines follow the list's
    // order, not the ids.
    const QByteArray original = "4\nOld\th\t\t\tA4\tT2\nNoId\th\t\t\tT5\nLater\th\t\t\tA2\tT3\nend\n";
    QVERIFY(writeBytes(indexPath(), original));
    QVERIFY(readAccounts(false));
    QCOMPARE(readBytes(indexPath()), original);
    QCOMPARE(accountStore().accounts().size(), 3);
    QCOMPARE(accountStore().accounts().at(1)->id(), 5);
    QVERIFY(accountStore().isDirty());

    QVERIFY(writeAccounts());
    const QList<QByteArray> lines = readBytes(indexPath()).split('\n');
    QCOMPARE(lines.value(0), QByteArray("5"));
    QVERIFY(lines.value(1).startsWith("Old\th\t\t\tA4\t"));
    QVERIFY(lines.value(2).startsWith("NoId\th\t\t\tA5\tT5\t"));
    QVERIFY(lines.value(3).startsWith("Later\th\t\t\tA2\tT3\t"));
    QCOMPARE(lines.value(4), QByteArray("end"));
}

// An index without its "end" line counts as cut short, even though its one account line is whole.
// The account names differ between the files, so the name read tells which file was used.
void TestAccountsFile::missingEndReadsBackup()
{
    QVERIFY(writeBytes(indexPath(), "2\nCut\th\t\t\tA2\tT2\n"));
    QVERIFY(writeBytes(backupPath(), "2\nWhole\th\t\t\tA1\tT2\nOther\th\t\t\tA2\tT5\nend\n"));
    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().accounts().size(), 2);
    QCOMPARE(accountStore().accounts().first()->name(), QStringLiteral("Whole"));

    // No accounts file at all: the backup too.
    QFile::remove(indexPath());
    // The two accounts of the first read are still in the store here, so a count of two rather
    // than four also shows that a second read does not pile up.
    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().accounts().size(), 2);
}

void TestAccountsFile::unreadableFileStopsStartUp()
{
    QVERIFY(writeBytes(indexPath(), "1\nBox\th\t\t\tA1\tT2\nend\n"));
    QFile::setPermissions(indexPath(), QFileDevice::Permissions());
    // A superuser can open the file whatever its permission bits say, so the failure cannot be
    // produced there and the test is skipped.
    if (QFile(indexPath()).open(QIODevice::ReadOnly))
        QSKIP("running as a user who reads any file");
    QVERIFY(!readAccounts(false));
    QVERIFY(messages->texts().contains(QStringLiteral("Unable to read accounts file")));
    QFile::setPermissions(indexPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Both lines carry F4, the default flag, but a type has one default account. The first line in the
// file keeps the role and the second loses its flag.
void TestAccountsFile::twoDefaultSmtpAccounts()
{
    QVERIFY(writeBytes(indexPath(),
                       "2\nFirst\th\t\t\tA1\tT5\tF4\nSecond\th\t\t\tA2\tT5\tF4\nend\n"));
    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().defaultSmtp(), accountStore().accounts().at(0));
    QVERIFY(accountStore().accounts().at(0)->hasFlag(AccountFlag::Default));
    QVERIFY(!accountStore().accounts().at(1)->hasFlag(AccountFlag::Default));
}

// The default role is kept apart for sending and for news: moving it from first to second leaves
// the news account alone. Clearing the flag on its holder leaves no default at all; the role does
// not go back to first.
void TestAccountsFile::defaultRoleMovesWithSetFlag()
{
    Account *first = makeAccount(QStringLiteral("First"), AccountType::SMTP, 1, AccountFlag::Default);
    Account *second = makeAccount(QStringLiteral("Second"), AccountType::SMTP, 2);
    Account *news = makeAccount(QStringLiteral("News"), AccountType::News, 3, AccountFlag::Default);
    QCOMPARE(accountStore().defaultSmtp(), first);
    second->setFlag(AccountFlag::Default, true);
    QCOMPARE(accountStore().defaultSmtp(), second);
    QVERIFY(!first->hasFlag(AccountFlag::Default));
    QCOMPARE(accountStore().defaultNews(), news);
    second->setFlag(AccountFlag::Default, false);
    QCOMPARE(accountStore().defaultSmtp(), static_cast<Account *>(nullptr));
}

void TestAccountsFile::groupListTimeAfter2038()
{
    // 4000000000 seconds lies above 2147483647, the largest signed 32-bit value, so a narrower
    // type anywhere on the way in or out would change the number.
    QVERIFY(writeBytes(indexPath(), "1\nNews\th\t\t\tA1\tT3\tG4000000000\nend\n"));
    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().accounts().first()->lastGroupList, qint64(4000000000LL));
    accountStore().setDirty(true);
    QVERIFY(writeAccounts());
    QVERIFY(readBytes(indexPath()).contains("\tG4000000000\t"));
}

void TestAccountsFile::emptyFieldsKeepPositions()
{
    // The host and password are empty between their tabs, so a reader that merged neighbouring
    // tabs would take "joe" for the host. X7 stands between P995 and R3 and must not keep R3 from
    // being read.
    QVERIFY(writeBytes(indexPath(), "1\nBox\t\tjoe\t\tA1\tT2\tP995\tX7\tR3\nend\n"));
    QVERIFY(readAccounts(false));
    Account *account = accountStore().accounts().first();
    QCOMPARE(account->host(), QString());
    QCOMPARE(account->user(), QStringLiteral("joe"));
    QCOMPARE(account->password(), QString());
    QCOMPARE(account->port(), 995);
    QCOMPARE(account->refetchCount(), 3);
}

void TestAccountsFile::filesAreOwnerOnly()
{
    makeAccount(QStringLiteral("Box"), AccountType::POP3, 1);
    QVERIFY(writeAccounts());
    // The read is needed for the backup to exist, since it is made from the index at that point.
    QVERIFY(readAccounts(false));
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    for (const QString &path : {indexPath(), backupPath()}) {
        // Qt can also report the current user's rights as separate bits, so the mask keeps just
        // the owner, group and other read and write bits before comparing.
        const auto permissions = QFile::permissions(path)
            & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
               | QFileDevice::WriteOther | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(permissions, ownerOnly);
    }
}

// Answer 1 accepts the wizard and 2 declines it. The incoming question comes first and the
// outgoing one second, whatever the first answer was.
void TestAccountsFile::firstUseOffersWizard_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QList<AccountType>>("wizardTypes");

    using enum AccountType;
    QTest::newRow("both declined") << QList<int>{2, 2} << QList<AccountType>{};
    QTest::newRow("incoming made, outgoing declined") << QList<int>{1, 2} << QList<AccountType>{POP3};
    QTest::newRow("both made") << QList<int>{1, 1} << QList<AccountType>{POP3, SMTP};
}

void TestAccountsFile::firstUseOffersWizard()
{
    QFETCH(QList<int>, answers);
    QFETCH(QList<AccountType>, wizardTypes);

    ScriptedPrompts prompts;
    for (int answer : answers)
        prompts.button(answer);
    ports->wizardMakesAccount = true;
    QVERIFY(readAccounts(false));
    QCOMPARE(ports->wizardRuns, wizardTypes);
    // Nothing pending means both scripted answers were used, and nothing unscripted means no third
    // box appeared.
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(prompts.unscripted(), 0);
    const QList<PromptRequest> boxes = prompts.requests(PromptKind::MsgBox);
    QVERIFY(boxes.value(0).text.startsWith(QStringLiteral("You have not set up any incoming")));
    QVERIFY(boxes.value(1).text.startsWith(QStringLiteral("You have not set up any outgoing")));

    // Once an id was handed out, the question is not asked again.
    QVERIFY(writeBytes(indexPath(), "1\nend\n"));
    // The script has no answers left, so a question asked here would raise the unscripted count.
    QVERIFY(readAccounts(false));
    QCOMPARE(prompts.unscripted(), 0);
}

void TestAccountsFile::defaultPortTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<bool>("starttls");
    QTest::addColumn<int>("port");

    QTest::newRow("POP3 plain") << 2 << false << true << 110;
    QTest::newRow("POP3 ssl, starttls allowed") << 2 << true << true << 995;
    QTest::newRow("POP3 ssl, no starttls") << 2 << true << false << 995;
    // News differs from POP3 here: with STARTTLS allowed it stays on the plain port 119 and moves
    // to 563 only without it, while POP3 over SSL gives 995 either way.
    QTest::newRow("news ssl, starttls allowed") << 3 << true << true << 119;
    QTest::newRow("news ssl, no starttls") << 3 << true << false << 563;
    QTest::newRow("SMTP plain") << 5 << false << false << 25;
    QTest::newRow("SMTP ssl, no starttls") << 5 << true << false << 465;
    QTest::newRow("offline IMAP") << 1 << false << true << 143;
    QTest::newRow("online IMAP ssl") << 4 << true << false << 993;
    QTest::newRow("batch") << 6 << true << false << 0;
    QTest::newRow("none") << 0 << false << false << 0;
}

void TestAccountsFile::defaultPortTable()
{
    QFETCH(int, type);
    QFETCH(bool, ssl);
    QFETCH(bool, starttls);
    QFETCH(int, port);
    QCOMPARE(defaultPort(accountTypeFromNumber(type), ssl, starttls), port);
}

// Disabling sends abortFetch only when a transfer is running. The flag is cleared in between so
// that the second call is again a change from enabled to disabled, this time with a running count
// of 1.
void TestAccountsFile::disablingAbortsRunningTransfer()
{
    Account *account = makeAccount(QStringLiteral("Box"), AccountType::POP3, 1);
    QSignalSpy aborts(account, &Account::abortFetch);
    account->setFlag(AccountFlag::Disabled, true);
    QCOMPARE(aborts.size(), 0);
    account->setFlag(AccountFlag::Disabled, false);
    account->runningTransfers = 1;
    account->setFlag(AccountFlag::Disabled, true);
    QCOMPARE(aborts.size(), 1);
    QVERIFY(account->isDisabled());
}

void TestAccountsFile::removeLeavesNoLine()
{
    makeAccount(QStringLiteral("Keep"), AccountType::POP3, 1);
    Account *gone = makeAccount(QStringLiteral("Gone"), AccountType::SMTP, 2);
    accountStore().setLastId(2);
    QVERIFY(writeAccounts());
    // An account's folder is named by its id, so this stands for the files of the account about to
    // go.
    QDir().mkpath(configFile(QStringLiteral("Accounts/2")));
    // No writeAccounts call follows: remove itself has to save the shortened list and delete the
    // folder. The pointer is not used after this.
    gone->remove();
    QVERIFY(!readBytes(indexPath()).contains("Gone"));
    QVERIFY(!QFileInfo::exists(configFile(QStringLiteral("Accounts/2"))));
    QCOMPARE(accountStore().accounts().size(), 1);
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// below it for the test to link.
QTEST_MAIN(TestAccountsFile)
#include "tst_accountsfile.moc"
