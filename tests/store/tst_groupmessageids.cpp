/*
 * Checks how a MessageIdTable maps message ids to the groups and numbers that hold them, and how
 * it recovers that map from its files. Each test starts with an empty temporary directory and two
 * groups, a mail folder and a newsgroup, whose index records carry different flags. The recovery
 * tests prepare log, table and crash files so that loading has to choose between reading the table
 * and rebuilding from the log. Later tests ask about single ids, and the last one uses the global
 * table that loadGroups() connects. The groups must exist before a table is asked, because their
 * records decide whether a copy counts.
 */
#include "groupfixture.h"
#include "messagerecorder.h"
#include "storefixture.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "store/groupmessageids_p.h"
#include "store/messageidtable.h"
#include "toolkit/util/clock.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace groupfixture;

namespace {

// 2026-12-15 06:00:00 UTC.
constexpr qint64 fixedNow = 1797314400;

// Builds one entry in the text form that a rebuild reads: id "one@x" in group 7 with number 1
// becomes "one@x (7,1)" and a newline. The callers pass the id without angle brackets.
QByteArray logLine(const QByteArray &id, int group, int number)
{
    return id + " (" + QByteArray::number(group) + "," + QByteArray::number(number) + ")\n";
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    // ReadWrite keeps the contents, and setFileTime() needs an open file. A failing QVERIFY
    // returns from this helper only: the test is marked as failed, but the calling function
    // carries on.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Keeps the order of the pairs. QCOMPARE compares lists element by element, so an expectation with
// several copies must name them in the order the table returns them.
StoredCopyList copies(std::initializer_list<std::pair<int, int>> pairs)
{
    StoredCopyList list;
    for (const auto &[group, number] : pairs)
        list.append(StoredCopy{group, number});
    return list;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row as well as around each plain test, so
// every row starts with a new table directory and newly made groups.
class TestGroupMessageIds : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void leftoverCrashFileRebuilds();
    void garbageTableRebuilds_data();
    void garbageTableRebuilds();
    void logNewerThanTableRebuilds();
    void rebuildKeepsLiveCopiesOnly_data();
    void rebuildKeepsLiveCopiesOnly();
    void isIdStored_data();
    void isIdStored();
    void identifierForms_data();
    void identifierForms();
    void loadGroupsInstallsHooks();

private:
    // Folder 1: records 1 (live), 2 (Deleted), 3 (Removed), 4 (header-only).
    // Newsgroup: records 1 (live), 2 (header-only).
    void makeGroups();

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    // Replaced in init() and deleted with its contents in cleanup(), so a path taken from a table
    // is good for one run only.
    std::unique_ptr<QTemporaryDir> tableDir;
    // Plain pointers that this class does not delete. cleanup() nulls them after resetStore(), and
    // init() makes new groups for the next run.
    Group *folder = nullptr;
    Group *news = nullptr;
};

void TestGroupMessageIds::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
    storefixture::installStoreMessageGroups();
}

void TestGroupMessageIds::init()
{
    Config::resetToDefaults();
    resetStore();
    setClockForTesting([] { return fixedNow; });
    tableDir = std::make_unique<QTemporaryDir>();
    makeGroups();
    // Cleared last, so that nothing recorded while the groups were being made counts against the
    // test.
    messages->clear();
}

void TestGroupMessageIds::cleanup()
{
    resetStore();
    setClockForTesting({});
    tableDir.reset();
    folder = news = nullptr;
}

void TestGroupMessageIds::makeGroups()
{
    // Each record gives the tests one case to ask for by number. Record 3 gets no overview line,
    // and number 9, which a rebuild row uses, has no record at all.
    folder = folderWith({record(1), record(2, IndexFlag::Stored | IndexFlag::Deleted),
                         record(3, IndexFlag::Stored | IndexFlag::Removed),
                         record(4, IndexFlag::Stored | IndexFlag::HeaderOnly)},
                        {overviewLine(1, "a", "<1@x>"), overviewLine(2, "b", "<2@x>"),
                         overviewLine(4, "d", "<4@x>")},
                        QStringLiteral("Folder"));
    news = new Group(QStringLiteral("comp.test"), GroupType::Newsgroup);
    putFile(news->filePath(QStringLiteral("Index")),
            indexFileBytes({record(1), record(2, IndexFlag::Stored | IndexFlag::HeaderOnly)}));
    putFile(news->filePath(QStringLiteral("Overview")),
            overviewFileBytes({overviewLine(1, "n", "<n1@x>"), overviewLine(2, "m", "<n2@x>")}));
}

void TestGroupMessageIds::leftoverCrashFileRebuilds()
{
    MessageIdTable table(tableDir->path());
    table.setGroups(groupListMessageIds());
    // The log is written before the table, so the table is not the older of the two and the crash
    // file is what has to force the rebuild.
    putFile(table.logPath(), logLine("live@x", folder->id, 1));
    // A table file from an earlier save that knows another id, and the leftover of a
    // start that died while reading it.
    MessageIdTable earlier(tableDir->path() + QStringLiteral("/none"));
    // stale@x claims folder message 1, which is a live record. Checking copies against the groups
    // would keep it, so its absence below shows that the old table was not used. This earlier
    // table is not saved; only its bytes are taken.
    QVERIFY(earlier.addMessageId(QStringLiteral("stale@x"), folder->id, 1, false));
    putFile(table.tablePath(), earlier.tableBytes());
    // The length is given because the data starts with a zero byte, where a constructor without a
    // length would stop. Four escaped bytes and four letters make 8.
    putFile(table.crashPath(), QByteArray("\x00\x00\x00\x07half", 8));

    QVERIFY(table.loadIdIndex());
    QVERIFY(!QFile::exists(table.crashPath()));
    QCOMPARE(table.findMessagesById(QStringLiteral("live@x")), copies({{folder->id, 1}}));
    QCOMPARE(table.findMessagesById(QStringLiteral("stale@x")), StoredCopyList());
    QVERIFY(QFile::exists(table.tablePath()));
}

void TestGroupMessageIds::garbageTableRebuilds_data()
{
    QTest::addColumn<QByteArray>("tableFile");
    QTest::newRow("text") << QByteArray("this is not a table\n");
    // Here and in the next row the explicit length keeps the zero bytes; without it the array
    // would be empty and the row would test something else.
    QTest::newRow("count beyond the bytes") << QByteArray("\x00\x00\x00\x01\x7f\xff\xff\xff", 8);
    QTest::newRow("cut inside an entry")
        << QByteArray("\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x04\x00\x61", 14);
}

void TestGroupMessageIds::garbageTableRebuilds()
{
    QFETCH(QByteArray, tableFile);
    MessageIdTable table(tableDir->path());
    table.setGroups(groupListMessageIds());
    putFile(table.logPath(), logLine("one@x", folder->id, 1) + logLine("two@x", news->id, 1));
    putFile(table.tablePath(), tableFile);
    // The table is made 60 seconds newer than the log, so the age of the files gives no reason to
    // rebuild. Only the unusable contents can lead there, and both ids then have to come back from
    // the log.
    setModified(table.logPath(), QDateTime::fromSecsSinceEpoch(fixedNow - 60));
    setModified(table.tablePath(), QDateTime::fromSecsSinceEpoch(fixedNow));

    QVERIFY(table.loadIdIndex());
    QCOMPARE(table.findMessagesById(QStringLiteral("one@x")), copies({{folder->id, 1}}));
    QCOMPARE(table.findMessagesById(QStringLiteral("two@x")), copies({{news->id, 1}}));
    // A crash file left behind would force a rebuild at the next start too, as
    // leftoverCrashFileRebuilds() shows.
    QVERIFY(!QFile::exists(table.crashPath()));
}

void TestGroupMessageIds::logNewerThanTableRebuilds()
{
    MessageIdTable table(tableDir->path());
    table.setGroups(groupListMessageIds());
    // With true as the last argument the id also goes into the log, which identifierForms()
    // checks. A rebuild needs that line to find old@x again.
    QVERIFY(table.addMessageId(QStringLiteral("old@x"), folder->id, 1, true));
    QVERIFY(table.saveIdIndex(true));
    // Stores after the last save reached only the log before the process died.
    QFile log(table.logPath());
    QVERIFY(log.open(QIODevice::Append));
    log.write(logLine("after@x", news->id, 1));
    log.close();
    // The times are set only after the log is closed, since writing would change them again. The
    // log ends up 600 seconds newer than the table, which has no entry for after@x and so must be
    // passed over.
    setModified(table.tablePath(), QDateTime::fromSecsSinceEpoch(fixedNow - 600));
    setModified(table.logPath(), QDateTime::fromSecsSinceEpoch(fixedNow));

    // A second object on the same directory plays the next start: it shares only the files with
    // the first one, not its memory.
    MessageIdTable restarted(tableDir->path());
    restarted.setGroups(groupListMessageIds());
    QVERIFY(restarted.loadIdIndex());
    QCOMPARE(restarted.findMessagesById(QStringLiteral("old@x")), copies({{folder->id, 1}}));
    QCOMPARE(restarted.findMessagesById(QStringLiteral("after@x")), copies({{news->id, 1}}));
}

void TestGroupMessageIds::rebuildKeepsLiveCopiesOnly_data()
{
    QTest::addColumn<int>("which"); // 0 folder, 1 newsgroup, 2 no such group
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("kept");
    QTest::newRow("live") << 0 << 1 << true;
    // A rebuild drops a message flagged Deleted although its record is still there.
    // isIdStored_data() expects the same message to count as stored when its id was added
    // directly.
    QTest::newRow("deleted") << 0 << 2 << false;
    QTest::newRow("removed") << 0 << 3 << false;
    QTest::newRow("header-only") << 0 << 4 << true;
    QTest::newRow("no record") << 0 << 9 << false;
    QTest::newRow("newsgroup") << 1 << 2 << true;
    QTest::newRow("group gone") << 2 << 1 << false;
}

void TestGroupMessageIds::rebuildKeepsLiveCopiesOnly()
{
    QFETCH(int, which);
    QFETCH(int, number);
    QFETCH(bool, kept);
    // 999 is the id for the row without a group. Its log line reads "id@x (999,1)", and the
    // rebuild must end with no copies.
    const int groupId = which == 0 ? folder->id : which == 1 ? news->id : 999;
    MessageIdTable table(tableDir->path());
    table.setGroups(groupListMessageIds());
    putFile(table.logPath(), logLine("id@x", groupId, number));
    QVERIFY(table.rebuildIdIndex());
    QCOMPARE(table.findMessagesById(QStringLiteral("id@x")),
             kept ? copies({{groupId, number}}) : StoredCopyList());
}

void TestGroupMessageIds::isIdStored_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("countHeaderOnly");
    QTest::addColumn<bool>("newsgroupsOnly");
    QTest::addColumn<bool>("stored");
    QTest::newRow("live mail") << 0 << 1 << false << false << true;
    // The same live message as in the row above: newsgroupsOnly alone turns the answer round,
    // because the folder is not a newsgroup.
    QTest::newRow("live mail, news only") << 0 << 1 << false << true << false;
    QTest::newRow("deleted mail still there") << 0 << 2 << false << false << true;
    QTest::newRow("removed mail") << 0 << 3 << false << false << false;
    QTest::newRow("header-only not counted") << 0 << 4 << false << false << false;
    QTest::newRow("header-only counted") << 0 << 4 << true << false << true;
    QTest::newRow("news article") << 1 << 1 << false << true << true;
    QTest::newRow("news header-only") << 1 << 2 << false << true << false;
    QTest::newRow("group gone") << 2 << 1 << true << false << false;
}

void TestGroupMessageIds::isIdStored()
{
    QFETCH(int, which);
    QFETCH(int, number);
    QFETCH(bool, countHeaderOnly);
    QFETCH(bool, newsgroupsOnly);
    const int groupId = which == 0 ? folder->id : which == 1 ? news->id : 999;
    MessageIdTable table(tableDir->path());
    table.setGroups(groupListMessageIds());
    // The copy is added directly and does not pass through a rebuild, which would drop the Deleted
    // message.
    QVERIFY(table.addMessageId(QStringLiteral("<q@x>"), groupId, number, false));
    QTEST(table.isIdStored(QStringLiteral("<q@x>"), countHeaderOnly, newsgroupsOnly), "stored");
    // A null id is reported as stored, even with newsgroupsOnly set and whatever copy the row
    // added.
    QVERIFY(table.isIdStored(QString(), false, true));
}

void TestGroupMessageIds::identifierForms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    // Storing cuts the id at the first space, tab or control character and then takes off a
    // surrounding pair of brackets: "<a@x> (note)" becomes "<a@x>" and then "a@x". Asking only
    // takes off the pair, so "a@x (note)" stays whole and finds nothing.
    QTest::newRow("brackets and comment") << "<a@x> (note)" << "<a@x>" << true;
    QTest::newRow("comment not cut when asking") << "<a@x> (note)" << "a@x (note)" << false;
    QTest::newRow("without brackets") << "<a@x>" << "a@x" << true;
    QTest::newRow("case matters") << "<a@x>" << "<A@x>" << false;
    QTest::newRow("tab cuts") << "<a@x>\tjunk" << "<a@x>" << true;
    QTest::newRow("control character cuts") << QString::fromLatin1("<a@x>\x01junk") << "a@x" << true;
    // A bracket on one side only is part of the id, so "<a@x" and "a@x" are different ids.
    QTest::newRow("one bracket kept") << "<a@x" << "<a@x" << true;
    QTest::newRow("one bracket is not the pair") << "<a@x" << "a@x" << false;
}

void TestGroupMessageIds::identifierForms()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    MessageIdTable table(tableDir->path());
    table.setGroups(groupListMessageIds());
    QVERIFY(table.addMessageId(stored, folder->id, 1, true));
    QTEST(!table.findMessagesById(asked).isEmpty(), "found");
    // The log line is one line whatever the id held.
    QCOMPARE(fileBytes(table.logPath()).count('\n'), 1);
    QVERIFY(!fileBytes(table.logPath()).contains("junk"));
}

void TestGroupMessageIds::loadGroupsInstallsHooks()
{
    // Starts over without the groups from init(), so folder and news are not used here. There is
    // no setGroups() call either: loadGroups() has to connect the global table to the groups.
    resetStore();
    QVERIFY(loadGroups());
    QVERIFY(groupStore().inbox());
    // Written before the first question, so that the inbox answers from these records: number 1
    // removed, number 2 live.
    putFile(groupStore().inbox()->filePath(QStringLiteral("Index")),
            indexFileBytes({record(1, IndexFlag::Stored | IndexFlag::Removed), record(2)}));
    QVERIFY(
        messageIdTable().addMessageId(QStringLiteral("<in1@x>"), groupStore().inbox()->id, 1, false));
    QVERIFY(
        messageIdTable().addMessageId(QStringLiteral("<in2@x>"), groupStore().inbox()->id, 2, false));
    // The table asks the groups: the removed message is not stored any more.
    QVERIFY(!messageIdTable().isIdStored(QStringLiteral("<in1@x>"), true, false));
    QVERIFY(messageIdTable().isIdStored(QStringLiteral("<in2@x>"), true, false));
    // The copy just found is hidden by newsgroupsOnly, since the inbox is not a newsgroup.
    QVERIFY(!messageIdTable().isIdStored(QStringLiteral("<in2@x>"), true, true));
    QVERIFY(saveGroups(true));
    // Saving the groups has to write the id table as well.
    QVERIFY(QFile::exists(configFile(QStringLiteral("MsgIDIndex"))));
}

// Provides a main() with QCoreApplication and no GUI. The .moc include is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestGroupMessageIds)
#include "tst_groupmessageids.moc"
