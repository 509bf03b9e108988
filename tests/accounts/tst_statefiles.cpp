/*
 * Checks the files an account keeps between runs: the UIDLs seen, the last article of each
 * newsgroup, message IDs to fetch, group lists and the log. Most tests write a file byte for byte,
 * run the account's methods on it and compare the bytes afterwards, so the formats are part of
 * what is checked. Several methods work on a copy in memory that reaches the disk only when it is
 * written or closed, and the order of calls in the tests follows from that. Every test starts with
 * the same three accounts, so cleanup must delete their files or the next test would find them.
 */
#include "accountsfixture.h"

#include "accounts/accountgrouplists.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/util/showmessage.h"

#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace accountsfixture;

class TestStateFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void uidlsKeepOnlyMessagesStillOnServer();
    void uidlLookupReadsTheFile();
    void newsStatusRules_data();
    void newsStatusRules();
    void newsStatusDropsDeletedGroups();
    void allAccountsStartAt();
    void repeatedFetchIds();
    void groupListNames_data();
    void groupListNames();
    void appendOnlyToExistingList();
    void removeByPrefix();
    void countListedGroups_data();
    void countListedGroups();
    void logRotatesAtTrimLogs();
    void logOnlyWithLoggingFlag();
    void deleteFilesForgetsEverything();

private:
    // init makes these three anew for each test; they must not be used after cleanup has reset the
    // accounts.
    Account *pop = nullptr;
    Account *news = nullptr;
    Account *imap = nullptr;
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
};

void TestStateFiles::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
}

void TestStateFiles::init()
{
    Config::resetToDefaults();
    resetAccounts();
    messages->clear();
    // Pop and News log from the start. Imap does not, which logOnlyWithLoggingFlag relies on.
    pop = makeAccount(QStringLiteral("Pop"), AccountType::POP3, 1, AccountFlag::Logging);
    news = makeAccount(QStringLiteral("News"), AccountType::News, 2, AccountFlag::Logging);
    imap = makeAccount(QStringLiteral("Imap"), AccountType::OnlineIMAP, 3);
}

void TestStateFiles::cleanup()
{
    // Files go first, while the accounts can still name them, then the accounts, then the groups.
    for (Account *account : accountStore().accounts())
        account->deleteFiles(false);
    resetAccounts();
    deleteAllGroups();
}

void TestStateFiles::uidlsKeepOnlyMessagesStillOnServer()
{
    // The first line is the highest number given out so far, here 7; the others hold a number and
    // its UIDL.
    QVERIFY(writeBytes(pop->uidlsPath(), "7\n3 gone\n5 kept\n"));
    QVERIFY(pop->readUidls());
    // The lookup also marks the UIDL as still on the server. "gone" is never asked for, and that
    // is why the write below drops it.
    QVERIFY(pop->seenUidl(QStringLiteral("kept")));
    QVERIFY(!pop->seenUidl(QStringLiteral("new")));
    // The counter goes from 7 to 8. It does not fall back to the highest number still in the list,
    // so numbers of dropped entries are not used again.
    QCOMPARE(pop->addUidl(QStringLiteral("new")), 8);
    pop->uidlsDirty = true;
    QVERIFY(pop->writeUidls(true));
    QCOMPARE(readBytes(pop->uidlsPath()), QByteArray("8\n5 kept\n8 new\n"));
    // The write with true also gave up the list in memory; a later transfer has to read it again.
    QVERIFY(!pop->uidlsLoaded());

    // A missing file is an empty list.
    QFile::remove(pop->uidlsPath());
    QVERIFY(pop->readUidls());
    QCOMPARE(pop->uidlCounter, 0);
}

void TestStateFiles::uidlLookupReadsTheFile()
{
    QVERIFY(writeBytes(pop->uidlsPath(), "9\n4 four\n9 nine\n"));
    // Looks a number up straight from the file, with no readUidls before it. An unknown number
    // gives a null string.
    QCOMPARE(pop->uidl(9), QStringLiteral("nine"));
    QCOMPARE(pop->uidl(5), QString());

    // A transfer's additions answer before they are written; after the write the file does.
    QVERIFY(pop->readUidls());
    // Only "nine" is marked as seen. Entry 4 is therefore lost in the write below, and its lookup
    // then finds nothing.
    QVERIFY(pop->seenUidl(QStringLiteral("nine")));
    // The counter in the file is 9, so the new entry gets 10. It can be looked up at once, from
    // memory.
    QCOMPARE(pop->addUidl(QStringLiteral("ten")), 10);
    QCOMPARE(pop->uidl(10), QStringLiteral("ten"));
    pop->uidlsDirty = true;
    QVERIFY(pop->writeUidls(true));
    QCOMPARE(pop->uidl(10), QStringLiteral("ten"));
    QCOMPARE(pop->uidl(4), QString());

    // Rewritten behind the cached answer: the new text is read.
    QVERIFY(writeBytes(pop->uidlsPath(), "9\n4 four\n9 nine\n"));
    // Number 4 was answered with a null string a moment ago. The changed file has to win over that
    // remembered answer.
    QCOMPARE(pop->uidl(4), QStringLiteral("four"));
    // Two lines carry number 4; the first one, "fore", is the answer. Removing the file afterwards
    // must also end the cached answers.
    QVERIFY(writeBytes(pop->uidlsPath(), "9\n4 fore\n9 nine\n4 late\n"));
    QCOMPARE(pop->uidl(4), QStringLiteral("fore"));
    QVERIFY(QFile::remove(pop->uidlsPath()));
    QCOMPARE(pop->uidl(9), QString());
}

void TestStateFiles::newsStatusRules_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("logged");

    // Zero is refused quietly: the stored 150 stays, and no particular log line is expected for
    // the refusal.
    QTest::newRow("0 without force") << 150 << 0 << false << false << 150 << "";
    // Going back from 150 to 120 would fetch articles again, so it takes force; without it the
    // attempt is logged and ignored.
    QTest::newRow("lower without force")
        << 150 << 120 << false << false << 150
        << "Ignoring attempt to reset last message fetched for alt.test (from 150 to 120)";
    QTest::newRow("lower with force") << 150 << 120 << true << true << 120
                                      << "Remembering last message downloaded for alt.test as 120";
    QTest::newRow("higher") << 150 << 151 << false << true << 151
                            << "Remembering last message downloaded for alt.test as 151";
    // A stored value of 0 means that the test writes no file, so the group has no entry at all
    // before 5 is set.
    QTest::newRow("no entry yet") << 0 << 5 << false << true << 5
                                  << "Remembering last message downloaded for alt.test as 5";
}

void TestStateFiles::newsStatusRules()
{
    QFETCH(int, stored);
    QFETCH(int, number);
    QFETCH(bool, force);
    QFETCH(bool, result);
    QFETCH(int, after);
    QFETCH(QString, logged);

    auto *group = new Group(QStringLiteral("alt.test"), GroupType::Newsgroup);
    if (stored)
        QVERIFY(writeBytes(news->newsStatusPath(),
                           QByteArray::number(group->id) + ' ' + QByteArray::number(stored) + '\n'));
    QCOMPARE(news->setLastArticle(group, number, force), result);
    // Starts at a value no row expects, so a call that left it untouched would show.
    qint32 read = -1;
    QVERIFY(news->lastArticle(group, &read));
    QCOMPARE(read, after);
    QVERIFY(news->writeNewsStatus());
    // One line for the group: its id, a blank and the number. A refused change must write the old
    // number back unaltered.
    QCOMPARE(readBytes(news->newsStatusPath()),
             QByteArray::number(group->id) + ' ' + QByteArray::number(after) + '\n');
    // The log is closed before it is read, so that all its lines are in the file.
    news->closeLog();
    const QByteArray log = readBytes(news->logPath());
    if (!logged.isEmpty())
        QVERIFY2(log.contains(logged.toUtf8()), log.constData());
    // Expected in every row, the refused ones too, with the number that holds after the attempt.
    QVERIFY(log.contains(QByteArray("Last message downloaded for alt.test was ")
                         + QByteArray::number(after)));
}

void TestStateFiles::newsStatusDropsDeletedGroups()
{
    auto *kept = new Group(QStringLiteral("alt.kept"), GroupType::Newsgroup);
    auto *gone = new Group(QStringLiteral("alt.gone"), GroupType::Newsgroup);
    QVERIFY(news->setLastArticle(kept, 10, false));
    QVERIFY(news->setLastArticle(gone, 20, false));
    const int keptId = kept->id;
    // The group goes while its number 20 is still held for the account. The write must leave that
    // entry out, since no group has the id any more.
    delete gone;
    QVERIFY(news->writeNewsStatus());
    QCOMPARE(readBytes(news->newsStatusPath()), QByteArray::number(keptId) + " 10\n");
}

void TestStateFiles::allAccountsStartAt()
{
    Account *second = makeAccount(QStringLiteral("News 2"), AccountType::News, 4);
    auto *group = new Group(QStringLiteral("alt.test"), GroupType::Newsgroup);
    QVERIFY(news->setLastArticle(group, 500, false));
    // Sets -11 although the news account already stands at 500, so the lower number is forced
    // here. Both files hold it without a call to writeNewsStatus, and the second account gets an
    // entry it never had.
    setLastArticleAllAccounts(group, -11);
    for (Account *account : {news, second}) {
        QCOMPARE(readBytes(account->newsStatusPath()),
                 QByteArray::number(group->id) + " -11\n");
    }
    // Only news accounts are touched; the POP3 account gets no status file.
    QVERIFY(!QFileInfo::exists(pop->newsStatusPath()));
}

void TestStateFiles::repeatedFetchIds()
{
    const QString id = QStringLiteral("<a@b>");
    QVERIFY(news->addFetchIds({id}));
    // The file is appended to without a check for duplicates, so the ID asked for twice stands
    // there twice.
    QVERIFY(news->addFetchIds({id, QStringLiteral("<c@d>")}));
    QCOMPARE(readBytes(news->fetchIdsPath()), QByteArray("<a@b>\n<a@b>\n<c@d>\n"));
    QCOMPARE(news->readFetchIds(false).size(), 3);
    // Success removes every copy of the ID, not just the first: of three entries one is left.
    // Nothing is reported to the user.
    news->fetchIdDone(id, true);
    QCOMPARE(news->readFetchIds(false), QStringList{QStringLiteral("<c@d>")});
    QVERIFY(messages->texts().isEmpty());
    // A failure is what produces a message.
    news->fetchIdDone(QStringLiteral("<c@d>"), false);
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Message <c@d> could not be retrieved")});
    // IDs can be queued only on accounts that fetch by them; the POP3 account answers false.
    QVERIFY(!pop->addFetchIds({id}));
}

void TestStateFiles::groupListNames_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("wholeLines");
    QTest::addColumn<QStringList>("names");

    // A quoted name ends at the first quote without a backslash before it, and the backslashes are
    // removed. What follows the closing quote is not part of the name.
    QTest::newRow("quoted folder with blank and escaped quote")
        << AccountType::OnlineIMAP << QByteArray("\"My \\\"Box\\\"\" y\n\"INBOX\" ?\n") << false
        << QStringList{"My \"Box\"", "INBOX"};
    // With no closing quote the name runs to the end of the line, so the trailing " y" becomes
    // part of it.
    QTest::newRow("folder without closing quote")
        << AccountType::OnlineIMAP << QByteArray("\"Open end y\n") << false
        << QStringList{"Open end y"};
    // A newsgroup's name ends at the first blank or TAB, or at the line's end; the empty line adds
    // no name.
    QTest::newRow("newsgroups with blank and TAB descriptions")
        << AccountType::News << QByteArray("alt.one Group one\nalt.two\tGroup two\nalt.three\n\n")
        << false << QStringList{"alt.one", "alt.two", "alt.three"};
    // With wholeLines the description is kept as well, and escaped quotes are still resolved.
    QTest::newRow("whole lines unescaped")
        << AccountType::News << QByteArray("alt.one Say \\\"hi\\\"\n") << true
        << QStringList{"alt.one Say \"hi\""};
}

void TestStateFiles::groupListNames()
{
    QFETCH(AccountType, type);
    QFETCH(QByteArray, file);
    QFETCH(bool, wholeLines);
    QFETCH(QStringList, names);

    Account *account = type == AccountType::News ? news : imap;
    QVERIFY(writeBytes(type == AccountType::News ? account->newsgroupsPath() : account->foldersPath(),
                       file));
    QStringList list;
    QVERIFY(account->readGroupList(list, wholeLines, false));
    QCOMPARE(list, names);
}

void TestStateFiles::appendOnlyToExistingList()
{
    // With no list yet, the call succeeds but stores nothing. A file with this one folder would
    // look like a complete list.
    QVERIFY(imap->appendToGroupList(QStringLiteral("\"New\" y")));
    QVERIFY(!QFileInfo::exists(imap->foldersPath()) || QFileInfo(imap->foldersPath()).size() == 0);
    QVERIFY(writeBytes(imap->foldersPath(), "\"B\" y\n"));
    QVERIFY(imap->appendToGroupList(QStringLiteral("\"A\" n")));
    // Adding the same line again changes nothing, and "A" is placed before "B": the file stays
    // sorted and free of duplicates.
    QVERIFY(imap->appendToGroupList(QStringLiteral("\"A\" n")));
    QCOMPARE(readBytes(imap->foldersPath()), QByteArray("\"A\" n\n\"B\" y\n"));
}

void TestStateFiles::removeByPrefix()
{
    QVERIFY(writeBytes(imap->foldersPath(), "\"A\" n\n\"AB\" y\n\"B\" y\n"));
    // The prefix takes in the closing quote and the blank, so it matches "A" whatever flag follows
    // and leaves "AB" alone.
    QVERIFY(imap->removeFromGroupList(QStringLiteral("\"A\" ")));
    QCOMPARE(readBytes(imap->foldersPath()), QByteArray("\"AB\" y\n\"B\" y\n"));
}

void TestStateFiles::countListedGroups_data()
{
    QTest::addColumn<QByteArray>("newsgroups");
    QTest::addColumn<QByteArray>("newNewsgroups");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("count");

    const QByteArray listed = "alt.one A group\nalt.two\tTabbed\nalt.three\n";
    // Names are trimmed before the comparison, so " alt.two " counts too. Each way of ending a
    // name in the file is met once, which gives 3.
    QTest::newRow("blank, TAB and bare lines")
        << listed << QByteArray() << QStringList{"alt.one", " alt.two ", "alt.three"} << 3;
    QTest::newRow("prefix is no match") << listed << QByteArray() << QStringList{"alt.on"} << 0;
    QTest::newRow("case counts") << listed << QByteArray() << QStringList{"Alt.one"} << 0;
    // alt.four is only in the file of new groups and counts; alt.five is in neither.
    QTest::newRow("new groups file too")
        << listed << QByteArray("alt.four\n") << QStringList{"alt.four", "alt.five"} << 1;
}

void TestStateFiles::countListedGroups()
{
    QFETCH(QByteArray, newsgroups);
    QFETCH(QByteArray, newNewsgroups);
    QFETCH(QStringList, names);
    QFETCH(int, count);

    QVERIFY(writeBytes(news->newsgroupsPath(), newsgroups));
    // The second file is missing in most rows, and counting must manage without it.
    QFile::remove(news->newNewsgroupsPath());
    if (!newNewsgroups.isEmpty())
        QVERIFY(writeBytes(news->newNewsgroupsPath(), newNewsgroups));
    QCOMPARE(news->countListedGroups(names), count);
}

void TestStateFiles::logRotatesAtTrimLogs()
{
    // A limit of 1 means 1024 bytes. Twelve lines of at least 100 characters come to 1200 or more,
    // enough to pass it once.
    Config::setInt(ConfigKey::TrimLogs, 1);
    const QString line(100, QLatin1Char('x'));
    for (int i = 0; i < 12; ++i)
        pop->log(line);
    pop->closeLog();
    QVERIFY(QFileInfo::exists(pop->logPath() + QLatin1String(".old")));
    // The old log is larger than the limit: the log is moved aside only after it has grown past
    // it, and the lines after that start a new file.
    QVERIFY(QFileInfo(pop->logPath() + QLatin1String(".old")).size() > 1024);
    QVERIFY(QFileInfo(pop->logPath()).size() < 1024);
}

void TestStateFiles::logOnlyWithLoggingFlag()
{
    imap->log(QStringLiteral("nothing"));
    // Without the flag not even an empty log file is created.
    QVERIFY(!QFileInfo::exists(imap->logPath()));
    imap->setFlag(AccountFlag::Logging, true);
    // Carriage return and line feed each become a blank, hence the two blanks below. An entry thus
    // stays on one line, and the count of line ends is 1.
    imap->log(QStringLiteral("line one\r\nsecond part"));
    imap->closeLog();
    const QByteArray log = readBytes(imap->logPath());
    QCOMPARE(log.count('\n'), 1);
    QVERIFY(log.contains("line one  second part"));
}

void TestStateFiles::deleteFilesForgetsEverything()
{
    pop->setFlag(AccountFlag::NoUidl, true);
    QVERIFY(writeBytes(pop->uidlsPath(), "1\n1 a\n"));
    QVERIFY(writeBytes(pop->fetchIdsPath(), "x\n"));
    QVERIFY(writeBytes(pop->deleteIdsPath(), "y\n"));
    pop->log(QStringLiteral("logged"));
    // Loads the list so that the check further down shows the copy in memory being dropped along
    // with the file.
    QVERIFY(pop->readUidls());
    // Setting the flag above may have marked the store as changed. Cleared here, the mark can only
    // come from deleteFiles, which must not set it when called with false, even though it takes
    // the NoUidl flag away.
    accountStore().setDirty(false);
    pop->deleteFiles(false);
    for (const QString &path : {pop->uidlsPath(), pop->fetchIdsPath(), pop->deleteIdsPath(),
                                pop->logPath()})
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    QVERIFY(!pop->uidlsLoaded());
    QVERIFY(!pop->hasFlag(AccountFlag::NoUidl));
    QVERIFY(!accountStore().isDirty());
}

QTEST_MAIN(TestStateFiles)
#include "tst_statefiles.moc"
