/*
 * Tests a table that maps Message-IDs to the stored copies of a message, held in memory and in two
 * files: a text log with a line for each logged copy, and a binary table file written by saves. A
 * test works in a fresh temporary directory, with FakeGroups answering which groups and copies are
 * alive, a recorder catching what the user is told, and a clock moved by hand. The usual path is
 * to add copies, save, then damage or re-date a file and let a second table load from the same
 * directory. Which file a load believes depends on modification times, a leftover crash file and
 * the contents, so the order of writing a file and setting its time matters. The later tests put
 * the load off or run it in the background, and use, save or destroy the table before it is done.
 */
#include "store/messageidtable.h"

#include "messagerecorder.h"
#include "toolkit/util/clock.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using CopyState = MessageIdGroups::CopyState;

Q_DECLARE_METATYPE(StoredCopyList)

namespace {

// A missing or unreadable file gives the same empty result as an empty one, so tests that care
// about absence ask QFile::exists() as well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content and makes the file's modification time the real present, so
// setModified() has to come after it. A string literal passed here ends at its first zero byte;
// contents with zeros are built as a QByteArray of known length.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets the time by which a load tells whether log or table is newer. ReadWrite keeps the content,
// where WriteOnly alone would truncate it. A failed check returns from this helper only, and the
// calling test runs on.
void setModified(const QString &path, qint64 seconds)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::fromSecsSinceEpoch(seconds),
                             QFileDevice::FileModificationTime));
}

// Two identifiers, "a@x" with copies (5,10) and (6,3) under key 1 and "b@y" with (7,11)
// under key 2: the table file as the format lays it out, big-endian, descending order.
const QByteArray twoIdTableBytes = QByteArray::fromHex(
    "00000002"                              // key counter
    "00000002"                              // identifiers
    "00000006" "006200400079" "00000002"    // "b@y" -> 2
    "00000006" "006100400078" "00000001"    // "a@x" -> 1
    "00000002"                              // entries
    "00000002" "00000001" "00000007" "0000000B" "00000000" "00000000"
    "00000001" "00000002" "00000005" "0000000A" "00000006" "00000003" "00000000"
    "00000000");

// A group list for the tests: state per (group, number), newsgroups, lowest numbers. The
// groups' own records are not known unless a test answers them.
class FakeGroups : public MessageIdGroups
{
public:
    // The groups that exist now. An id missing here but not above lastGivenOut, such as 8, passes
    // for a deleted group, while 50 or 99 passes for one that never was.
    QSet<qint32> groups{3, 4, 5, 6, 7, 12};
    QSet<qint32> newsgroups;
    QMap<qint32, qint32> lowest;
    QMap<QPair<qint32, qint32>, CopyState> states;
    // Highest number a group gave out. A group without a value here answers INT32_MAX, so no
    // number in a table file looks too high unless a test sets a limit.
    QMap<qint32, qint32> highest;
    // Equals the largest id in groups. Removing a group from the set leaves this alone, which is
    // what lets a table tell a deleted group from a damaged id.
    qint32 lastGivenOut = 12;
    QSet<QPair<qint32, qint32>> headerOnly;
    QStringList logLines;

    // Asked before states, when set.
    std::function<CopyState(qint32 id, qint32 number)> stateAnswer;
    // Returning true says that the list holds what the groups' records know. Left unset,
    // liveCopies() returns false and the table has to manage with its own two files.
    std::function<bool(QList<NamedCopy> &copies)> liveCopiesAnswer;

    bool groupExists(qint32 id) override { return groups.contains(id); }
    bool groupIdGivenOut(qint32 id) override { return id > 0 && id <= lastGivenOut; }
    qint32 highestNumber(qint32 id) override { return highest.value(id, INT32_MAX); }
    bool isNewsgroup(qint32 id) override { return newsgroups.contains(id); }
    // With the default of 0 no positive number lies below the lowest, so nothing counts as expired
    // until a test raises it.
    qint32 lowestNumber(qint32 id) override { return lowest.value(id, 0); }
    CopyState copyState(qint32 id, qint32 number) override
    {
        // A copy no test mentions is live, so tests list only the dead ones. The answer function,
        // when set, hides the states map entirely; it also lets a test run code in the middle of a
        // rebuild.
        return stateAnswer ? stateAnswer(id, number) : states.value({id, number}, CopyState::Live);
    }
    bool isHeaderOnly(qint32 id, qint32 number) override { return headerOnly.contains({id, number}); }
    void log(const QString &line) override { logLines.append(line); }
    void progress(const QString &, qint64, qint64) override {}
    bool liveCopies(QList<NamedCopy> &copies) override
    {
        return liveCopiesAnswer && liveCopiesAnswer(copies);
    }
    qsizetype storedMessages() override { return 0; }
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows for the slot of
// the same name without the ending, which then runs once for each row. init() and cleanup()
// surround every such run, so rows share no files, groups or clock.
class TestMessageIdTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identifierForms_data();
    void identifierForms();
    void lookupCaseAndBrackets_data();
    void lookupCaseAndBrackets();
    void sameMessageTwiceGivesTwoCopies();
    void everyCopyInOrderAdded();
    void emptyIdentifier();
    void logLineBytes();
    void controlCharactersCannotForgeLogLines();
    void tableFileGoldenBytes();
    void tableFileReadsGoldenBytes();
    void tableFileAnyOrder();
    void tableFileOrderOfManyIdentifiers();
    void saveAndLoadRoundTrip();
    void dragPayloadBytes();
    void dragPayloadCutShort();
    void saveWaitsForQuiet();
    void crashFileRebuildsFromLog();
    void crashFileRenamedWhileReading();
    void logNewerThanTableRebuilds();
    void damagedTableRebuildsFromLog_data();
    void damagedTableRebuildsFromLog();
    void tableThatReadsButIsDamaged_data();
    void tableThatReadsButIsDamaged();
    void tableNamingNumbersNeverGivenOut();
    void tableNamingDeletedGroup();
    void everyCutOfTableIsSafe();
    void counterBelowKeysInUse();
    void rebuildTakesEveryPair();
    void rebuildDropsDeadCopies();
    void expireDecidesByLastPair_data();
    void expireDecidesByLastPair();
    void expireDropsDeletedCopies();
    void isIdStored_data();
    void isIdStored();
    void isIdStoredBeforeTheGroupsLoad_data();
    void isIdStoredBeforeTheGroupsLoad();
    void tornLogLineStaysApart();
    void restartIdLogRemovesLog();
    void unwritableDirectoryFails();
    void damagedLogKeepsTableCopies_data();
    void damagedLogKeepsTableCopies();
    void damagedLogAsksTheGroups();
    void damagedLogRewrittenInIdentifierOrder();
    void failedRebuildSaveKeepsOldTable();
    void freshStartLoadsEmpty();
    void useBeforeDeferredLoadWaitsForIt_data();
    void useBeforeDeferredLoadWaitsForIt();
    void quitBeforeOrDuringDeferredLoadSavesNothing_data();
    void quitBeforeOrDuringDeferredLoadSavesNothing();
    void failedDeferredLoadKeepsTableFile();
    void backgroundReadOfTheTable_data();
    void backgroundReadOfTheTable();

private:
    // Made in init() and deleted in cleanup(). Deleting it removes the directory with its files,
    // so tables of a test have to be gone by then; they are locals of the test functions.
    QTemporaryDir *dir = nullptr;
    MessageRecorder *messages = nullptr;
    // Tables made by newTable() ask this very object, so a test may change it after the table
    // exists and the table sees the change.
    FakeGroups groups;
    // The time, in seconds, that the test clock returns. It stands still unless a test adds to it,
    // and it also serves as the base for file times: now - 100 is older than now - 50.
    qint64 now = 1'000'000'000;

    // The caller owns the result. Several tables may be made for the one directory, which is how
    // tests play a restart of the program: the next table knows just what the files tell it.
    MessageIdTable *newTable()
    {
        auto *table = new MessageIdTable(dir->path());
        table->setGroups(groups);
        return table;
    }
    QString path(const char *name) const { return dir->filePath(QString::fromLatin1(name)); }
    // The log of the two-identifier table's copies, and the table file saved after it.
    void putTableAfterLog(const QByteArray &tableBytes)
    {
        // The lines carry the same copies in the same order as twoIdTableBytes, so look-ups give
        // the same result whether the table file was taken or rebuilt from here. Tests tell the
        // two apart by messages and file bytes.
        writeAll(path("MsgIDs"), "a@x (5,10)\na@x (6,3)\nb@y (7,11)\n");
        writeAll(path("MsgIDIndex"), tableBytes);
        // The log has to be older than the table. The other way round the load would rebuild
        // because of the times alone, and a damaged table would go unnoticed.
        setModified(path("MsgIDs"), now - 100);
        setModified(path("MsgIDIndex"), now - 50);
    }
};

// Assigning a new FakeGroups also drops answer functions left by an earlier test, which hold
// references to that test's local variables and must not be called again.
void TestMessageIdTable::init()
{
    dir = new QTemporaryDir;
    QVERIFY(dir->isValid());
    messages = new MessageRecorder;
    groups = FakeGroups();
    now = 1'000'000'000;
    setClockForTesting([this] { return now; });
}

// The clock function goes first because it holds a pointer to this object. The pointers are set to
// null so that nothing deleted here can be deleted again.
void TestMessageIdTable::cleanup()
{
    setClockForTesting({});
    delete messages;
    messages = nullptr;
    delete dir;
    dir = nullptr;
}

// The identifier ends at the first blank, tab or line feed, and the brackets go only if both are
// still there after that cut. So "<abc@x >" is cut to "<abc@x" and keeps its opening bracket, and
// a text that starts with a blank has no identifier at all.
void TestMessageIdTable::identifierForms_data()
{
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<QString>("identifier");
    QTest::newRow("plain") << "abc@x" << "abc@x";
    QTest::newRow("brackets") << "<abc@x>" << "abc@x";
    QTest::newRow("brackets and comment") << "<abc@x> (from a list)" << "abc@x";
    QTest::newRow("opening bracket only") << "<abc@x" << "<abc@x";
    QTest::newRow("closing bracket only") << "abc@x>" << "abc@x>";
    QTest::newRow("bracket before the blank") << "<abc@x >" << "<abc@x";
    QTest::newRow("case kept") << "<AbC@X>" << "AbC@X";
    QTest::newRow("empty brackets") << "<>" << "";
    QTest::newRow("leading blank") << " <abc@x>" << "";
    QTest::newRow("tab") << "<abc@x>\tjunk" << "abc@x";
    QTest::newRow("line feed") << "<abc@x>\nxyz (1,2)" << "abc@x";
    QTest::newRow("8-bit") << QString::fromUtf8("<\xc3\xa9t\xc3\xa9@x>")
                           << QString::fromUtf8("\xc3\xa9t\xc3\xa9@x");
}

void TestMessageIdTable::identifierForms()
{
    QFETCH(QString, messageId);
    QFETCH(QString, identifier);
    QCOMPARE(messageIdKey(messageId), identifier);
}

// The message is filed as "<abc@x> (comment)" and so known as abc@x. A query without brackets is
// taken whole, so "abc@x (comment)" names something that was not filed. Case counts.
void TestMessageIdTable::lookupCaseAndBrackets_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("known");
    QTest::newRow("in brackets") << "<abc@x>" << true;
    QTest::newRow("bare") << "abc@x" << true;
    QTest::newRow("bare with comment") << "abc@x (comment)" << false;
    QTest::newRow("other case") << "<ABC@x>" << false;
    QTest::newRow("unknown") << "<zzz@x>" << false;
}

void TestMessageIdTable::lookupCaseAndBrackets()
{
    QFETCH(QString, query);
    QFETCH(bool, known);
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QStringLiteral("<abc@x> (comment)"), 5, 10, true));
    StoredCopyList copies;
    QCOMPARE(table->lookupMessageId(query, copies), known);
    // An unknown identifier has to leave the list empty. The log line below carries the query as
    // it was given, brackets included.
    QCOMPARE(copies, known ? StoredCopyList({{5, 10}}) : StoredCopyList());
    QVERIFY(groups.logLines.contains(QStringLiteral("Looking up ID %1...").arg(query)));
}

// Filing does not look for duplicates: the same group and number given twice are two copies in
// memory and two lines in the log.
void TestMessageIdTable::sameMessageTwiceGivesTwoCopies()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
    QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
    QCOMPARE(table->findMessagesById(QStringLiteral("<a@x>")), (StoredCopyList{{5, 10}, {5, 10}}));
    QCOMPARE(readAll(table->logPath()), QByteArray("a@x (5,10)\na@x (5,10)\n"));
}

void TestMessageIdTable::everyCopyInOrderAdded()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 7, 3, true));
    QVERIFY(table->addMessageId(QStringLiteral("<b@x>"), 7, 4, true));
    QVERIFY(table->addMessageId(QStringLiteral("a@x"), 5, 1, true));
    // The last argument says whether the copy goes to the log. The text after the bracket is
    // dropped, so this is a third copy of a@x and not a new identifier.
    QVERIFY(table->addMessageId(QStringLiteral("<a@x> again"), 6, 9, false));
    QCOMPARE(table->findMessagesById(QStringLiteral("<a@x>")),
             (StoredCopyList{{7, 3}, {5, 1}, {6, 9}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("b@x")), (StoredCopyList{{7, 4}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("c@x")), StoredCopyList{});
    // The copy added without the log is in memory only.
    QCOMPARE(readAll(table->logPath()), QByteArray("a@x (7,3)\nb@x (7,4)\na@x (5,1)\n"));
}

// A message without an identifier is no error: adding it succeeds, but nothing is filed, the table
// stays unchanged and no log file is created.
void TestMessageIdTable::emptyIdentifier()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QString(), 5, 10, true));
    QVERIFY(table->addMessageId(QStringLiteral("<>"), 5, 10, true));
    QVERIFY(!table->isChanged());
    QVERIFY(!QFile::exists(table->logPath()));
    // The list starts with a copy in it to show that a look-up of an empty identifier reports
    // success without clearing or filling the list.
    StoredCopyList copies{{1, 1}};
    QVERIFY(table->lookupMessageId(QString(), copies));
    QCOMPARE(copies, (StoredCopyList{{1, 1}}));
}

void TestMessageIdTable::logLineBytes()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QStringLiteral("<abc@x>"), 12, 345, true));
    QCOMPARE(readAll(path("MsgIDs")), QByteArray("abc@x (12,345)\n"));
}

// The identifier ends at the carriage return, so the log gets one line and the text behind it is
// lost. Were the line feed written out, a rebuild would read "b@x (3,99)" as a line of its own;
// the rebuild and look-up here show that it does not.
void TestMessageIdTable::controlCharactersCannotForgeLogLines()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QStringLiteral("<a@x>\r\nb@x (3,99)"), 5, 1, true));
    QCOMPARE(readAll(path("MsgIDs")), QByteArray("a@x (5,1)\n"));
    QVERIFY(table->rebuildIdIndex());
    StoredCopyList copies;
    QVERIFY(!table->lookupMessageId(QStringLiteral("b@x"), copies));
}

// Keys are given in the order identifiers first appear: a@x gets 1, b@y gets 2, and the second a@x
// adds to key 1. The file lists both identifiers and entries downwards, so b@y comes first. The
// name ending in "~" is a step of the save and has to be gone after it.
void TestMessageIdTable::tableFileGoldenBytes()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
    QVERIFY(table->addMessageId(QStringLiteral("<b@y>"), 7, 11, true));
    QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 6, 3, true));
    QVERIFY(table->saveIdIndex(true));
    QVERIFY(!table->isChanged());
    QCOMPARE(readAll(path("MsgIDIndex")).toHex(), twoIdTableBytes.toHex());
    QVERIFY(!QFile::exists(path("MsgIDIndex~")));
}

// Writing the table out again gives the same bytes, so reading loses neither the counter, the keys
// nor the order of copies.
void TestMessageIdTable::tableFileReadsGoldenBytes()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->readTableBytes(twoIdTableBytes));
    QCOMPARE(table->keyCounter(), 2u);
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}, {6, 3}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("b@y")), (StoredCopyList{{7, 11}}));
    QCOMPARE(table->tableBytes().toHex(), twoIdTableBytes.toHex());
}

// readTableBytes() takes identifiers and entries in either order; it is loadIdIndex() that treats
// a wrong order as damage. The two reserved words have to be skipped by their count, or the entry
// of b@y would be read from the wrong place. Group 99 does not exist, so its copy (99,10) becomes
// (0,10): the group is cleared, the number and the place in the list stay.
void TestMessageIdTable::tableFileAnyOrder()
{
    // Ascending order, reserved list of two words, a copy of a group that is gone.
    const QByteArray ascending = QByteArray::fromHex(
        "00000002" "00000002"
        "00000006" "006100400078" "00000001"
        "00000006" "006200400079" "00000002"
        "00000002"
        "00000001" "00000001" "00000063" "0000000A" "00000009" "00000002" "0000000100000002"
        "00000002" "00000001" "00000007" "0000000B" "00000000" "00000000");
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->readTableBytes(ascending));
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{0, 10}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("b@y")), (StoredCopyList{{7, 11}}));
}

void TestMessageIdTable::tableFileOrderOfManyIdentifiers()
{
    // Identifiers whose order as UTF-16 differs from their order as code points or bytes
    // (a character above the BMP against U+FFFD), added in no order, plus enough others
    // that no container's own order could pass for the file's by chance.
    const QStringList special{QStringLiteral("b@y"), QString::fromUtf8("\xf0\x9f\x98\x80@x"),
                              QStringLiteral("A@x"), QString::fromUtf8("\xef\xbf\xbd@x"),
                              QString::fromUtf8("\xc3\xa4@x"), QStringLiteral("a@x")};
    std::unique_ptr<MessageIdTable> table(newTable());
    for (const QString &id : special)
        QVERIFY(table->addMessageId(id, 3, 1, false));
    // 7919 shares no factor with 400, so the remainders run through 0 to 399 once each, in a
    // scattered order: 0, 319, 238 and so on. That gives 400 different identifiers, and with the
    // six special ones the 406 expected below.
    for (int i = 0; i < 400; ++i)
        QVERIFY(table->addMessageId(QStringLiteral("n%1@x").arg((i * 7919) % 400), 4, i + 1, false));
    const QByteArray bytes = table->tableBytes();

    QDataStream stream(bytes);
    // The version is fixed so that the stream reads strings in one known form: a byte count of 32
    // bits, then UTF-16 text, big-endian like the numbers.
    stream.setVersion(QDataStream::Qt_6_0);
    quint32 counter = 0;
    quint32 keyCount = 0;
    stream >> counter >> keyCount;
    QCOMPARE(counter, 406u);
    QCOMPARE(keyCount, 406u);
    QStringList written;
    for (quint32 i = 0; i < keyCount; ++i) {
        QString id;
        quint32 key = 0;
        stream >> id >> key;
        written.append(id);
    }
    // Compared as UTF-16, U+FFFD is above the emoji, whose first unit is the surrogate 0xD83D; by
    // code point the emoji would come first. At the other end 'b' (0x62), 'a' (0x61) and 'A'
    // (0x41) all lie below the 'n' of the other 400.
    const QStringList expectedStart{QString::fromUtf8("\xef\xbf\xbd@x"),
                                    QString::fromUtf8("\xf0\x9f\x98\x80@x"),
                                    QString::fromUtf8("\xc3\xa4@x")};
    const QStringList expectedEnd{QStringLiteral("b@y"), QStringLiteral("a@x"),
                                  QStringLiteral("A@x")};
    QCOMPARE(written.first(3), expectedStart);
    QCOMPARE(written.last(3), expectedEnd);
    for (qsizetype i = 1; i < written.size(); ++i)
        QVERIFY2(written.at(i - 1) > written.at(i), qPrintable(written.at(i)));
    quint32 entryCount = 0;
    stream >> entryCount;
    QCOMPARE(entryCount, 406u);
    // One above the highest key, so that the loop can ask for exactly one less each time: 406
    // first, 1 last, with no gap. Each identifier has one copy here, so an entry is read as key,
    // count, one pair, the reserved word and a reserved count of zero.
    quint32 previous = entryCount + 1;
    for (quint32 i = 0; i < entryCount; ++i) {
        quint32 key = 0;
        quint32 copies = 0;
        stream >> key >> copies;
        QCOMPARE(copies, 1u);
        qint32 groupId = 0;
        qint32 number = 0;
        quint32 reserved = 0;
        quint32 reservedCount = 0;
        stream >> groupId >> number >> reserved >> reservedCount;
        QCOMPARE(key, previous - 1);
        previous = key;
    }
    QCOMPARE(stream.status(), QDataStream::Ok);
    // No bytes may follow the last entry; a load counts such a tail as damage.
    QVERIFY(stream.atEnd());

    // Read back, the same bytes come out.
    std::unique_ptr<MessageIdTable> again(newTable());
    QVERIFY(again->readTableBytes(bytes));
    QCOMPARE(again->tableBytes(), bytes);
}

// The first table goes out of scope before the second loads, as when the program ends and starts
// again.
void TestMessageIdTable::saveAndLoadRoundTrip()
{
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
        QVERIFY(table->addMessageId(QStringLiteral("<b@y>"), 7, 11, true));
        QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 6, 3, true));
        QVERIFY(table->saveIdIndex(true));
    }
    // The log stays as it was; the table alone is loaded.
    setModified(path("MsgIDs"), now - 100);
    setModified(path("MsgIDIndex"), now - 50);
    // With the log emptied, copies found after the load can have come from the table file alone.
    // Writing made the log the newer file, so its time has to be put back once more, or the load
    // would not simply take the table.
    writeAll(path("MsgIDs"), QByteArray());
    setModified(path("MsgIDs"), now - 100);
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QVERIFY(!table->isChanged());
    QVERIFY(!QFile::exists(table->crashPath()));
    QCOMPARE(table->findMessagesById(QStringLiteral("<a@x>")), (StoredCopyList{{5, 10}, {6, 3}}));
    QCOMPARE(table->tableBytes(), twoIdTableBytes);
    // A new identifier after loading gets a key of its own.
    QVERIFY(table->addMessageId(QStringLiteral("<c@z>"), 3, 1, false));
    // The loaded counter is 2, so the new identifier takes key 3. Starting again from 1 would put
    // its copy among those of a@x.
    QCOMPARE(table->keyCounter(), 3u);
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")).size(), 2);
}

// The payload is a count followed by group and number of each copy, all 32 bits and big-endian,
// with none of the reserved fields of the table file.
void TestMessageIdTable::dragPayloadBytes()
{
    const QByteArray expected = QByteArray::fromHex("00000002" "00000005" "0000000A"
                                                    "00000007" "0000000B");
    QCOMPARE(storedCopiesPayload({{5, 10}, {7, 11}}).toHex(), expected.toHex());
    QCOMPARE(storedCopiesFromPayload(expected), (StoredCopyList{{5, 10}, {7, 11}}));
}

// The count is not believed beyond the bytes that follow. Three copies are announced but only one
// pair is whole, so one comes back and the half pair is dropped. A count of 4294967295 with
// nothing behind it, or no bytes at all, gives an empty list.
void TestMessageIdTable::dragPayloadCutShort()
{
    const QByteArray bytes = QByteArray::fromHex("00000003" "00000005" "0000000A" "00000007");
    QCOMPARE(storedCopiesFromPayload(bytes), (StoredCopyList{{5, 10}}));
    QCOMPARE(storedCopiesFromPayload(QByteArray::fromHex("ffffffff")), StoredCopyList{});
    QCOMPARE(storedCopiesFromPayload(QByteArray()), StoredCopyList{});
}

// An unforced save waits until ten seconds have passed without a change. Each round adds a copy
// and moves the clock by 9, so 45 seconds go by without a write, because every copy starts the
// wait anew. A save that decides to wait still returns true.
void TestMessageIdTable::saveWaitsForQuiet()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    for (int i = 0; i < 5; ++i) {
        QVERIFY(table->addMessageId(QStringLiteral("<m%1@x>").arg(i), 5, i + 1, true));
        now += 9;
        QVERIFY(table->saveIdIndex(false));
        QVERIFY(!QFile::exists(path("MsgIDIndex")));
    }
    // Now the last copy is ten seconds old, which is the first moment an unforced save writes.
    now += 1;
    QVERIFY(table->saveIdIndex(false));
    QVERIFY(QFile::exists(path("MsgIDIndex")));
    QVERIFY(!table->isChanged());

    // The clock has not moved since this copy, so the unforced save leaves the file alone and the
    // forced one writes at once.
    QVERIFY(table->addMessageId(QStringLiteral("<late@x>"), 5, 99, true));
    const QByteArray before = readAll(path("MsgIDIndex"));
    QVERIFY(table->saveIdIndex(false));
    QCOMPARE(readAll(path("MsgIDIndex")), before);
    QVERIFY(table->saveIdIndex(true));
    QVERIFY(readAll(path("MsgIDIndex")) != before);
}

// A crash file without a table file is what remains when the program dies while reading the table.
// The bytes left in it are not used: they stop inside the key of the first identifier. The rebuild
// works from the log, saves a new table and tells the log but not the user.
void TestMessageIdTable::crashFileRebuildsFromLog()
{
    writeAll(path("MsgIDs"), "a@x (5,10)\nb@y (7,11)\n");
    writeAll(path("MsgIDIndex.crash"), twoIdTableBytes.left(20));
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QVERIFY(!QFile::exists(path("MsgIDIndex.crash")));
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("b@y")), (StoredCopyList{{7, 11}}));
    QVERIFY(QFile::exists(path("MsgIDIndex")));
    QVERIFY(groups.logLines.contains(QStringLiteral("Rebuilding ID hash table...")));
    QVERIFY(groups.logLines.contains(QStringLiteral("ID hash table rebuild complete")));
    QVERIFY(messages->reports().isEmpty());
}

void TestMessageIdTable::crashFileRenamedWhileReading()
{
    // A table file beside a stale ".crash": the crash file goes, the log decides.
    writeAll(path("MsgIDs"), "a@x (5,10)\n");
    writeAll(path("MsgIDIndex"), twoIdTableBytes);
    writeAll(path("MsgIDIndex.crash"), "junk");
    // By these times the table is the newer file and would be taken. The crash file alone makes
    // the load turn to the log, and the missing b@y, which is in the table only, proves that it
    // did.
    setModified(path("MsgIDs"), now - 100);
    setModified(path("MsgIDIndex"), now - 50);
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QVERIFY(!QFile::exists(path("MsgIDIndex.crash")));
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("b@y")), StoredCopyList{});
}

void TestMessageIdTable::logNewerThanTableRebuilds()
{
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
        QVERIFY(table->saveIdIndex(true));
        // Stored after the last save, then the process dies.
        QVERIFY(table->addMessageId(QStringLiteral("<late@x>"), 5, 11, true));
    }
    // The table goes out of scope unsaved, so late@x is in the log only. The times make the log
    // the newer file whatever the file system's resolution, and that is what starts the rebuild.
    setModified(path("MsgIDIndex"), now - 100);
    setModified(path("MsgIDs"), now - 50);
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QCOMPARE(table->findMessagesById(QStringLiteral("late@x")), (StoredCopyList{{5, 11}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
}

// Each row is refused while reading. The cuts end inside the text of "b@y" (byte 14) and inside
// the reserved word of the last entry (byte 90 of 96). The counts promise far more than the bytes
// that follow can hold, so a reader has to compare them with what is left before it makes room. A
// copy count of 0x40000000 at 8 bytes a copy is 2 to the power of 33, which would come out as 0 in
// 32 bits.
void TestMessageIdTable::damagedTableRebuildsFromLog_data()
{
    QTest::addColumn<QByteArray>("tableBytes");
    QTest::newRow("garbage") << QByteArray("this is not a table at all\n");
    QTest::newRow("cut in an identifier") << twoIdTableBytes.left(14);
    QTest::newRow("cut in an entry") << twoIdTableBytes.left(twoIdTableBytes.size() - 6);
    QTest::newRow("identifier count too big")
        << QByteArray::fromHex("00000001" "7fffffff" "00000002" "0061");
    QTest::newRow("entry count too big")
        << QByteArray::fromHex("00000001" "00000000" "ffffffff" "00000001");
    QTest::newRow("copy count too big")
        << QByteArray::fromHex("00000001" "00000000" "00000001" "00000001" "40000000"
                               "0000000000000000");
    QTest::newRow("reserved count too big")
        << QByteArray::fromHex("00000001" "00000000" "00000001" "00000001" "00000000"
                               "00000000" "10000000");
    QTest::newRow("odd string length")
        << QByteArray::fromHex("00000001" "00000001" "00000003" "006100" "00000001");
    QTest::newRow("huge string length")
        << QByteArray::fromHex("00000001" "00000001" "7ffffffe" "0061" "00000001");
}

void TestMessageIdTable::damagedTableRebuildsFromLog()
{
    QFETCH(QByteArray, tableBytes);
    writeAll(path("MsgIDs"), "a@x (5,10)\n");
    writeAll(path("MsgIDIndex"), tableBytes);
    // The table is the newer file, so the rebuild comes from its bytes being refused and not from
    // the times.
    setModified(path("MsgIDs"), now - 100);
    setModified(path("MsgIDIndex"), now - 50);
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
    QVERIFY(!QFile::exists(path("MsgIDIndex.crash")));
    // The rebuilt table replaced the damaged one.
    QVERIFY(readAll(path("MsgIDIndex")) != tableBytes);
}

// The offsets count bytes of twoIdTableBytes. The identifiers start at 8, the key of a@x is at 32,
// the first entry's key at 40 and its group at 48. Changing the layout of that constant means
// changing these too.
void TestMessageIdTable::tableThatReadsButIsDamaged_data()
{
    QTest::addColumn<QByteArray>("tableBytes");
    QTest::addColumn<bool>("damaged");
    // Overwrites as many bytes as it is given, so the length stays and everything behind keeps its
    // place.
    const auto changed = [](qsizetype at, const QByteArray &bytes) {
        QByteArray table = twoIdTableBytes;
        table.replace(at, bytes.size(), bytes);
        return table;
    };
    QTest::newRow("as saved") << twoIdTableBytes << false;
    // "a@x" before "b@y": a flipped bit in an identifier breaks the order.
    QTest::newRow("identifiers out of order")
        << changed(8, QByteArray::fromHex("00000006" "006100400078" "00000001"
                                          "00000006" "006200400079" "00000002"))
        << true;
    // Both identifiers now name key 2, so a@x would show the copies of b@y and the entry of key 1
    // would be out of reach.
    QTest::newRow("two identifiers share a key") << changed(32, QByteArray::fromHex("00000002"))
                                                 << true;
    // The entry of b@y now has key 3, which no identifier has, so a look-up of b@y would find
    // nothing.
    QTest::newRow("an entry no identifier names") << changed(40, QByteArray::fromHex("00000003"))
                                                  << true;
    QTest::newRow("bytes after the last entry") << twoIdTableBytes + QByteArray(3, '\0') << true;
    // 0x63 is group 99, above the last id given out, 12. A deleted group would have an id up to 12
    // and be no damage.
    QTest::newRow("a group never given out") << changed(48, QByteArray::fromHex("00000063"))
                                             << true;
}

// A table file that reads but is not what a save writes, or names what the groups never
// had, hides copies from their look-ups: it is rebuilt from the log, and the user told.
void TestMessageIdTable::tableThatReadsButIsDamaged()
{
    QFETCH(QByteArray, tableBytes);
    QFETCH(bool, damaged);
    putTableAfterLog(tableBytes);
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}, {6, 3}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("b@y")), (StoredCopyList{{7, 11}}));
    QCOMPARE(messages->texts(),
             damaged ? QStringList{QStringLiteral("The Message-ID table was damaged and has been rebuilt")}
                     : QStringList());
    // A table in order has to stay on disk byte for byte, while a damaged one has to be replaced.
    QCOMPARE(readAll(path("MsgIDIndex")) == tableBytes, !damaged);
}

// The table names a group's numbers above any it gave out: damage.
void TestMessageIdTable::tableNamingNumbersNeverGivenOut()
{
    putTableAfterLog(twoIdTableBytes);
    // The table holds b@y as number 11 of group 7, which by this has given out 10 at most.
    groups.highest.insert(7, 10);
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QCOMPARE(messages->texts().size(), 1);
    QVERIFY(readAll(path("MsgIDIndex")) != twoIdTableBytes);
}

// A group deleted since the save is no damage: its copies are gone, the rest stays.
void TestMessageIdTable::tableNamingDeletedGroup()
{
    putTableAfterLog(twoIdTableBytes);
    // Id 6 is still within the ids given out, so the table counts as sound. The copy (6,3) of a@x
    // is kept as (0,3), in its place in the list, and the user is not told.
    groups.groups.remove(6);
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QVERIFY(messages->texts().isEmpty());
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}, {0, 3}}));
}

// Every length from 0 to 95 has to be refused, the empty file included, and after all those
// failures the same table still reads the 96 whole bytes.
void TestMessageIdTable::everyCutOfTableIsSafe()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    for (qsizetype length = 0; length < twoIdTableBytes.size(); ++length)
        QVERIFY2(!table->readTableBytes(twoIdTableBytes.left(length)),
                 qPrintable(QString::number(length)));
    QVERIFY(table->readTableBytes(twoIdTableBytes));
}

void TestMessageIdTable::counterBelowKeysInUse()
{
    QByteArray bytes = twoIdTableBytes;
    // The lowest byte of the big-endian counter. If the counter were taken at its word, new@x
    // would get key 1 and its copy would join those of a@x. The counter therefore has to go on
    // from the highest key in use.
    bytes[3] = 0; // counter 0 while keys 1 and 2 are in use
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->readTableBytes(bytes));
    QVERIFY(table->addMessageId(QStringLiteral("<new@x>"), 3, 1, false));
    QCOMPARE(table->findMessagesById(QStringLiteral("new@x")), (StoredCopyList{{3, 1}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}, {6, 3}}));
}

// A line is an identifier up to the first blank, then any number of pairs with other text between
// them. A line without a blank files nothing. The pair (5,0) is left out, and so is the one whose
// group does not fit in 32 bits, but neither stops the pairs behind or before it on the line from
// being taken.
void TestMessageIdTable::rebuildTakesEveryPair()
{
    writeAll(path("MsgIDs"), "id@x (3,10) (4,20)\n"
                             "no-blank-line\n"
                             "b@y junk (7,11)x (5,0)\n"
                             "c@z (99999999999,1) (12,345)\n");
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->rebuildIdIndex());
    QCOMPARE(table->findMessagesById(QStringLiteral("id@x")), (StoredCopyList{{3, 10}, {4, 20}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("b@y")), (StoredCopyList{{7, 11}}));
    QCOMPARE(table->findMessagesById(QStringLiteral("c@z")), (StoredCopyList{{12, 345}}));
    StoredCopyList copies;
    QVERIFY(!table->lookupMessageId(QStringLiteral("no-blank-line"), copies));
    QVERIFY(QFile::exists(path("MsgIDIndex")));
}

// A copy in any state but live is left out, as is one of group 8, which does not exist. The only
// copy of gone@x goes that way, and an identifier left without copies is not known at all.
void TestMessageIdTable::rebuildDropsDeadCopies()
{
    groups.states[{5, 2}] = CopyState::Deleted;
    groups.states[{5, 3}] = CopyState::Removed;
    groups.states[{5, 4}] = CopyState::Missing;
    writeAll(path("MsgIDs"), "a@x (5,1)\na@x (5,2)\na@x (5,3)\na@x (5,4)\na@x (8,1)\n"
                             "gone@x (8,2)\n");
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->rebuildIdIndex());
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 1}}));
    StoredCopyList copies;
    QVERIFY(!table->lookupMessageId(QStringLiteral("gone@x"), copies));
}

// A pair has expired when its number is below its group's lowest. With 11 for group 3, the first
// pair (10) has expired but the last (20, with the lowest at 20) has not, so the line stays whole.
// With 21 for group 4 the line goes, although its first pair is live.
void TestMessageIdTable::expireDecidesByLastPair_data()
{
    QTest::addColumn<qint32>("lowestOf3");
    QTest::addColumn<qint32>("lowestOf4");
    QTest::addColumn<bool>("kept");
    QTest::newRow("both live") << 1 << 1 << true;
    QTest::newRow("first pair expired") << 11 << 20 << true;
    QTest::newRow("last pair expired") << 1 << 21 << false;
}

void TestMessageIdTable::expireDecidesByLastPair()
{
    QFETCH(qint32, lowestOf3);
    QFETCH(qint32, lowestOf4);
    QFETCH(bool, kept);
    groups.lowest[3] = lowestOf3;
    groups.lowest[4] = lowestOf4;
    writeAll(path("MsgIDs"), "id@x (3,10) (4,20)\nother@x (5,1)\n");
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->expireIds(true));
    QCOMPARE(readAll(path("MsgIDs")),
             kept ? QByteArray("id@x (3,10) (4,20)\nother@x (5,1)\n")
                  : QByteArray("other@x (5,1)\n"));
    // Expiry changes the table in memory together with the log: an identifier whose line went is
    // no longer found.
    QCOMPARE(table->findMessagesById(QStringLiteral("id@x")).isEmpty(), !kept);
    QVERIFY(!QFile::exists(path("MsgIDs~")));
}

void TestMessageIdTable::expireDropsDeletedCopies()
{
    groups.states[{5, 2}] = CopyState::Deleted;
    writeAll(path("MsgIDs"), "a@x (5,1)\nb@x (5,2)\nc@x (99,1)\nno pair here\n");
    std::unique_ptr<MessageIdTable> table(newTable());
    // The argument says whether deleted copies go too. Without it b@x stays, while the line of the
    // unknown group 99 and the line without a pair are dropped in either case.
    QVERIFY(table->expireIds(false));
    QCOMPARE(readAll(path("MsgIDs")), QByteArray("a@x (5,1)\nb@x (5,2)\n"));
    QVERIFY(table->expireIds(true));
    QCOMPARE(readAll(path("MsgIDs")), QByteArray("a@x (5,1)\n"));
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 1}}));
    // New copies keep arriving in the rewritten log.
    QVERIFY(table->addMessageId(QStringLiteral("<d@x>"), 5, 9, true));
    QCOMPARE(readAll(path("MsgIDs")), QByteArray("a@x (5,1)\nd@x (5,9)\n"));
}

// A deleted copy still counts as stored, a removed one does not. The header-only flag widens what
// counts, the newsgroup flag narrows it, and neither brings back a copy that is removed, has no
// record or belongs to a group that is gone.
void TestMessageIdTable::isIdStored_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("countHeaderOnly");
    QTest::addColumn<bool>("newsgroupsOnly");
    QTest::addColumn<bool>("stored");
    QTest::newRow("live mail") << "live" << false << false << true;
    QTest::newRow("live mail, newsgroups only") << "live" << false << true << false;
    QTest::newRow("live news, newsgroups only") << "news" << false << true << true;
    QTest::newRow("header-only") << "header" << false << false << false;
    QTest::newRow("header-only counted") << "header" << true << false << true;
    QTest::newRow("deleted, not removed") << "deleted" << false << false << true;
    QTest::newRow("removed") << "removed" << true << false << false;
    QTest::newRow("no record") << "missing" << true << false << false;
    QTest::newRow("group gone") << "gone" << true << false << false;
}

void TestMessageIdTable::isIdStored()
{
    QFETCH(QString, state);
    QFETCH(bool, countHeaderOnly);
    QFETCH(bool, newsgroupsOnly);
    QFETCH(bool, stored);
    qint32 group = 5;
    if (state == QLatin1String("news"))
        groups.newsgroups.insert(5);
    else if (state == QLatin1String("header"))
        groups.headerOnly.insert({5, 10});
    else if (state == QLatin1String("deleted"))
        groups.states[{5, 10}] = CopyState::Deleted;
    else if (state == QLatin1String("removed"))
        groups.states[{5, 10}] = CopyState::Removed;
    else if (state == QLatin1String("missing"))
        groups.states[{5, 10}] = CopyState::Missing;
    else if (state == QLatin1String("gone"))
        group = 50;
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), group, 10, false));
    QCOMPARE(table->isIdStored(QStringLiteral("<a@x> comment"), countHeaderOnly, newsgroupsOnly),
             stored);
    // A message without an identifier counts as stored whatever the flags, here even with
    // newsgroups only. One that was not filed does not count, even with the widest flags.
    QVERIFY(table->isIdStored(QString(), false, true));
    QVERIFY(!table->isIdStored(QStringLiteral("<b@x>"), true, false));
}

void TestMessageIdTable::isIdStoredBeforeTheGroupsLoad_data()
{
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<bool>("countHeaderOnly");
    QTest::addColumn<bool>("newsgroupsOnly");
    QTest::addColumn<bool>("stored");
    QTest::newRow("any copy") << "<a@x>" << true << false << true;
    QTest::newRow("complete copies only") << "<a@x>" << false << false << true;
    QTest::newRow("newsgroups only") << "<a@x>" << true << true << false;
    QTest::newRow("never stored") << "<b@x>" << true << false << false;
}

// A table no group list was given yet takes every positive group id for a live mail group
// holding the whole message.
void TestMessageIdTable::isIdStoredBeforeTheGroupsLoad()
{
    QFETCH(QString, messageId);
    QFETCH(bool, countHeaderOnly);
    QFETCH(bool, newsgroupsOnly);
    QFETCH(bool, stored);
    // Made directly and not by newTable(), which would hand over the fake list, where group 4000
    // does not exist and the answers would be different.
    MessageIdTable table(dir->path());
    QVERIFY(table.addMessageId(QStringLiteral("<a@x>"), 4000, 1, true));
    QCOMPARE(table.isIdStored(messageId, countHeaderOnly, newsgroupsOnly), stored);
}

void TestMessageIdTable::tornLogLineStaysApart()
{
    // The last line has no line feed, as when the program dies while writing it. Appended straight
    // to it, the new line would become "b@x (5,c@x (6,2)", and a rebuild would give the copy (6,2)
    // to b@x. So a line feed goes in first.
    writeAll(path("MsgIDs"), "a@x (5,1)\nb@x (5,");
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QStringLiteral("<c@x>"), 6, 2, true));
    QCOMPARE(readAll(path("MsgIDs")), QByteArray("a@x (5,1)\nb@x (5,\nc@x (6,2)\n"));
    QVERIFY(table->rebuildIdIndex());
    QCOMPARE(table->findMessagesById(QStringLiteral("b@x")), StoredCopyList{});
    QCOMPARE(table->findMessagesById(QStringLiteral("c@x")), (StoredCopyList{{6, 2}}));
}

// After the log is removed the same table goes on logging: the next copy creates the file anew,
// and just that copy is in it.
void TestMessageIdTable::restartIdLogRemovesLog()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 1, true));
    QVERIFY(table->restartIdLog());
    QVERIFY(!QFile::exists(path("MsgIDs")));
    QVERIFY(table->addMessageId(QStringLiteral("<b@x>"), 5, 2, true));
    QCOMPARE(readAll(path("MsgIDs")), QByteArray("b@x (5,2)\n"));
}

void TestMessageIdTable::unwritableDirectoryFails()
{
    MessageIdTable table(path("no-such-directory"));
    table.setGroups(groups);
    QVERIFY(!table.addMessageId(QStringLiteral("<a@x>"), 5, 1, true));
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Unable to open ID file")});
    // The store that asked takes its message back; a copy kept here would point at a
    // number the next store may give to another message.
    QVERIFY(table.findMessagesById(QStringLiteral("a@x")).isEmpty());
    messages->clear();
    QVERIFY(!table.saveIdIndex(true));
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Unable to write ID hash table")});
    // A failed save leaves the table marked as changed, so that a later save tries again.
    QVERIFY(table.isChanged());
    messages->clear();
    // A rebuild that cannot open the log in a missing directory fails and tells the user, while a
    // load in an existing but empty directory succeeds.
    QVERIFY(!table.rebuildIdIndex());
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Unable to open ID file")});
}

void TestMessageIdTable::damagedLogKeepsTableCopies_data()
{
    // The table was saved with a@x (5,10), b@y (7,11) and c@z (3,1); then the log was
    // damaged, which makes it newer than the table.
    QTest::addColumn<QByteArray>("log");
    // This log has no broken line and looks sound by itself. Only the copies that the table has
    // and the log lacks show that something is missing.
    QTest::newRow("cut at a line end") << QByteArray("a@x (5,10)\n");
    QTest::newRow("cut inside a line") << QByteArray("a@x (5,10)\nb@y (7,");
    QTest::newRow("emptied") << QByteArray();
    QTest::newRow("zeroed block inside")
        << QByteArray("a@x (5,10)\n" + QByteArray(24, '\0') + "\nc@z (3,1)\n");
    // The length is given because the bytes are no ordinary text.
    QTest::newRow("random bytes") << QByteArray("\x93\xfe\x01q\n\xa0\xa0 \x11\n", 10);
}

void TestMessageIdTable::damagedLogKeepsTableCopies()
{
    QFETCH(QByteArray, log);
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
        QVERIFY(table->addMessageId(QStringLiteral("<b@y>"), 7, 11, true));
        QVERIFY(table->addMessageId(QStringLiteral("<c@z>"), 3, 1, true));
        QVERIFY(table->saveIdIndex(true));
    }
    writeAll(path("MsgIDs"), log);
    // The log is the newer file, which by itself means a rebuild from the log. Doing just that
    // would lose b@y or c@z in most of these rows.
    setModified(path("MsgIDIndex"), now - 100);
    setModified(path("MsgIDs"), now - 50);

    // Takes the table as an argument because the same three look-ups are made twice: on the
    // repaired table, and on one that had nothing but the repaired log.
    const auto everyCopyFound = [](MessageIdTable &table) {
        QCOMPARE(table.findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
        QCOMPARE(table.findMessagesById(QStringLiteral("b@y")), (StoredCopyList{{7, 11}}));
        QCOMPARE(table.findMessagesById(QStringLiteral("c@z")), (StoredCopyList{{3, 1}}));
    };
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    everyCopyFound(*table);
    // The log is whole again: a table rebuilt from it alone finds every copy too.
    QVERIFY(QFile::remove(path("MsgIDIndex")));
    std::unique_ptr<MessageIdTable> fromLog(newTable());
    QVERIFY(fromLog->loadIdIndex());
    everyCopyFound(*fromLog);
}

void TestMessageIdTable::damagedLogRewrittenInIdentifierOrder()
{
    // Kept from the table, the copies get new keys and log lines in identifier order.
    QByteArray expected;
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        // Filed downwards, so m60 gets key 1 and m01 key 60. The order of the old keys is thus the
        // reverse of the identifiers' order, and a rewrite by key would show. Two digits each make
        // the order of the texts that of the numbers.
        for (int i = 60; i >= 1; --i)
            QVERIFY(table->addMessageId(QStringLiteral("<m%1@x>").arg(i, 2, 10, QLatin1Char('0')),
                                        5, i, true));
        QVERIFY(table->saveIdIndex(true));
    }
    for (int i = 1; i <= 60; ++i)
        expected += "m" + QByteArray::number(i).rightJustified(2, '0') + "@x (5,"
                    + QByteArray::number(i) + ")\n";
    writeAll(path("MsgIDs"), QByteArray("m01@x (5,1)\n") + QByteArray(24, '\0') + '\n');
    setModified(path("MsgIDIndex"), now - 100);
    setModified(path("MsgIDs"), now - 50);

    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QCOMPARE(readAll(path("MsgIDs")), expected);
    // The counter goes on from the table's, so the kept copies take keys 61 to 120.
    QCOMPARE(table->keyCounter(), 120u);
    std::unique_ptr<MessageIdTable> ordered(newTable());
    // A table file with counter 60 and no identifiers or entries. The next sixty identifiers take
    // the keys 61 to 120 in the order they are added, which gives the bytes the repaired table has
    // to equal.
    QVERIFY(ordered->readTableBytes(QByteArray::fromHex("0000003C" "00000000" "00000000")));
    for (int i = 1; i <= 60; ++i)
        QVERIFY(ordered->addMessageId(QStringLiteral("m%1@x").arg(i, 2, 10, QLatin1Char('0')), 5, i,
                                      false));
    QCOMPARE(table->tableBytes(), ordered->tableBytes());
}

void TestMessageIdTable::damagedLogAsksTheGroups()
{
    // The groups' records are the authority: what they hold replaces table and log alike.
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
        QVERIFY(table->addMessageId(QStringLiteral("<old@x>"), 6, 3, true));
        QVERIFY(table->saveIdIndex(true));
    }
    writeAll(path("MsgIDs"), QByteArray(40, '\0'));
    int asked = 0;
    // The answer holds late@x, which neither file has, and lacks old@x, which the table has. Both
    // differences have to show in the result. The identifiers come in brackets and are filed
    // without them.
    groups.liveCopiesAnswer = [&asked](QList<MessageIdGroups::NamedCopy> &copies) {
        ++asked;
        copies = {{QStringLiteral("<a@x>"), 5, 10}, {QStringLiteral("<late@x>"), 7, 4}};
        return true;
    };
    MessageIdTable table(dir->path());
    table.setGroups(groups);
    QVERIFY(table.loadIdIndex());
    // Going through the groups' records happens once in a load, and the log is written anew from
    // that one answer.
    QCOMPARE(asked, 1);
    QCOMPARE(table.findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
    QCOMPARE(table.findMessagesById(QStringLiteral("late@x")), (StoredCopyList{{7, 4}}));
    QVERIFY(table.findMessagesById(QStringLiteral("old@x")).isEmpty());
    QCOMPARE(readAll(path("MsgIDs")), QByteArray("a@x (5,10)\nlate@x (7,4)\n"));
}

void TestMessageIdTable::failedRebuildSaveKeepsOldTable()
{
    // A full disk at start: the rebuilt table cannot be written. The old table stays, the
    // start goes on, and the next save writes the new one.
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
        QVERIFY(table->saveIdIndex(true));
        QVERIFY(table->addMessageId(QStringLiteral("<late@x>"), 5, 11, true));
    }
    setModified(path("MsgIDIndex"), now - 100);
    setModified(path("MsgIDs"), now - 50);
    const QByteArray oldTable = readAll(path("MsgIDIndex"));
    // A directory under the name that a save writes to first makes opening the file fail, on any
    // system and without filling a disk.
    QVERIFY(QDir().mkdir(path("MsgIDIndex~")));

    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QCOMPARE(table->findMessagesById(QStringLiteral("late@x")), (StoredCopyList{{5, 11}}));
    QCOMPARE(readAll(path("MsgIDIndex")), oldTable);
    QVERIFY(table->isChanged());
    // During a load the failed write goes to the log alone, since the table in memory is whole and
    // usable. A save asked for directly tells the user instead, as unwritableDirectoryFails()
    // checks.
    QVERIFY(groups.logLines.contains(QStringLiteral("Unable to write ID hash table")));
    QVERIFY(messages->reports().isEmpty());

    QVERIFY(QDir().rmdir(path("MsgIDIndex~")));
    QVERIFY(table->saveIdIndex(true));
    QVERIFY(!table->isChanged());
    std::unique_ptr<MessageIdTable> reloaded(newTable());
    QVERIFY(reloaded->readTableBytes(readAll(path("MsgIDIndex"))));
    QCOMPARE(reloaded->findMessagesById(QStringLiteral("late@x")), (StoredCopyList{{5, 11}}));
}

// With neither log nor table there is nothing to rebuild: the load succeeds, creates no file and
// reports nothing, and the first identifier gets key 1.
void TestMessageIdTable::freshStartLoadsEmpty()
{
    std::unique_ptr<MessageIdTable> table(newTable());
    QVERIFY(table->loadIdIndex());
    QVERIFY(!table->isChanged());
    QVERIFY(!QFile::exists(path("MsgIDIndex")));
    QVERIFY(!QFile::exists(path("MsgIDs")));
    QVERIFY(messages->reports().isEmpty());
    QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 1, true));
    QCOMPARE(table->keyCounter(), 1u);
}


void TestMessageIdTable::useBeforeDeferredLoadWaitsForIt_data()
{
    QTest::addColumn<QString>("use");
    QTest::newRow("look-up") << QStringLiteral("lookup");
    QTest::newRow("is stored") << QStringLiteral("stored");
    QTest::newRow("store") << QStringLiteral("store");
    QTest::newRow("expiry") << QStringLiteral("expire");
    QTest::newRow("purge of a group") << QStringLiteral("purge");
}

void TestMessageIdTable::useBeforeDeferredLoadWaitsForIt()
{
    QFETCH(QString, use);
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
        QVERIFY(table->addMessageId(QStringLiteral("<b@y>"), 7, 11, true));
        QVERIFY(table->saveIdIndex(true));
    }
    std::unique_ptr<MessageIdTable> table(newTable());
    int loads = 0;
    // deferLoad() keeps the function and does not run it. The first use that needs the table's
    // content runs it, and the count shows that this happens once, however many uses follow.
    table->deferLoad([&] {
        ++loads;
        return table->loadIdIndex();
    });
    QVERIFY(table->isLoadPending());
    QCOMPARE(loads, 0);

    if (use == QLatin1String("lookup")) {
        QCOMPARE(table->findMessagesById(QStringLiteral("<a@x>")), (StoredCopyList{{5, 10}}));
    } else if (use == QLatin1String("stored")) {
        QVERIFY(table->isIdStored(QStringLiteral("<b@y>"), true, false));
    } else if (use == QLatin1String("store")) {
        // Stored before the load, the new copy would be dropped by it or take a used key.
        QVERIFY(table->addMessageId(QStringLiteral("<c@z>"), 3, 1, true));
        // Two keys came from the file, so the new identifier got the third.
        QCOMPARE(table->keyCounter(), 3u);
        QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
    } else if (use == QLatin1String("expire")) {
        QVERIFY(table->expireIds(false));
    } else {
        // Purging group 7 takes away the only copy of b@y. Done on the still empty table, it would
        // have had no effect, and the load would have brought the copy back.
        QVERIFY(table->removeGroupIds(7));
        QVERIFY(table->findMessagesById(QStringLiteral("b@y")).isEmpty());
    }
    QCOMPARE(loads, 1);
    QVERIFY(!table->isLoadPending());
    QCOMPARE(table->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
    QVERIFY(table->ensureLoaded());
    QCOMPARE(loads, 1);
}

void TestMessageIdTable::quitBeforeOrDuringDeferredLoadSavesNothing_data()
{
    QTest::addColumn<bool>("duringLoad");
    QTest::newRow("before the load") << false;
    QTest::newRow("while it runs") << true;
}

void TestMessageIdTable::quitBeforeOrDuringDeferredLoadSavesNothing()
{
    QFETCH(bool, duringLoad);
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
        QVERIFY(table->addMessageId(QStringLiteral("<b@y>"), 7, 11, true));
        QVERIFY(table->saveIdIndex(true));
    }
    const QByteArray tableBefore = readAll(path("MsgIDIndex"));
    const QByteArray logBefore = readAll(path("MsgIDs"));
    // The log newer than the table makes the load a rebuild that fills the table line by
    // line; the quit comes after the first line is in.
    setModified(path("MsgIDIndex"), now - 100);
    setModified(path("MsgIDs"), now - 50);
    std::unique_ptr<MessageIdTable> table(newTable());
    int asked = 0;
    bool savedDuringLoad = false;
    bool saveSaidDone = false;
    QByteArray tableAtSave;
    // The rebuild asks this for each copy it reads from the log, so the second question comes with
    // the first copy filed and the second not yet. A forced save at that point has to return true
    // and leave the file as it was: half a table on disk would hide b@y at the next start. The
    // count goes on rising, so this happens once.
    groups.stateAnswer = [&](qint32, qint32) {
        if (duringLoad && ++asked == 2) {
            savedDuringLoad = true;
            saveSaidDone = table->saveIdIndex(true);
            tableAtSave = readAll(path("MsgIDIndex"));
        }
        return CopyState::Live;
    };
    table->deferLoad([&] { return table->loadIdIndex(); });
    if (duringLoad) {
        QVERIFY(table->ensureLoaded());
        QVERIFY(savedDuringLoad);
        QVERIFY(saveSaidDone);
        QCOMPARE(tableAtSave, tableBefore);
    } else {
        // The load has not begun, so there is nothing to save. The save reports success and does
        // not start the load either, which would only hold up the quit.
        QVERIFY(table->saveIdIndex(true));
        QVERIFY(table->isLoadPending());
    }
    QVERIFY(!QFile::exists(path("MsgIDIndex~")));
    QCOMPARE(readAll(path("MsgIDs")), logBefore);
    // After a completed rebuild the file may have been written anew, so it is compared only where
    // no load ran.
    if (!duringLoad)
        QCOMPARE(readAll(path("MsgIDIndex")), tableBefore);
    // Whatever was written afterwards is the whole table.
    std::unique_ptr<MessageIdTable> next(newTable());
    QVERIFY(next->loadIdIndex());
    QCOMPARE(next->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
    QCOMPARE(next->findMessagesById(QStringLiteral("b@y")), (StoredCopyList{{7, 11}}));
}

void TestMessageIdTable::failedDeferredLoadKeepsTableFile()
{
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        QVERIFY(table->addMessageId(QStringLiteral("<a@x>"), 5, 10, true));
        QVERIFY(table->saveIdIndex(true));
    }
    const QByteArray tableBefore = readAll(path("MsgIDIndex"));
    std::unique_ptr<MessageIdTable> table(newTable());
    // A load that fails is over all the same: the table goes on empty, the user is told, and from
    // then on saves must not touch the table file.
    table->deferLoad([] { return false; });
    QVERIFY(!table->ensureLoaded());
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("Unable to read ID hash table")});
    // Storing goes on into the log; the table file is not replaced by a partial table.
    QVERIFY(table->addMessageId(QStringLiteral("<b@y>"), 7, 11, true));
    // Reports success without writing. The copy is in the log, and the next start rebuilds from
    // there and finds both messages.
    QVERIFY(table->saveIdIndex(true));
    QCOMPARE(readAll(path("MsgIDIndex")), tableBefore);
    setModified(path("MsgIDIndex"), now - 100);
    setModified(path("MsgIDs"), now - 50);
    std::unique_ptr<MessageIdTable> next(newTable());
    QVERIFY(next->loadIdIndex());
    QCOMPARE(next->findMessagesById(QStringLiteral("a@x")), (StoredCopyList{{5, 10}}));
    QCOMPARE(next->findMessagesById(QStringLiteral("b@y")), (StoredCopyList{{7, 11}}));
}

void TestMessageIdTable::backgroundReadOfTheTable_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("loaded from the event loop") << QStringLiteral("none") << false;
    QTest::newRow("damaged table, rebuilt from the log") << QStringLiteral("none") << true;
    QTest::newRow("look-up while it reads") << QStringLiteral("lookup") << false;
    QTest::newRow("store while it reads") << QStringLiteral("store") << false;
    QTest::newRow("quit while it reads") << QStringLiteral("save") << false;
    QTest::newRow("table gone while it reads") << QStringLiteral("gone") << false;
}

void TestMessageIdTable::backgroundReadOfTheTable()
{
    QFETCH(QString, use);
    QFETCH(bool, damaged);
    // Enough identifiers for the read to take a while.
    const int count = 20000;
    {
        std::unique_ptr<MessageIdTable> table(newTable());
        for (int i = 1; i <= count; ++i)
            QVERIFY(table->addMessageId(QStringLiteral("<n%1@x>").arg(i), 3 + i % 3, i, true));
        QVERIFY(table->saveIdIndex(true));
    }
    // A thousand bytes end among the identifiers, so the read has to refuse the table and the load
    // has to fall back on the log.
    if (damaged)
        writeAll(path("MsgIDIndex"), readAll(path("MsgIDIndex")).left(1000));
    const QByteArray tableBefore = readAll(path("MsgIDIndex"));
    const QByteArray logBefore = readAll(path("MsgIDs"));

    std::unique_ptr<MessageIdTable> table(newTable());
    int loads = 0;
    table->deferLoad([&] {
        ++loads;
        return table->loadIdIndex();
    });
    // The file is read while this thread goes on, but the load stays pending until the event loop
    // or a first use finishes it. While it is read, the table file bears the crash name, so that a
    // program dying then leaves the mark behind.
    table->readInBackground();
    QVERIFY(table->isLoadPending());

    if (use == QLatin1String("gone")) {
        table.reset();
        // Running the event loop for a moment lets anything the read had queued for the destroyed
        // table arrive, if it ever would.
        QTest::qWait(20);
        // The read stopped and gave the file its name back.
        QVERIFY(!QFile::exists(path("MsgIDIndex.crash")));
        QCOMPARE(readAll(path("MsgIDIndex")), tableBefore);
        return;
    }
    if (use == QLatin1String("save")) {
        // A quit does not wait for the load: the save returns without running it, and neither file
        // may change.
        QVERIFY(table->saveIdIndex(true));
        QCOMPARE(loads, 0);
        table.reset();
        QCOMPARE(readAll(path("MsgIDIndex")), tableBefore);
        QCOMPARE(readAll(path("MsgIDs")), logBefore);
        QVERIFY(!QFile::exists(path("MsgIDIndex~")));
        return;
    }
    if (use == QLatin1String("lookup")) {
        // 77 leaves 2 when divided by 3, so the copy is in group 3 + 2 = 5. The look-up cannot
        // wait for the event loop; it has to finish the load itself before it answers.
        QCOMPARE(table->findMessagesById(QStringLiteral("<n77@x>")), (StoredCopyList{{5, 77}}));
        QCOMPARE(loads, 1);
    } else if (use == QLatin1String("store")) {
        QVERIFY(table->addMessageId(QStringLiteral("<new@x>"), 4, 1, true));
        QCOMPARE(loads, 1);
        QCOMPARE(table->keyCounter(), quint32(count + 1));
    }
    // Runs the event loop until the load is done. In the rows without a use this alone completes
    // it. In the others it is already over, and the count below has to stay at one even when a
    // late notice of the read arrives.
    QTRY_VERIFY(!table->isLoadPending());
    QCOMPARE(loads, 1);
    QVERIFY(!QFile::exists(path("MsgIDIndex.crash")));
    for (const int i : {1, 2, 9999, count})
        QCOMPARE(table->findMessagesById(QStringLiteral("n%1@x").arg(i)),
                 (StoredCopyList{{3 + i % 3, i}}));
    QVERIFY(table->findMessagesById(QStringLiteral("n0@x")).isEmpty());
    // Compared only where nothing but the load happened; a stored message would change both the
    // counter and the bytes.
    if (!damaged && use == QLatin1String("none")) {
        QCOMPARE(table->keyCounter(), quint32(count));
        QCOMPARE(table->tableBytes(), tableBefore);
    }
    // Even the damaged row tells the user nothing: a table that cannot be read to its end is
    // rebuilt silently, unlike one that reads but does not hold together.
    QVERIFY(messages->texts().isEmpty());
}

QTEST_GUILESS_MAIN(TestMessageIdTable)
#include "tst_messageidtable.moc"
