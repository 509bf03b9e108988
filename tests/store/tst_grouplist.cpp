/*
 * Drives the group store through real files in a test configuration directory. Most tests put
 * bytes at groupsFilePath() or make groups in memory, call readGroupsFile() or writeGroupsFile(),
 * and then compare the store, the bytes on disk and the recorded message boxes. The store is
 * global, so each test starts by resetting it and removing the groups file and its backup, and a
 * test that wants either one puts it there itself. The parser tests work on byte arrays without
 * loading a store. Account lookups are answered by a small fake whose account pointers serve as
 * identities, not as objects.
 */
#include "groupfixture.h"
#include "messagerecorder.h"
#include "storefixture.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "store/groupfile_p.h"
#include "store/groupnames_p.h"
#include "store/groupsfile.h"
#include "store/storeevents.h"
#include "toolkit/util/lifecycle.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace groupfixture;

namespace {

// The seven special groups of a fresh configuration, in folder-tree order.
const QByteArray freshGroupsFile =
    "7\n"
    "Inbox\tG1\tT1\tN0\tL0\tU0\tH0\tA0\tE0\tM0\tF5122\tP0\tI0\tX0\tC\tO\tR\tD0\tS\"\"\tZ\"\"\tt\"\"\n"
    "Outbox\tG3\tT17\tN0\tL0\tU0\tH0\tA0\tE0\tM0\tF528386\tP0\tI0\tX0\tC\tO\tR\tD0\tS\"\"\tZ\"\"\tt\"\"\n"
    "Sent mail\tG5\tT25\tN0\tL0\tU0\tH0\tA0\tE0\tM0\tF4098\tP0\tI0\tX0\tC\tO\tR\tD0\tS\"\"\tZ\"\"\tt\"\"\n"
    "Sent news\tG6\tT26\tN0\tL0\tU0\tH0\tA0\tE0\tM0\tF4098\tP0\tI0\tX0\tC\tO\tR\tD0\tS\"\"\tZ\"\"\tt\"\"\n"
    "Waste basket\tG2\tT33\tN0\tL0\tU0\tH0\tA0\tE3\tM0\tF12290\tP0\tI0\tX0\tC\tO\tR\tD0\tS\"\"\tZ\"\"\tt\"\"\n"
    "Drafts\tG4\tT49\tN0\tL0\tU0\tH0\tA0\tE0\tM0\tF4098\tP0\tI0\tX0\tC\tO\tR\tD0\tS\"\"\tZ\"\"\tt\"\"\n"
    "Junk\tG7\tT74\tN0\tL0\tU0\tH0\tA0\tE7\tM0\tF2\tP0\tI0\tX0\tC\tO\tR\tD0\tS\"\"\tZ\"\"\tt\"\"\n"
    "end\n";

// Builds a whole line with all 21 fields, so groupLine("A", 10, 65) starts with "A\tG10\tT65\tN0".
// The name goes in as given, so a name that needs escaping must come already escaped. The text in
// rest follows the last field directly and must bring its own tab.
QByteArray groupLine(const QByteArray &name, int id, int type, const QByteArray &rest = {})
{
    return name + "\tG" + QByteArray::number(id) + "\tT" + QByteArray::number(type)
           + "\tN0\tL0\tU0\tH0\tA0\tE0\tM0\tF2\tP0\tI0\tX0\tC\tO\tR\tD0\tS\"\"\tZ\"\"\tt\"\"" + rest
           + "\n";
}

// Returns the raw names in the store's own order, so comparing the list checks the sorting as well
// as which groups exist.
QStringList names()
{
    QStringList out;
    for (const Group *group : std::as_const(groupStore().groups()))
        out << group->rawName;
    return out;
}

// Gives each id a distinct address that stays the same between calls, which is enough for
// comparing accounts. No Account object lives there, so the pointer must not be dereferenced, and
// id must be from 0 to 3 to stay inside the array.
Account *fakeAccount(int id)
{
    static char storage[4];
    return reinterpret_cast<Account *>(&storage[id]);
}

// The made-up accounts from 2 up to the highest one named, with the delimiter a test sets.
class ListAccounts final : public NoAccounts
{
public:
    // The bound is inclusive and can be 3 at most, because fakeAccount() has room for ids up to 3.
    explicit ListAccounts(int highest)
        : highest(highest)
    {
    }

    Account *accountById(int id) override
    {
        // Ids 0 and 1 get null even though fakeAccount() could make a pointer for them. That
        // leaves fakeAccount(1) as a pointer which these answers do not know.
        return id >= 2 && id <= highest ? fakeAccount(id) : nullptr;
    }
    // Finds the id by comparing addresses, the reverse of accountById(). Null and pointers outside
    // the range give 0, the number that the Group files use for no account.
    int accountId(const Account *a) override
    {
        for (int id = 2; id <= highest; ++id)
            if (a == fakeAccount(id))
                return id;
        return 0;
    }
    // The same delimiter is given for whatever account is asked about, so a test with several
    // accounts cannot tell them apart by it.
    QString accountDelimiter(const Account *) override { return delimiter; }

    // Null until a test sets it, which reads as an empty delimiter.
    QString delimiter;

private:
    int highest;
};

} // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of its "_data" twin. init()
// and cleanup() run around every row, not just around every function, so a row cannot rely on
// groups left by the row before.
class TestGroupList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartWritesSpecialGroups();
    void groupFileGolden_data();
    void groupFileGolden();
    void imapFileGolden();
    void groupFileParse_data();
    void groupFileParse();
    void nameWithTabAndBackslash();
    void unescapeGroupName_data();
    void unescapeGroupName();
    void groupsFileLines_data();
    void groupsFileLines();
    void quotedFieldsRoundTrip();
    void verbatimFieldsLoseLineBreaks();
    void fallbacks_data();
    void fallbacks();
    void damagedLineTakenFromBackup_data();
    void damagedLineTakenFromBackup();
    void renameBeforeTheGroupsFileWasWritten();
    void goodFileRefreshesBackup();
    void currentBackupLeftAlone_data();
    void currentBackupLeftAlone();
    void newIdsAreNeverReused_data();
    void newIdsAreNeverReused();
    void unreadableGroupsFileStopsLoad();
    void duplicateSpecialGroups_data();
    void duplicateSpecialGroups();
    void writeThenReadAgainIsIdentical();
    void failedWriteStaysDirty();
    void findOrCreateImapInbox();
    void newGroupDefaults_data();
    void newGroupDefaults();
    void newsgroupCopiesModel();
    void treeOrder();
    void parentCycleDoesNotHang();
    void displayNames_data();
    void displayNames();
    void sortStringDefaults_data();
    void sortStringDefaults();
    void setFlagRules();
    void newArrivalsNotifies();
    void lifecycleRegistration();

private:
    // Declared before messages so that it is destroyed after it, members being destroyed in
    // reverse order.
    std::unique_ptr<TestEnvironment> environment;
    // Holds the texts of the boxes shown since the last clear(). Tests compare the whole list, so
    // an unexpected extra box fails them too.
    std::unique_ptr<MessageRecorder> messages;
};

// Runs once before the tests. The environment is made first, before the configuration is reset and
// its directories are created. If the QVERIFY fails here, Qt Test skips the test functions, which
// could not work without those directories.
void TestGroupList::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
    storefixture::installStoreMessageGroups();
}

// The backup has to go as well as the groups file, because a load that finds no groups file takes
// its groups from the backup. The messages are cleared last, so a box shown during the reset does
// not count against the test.
void TestGroupList::init()
{
    Config::resetToDefaults();
    resetStore();
    QFile::remove(groupsFilePath());
    QFile::remove(groupsFilePath() + QStringLiteral(".backup"));
    messages->clear();
}

// Drops the groups that a test made with new, so test functions do not delete them one by one.
void TestGroupList::cleanup()
{
    resetStore();
}

// With neither a groups file nor a backup, the load succeeds, makes the special groups itself and
// leaves the store dirty, because nothing on disk lists them yet. The write then gives the exact
// bytes and clears the dirty state.
void TestGroupList::firstStartWritesSpecialGroups()
{
    QVERIFY(readGroupsFile(false));
    QVERIFY(groupStore().isLoaded());
    QVERIFY(groupStore().isDirty());
    QVERIFY(writeGroupsFile());
    QCOMPARE(fileBytes(groupsFilePath()), freshGroupsFile);
    QVERIFY(!groupStore().isDirty());
    QVERIFY(groupStore().inbox() && groupStore().outbox() && groupStore().sentMail()
            && groupStore().sentNews() && groupStore().wasteBasket() && groupStore().drafts()
            && groupStore().junk());
    // The Group file in a group's directory has three lines: the escaped name, the type number and
    // the account id, which is 0 without an account.
    QCOMPARE(fileBytes(groupStore().inbox()->filePath(QStringLiteral("Group"))),
             QByteArray("Inbox\n1\n0\n"));
    QCOMPARE(fileBytes(groupStore().junk()->filePath(QStringLiteral("Group"))),
             QByteArray("Junk\n74\n0\n"));
    QVERIFY(messages->texts().isEmpty());
}

// An accountId of 0 stands for no account. The bytes column is both the expected output and the
// input for parsing back.
void TestGroupList::groupFileGolden_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("accountId");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QStringLiteral("Lists") << 65 << 0 << QByteArray("Lists\n65\n0\n");
    // The tab becomes a backslash and "t", and the backslash is doubled. The name thus keeps to
    // one line and can be read back without doubt.
    QTest::newRow("tab and backslash") << QStringLiteral("a\tb\\c") << 97 << 3
                                       << QByteArray("a\\tb\\\\c\n97\n3\n");
    // A raw line feed in the name would push the type onto the wrong line, so both kinds of line
    // end are escaped.
    QTest::newRow("line ends") << QStringLiteral("x\ny\rz") << 81 << 2 << QByteArray("x\\ny\\rz\n81\n2\n");
    QTest::newRow("blanks stay") << QStringLiteral("Sent mail") << 25 << 0
                                 << QByteArray("Sent mail\n25\n0\n");
    QTest::newRow("8-bit") << QString::fromUtf8("Caf\xc3\xa9") << 65 << 0
                           << QByteArray("Caf\xc3\xa9\n65\n0\n");
}

// Checks both directions with one row: the group's file must equal the bytes, and parsing those
// bytes must give back the name, type and account id.
void TestGroupList::groupFileGolden()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, accountId);
    QFETCH(QByteArray, bytes);
    // Static, so it outlives the function: cleanup() resets the store after the function has
    // returned. The one object serves all rows.
    static ListAccounts accounts(3);
    installAccountAnswers(accounts);

    // Creating the group is enough to write its Group file, with no writeGroupsFile() call. The
    // last argument asks for the group to be made when it is not found.
    Group *group = findOrCreateGroup(name, groupTypeFromNumber(type), accountId ? fakeAccount(accountId) : nullptr, true);
    QCOMPARE(fileBytes(group->filePath(QStringLiteral("Group"))), bytes);
    GroupFileDetails details;
    QVERIFY(parseGroupFile(bytes, &details));
    QCOMPARE(details.name, name);
    QCOMPARE(details.type, group->type);
    QCOMPARE(details.accountId, accountId);
}

// Checks that both UID numbers of an IMAP folder survive in its own file, apart from the groups
// file.
void TestGroupList::imapFileGolden()
{
    // Makes the store count as loaded although this test reads no groups file.
    groupStore().setLoaded(true);
    Group *group = findOrCreateGroup(QStringLiteral("Lists/Work"), GroupType::IMAPFolder, nullptr, true);
    group->uidValidity = 1234567890u;
    // 4000000000 is above 2147483647, the largest signed 32-bit value, so a signed type anywhere
    // on the way to disk and back would spoil it.
    group->setHighestUid(4000000000u);
    QVERIFY(groupStore().isDirty());
    QVERIFY(writeGroupsFile());
    QCOMPARE(fileBytes(group->filePath(QStringLiteral("IMAP"))),
             QByteArray("1234567890\n4000000000\n"));

    // A reloaded IMAP group takes both values from its file.
    const int id = group->id;
    // The old groups must be gone before one is made again with the same id. The id names the
    // directory, so the new object finds the old IMAP file, and its values can have come from
    // nowhere else.
    indexDropAllSlotsForTesting();
    deleteAllGroups();
    Group *again = new Group(QStringLiteral("Lists/Work"), GroupType::IMAPFolder, {.id = id});
    QCOMPARE(again->uidValidity, 1234567890u);
    QCOMPARE(again->highestUid, 4000000000u);
}

// For rows with ok set to false, the last three columns are fillers that the test does not look
// at.
void TestGroupList::groupFileParse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("accountId");
    QTest::newRow("lf") << QByteArray("News\n97\n4\n") << true << QStringLiteral("News") << 97 << 4;
    // The carriage returns must be stripped, or the name would come back as "News\r" and the
    // numbers would not be clean.
    QTest::newRow("cr lf") << QByteArray("News\r\n97\r\n4\r\n") << true << QStringLiteral("News") << 97 << 4;
    QTest::newRow("no final lf") << QByteArray("News\n97\n4") << true << QStringLiteral("News") << 97 << 4;
    // All three lines are required. A missing account id fails the parse and is not taken as 0.
    QTest::newRow("two lines") << QByteArray("News\n97\n") << false << QString() << 0 << 0;
    QTest::newRow("type not a number") << QByteArray("News\nx\n4\n") << false << QString() << 0 << 0;
    QTest::newRow("empty") << QByteArray() << false << QString() << 0 << 0;
    // The name is C:\x on disk. A backslash before "x" is no known escape, so it stays, and a name
    // written without escaping still reads correctly.
    QTest::newRow("old lone backslash") << QByteArray("C:\\x\n65\n0\n") << true
                                        << QStringLiteral("C:\\x") << 65 << 0;
}

// The return value is checked first and the test stops on an expected failure, so nothing is
// assumed about details after a failed parse.
void TestGroupList::groupFileParse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    GroupFileDetails details;
    QCOMPARE(parseGroupFile(bytes, &details), ok);
    if (!ok)
        return;
    QTEST(details.name, "name");
    QTEST(groupTypeNumber(details.type), "type");
    QTEST(details.accountId, "accountId");
}

// Tabs separate the fields of the groups file, so a raw tab in a name would shift every field
// after it. The name must be escaped there as it is in the Group file, and must come back
// unchanged.
void TestGroupList::nameWithTabAndBackslash()
{
    QVERIFY(readGroupsFile(false));
    const QString name = QStringLiteral("alt.odd\tname\\here");
    Group *group = findOrCreateGroup(name, GroupType::Newsgroup, nullptr, true);
    // The id is kept for the lookup after the second readGroupsFile(), which loads the groups
    // anew. The old pointer is not used after that.
    const int id = group->id;
    QVERIFY(writeGroupsFile());
    const QByteArray bytes = fileBytes(groupsFilePath());
    // The leading line feed in the pattern ties the match to the start of a line, so the escaped
    // name must be the first field.
    QVERIFY2(bytes.contains("\nalt.odd\\tname\\\\here\tG" + QByteArray::number(id) + "\tT97\t"),
             bytes.constData());

    QVERIFY(readGroupsFile(false));
    Group *back = findGroupById(id);
    QVERIFY(back);
    QCOMPARE(back->rawName, name);
    QCOMPARE(groupTypeNumber(back->type), 97);
    QCOMPARE(findGroup(name, GroupType::Newsgroup), back);
}

// Four pairs are decoded: a backslash followed by t, n, r or another backslash. A backslash before
// anything else stays, together with the character after it.
void TestGroupList::unescapeGroupName_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::newRow("tab") << QStringLiteral("a\\tb") << QStringLiteral("a\tb");
    QTest::newRow("lf cr") << QStringLiteral("a\\nb\\rc") << QStringLiteral("a\nb\rc");
    QTest::newRow("double backslash") << QStringLiteral("a\\\\b") << QStringLiteral("a\\b");
    QTest::newRow("lone backslash kept") << QStringLiteral("a\\b") << QStringLiteral("a\\b");
    QTest::newRow("backslash blank kept") << QStringLiteral("a\\ b") << QStringLiteral("a\\ b");
    QTest::newRow("backslash s kept") << QStringLiteral("a\\sb") << QStringLiteral("a\\sb");
    // Nothing follows the backslash here, so the decoder has to keep it without looking past the
    // end of the string.
    QTest::newRow("trailing backslash") << QStringLiteral("ab\\") << QStringLiteral("ab\\");
    // The field is three backslashes and an "x". The first two make one backslash and the third is
    // kept before the "x", which leaves two backslashes. The scan must go on after a decoded pair
    // and not look at its second half again.
    QTest::newRow("escaped then lone") << QStringLiteral("\\\\\\x") << QStringLiteral("\\\\x");
}

void TestGroupList::unescapeGroupName()
{
    QFETCH(QString, field);
    // The leading "::" is needed because the slot has the same name and would hide the global
    // function.
    QTEST(::unescapeGroupName(field), "name");
}

// The first line of the file is the last id given out, followed by one line for each group and
// then "end". The endMark column says whether that closing line was seen, which is how a caller
// can tell a whole file from one cut short.
void TestGroupList::groupsFileLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("endMark");
    QTest::addColumn<int>("lastId");
    const QByteArray a = groupLine("A", 10, 65);
    const QByteArray b = groupLine("B", 11, 65);
    QTest::newRow("two groups") << "12\n" + a + b + "end\n" << QStringList{"A", "B"} << true << 12;
    // B is a well-formed line, but it stands after the end mark and so is not read.
    QTest::newRow("end stops reading") << "12\n" + a + "end\n" + b << QStringList{"A"} << true << 12;
    QTest::newRow("no end") << "12\n" + a + b << QStringList{"A", "B"} << false << 12;
    // A has five tab-separated parts (name, G, T, N, L) and is dropped. B has a sixth, U, and is
    // kept. Six parts are the least that a group line needs.
    QTest::newRow("five parts dropped")
        << QByteArray("12\nA\tG10\tT65\tN0\tL0\nB\tG11\tT65\tN0\tL0\tU0\nend\n")
        << QStringList{"B"} << true << 12;
    QTest::newRow("cr lf") << QByteArray("3\r\n") + groupLine("A", 1, 65).replace("\n", "\r\n") + "end\r\n"
                           << QStringList{"A"} << true << 3;
    // An unreadable id line gives 0 and does not stop the parse, so the groups below it are still
    // read.
    QTest::newRow("garbage id line") << "x\n" + a + "end\n" << QStringList{"A"} << true << 0;
    QTest::newRow("empty") << QByteArray() << QStringList() << false << 0;
    // The mark must match exactly. With a blank after it, the line is neither an end mark nor a
    // group line, having just one part, so the file counts as having no end.
    QTest::newRow("end with blank is not end") << "1\n" + a + "end \n" << QStringList{"A"} << false << 1;
}

// Calls the parser alone, so no damage handling, backup or sorting affects the entries, and they
// stay in file order.
void TestGroupList::groupsFileLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    const GroupsFileContents contents = parseGroupsFile(bytes);
    QStringList got;
    for (const GroupsFileEntry &entry : contents.entries)
        got << entry.name;
    QCOMPARE(got, names);
    QTEST(contents.endMark, "endMark");
    QTEST(contents.lastGroupId, "lastId");
}

// Reads one line with nearly every field set and checks where each letter ends up, then writes the
// entry and reads it back.
void TestGroupList::quotedFieldsRoundTrip()
{
    // F holds 4294967295, all 32 bits set, which needs an unsigned read. The quoted fields carry
    // escapes: S has an escaped tab, Z escaped quotes and t a doubled backslash.
    const QByteArray line = "Work\tG4\tT65\tN3\tL1\tU2\tH9\tA0\tE30\tM1\tF4294967295\tP2\tI5\tX6"
                            "\tCSFD\tOd\tRx\tD86400\tS\"ding\\tdong.wav\"\tZ\"Sig \\\"one\\\"\"\tt\"a\\\\b\"\n";
    const GroupsFileContents contents = parseGroupsFile("9\n" + line + "end\n");
    QCOMPARE(contents.entries.size(), 1);
    const GroupsFileEntry &e = contents.entries.first();
    QCOMPARE(e.id, 4);
    QCOMPARE(e.messageCount, 3);
    QCOMPARE(e.lowestNumber, 1);
    QCOMPARE(e.unreadCount, 2);
    QCOMPARE(e.highestNumber, 9);
    QCOMPARE(e.tidyDays, 30);
    QCOMPARE(e.flaggedCount, 1);
    QCOMPARE(e.flags, 0xFFFFFFFFu);
    QCOMPARE(e.parentId, 2);
    QCOMPARE(e.identityId, 5);
    QCOMPARE(e.tidyTargetId, 6);
    QCOMPARE(e.columnString, QStringLiteral("SFD"));
    QCOMPARE(e.sortString, QStringLiteral("d"));
    QCOMPARE(e.grouping, QStringLiteral("x"));
    QCOMPARE(e.deadlineOffset, 86400);
    QCOMPARE(e.arrivalSound, QStringLiteral("ding\tdong.wav"));
    QCOMPARE(e.signatureName, QStringLiteral("Sig \"one\""));
    QCOMPARE(e.extraText, QStringLiteral("a\\b"));
    // Quotes inside a value are not escaped on writing; the reader strips the outer pair.
    GroupsFileEntry quoted = e;
    quoted.signatureName = QStringLiteral("Sig \"one\"");
    const QByteArray written = groupsFileLine(quoted);
    QVERIFY(written.contains("\tS\"ding\\tdong.wav\"\tZ\"Sig \"one\"\"\tt\"a\\\\b\"\n"));
    // The signature now stands in the line with bare inner quotes, Z"Sig "one"", and still reads
    // as the same text as the form with backslashes. The whole entries are compared, so the fields
    // not checked one by one above are covered here.
    QCOMPARE(parseGroupsFile("9\n" + written + "end\n").entries.first(), quoted);
}

// The column, sort and grouping strings are written without quotes or escapes, so a tab or line
// break in them would split the line. Those characters are dropped: "S\tF\nD" becomes CSFD and
// "d\r" becomes Od. The one line feed left is the line's own end.
void TestGroupList::verbatimFieldsLoseLineBreaks()
{
    GroupsFileEntry entry;
    entry.name = QStringLiteral("N");
    entry.id = 1;
    entry.type = GroupType::Folder;
    entry.columnString = QStringLiteral("S\tF\nD");
    entry.sortString = QStringLiteral("d\r");
    const QByteArray line = groupsFileLine(entry);
    QCOMPARE(line.count('\n'), 1);
    QVERIFY(line.contains("\tCSFD\tOd\tR\t"));
}

void TestGroupList::fallbacks_data()
{
    QTest::addColumn<QByteArray>("mainFile");
    QTest::addColumn<QByteArray>("backupFile");
    QTest::addColumn<QStringList>("expected");
    // The one box a damaged file gives.
    QTest::addColumn<QStringList>("told");
    const QByteArray none = "<none>";
    const QByteArray mainGood = "20\n" + groupLine("FromMain", 20, 65) + "end\n";
    const QByteArray mainTorn = "20\n" + groupLine("FromMain", 20, 65);
    const QByteArray backup = "21\n" + groupLine("FromBackup", 21, 65) + "end\n";
    // The files in these rows list no special groups, so the load adds them. Plain folders sort
    // between Drafts and Junk, and extra must itself be given in sorted order.
    const auto specialsWith = [](const QStringList &extra) {
        QStringList list{"Inbox", "Outbox", "Sent mail", "Sent news", "Waste basket", "Drafts"};
        return list << extra << "Junk";
    };
    const QStringList restoredFromBackup{
        QStringLiteral("The groups file was damaged.\nRestored from its backup: FromBackup")};
    // The box expected for a damaged line that the backup cannot replace: it names the folder as
    // no longer listed.
    const auto notListed = [](const QString &name) {
        return QStringList{QStringLiteral("The groups file was damaged.\nNot in the backup, and no "
                                          "longer listed: %1 (\"Scan for lost groups\" may find "
                                          "them)")
                               .arg(name)};
    };
    // A whole file is used alone. FromBackup does not appear, although the backup lists it.
    QTest::newRow("good file") << mainGood << backup << specialsWith({"FromMain"}) << QStringList();
    // A missing groups file is no damage, so the backup is used without a box.
    QTest::newRow("missing file: backup") << none << backup << specialsWith({"FromBackup"})
                                          << QStringList();
    // A file cut short still names the groups made since the backup was taken.
    QTest::newRow("no end: its groups and those only the backup has")
        << mainTorn << backup << specialsWith({"FromBackup", "FromMain"}) << restoredFromBackup;
    // Both files list id 20. The line in the groups file wins, so the folder is FromMain and
    // nothing counts as restored.
    QTest::newRow("no end, same id in the backup: the file's line")
        << mainTorn << QByteArray("20\n" + groupLine("OldName", 20, 65) + "end\n")
        << specialsWith({"FromMain"}) << QStringList();
    // The torn line has four parts, too few for a group line. FromBackup therefore comes whole
    // from the backup, as if the file had not named it.
    QTest::newRow("no end, last line torn: the backup's copy of it")
        << QByteArray(mainTorn + "FromBackup\tG21\tT65\tN0") << backup
        << specialsWith({"FromBackup", "FromMain"}) << restoredFromBackup;
    QTest::newRow("both missing: fresh") << none << none << specialsWith({}) << QStringList();
    // Without a backup there is nothing to restore or compare with, so the groups that could be
    // read are kept and no box is shown.
    QTest::newRow("no end, no backup: what was read") << mainTorn << none
                                                      << specialsWith({"FromMain"}) << QStringList();
    // Without its id a line cannot be tied to its directory.
    QTest::newRow("line without an id")
        << QByteArray("20\n" + groupLine("NoId", 0, 65) + groupLine("FromMain", 20, 65) + "end\n")
        << none << specialsWith({"FromMain"}) << notListed("NoId");
    // 99999999999 does not fit in a 32-bit int. The line is treated like one without an id, so no
    // folder is made for a wrapped or cut-off number.
    QTest::newRow("id that overflows")
        << QByteArray("20\n" + groupLine("Huge", 0, 65).replace("\tG0", "\tG99999999999")
                      + groupLine("FromMain", 20, 65) + "end\n")
        << none << specialsWith({"FromMain"}) << notListed("Huge");
}

// The load reports success in every row, damaged or not. The names are compared in store order,
// and the boxes as a whole list.
void TestGroupList::fallbacks()
{
    QFETCH(QByteArray, mainFile);
    QFETCH(QByteArray, backupFile);
    if (mainFile != "<none>")
        putFile(groupsFilePath(), mainFile);
    if (backupFile != "<none>")
        putFile(groupsFilePath() + QStringLiteral(".backup"), backupFile);
    QVERIFY(readGroupsFile(false));
    QStringList got = names();
    QTEST(got, "expected");
    QTEST(messages->texts(), "told");
}

// Folders made by the program (each with its "Group" file), then one line of the groups file
// damaged the way a flipped bit or a lost byte leaves it while the file still ends in "end".
void TestGroupList::damagedLineTakenFromBackup_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("restored");
    // Two lines now claim id 9, A's and B's. A alone must be restored with id 8, and B must keep
    // its own line.
    QTest::newRow("id flipped to another folder's") << QByteArray("\nA\tG8\t")
                                                    << QByteArray("\nA\tG9\t") << "A";
    // 13 was the id of Deleted, whose directory is gone by the time the damaged file is read. The
    // number is well formed but leads to no folder.
    QTest::newRow("id flipped to one no folder has") << QByteArray("\nE\tG12\t")
                                                     << QByteArray("\nE\tG13\t") << "E";
    QTest::newRow("id flipped to a letter") << QByteArray("\nA\tG8\t")
                                            << QByteArray("\nA\tGx\t") << "A";
    // The last field of A's line runs straight into B's name, so one lost byte spoils two folders
    // and both must come back.
    QTest::newRow("lost line break") << QByteArray("t\"\"\nB\t") << QByteArray("t\"\"B\t")
                                     << "A, B";
    // The name, id and type are intact here. One field that does not fit in an int is enough to
    // have the line taken from the backup.
    QTest::newRow("overflowing number") << QByteArray("\nC\tG10\tT65\tN0\t")
                                        << QByteArray("\nC\tG10\tT65\tN99999999999\t") << "C";
    // The Inbox must come back with id 1. A newly made special group would take another id and
    // lose its tie to the old directory.
    QTest::newRow("Inbox line") << QByteArray("\nInbox\tG1\t") << QByteArray("\nInbox\tG0\t")
                                << "Inbox";
}

// Builds the folders, lets a load take the backup, deletes one folder, and then damages one line
// of the saved file. The next load has to repair that line from a backup which still lists the
// deleted folder.
void TestGroupList::damagedLineTakenFromBackup()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, restored);
    QVERIFY(readGroupsFile(false));
    // The order of the names fixes the ids that the rows rely on. The two id checks below catch a
    // change in numbering before it can make the rows meaningless.
    for (const char *name : {"A", "B", "C", "D", "E", "Deleted"})
        QVERIFY(findOrCreateGroup(QString::fromLatin1(name), GroupType::Folder, nullptr, true));
    QVERIFY(writeGroupsFile());
    QMap<QString, int> ids;
    for (const Group *group : std::as_const(groupStore().groups()))
        ids.insert(group->rawName, group->id);
    QCOMPARE(ids.value("A"), 8);
    QCOMPARE(ids.value("E"), 12);
    // A start that reads the file whole takes it as the backup.
    QVERIFY(readGroupsFile(false));
    const QByteArray backup = fileBytes(groupsFilePath() + QStringLiteral(".backup"));
    QCOMPARE(backup, fileBytes(groupsFilePath()));

    // A folder deleted since the backup was taken does not come back with the damaged one.
    Group *deleted = findGroup(QStringLiteral("Deleted"), GroupType::Folder);
    QVERIFY(deleted);
    // From here on, ids is the result expected after the repair: the same folders with the same
    // ids, without Deleted.
    ids.remove(QStringLiteral("Deleted"));
    QVERIFY(deleted->deleteGroup(false, true));
    // The folder's directory is gone while the backup still lists id 13, so the backup alone is
    // not enough to bring a folder back.
    QVERIFY(!QFileInfo::exists(configFile(QStringLiteral("Groups/13"))));
    QVERIFY(writeGroupsFile());
    QByteArray damaged = fileBytes(groupsFilePath());
    QVERIFY(damaged.contains(from));
    damaged.replace(from, to);
    // The end mark must survive the damage. Without it the load would treat the file as cut short,
    // which is what fallbacks() tests.
    QVERIFY(damaged.endsWith("\nend\n"));
    putFile(groupsFilePath(), damaged);
    messages->clear();
    QVERIFY(readGroupsFile(false));

    QMap<QString, int> after;
    for (const Group *group : std::as_const(groupStore().groups()))
        after.insert(group->rawName, group->id);
    QCOMPARE(after, ids);
    // A damaged file must not be copied over the backup, or the only good copy of the line would
    // be lost.
    QCOMPARE(fileBytes(groupsFilePath() + QStringLiteral(".backup")), backup);
    QCOMPARE(messages->texts(),
             QStringList{QStringLiteral("The groups file was damaged.\nRestored from its backup: ")
                         + restored});
    // The next save writes the file whole again.
    QVERIFY(groupStore().isDirty());
    QVERIFY(writeGroupsFile());
    // A second load from the repaired file must give the same folders, which shows that the repair
    // reached the disk and not just the store.
    QVERIFY(readGroupsFile(false));
    after.clear();
    for (const Group *group : std::as_const(groupStore().groups()))
        after.insert(group->rawName, group->id);
    QCOMPARE(after, ids);
}

// A rename writes the folder's Group file at once and the groups file at the next save; a
// crash in between leaves the new name in the Group file only. That is no damage.
void TestGroupList::renameBeforeTheGroupsFileWasWritten()
{
    QVERIFY(readGroupsFile(false));
    Group *folder = findOrCreateGroup(QStringLiteral("Before"), GroupType::Folder, nullptr, true);
    QVERIFY(folder);
    const int id = folder->id;
    QVERIFY(writeGroupsFile());
    QVERIFY(readGroupsFile(false));
    // Kept to show that the rename leaves the groups file alone. Otherwise the test would not
    // reach the state it is about.
    const QByteArray listed = fileBytes(groupsFilePath());
    QVERIFY(findGroupById(id)->rename(QStringLiteral("After"), false, false));
    QCOMPARE(fileBytes(groupsFilePath()), listed);
    messages->clear();
    QVERIFY(readGroupsFile(false));
    QCOMPARE(findGroupById(id)->rawName, QStringLiteral("After"));
    QVERIFY(messages->texts().isEmpty());
    QVERIFY(groupStore().isDirty());
}

// The backup changes after a load from a whole file, and stays as it is after a load from one
// without an end mark.
void TestGroupList::goodFileRefreshesBackup()
{
    const QByteArray good = "20\n" + groupLine("FromMain", 20, 65) + "end\n";
    putFile(groupsFilePath(), good);
    putFile(groupsFilePath() + QStringLiteral(".backup"), "old\n");
    QVERIFY(readGroupsFile(false));
    QCOMPARE(fileBytes(groupsFilePath() + QStringLiteral(".backup")), good);

    // A torn file never replaces the backup; its own line of a group is the newer one.
    putFile(groupsFilePath(), "20\n" + groupLine("Torn", 20, 65));
    QVERIFY(readGroupsFile(false));
    QCOMPARE(fileBytes(groupsFilePath() + QStringLiteral(".backup")), good);
    // Torn and FromMain share id 20, so they are one group under two names, and just the name from
    // the groups file may appear.
    QVERIFY(!findGroup(QStringLiteral("FromMain"), GroupType::Folder));
    QVERIFY(findGroup(QStringLiteral("Torn"), GroupType::Folder));
    QVERIFY(groupStore().isDirty());
}

// The rewritten column says whether the load must replace the backup. The rows differ from the
// good file in content, in length or in both, so comparing sizes alone would not be enough.
void TestGroupList::currentBackupLeftAlone_data()
{
    QTest::addColumn<QByteArray>("backupFile");
    QTest::addColumn<bool>("rewritten");
    const QByteArray good = "20\n" + groupLine("FromMain", 20, 65) + "end\n";
    QByteArray flipped = good;
    // Turns FromMain into GromMain, which keeps the size the same and changes a single byte.
    flipped[flipped.indexOf("FromMain")] = 'G';
    QTest::newRow("same bytes") << good << false;
    QTest::newRow("same size, one byte other") << flipped << true;
    QTest::newRow("the file and more") << QByteArray(good + "x") << true;
    QTest::newRow("cut short") << good.left(good.size() - 1) << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("missing") << QByteArray("<none>") << true;
}

// The backup holds the good bytes afterwards in every row, so the content cannot show whether it
// was rewritten. An old modification time is set beforehand instead, and it survives only if the
// file is left alone.
void TestGroupList::currentBackupLeftAlone()
{
    QFETCH(QByteArray, backupFile);
    QFETCH(bool, rewritten);
    const QByteArray good = "20\n" + groupLine("FromMain", 20, 65) + "end\n";
    const QString backupPath = groupsFilePath() + QStringLiteral(".backup");
    putFile(groupsFilePath(), good);
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    if (backupFile != "<none>") {
        putFile(backupPath, backupFile);
        QFile file(backupPath);
        // The file must be open for setFileTime() to work, and ReadWrite opens it without emptying
        // it. It is closed at the end of this block, before the load looks at the backup.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QVERIFY(readGroupsFile(false));
    QCOMPARE(fileBytes(backupPath), good);
    // In the row without a backup no old time was set, so a newly made file differs from it and
    // counts as rewritten.
    QCOMPARE(QFileInfo(backupPath).lastModified().toUTC() != old, rewritten);
    // No temporary file with "~" after the name may be left beside the backup.
    QVERIFY(!QFile::exists(backupPath + QLatin1Char('~')));
    QVERIFY(messages->texts().isEmpty());
}

// A new id must be one above the highest of three sources: the last id line, the ids of the listed
// groups and the numbered directories under Groups. Taking a number that is still in use would put
// a new folder into an old folder's directory.
void TestGroupList::newIdsAreNeverReused_data()
{
    QTest::addColumn<QByteArray>("mainFile");
    QTest::addColumn<QStringList>("directories");
    QTest::addColumn<int>("expectedId");
    // The seven special groups (ids 1 to 7) and the folder FromMain.
    const auto withSpecials = [](const QByteArray &lastId, int fromMainId) {
        QByteArray file = freshGroupsFile;
        file.replace(0, 1, lastId);
        // The closing "end\n" is four bytes long, so the line goes in just before it. The
        // replacement above swaps the one-digit last id "7" at the start.
        file.insert(file.size() - 4, groupLine("FromMain", fromMainId, 65));
        return file;
    };
    const QByteArray good = withSpecials("20", 20);
    QTest::newRow("next after the last id") << good << QStringList() << 21;
    // A folder the groups file lost in a crash still owns its directory and messages.
    QTest::newRow("directory above the last id") << good << QStringList{"25"} << 26;
    // These names are not whole numbers, so they do not affect the next id.
    QTest::newRow("directory that is no id") << good << QStringList{"tmp", "3x"} << 21;
    // The 20-digit number does not fit in an int and cannot be used, so the highest listed id, 20,
    // decides and the next one is 21.
    QTest::newRow("last id line overflows")
        << withSpecials("99999999999999999999", 20) << QStringList() << 21;
    // Counting on from 4 would give 5, which a special group already has. The listed id 20 must
    // win over the id line.
    QTest::newRow("last id below a group's id") << withSpecials("4", 20) << QStringList() << 21;
}

void TestGroupList::newIdsAreNeverReused()
{
    QFETCH(QByteArray, mainFile);
    QFETCH(QStringList, directories);
    QFETCH(int, expectedId);
    putFile(groupsFilePath(), mainFile);
    for (const QString &name : std::as_const(directories))
        QVERIFY(QDir().mkpath(configFile(QStringLiteral("Groups/") + name)));
    QVERIFY(readGroupsFile(false));
    // Saved before the folder is made, so the line for Made found on disk later must come from
    // making the folder.
    QVERIFY(writeGroupsFile());

    Group *made = findOrCreateGroup(QStringLiteral("Made"), GroupType::Folder, nullptr, true);
    QVERIFY(made);
    QCOMPARE(made->id, expectedId);
    // On the disk at once, not at the next periodic save.
    const GroupsFileContents onDisk = parseGroupsFile(fileBytes(groupsFilePath()));
    QVERIFY(onDisk.endMark);
    // The id line has to cover the new id as well, or the next start could give out the same
    // number again.
    QVERIFY(onDisk.lastGroupId >= expectedId);
    bool listed = false;
    for (const GroupsFileEntry &entry : onDisk.entries)
        listed = listed || (entry.id == expectedId && entry.name == QLatin1String("Made"));
    QVERIFY(listed);
}

// A directory at the file's path exists but cannot be read as a file. Unlike a missing file, this
// makes the load fail, so it does not go on with a fresh set of groups.
void TestGroupList::unreadableGroupsFileStopsLoad()
{
    QVERIFY(QDir().mkpath(groupsFilePath()));
    QVERIFY(!readGroupsFile(false));
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Unable to read groups file")});
    // Removed here because the QFile::remove() in init() does not delete directories, and a
    // leftover would spoil the tests that follow.
    QDir(groupsFilePath()).removeRecursively();
}

// Each warning is compared word for word, so the texts here must match the program's wording
// exactly.
void TestGroupList::duplicateSpecialGroups_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("warning");
    QTest::newRow("inbox") << 1 << "There is more than one group defined as an inbox";
    QTest::newRow("outbox") << 17 << "There is more than one group defined as an outbox";
    QTest::newRow("sent mail") << 25 << "There is more than one group defined as a sent mail folder";
    QTest::newRow("sent news") << 26 << "There is more than one group defined as a sent news folder";
    QTest::newRow("waste basket") << 33 << "There is more than one group defined as an waste basket";
    QTest::newRow("drafts") << 49 << "There is more than one group defined as a drafts folder";
    QTest::newRow("junk") << 74 << "There is more than one group defined as a junk folder";
}

// The first group of the type keeps it and the second becomes a plain folder, type 65, so neither
// folder nor its messages are lost.
void TestGroupList::duplicateSpecialGroups()
{
    QFETCH(int, type);
    QFETCH(QString, warning);
    putFile(groupsFilePath(),
            "9\n" + groupLine("First", 8, type) + groupLine("Second", 9, type) + "end\n");
    QVERIFY(readGroupsFile(false));
    QCOMPARE(messages->texts(), QStringList{warning});
    QCOMPARE(groupTypeNumber(findGroupById(8)->type), type);
    QCOMPARE(groupTypeNumber(findGroupById(9)->type), 65);
    // The special folder is the first one; no further one of that type is made.
    int ofType = 0;
    for (const Group *group : std::as_const(groupStore().groups()))
        ofType += groupTypeNumber(group->type) == type ? 1 : 0;
    QCOMPARE(ofType, 1);
}

// Saves, loads and saves again, and the two files must be equal byte for byte. The child carries
// values with backslashes, a line feed, a tab and quotes, which are the ones most easily changed
// by escaping.
void TestGroupList::writeThenReadAgainIsIdentical()
{
    QVERIFY(readGroupsFile(false));
    Group *parent = findOrCreateGroup(QStringLiteral("Projects"), GroupType::Folder, nullptr, true);
    Group *child = new Group(QStringLiteral("Sorvelle"), GroupType::Mailbox, parent);
    child->arrivalSound = QStringLiteral("C:\\sounds\\new mail.wav");
    child->extraText = QStringLiteral("line one\nline two\t\"quoted\"");
    child->deadlineOffset = 86400;
    child->columnString = QStringLiteral("SFRD");
    child->setFlag(GroupFlag::Notify, true);
    // New groups join the end of the list until it is sorted again.
    QCOMPARE(groupStore().groups().last(), child);
    // A load leaves the groups in tree order. The first file has to be in that order too, or the
    // second one would differ from it in order alone.
    sortGroupList();
    QVERIFY(writeGroupsFile());
    const QByteArray first = fileBytes(groupsFilePath());

    QVERIFY(readGroupsFile(false));
    // Marked dirty so that a write is due even if the load changed nothing. Otherwise the first
    // file could end up compared with itself.
    groupStore().setDirty(true);
    QVERIFY(writeGroupsFile());
    QCOMPARE(fileBytes(groupsFilePath()), first);
    Group *back = findGroup(QStringLiteral("Sorvelle"), GroupType::Mailbox);
    QVERIFY(back);
    QCOMPARE(back->extraText, QStringLiteral("line one\nline two\t\"quoted\""));
    QCOMPARE(back->arrivalSound, QStringLiteral("C:\\sounds\\new mail.wav"));
    // The parent is looked up afresh, since the Projects object made above belongs to the groups
    // before the load.
    QCOMPARE(back->parentId, findGroup(QStringLiteral("Projects"), GroupType::Folder)->id);
    QCOMPARE(back->name(true, true), QStringLiteral("Projects / Sorvelle"));
}

// A failed write must not clear the dirty state, or the changes would wait in memory with no later
// save to pick them up. Once the obstacle is gone, the same call succeeds.
void TestGroupList::failedWriteStaysDirty()
{
    QVERIFY(readGroupsFile(false));
    QVERIFY(groupStore().isDirty());
    // A directory where the "~" file must go makes the write fail.
    QVERIFY(QDir().mkpath(groupsFilePath() + QStringLiteral("~")));
    QVERIFY(!writeGroupsFile());
    QVERIFY(groupStore().isDirty());
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Unable to write groups file")});
    QDir(groupsFilePath() + QStringLiteral("~")).removeRecursively();
    QVERIFY(writeGroupsFile());
    QVERIFY(!groupStore().isDirty());
}

// An IMAP folder with the raw name INBOX becomes an IMAPInbox even when an IMAPFolder is asked
// for. Later lookups that still ask for IMAPFolder must find it, or a second inbox would be made.
void TestGroupList::findOrCreateImapInbox()
{
    static ListAccounts accounts(2);
    installAccountAnswers(accounts);
    Group *inbox = findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, fakeAccount(2), true);
    QCOMPARE(inbox->type, GroupType::IMAPInbox);
    QCOMPARE(inbox->accountId, 2);
    QCOMPARE(findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, fakeAccount(2), false), inbox);
    QCOMPARE(findGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder), inbox);
    // The inbox belongs to account 2, so asking with another account must not return it. With the
    // last argument false, the answer is null and no new group is made.
    QCOMPARE(findOrCreateGroup(QStringLiteral("INBOX"), GroupType::IMAPFolder, fakeAccount(1), false), nullptr);
    QCOMPARE(inbox->name(true, false), QStringLiteral("Inbox"));
}

// Flags are given as raw bits, so a change to a default shows up here even if the code and its
// constants change together.
void TestGroupList::newGroupDefaults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("tidyDays");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("icon");
    QTest::newRow("mailbox") << 2 << 0x1402u << 0 << "SFR" << "mbox";
    QTest::newRow("folder") << 65 << 0x1002u << 0 << "SFD" << "folder";
    QTest::newRow("newsgroup") << 97 << 0x1u << 14 << "SFD" << "newsgroup";
    QTest::newRow("list folder") << 88 << 0x1u << 14 << "SFD" << "list";
    QTest::newRow("imap folder") << 81 << 0x1002u << 0 << "SFD" << "folder";
    QTest::newRow("feed keeps flags") << 113 << 0u << 14 << "SD" << "rss";
    // A type number without defaults of its own still makes a group, with no flags and with empty
    // columns and icon.
    QTest::newRow("unknown type") << 5 << 0u << 0 << "" << "";
}

// The constructor puts the group into the store's list, so the test does not delete it. No groups
// file is loaded, so the values come from the constructor.
void TestGroupList::newGroupDefaults()
{
    QFETCH(int, type);
    Group *group = new Group(QStringLiteral("New"), groupTypeFromNumber(type));
    QTEST(group->flags, "flags");
    QTEST(group->tidyDays, "tidyDays");
    QTEST(group->columns(), "columns");
    QTEST(group->icon(), "icon");
}

// A new newsgroup takes over settings from the group whose id is in the configuration, but not all
// of them. Threads, Notify, the tidy days and the signature are copied. Moderated, NeedsRepair and
// the grouping belong to the model alone.
void TestGroupList::newsgroupCopiesModel()
{
    Group *model = new Group(QStringLiteral("model"), GroupType::Newsgroup);
    model->flags = GroupFlag::Threads | GroupFlag::Notify | GroupFlag::Moderated
                   | GroupFlag::NeedsRepair;
    model->tidyDays = 30;
    model->signatureName = QStringLiteral("news");
    model->grouping = QStringLiteral("t");
    Config::setInt(ConfigKey::InheritNewsgroup, model->id);
    Group *group = new Group(QStringLiteral("comp.lang.c"), GroupType::Newsgroup);
    QCOMPARE(group->flags, quint32(GroupFlag::Threads | GroupFlag::Notify));
    QCOMPARE(group->tidyDays, 30);
    QCOMPARE(group->signatureName, QStringLiteral("news"));
    QCOMPARE(group->grouping, QString());

    // A model id naming no group leaves the defaults.
    Config::setInt(ConfigKey::InheritNewsgroup, 999);
    Group *plain = new Group(QStringLiteral("comp.lang.d"), GroupType::Newsgroup);
    QCOMPARE(plain->flags, 0x1u);
    QCOMPARE(plain->tidyDays, 14);
}

// Groups are made out of order on purpose. Children must directly follow their parent, as aaa and
// b follow zeta, while Zmail goes up next to the Inbox and the newsgroup goes last.
void TestGroupList::treeOrder()
{
    QVERIFY(readGroupsFile(false));
    Group *zeta = new Group(QStringLiteral("zeta"), GroupType::Folder);
    Group *alpha = new Group(QStringLiteral("Alpha"), GroupType::Folder);
    Group *child = new Group(QStringLiteral("aaa"), GroupType::Folder, zeta);
    Group *grandchild = new Group(QStringLiteral("b"), GroupType::Mailbox, child);
    Group *mailbox = new Group(QStringLiteral("Zmail"), GroupType::Mailbox);
    Group *news = new Group(QStringLiteral("alt.test"), GroupType::Newsgroup);
    Q_UNUSED(grandchild);
    Q_UNUSED(mailbox);
    Q_UNUSED(news);
    sortGroupList();
    // The inner parentheses are needed because the macro would otherwise split the list at its
    // commas.
    QCOMPARE(names(), (QStringList{"Inbox", "Zmail", "Outbox", "Sent mail", "Sent news",
                                   "Waste basket", "Drafts", "Alpha", "zeta", "aaa", "b", "Junk",
                                   "alt.test"}));
    // By name, aaa would come before zeta. A child is still placed after its parent, whichever way
    // round the two are passed.
    QVERIFY(compareInTree(child, zeta) > 0);
    QVERIFY(compareInTree(zeta, child) < 0);
    // The child is placed by its ancestor zeta and not by its own name, so Alpha comes first
    // although aaa sorts before it.
    QVERIFY(compareInTree(alpha, child) < 0);
    QVERIFY(
        isInWasteBasket(new Group(QStringLiteral("x"), GroupType::Folder, groupStore().wasteBasket())));
    QVERIFY(!isInWasteBasket(child));
}

// A names B as its parent and B names A. Every walk up the parents must therefore notice that it
// has come round and stop, above all when it is looking for a group that is not in the circle.
void TestGroupList::parentCycleDoesNotHang()
{
    putFile(groupsFilePath(), "9\n"
                              "A\tG8\tT65\tN0\tL0\tU0\tH0\tP9\n"
                              "B\tG9\tT65\tN0\tL0\tU0\tH0\tP8\n"
                              "end\n");
    QVERIFY(readGroupsFile(false));
    Group *a = findGroupById(8);
    Group *b = findGroupById(9);
    QVERIFY(a && b);
    // The path goes from A to its parent B and stops there, because the next parent would be A
    // again.
    QCOMPARE(a->name(true, true), QStringLiteral("B / A"));
    QVERIFY(a->isDescendantOf(b));
    QVERIFY(!a->isDescendantOf(findGroupById(1)));
    QVERIFY(!isInWasteBasket(a));
}

// IMAP names are shown from after the last delimiter on, so Lists/Work/2026 becomes 2026. With an
// empty or absent delimiter the whole name is shown.
void TestGroupList::displayNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("shown");
    QTest::newRow("imap path") << 81 << "Lists/Work/2026" << "/" << "2026";
    QTest::newRow("imap no delimiter") << 81 << "Lists.Work" << "" << "Lists.Work";
    QTest::newRow("imap delimiter absent") << 81 << "Lists" << "/" << "Lists";
    QTest::newRow("imap inbox any case") << 80 << "inBox" << "/" << "Inbox";
    // The delimiter is matched as a whole string, and the cut comes after all of its characters.
    // This gives "c" and not ":c".
    QTest::newRow("imap multi-char delimiter") << 81 << "a::b::c" << "::" << "c";
    // A slash in a local folder's name is part of the name, whatever the delimiter of the account.
    QTest::newRow("local folder keeps slash") << 65 << "a/b" << "/" << "a/b";
}

// Shortening applies to display alone: name(false, false) must still give the raw name, path and
// all.
void TestGroupList::displayNames()
{
    QFETCH(int, type);
    QFETCH(QString, raw);
    QFETCH(QString, delimiter);
    static ListAccounts accounts(2);
    // The accounts object is shared by all rows, so each row must set its own delimiter or it
    // would keep the one before.
    accounts.delimiter = delimiter;
    installAccountAnswers(accounts);
    Group *group = new Group(raw, groupTypeFromNumber(type), {.account = fakeAccount(2)});
    QTEST(group->name(true, false), "shown");
    QCOMPARE(group->name(false, false), raw);
}

// An empty columns value means that the type's default columns apply. The default sort is "r" for
// the Inbox and Junk and "d" for the others, but just when that column is among those shown, as in
// SFD without an R, which gives no sort at all.
void TestGroupList::sortStringDefaults_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("columns");
    QTest::addColumn<QString>("sort");
    QTest::newRow("inbox default") << 1 << "" << "r";
    QTest::newRow("folder default") << 65 << "" << "d";
    QTest::newRow("outbox has D") << 17 << "" << "d";
    QTest::newRow("inbox without R") << 1 << "SFD" << "";
    QTest::newRow("folder without D") << 65 << "SFR" << "";
    QTest::newRow("junk default") << 74 << "" << "r";
}

void TestGroupList::sortStringDefaults()
{
    QFETCH(int, type);
    QFETCH(QString, columns);
    Group *group = new Group(QStringLiteral("g"), groupTypeFromNumber(type));
    group->columnString = columns;
    QTEST(group->sortOrder(), "sort");
    // A sort string set by hand is returned as it is, even for a letter that is not among the
    // columns.
    group->sortString = QStringLiteral("x");
    QCOMPARE(group->sortOrder(), QStringLiteral("x"));
}

// setFlag() does more than change one bit, and what else it does depends on the flag.
void TestGroupList::setFlagRules()
{
    QVERIFY(readGroupsFile(false));
    QVERIFY(writeGroupsFile());
    Group *news = new Group(QStringLiteral("comp.test"), GroupType::Newsgroup);
    QSignalSpy updates(news, &Group::groupUpdated);
    // Moderated is not set in the first place, yet clearing it records that the status is now
    // known and sends one update.
    news->setFlag(GroupFlag::Moderated, false);
    QCOMPARE(news->flags & GroupFlag::StatusKnown, quint32(GroupFlag::StatusKnown));
    QCOMPARE(updates.size(), 1);
    // Setting Threads sends no update, so the count stays at one.
    news->setFlag(GroupFlag::Threads, true);
    QCOMPARE(updates.size(), 1);

    // NeedsRepair reaches the groups file at once.
    news->setFlag(GroupFlag::NeedsRepair, true);
    QVERIFY(!groupStore().isDirty());
    const GroupsFileContents contents = parseGroupsFile(fileBytes(groupsFilePath()));
    // Without this flag, a file that does not list the group would pass, because the check inside
    // the loop would not run.
    bool found = false;
    for (const GroupsFileEntry &entry : contents.entries) {
        if (entry.id == news->id) {
            found = true;
            QVERIFY(entry.flags & GroupFlag::NeedsRepair);
        }
    }
    QVERIFY(found);
}

// Sends an update and a message refresh on a real change of state, and nothing when the value is
// already set.
void TestGroupList::newArrivalsNotifies()
{
    Group *group = new Group(QStringLiteral("g"), GroupType::Folder);
    QList<int> refreshed;
    installNoAccounts();
    // The connection ends when this object is destroyed at the end of the function. The lambda
    // refers to the local list, which is declared earlier and so still exists then.
    QObject listening;
    QObject::connect(&storeEvents(), &StoreEvents::messageUpdated, &listening,
                     [&refreshed](Group *, int number) { refreshed << number; });
    QSignalSpy updates(group, &Group::groupUpdated);
    // Cleared so that the dirty state checked below comes from setNewArrivals() and not from
    // making the group.
    groupStore().setDirty(false);
    group->setNewArrivals(true);
    QVERIFY(group->hasFlag(GroupFlag::NewArrivals));
    QVERIFY(groupStore().isDirty());
    group->setNewArrivals(true);
    group->setNewArrivals(false);
    // Three calls give two updates, because the second one sets a value that is already there.
    // Each real change also refreshes message number 0.
    QCOMPARE(updates.size(), 2);
    QCOMPARE(refreshed, (QList<int>{0, 0}));
}

// Runs the store through the program's own start, tick and quit steps in place of direct read and
// write calls. The sequence is shared, so it is cleared first, and again at the end to leave no
// steps behind.
void TestGroupList::lifecycleRegistration()
{
    Lifecycle &sequence = lifecycle();
    sequence.clear();
    registerStoreLifecycle();
    QVERIFY(sequence.hasStartStep(StartStep::GroupsAndMessageIds));
    QVERIFY(sequence.runStartUp());
    QVERIFY(groupStore().inbox());
    QVERIFY(groupStore().isDirty());
    QVERIFY(sequence.hasTickStep(TickStep::Groups));
    QVERIFY(sequence.hasQuitStep(QuitStep::Groups));
    // The first tick saves.
    sequence.runTick(0);
    QVERIFY(!groupStore().isDirty());
    QCOMPARE(fileBytes(groupsFilePath()), freshGroupsFile);
    // A new group is on the disk at once, before anything can be stored in it.
    new Group(QStringLiteral("Later"), GroupType::Folder);
    QVERIFY(fileBytes(groupsFilePath()).contains("\nLater\tG8\tT65\t"));
    groupStore().inbox()->setNewArrivals(true);
    QVERIFY(groupStore().isDirty());
    // This tick leaves the change unsaved, so not every tick writes the file. The quit step must
    // therefore save whatever is still waiting.
    sequence.runTick(1);
    QVERIFY(groupStore().isDirty());
    sequence.runQuit();
    QVERIFY(!groupStore().isDirty());
    QVERIFY(fileBytes(groupsFilePath()).contains("\nInbox\tG1\tT1\t"));
    sequence.clear();
}

// The tests need an application object but no display. The moc file is included below because the
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestGroupList)
#include "tst_grouplist.moc"
