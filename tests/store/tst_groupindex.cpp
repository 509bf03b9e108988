/*
 * Checks how the Index, Overview and bin files of a group are loaded, held in memory, changed and
 * written back. A test builds a group with folderWith() or lays out the files itself, calls the
 * index functions, and then compares records or whole files. Loaded indexes sit in a small set of
 * slots shared by all groups, so init() and cleanup() reset the store around each test. Changes
 * wait in a slot until flushIndex() or an eviction writes them. Writing a changed record also
 * updates its bin header, so a test that expects this to succeed first calls writeBinEntries().
 */
#include "groupfixture.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "store/groupsfile.h"
#include "toolkit/util/clock.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>
#include <sys/stat.h>

using namespace groupfixture;

namespace {

// 2026-12-15 06:00:00 UTC.
constexpr qint64 fixedNow = 1797314400;

QString indexPathOf(const Group *group)
{
    return group->filePath(QStringLiteral("Index"));
}

QString overviewPathOf(const Group *group)
{
    return group->filePath(QStringLiteral("Overview"));
}

// Tells an append in place from a rewrite: a new file renamed over the old one has another inode.
// Gives 0 if the file cannot be examined.
quint64 inodeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_ino;
}

// Writes bin 1 with one entry per record (bodies "body <n>") and fills in the offsets.
void writeBinEntries(Group *group, QList<IndexRecord> &records)
{
    // Has to run before the records are turned into index bytes, or the Index would not carry the
    // offsets set here.
    QByteArray bin;
    // The size of the bin before the append is where the entry starts: 0 for the first one, then
    // the total length of the entries before it.
    for (IndexRecord &r : records)
        bin += binEntry(r, bin.size(), "body " + QByteArray::number(r.number) + "\n");
    putFile(group->binPath(1), bin);
}

QStringList linesFor(const QList<int> &numbers)
{
    QStringList lines;
    for (int n : numbers)
        lines << overviewLine(n, QStringLiteral("Subject %1").arg(n), QStringLiteral("m%1@x").arg(n));
    return lines;
}

// Keeps the order of the file, so a comparison checks the order of the records as well as their
// numbers.
QList<int> numbersIn(const QByteArray &indexBytes)
{
    QList<int> numbers;
    for (const IndexRecord &r : parseIndexBytes(indexBytes))
        numbers << r.number;
    return numbers;
}

// Reads the header as it stands in the bin file, which may differ from the record held in a slot
// until the flush.
IndexRecord headerAt(const QByteArray &bin, qint64 offset)
{
    IndexRecord r;
    parseBinEntryHeader(bin.mid(offset, binEntryHeaderSize), &r);
    return r;
}

} // namespace

class TestGroupIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void seventeenthGroupEvictsOldest();
    void failedEvictionFlushGivesNoIndex();
    void groupUsedLastIsKept();
    void indexNumberAt_data();
    void indexNumberAt();
    void renumberRepeatedNumbers();
    void nonAscendingIndexMarksRepair();
    void loadGivesCounts();
    void removalWrite();
    void tornIndex_data();
    void tornIndex();
    void overviewPastIndexMeansCrash_data();
    void overviewPastIndexMeansCrash();
    void arrivingRecordIsNoCrash();
    void appendShortForm();
    void changedRecordGetsFullRewrite();
    void dirtyBitOnDiskIsRewritten();
    void fileChangedBehindOurBack();
    void idleSlotIsReleased();
    void wrongMagicDoesNotBlockFlush();
    void sameValueLeavesSlotClean();
    void lockedRecordStaysUndeleted();
    void resetWritesEmptyIndex();
    void linksAreFollowed();
    void overviewLineCacheAndRewrite();
    void overviewRewriteKeepsBytes_data();
    void overviewRewriteKeepsBytes();
    void defaultsWithoutRecord();
    void numbersByBin();
    void ancestorsSiblingsChildren();

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    // The clock function reads this through the captured object, so a test moves time forward just
    // by adding to it.
    qint64 now = fixedNow;
};

void TestGroupIndex::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    QVERIFY(createConfigDirectories());
}

void TestGroupIndex::init()
{
    Config::resetToDefaults();
    // Reset here and again in cleanup(), so no slot or group of one test is seen by the next, even
    // after a failed check left a test early.
    resetStore();
    now = fixedNow;
    setClockForTesting([this] { return now; });
    messages->clear();
}

void TestGroupIndex::cleanup()
{
    resetStore();
    // An empty function takes the test clock out again.
    setClockForTesting({});
}

// There are 16 slots. Groups 0 to 15 fill them, and loading group 16 forces one out.
void TestGroupIndex::seventeenthGroupEvictsOldest()
{
    QList<Group *> groups;
    for (int i = 1; i <= 17; ++i) {
        // The entries go into the bin file first, because the flush at eviction rewrites the
        // header of the changed record at its offset.
        QList<IndexRecord> list{record(1)};
        groups << folderWith({}, linesFor({1}), QStringLiteral("g%1").arg(i));
        writeBinEntries(groups.last(), list);
        putFile(indexPathOf(groups.last()), indexFileBytes(list));
    }

    // The first group loaded is changed and then not used again: it collects the most misses.
    QVERIFY(indexSetRead(groups[0], 1, true));
    for (int i = 1; i < 16; ++i)
        QVERIFY(indexFor(groups[i]));
    QVERIFY(!indexSlotGroups().contains(groups[16]));
    QVERIFY(indexFor(groups[16]));

    // Taken before any further index call, because a lookup can itself load a group and push
    // another one out.
    const QList<Group *> held = indexSlotGroups();
    QVERIFY(!held.contains(groups[0]));
    for (int i = 1; i <= 16; ++i)
        QVERIFY2(held.contains(groups[i]), qPrintable(groups[i]->rawName));
    // The evicted index was written first.
    const QList<IndexRecord> written = parseIndexBytes(fileBytes(indexPathOf(groups[0])));
    // Nothing here calls flushIndex(), so the Read flag can only have reached the file through the
    // eviction.
    QCOMPARE(written.size(), 1);
    QVERIFY(written.first().has(IndexFlag::Read));
}

// A directory is created where the bin file of group 0 belongs, so the file cannot be opened. Its
// index then cannot be flushed, and its slot must not be taken, because that would lose the
// change.
void TestGroupIndex::failedEvictionFlushGivesNoIndex()
{
    QList<Group *> groups;
    for (int i = 1; i <= 17; ++i)
        groups << folderWith({record(1)}, linesFor({1}), QStringLiteral("g%1").arg(i));
    // A changed record whose bin file cannot be opened cannot be written back.
    QVERIFY(QDir().mkpath(groups[0]->binPath(1)));
    QVERIFY(indexSetRead(groups[0], 1, true));
    for (int i = 1; i < 16; ++i)
        QVERIFY(indexFor(groups[i]));
    // With no slot to be had, the lookup gives null, and the functions built on it report a
    // missing record or a failed change.
    QVERIFY(!indexFor(groups[16]));
    QVERIFY(!indexRecord(groups[16], 1));
    QCOMPARE(indexSetRead(groups[16], 1, true), false);
    // The victim keeps its change for the next try.
    QVERIFY(indexSlotGroups().contains(groups[0]));
    // Still answered from the slot, since the file on the disk never received the flag.
    QVERIFY(indexIsRead(groups[0], 1));
    QVERIFY(messages->texts().contains(QStringLiteral("Unable to open message bin file")));
}

void TestGroupIndex::groupUsedLastIsKept()
{
    QList<Group *> groups;
    for (int i = 1; i <= 17; ++i)
        groups << folderWith({record(1)}, linesFor({1}), QStringLiteral("g%1").arg(i));
    // Loading in order makes group 0 the one unused for longest, and so the next to go.
    for (int i = 0; i < 16; ++i)
        QVERIFY(indexFor(groups[i]));
    // Using the oldest again makes the second one the oldest.
    QVERIFY(indexRecord(groups[0], 1));
    QVERIFY(indexFor(groups[16]));
    const QList<Group *> held = indexSlotGroups();
    QVERIFY(held.contains(groups[0]));
    QVERIFY(!held.contains(groups[1]));
    QVERIFY(held.contains(groups[16]));
}

// Positions count from 1, and a position outside the live records gives 0.
void TestGroupIndex::indexNumberAt_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("number");
    QTest::newRow("first live") << 1 << 7;
    QTest::newRow("second live") << 2 << 9;
    QTest::newRow("past the end") << 3 << 0;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestGroupIndex::indexNumberAt()
{
    QFETCH(int, position);
    // Record 4 is removed and takes up no position, so position 1 is number 7 and position 2 is
    // number 9.
    Group *group = folderWith({record(4, IndexFlag::Removed), record(7), record(9)}, linesFor({7, 9}));
    // The leading colons pick the free function, because inside the class the plain name means
    // this test method.
    QTEST(::indexNumberAt(group, position), "number");
}

// Of several records with one number, the last keeps it and the earlier ones get new numbers above
// the highest in use. Index, Overview and bin headers all have to change together, or a message
// could no longer be found by its number.
void TestGroupIndex::renumberRepeatedNumbers()
{
    QList<IndexRecord> records{record(3), record(3), record(3)};
    Group *group = folderWith({}, {});
    writeBinEntries(group, records);
    putFile(indexPathOf(group), indexFileBytes(records));
    putFile(overviewPathOf(group), "3\tFirst\ta\t<1@x>\t\t\tb\t\t\n"
                                   "3\tSecond\ta\t<2@x>\t\t\tb\t\t\n"
                                   "3\tThird\ta\t<3@x>\t\t\tb\t\t\n");
    // Makes the new numbers start at 11. Counting on from the 3 in the file would risk numbers
    // that were already given out.
    group->highestNumber = 10;

    QVERIFY(indexRenumber(group));
    QCOMPARE(numbersIn(fileBytes(indexPathOf(group))), (QList<int>{3, 11, 12}));
    QCOMPARE(group->highestNumber, 12);
    // The lines are matched to the records by their order among the equal numbers and then sorted
    // by the new ones: Third keeps 3, First becomes 11 and Second becomes 12.
    QCOMPARE(fileBytes(overviewPathOf(group)), QByteArray("3\tThird\ta\t<3@x>\t\t\tb\t\t\n"
                                                          "11\tFirst\ta\t<1@x>\t\t\tb\t\t\n"
                                                          "12\tSecond\ta\t<2@x>\t\t\tb\t\t\n"));
    // Each bin header carries its record's new number, so reading by number still works.
    const QByteArray bin = fileBytes(group->binPath(1));
    QCOMPARE(headerAt(bin, records[0].offset).number, 11);
    QCOMPARE(headerAt(bin, records[1].offset).number, 12);
    QCOMPARE(headerAt(bin, records[2].offset).number, 3);
    // Released after the renumbering.
    QVERIFY(!indexSlotGroups().contains(group));
    QFile binFile(group->binPath(1));
    QVERIFY(binFile.open(QIODevice::ReadOnly));
    // The body still says 3 because writeBinEntries() made it from the old number; only the header
    // was changed.
    QCOMPARE(readFromBin(*group, binFile, records[1].offset, 12, true), QByteArray("body 3\n"));
}

// Number 3 after number 5 breaks the ascending order. The index is still handed out, but the group
// is marked for repair and its stored counts are not replaced with figures from a doubtful file.
void TestGroupIndex::nonAscendingIndexMarksRepair()
{
    Group *group = folderWith({record(5), record(3)}, linesFor({5}));
    // Values that two records could not give, so a recount would show.
    group->messageCount = 42;
    group->unreadCount = 41;
    group->lowestNumber = 7;
    QVERIFY(indexFor(group));
    QVERIFY(group->hasFlag(GroupFlag::NeedsRepair));
    QCOMPARE(group->messageCount, 42);
    QCOMPARE(group->unreadCount, 41);
    QCOMPARE(group->lowestNumber, 7);
}

// Loading counts the live records: 4, 6 and 8 make three messages, only 6 is unread, and 6 and 8
// are flagged.
void TestGroupIndex::loadGivesCounts()
{
    Group *group = folderWith({record(2, IndexFlag::Removed), record(4, IndexFlag::Read),
                               record(6, IndexFlag::Flagged), record(8, IndexFlag::Read | IndexFlag::Flagged)},
                              linesFor({4, 6, 8}));
    group->highestNumber = 3;
    QVERIFY(indexFor(group));
    QCOMPARE(group->messageCount, 3);
    QCOMPARE(group->unreadCount, 1);
    QCOMPARE(group->flaggedCount, 2);
    // The removed record 2 still counts for the lowest number, while indexSummary() below gives 4,
    // the first live one.
    QCOMPARE(group->lowestNumber, 2);
    // Raised from 3, because the group's highest number may not be below one that the index
    // already uses.
    QCOMPARE(group->highestNumber, 8);
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    int first = 0, last = 0, count = 0, unread = 0, flagged = 0;
    QVERIFY(indexSummary(group, &first, &last, &count, &unread, &flagged));
    QCOMPARE((QList<int>{first, last, count, unread, flagged}), (QList<int>{4, 8, 3, 1, 2}));
    QVERIFY(indexMatches(group, 4, 8, 3));
    QVERIFY(!indexMatches(group, 2, 8, 3));
}

void TestGroupIndex::removalWrite()
{
    // One record for each case of the write: a Deleted mark, a removal and a Dirty mark.
    QList<IndexRecord> records{record(1, IndexFlag::Stored | IndexFlag::Deleted), record(2),
                               record(3, IndexFlag::Stored | IndexFlag::Dirty)};
    Group *group = folderWith({}, {});
    writeBinEntries(group, records);
    putFile(indexPathOf(group), indexFileBytes(records));
    putFile(overviewPathOf(group), overviewFileBytes(linesFor({1, 2, 3})));
    group->highestNumber = 3;

    // Removal only marks the record. indexRecord() hides it at once, but the raw record stays in
    // the slot until the flush drops it.
    QVERIFY(indexRemove(group, 2));
    QVERIFY(!indexRecord(group, 2));
    QVERIFY(indexRawRecord(group, 2)->has(IndexFlag::Removed));
    QVERIFY(flushIndex(group, true));

    const QList<IndexRecord> written = parseIndexBytes(fileBytes(indexPathOf(group)));
    QCOMPARE(written.size(), 2);
    QCOMPARE(written[0].number, 1);
    QCOMPARE(written[1].number, 3);
    // Neither mark goes into the file, so record 1 is written without its Deleted flag.
    for (const IndexRecord &r : written)
        QCOMPARE(r.flags & (IndexFlag::Deleted | IndexFlag::Dirty), 0u);
    QCOMPARE(fileBytes(overviewPathOf(group)), overviewFileBytes(linesFor({1, 3})));
    // The removed message's bin header says so; a Dirty record's header was rewritten.
    const QByteArray bin = fileBytes(group->binPath(1));
    QVERIFY(headerAt(bin, records[1].offset).has(IndexFlag::Removed));
    QVERIFY(!headerAt(bin, records[2].offset).has(IndexFlag::Dirty));

    // The next append goes behind what was written.
    IndexRecord next = record(4);
    QVERIFY(indexAppend(group, next));
    // An index record takes 80 bytes, so two kept records end at byte 160. Appending where three
    // records would have ended, at 240, would leave a gap.
    QVERIFY(flushIndex(group, true));
    QCOMPARE(numbersIn(fileBytes(indexPathOf(group))), (QList<int>{1, 3, 4}));
}

// The sizes are not multiples of the 80-byte record: 3 * 80 + 37 = 277 bytes, 80 + 1 = 81 bytes,
// and 79 bytes that hold no whole record.
void TestGroupIndex::tornIndex_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("extraBytes");
    QTest::newRow("80k+37") << 3 << 37;
    QTest::newRow("81 bytes") << 1 << 1;
    QTest::newRow("only a tail") << 0 << 79;
}

void TestGroupIndex::tornIndex()
{
    QFETCH(int, records);
    QFETCH(int, extraBytes);
    QList<IndexRecord> list;
    QList<int> numbers;
    for (int n = 1; n <= records; ++n) {
        list << record(n);
        numbers << n;
    }
    Group *group = folderWith({}, linesFor(numbers));
    // The filler bytes stand for a record cut off in the middle of a write.
    putFile(indexPathOf(group), indexFileBytes(list) + QByteArray(extraBytes, '\xAB'));
    QVERIFY(indexFor(group));
    QCOMPARE(indexNumbers(group), numbers);
    // The whole records before the tail are still good, so a torn tail alone is no reason for a
    // repair.
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));

    // The torn tail cannot take an append; the next write is whole records only.
    list << record(records + 1);
    QVERIFY(indexAppend(group, list.last()));
    QVERIFY(flushIndex(group, true));
    // Appending behind the tail would shift every later record off its 80-byte boundary, so the
    // file must come out without the filler.
    QCOMPARE(fileBytes(indexPathOf(group)), indexFileBytes(list));
}

void TestGroupIndex::overviewPastIndexMeansCrash_data()
{
    QTest::addColumn<QList<int>>("indexNumbers");
    QTest::addColumn<QList<int>>("overviewNumbers");
    QTest::addColumn<bool>("needsRepair");
    QTest::newRow("matching") << QList<int>{1, 2} << QList<int>{1, 2} << false;
    QTest::newRow("line past the index") << QList<int>{1, 2} << QList<int>{1, 2, 3} << true;
    QTest::newRow("empty index, one line") << QList<int>{} << QList<int>{1} << true;
    // The Overview may end before the index does; only a line beyond the last record counts as a
    // sign of a crash.
    QTest::newRow("removed last line gone") << QList<int>{1, 2, 5} << QList<int>{1, 2} << false;
    QTest::newRow("no overview") << QList<int>{1} << QList<int>{} << false;
}

// A store writes the Overview line first, so a line numbered above the last record means the
// program stopped between the two writes.
void TestGroupIndex::overviewPastIndexMeansCrash()
{
    QFETCH(QList<int>, indexNumbers);
    QFETCH(QList<int>, overviewNumbers);
    QList<IndexRecord> list;
    for (int n : indexNumbers)
        list << record(n);
    Group *group = folderWith(list, linesFor(overviewNumbers));
    QVERIFY(indexFor(group));
    QTEST(group->hasFlag(GroupFlag::NeedsRepair), "needsRepair");
}

void TestGroupIndex::arrivingRecordIsNoCrash()
{
    // A store writes its Overview line before the record; loading the index for that
    // record must not take the new line for a crash.
    Group *group = folderWith({record(1)}, linesFor({1, 2}));
    // The files look just like the "line past the index" case above. The difference is that the
    // load happens for record 2 itself, which accounts for the extra line.
    QVERIFY(indexAppend(group, record(2)));
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    QCOMPARE(indexNumbers(group), (QList<int>{1, 2}));
}

// When records were only added, the flush writes just the new ones at the end of the file and
// leaves the rest untouched.
void TestGroupIndex::appendShortForm()
{
    QList<IndexRecord> list{record(1), record(2)};
    Group *group = folderWith(list, linesFor({1, 2}));
    QVERIFY(indexFor(group));
    const quint64 inode = inodeOf(indexPathOf(group));

    for (int n = 3; n <= 5; ++n) {
        IndexRecord r = record(n, IndexFlag::Stored | IndexFlag::Read);
        r.storedTime = quint32(now);
        // A byte in the reserved part must reach the file as it is, which the comparison of whole
        // files shows.
        r.reserved[3] = 0x5A;
        list << r;
        QVERIFY(indexAppend(group, r));
        QVERIFY(flushIndex(group, true));
        QCOMPARE(fileBytes(indexPathOf(group)), indexFileBytes(list));
        // Appended in place: the same file, not a renamed copy.
        QCOMPARE(inodeOf(indexPathOf(group)), inode);
    }
    // A forced flush writes but keeps the slot, unlike the idle flush in idleSlotIsReleased().
    QVERIFY(indexSlotGroups().contains(group));
}

// An append would add record 3 but leave the old form of record 1 in the file, so one changed
// record is enough to call for a full rewrite.
void TestGroupIndex::changedRecordGetsFullRewrite()
{
    QList<IndexRecord> list{record(1), record(2)};
    Group *group = folderWith({}, linesFor({1, 2, 3}));
    writeBinEntries(group, list);
    putFile(indexPathOf(group), indexFileBytes(list));
    const quint64 inode = inodeOf(indexPathOf(group));

    QVERIFY(indexSetFlagged(group, 1, true));
    QVERIFY(indexAppend(group, record(3)));
    QVERIFY(flushIndex(group, true));
    const QList<IndexRecord> written = parseIndexBytes(fileBytes(indexPathOf(group)));
    QCOMPARE(written.size(), 3);
    QVERIFY(written[0].has(IndexFlag::Flagged));
    QVERIFY(!written[0].has(IndexFlag::Dirty));
    // Another inode shows that a new file took the place of the old one.
    QVERIFY(inodeOf(indexPathOf(group)) != inode);
    // The bin header has to agree with the index, so the flag is written there too.
    QVERIFY(headerAt(fileBytes(group->binPath(1)), list[0].offset).has(IndexFlag::Flagged));
}

void TestGroupIndex::dirtyBitOnDiskIsRewritten()
{
    // An older writer left a record marked Dirty in the file: the write-back clears it, so
    // the file must be rewritten rather than appended to.
    QList<IndexRecord> list{record(1, IndexFlag::Stored | IndexFlag::Dirty)};
    Group *group = folderWith({}, linesFor({1, 2}));
    writeBinEntries(group, list);
    putFile(indexPathOf(group), indexFileBytes(list));
    // No setter is called in this test, so the Dirty bit read from the file is the only thing that
    // can ask for the rewrite.
    QVERIFY(indexAppend(group, record(2)));
    QVERIFY(flushIndex(group, true));
    const QList<IndexRecord> written = parseIndexBytes(fileBytes(indexPathOf(group)));
    QCOMPARE(written.size(), 2);
    QVERIFY(!written[0].has(IndexFlag::Dirty));
}

void TestGroupIndex::fileChangedBehindOurBack()
{
    QList<IndexRecord> list{record(1), record(2)};
    Group *group = folderWith(list, linesFor({1, 2, 3}));
    // Loaded while the file still holds two records, so the slot expects its end at byte 160.
    QVERIFY(indexFor(group));
    // Something else cut the file; the append would leave a hole.
    putFile(indexPathOf(group), indexFileBytes({record(1)}));
    list << record(3);
    QVERIFY(indexAppend(group, list.last()));
    QVERIFY(flushIndex(group, true));
    // The file was cut to 80 bytes, so the flush writes all records from the slot, and record 2,
    // lost on the disk, is back.
    QCOMPARE(fileBytes(indexPathOf(group)), indexFileBytes(list));
}

void TestGroupIndex::idleSlotIsReleased()
{
    Group *group = folderWith({record(1)}, linesFor({1, 2}));
    QVERIFY(indexAppend(group, record(2)));
    QVERIFY(flushIndex(group, false));
    // Not due yet: nothing written.
    QCOMPARE(numbersIn(fileBytes(indexPathOf(group))), (QList<int>{1}));
    // Six seconds on the test clock are enough for an unforced flush to write the index and give
    // up the slot.
    now += 6;
    QVERIFY(flushIndex(group, false));
    QCOMPARE(numbersIn(fileBytes(indexPathOf(group))), (QList<int>{1, 2}));
    QVERIFY(!indexSlotGroups().contains(group));
}

// One damaged bin entry must not keep the other changes from being saved: the flush goes through,
// and the group is marked for repair.
void TestGroupIndex::wrongMagicDoesNotBlockFlush()
{
    QList<IndexRecord> list{record(1), record(2)};
    Group *group = folderWith({}, linesFor({1, 2}));
    writeBinEntries(group, list);
    QByteArray bin = fileBytes(group->binPath(1));
    // Overwrites the start of the second entry with the same number of bytes, so the offsets stay
    // right.
    bin.replace(list[1].offset, 4, "XXXX");
    putFile(group->binPath(1), bin);
    putFile(indexPathOf(group), indexFileBytes(list));

    QVERIFY(indexSetRead(group, 1, true));
    QVERIFY(indexSetRead(group, 2, true));
    QVERIFY(flushIndex(group, true));
    QVERIFY(group->hasFlag(GroupFlag::NeedsRepair));
    const QList<IndexRecord> written = parseIndexBytes(fileBytes(indexPathOf(group)));
    // The index takes both changes, while in the bin file only the intact first entry is checked
    // for the new flag.
    QVERIFY(written[0].has(IndexFlag::Read));
    QVERIFY(written[1].has(IndexFlag::Read));
    QVERIFY(headerAt(fileBytes(group->binPath(1)), list[0].offset).has(IndexFlag::Read));
    // The slot is clean again: eviction and reset go through.
    QVERIFY(!indexFor(group)->dirty);
    QVERIFY(indexReset(group));
}

void TestGroupIndex::sameValueLeavesSlotClean()
{
    Group *group = folderWith({record(1, IndexFlag::Stored | IndexFlag::Read)}, linesFor({1}));
    QVERIFY(indexSetRead(group, 1, true));
    // The record already has score 0, so this changes nothing, and neither does the call before
    // it.
    QVERIFY(indexSetScore(group, 1, 0));
    QVERIFY(!indexFor(group)->dirty);
    // Threading sets every parent on each open; an unchanged one must not dirty the slot,
    // or the next flush rewrites every bin header of the group.
    QVERIFY(indexSetParent(group, 1, 0));
    QVERIFY(!indexFor(group)->dirty);
    // A different value does dirty the slot, which shows that the checks above are not passing for
    // want of any tracking.
    QVERIFY(indexSetParent(group, 1, -1));
    QVERIFY(indexFor(group)->dirty);
    QCOMPARE(indexParent(group, 1), -1);
}

void TestGroupIndex::lockedRecordStaysUndeleted()
{
    Group *group = folderWith({record(1, IndexFlag::Stored | IndexFlag::Locked)}, linesFor({1}));
    // Setting the mark reports success although the lock keeps the record as it was, whereas
    // indexRemove() below reports failure. Callers cannot take true here to mean that the message
    // is now deleted.
    QVERIFY(indexSetDeleted(group, 1, true));
    QVERIFY(!indexIsDeleted(group, 1, false));
    QVERIFY(!indexFor(group)->dirty);
    QVERIFY(!indexRemove(group, 1));
    QVERIFY(indexRecord(group, 1));
}

// The reset empties the slot, and the flush then leaves a file of no bytes, since an index has no
// header of its own.
void TestGroupIndex::resetWritesEmptyIndex()
{
    Group *group = folderWith({record(1), record(2)}, linesFor({1, 2}));
    QVERIFY(indexFor(group));
    QVERIFY(indexReset(group));
    QCOMPARE(indexNumbers(group), QList<int>());
    QVERIFY(flushIndex(group, true));
    QCOMPARE(fileBytes(indexPathOf(group)), QByteArray());
}

void TestGroupIndex::linksAreFollowed()
{
    Group *target = folderWith({record(7, IndexFlag::Stored | IndexFlag::Flagged)}, linesFor({7}),
                               QStringLiteral("target"));
    // In a link, accountId holds the id of the target group and serverId the message number in it.
    IndexRecord link = record(1, IndexFlag::Stored | IndexFlag::Link);
    link.accountId = target->id;
    link.serverId = 7;
    Group *group = folderWith({link}, linesFor({1}), QStringLiteral("links"));

    const IndexRecord *followed = indexRecord(group, 1, true);
    QVERIFY(followed);
    QCOMPARE(followed->number, 7);
    // The link itself carries no Flagged bit, so the answer comes from message 7 in the target.
    QVERIFY(indexIsFlagged(group, 1));
    // Without following, the caller gets the link's own record.
    QCOMPARE(indexRecord(group, 1, false)->number, 1);
    // Removing the link leaves the target's message alone.
    QVERIFY(indexRemove(group, 1));
    QVERIFY(indexRecord(target, 7));
    QVERIFY(!indexRecord(group, 1));
}

// A given line replaces the one with the same leading number. With an empty string the call only
// cleans up, keeping the lines that have a live record.
void TestGroupIndex::overviewLineCacheAndRewrite()
{
    Group *group = folderWith({record(1), record(2), record(3)}, linesFor({1, 2, 3}));
    QCOMPARE(indexOverviewLine(group, 2, false), linesFor({2}).first());
    QCOMPARE(indexOverviewLine(group, 9, false), QString());
    const QString replacement = overviewLine(2, QStringLiteral("Changed"), QStringLiteral("m2@x"));
    QVERIFY(indexRewriteOverview(group, replacement));
    QCOMPARE(fileBytes(overviewPathOf(group)),
             overviewFileBytes({linesFor({1}).first(), replacement, linesFor({3}).first()}));
    // The line was read before the change, so the cache must not go on giving the old text.
    QCOMPARE(indexOverviewLine(group, 2, false), replacement);

    // Lines without a record are dropped, and so is everything past the last record.
    putFile(overviewPathOf(group), overviewFileBytes(linesFor({1, 2, 3, 4})));
    QVERIFY(indexRemove(group, 1));
    QVERIFY(indexRewriteOverview(group, QString()));
    QCOMPARE(fileBytes(overviewPathOf(group)), overviewFileBytes(linesFor({2, 3})));
}

// The kept lines go back byte for byte, whatever they hold; only the lines of removed
// messages, blank pieces and the missing last LF change.
void TestGroupIndex::overviewRewriteKeepsBytes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray one = "1\tSubject 1\t\t\t<m1@x>\n";
    // A lone \xe9 followed by a space is not valid UTF-8, so decoding this line and encoding it
    // again would change its bytes.
    const QByteArray two = "2\tCaf\xe9 in Latin-1\t\t\t<m2@x>\n";
    const QByteArray three = "3\tSubject 3\t\t\t<m3@x>\n";
    QTest::newRow("bytes that are not UTF-8") << one + two + three << QByteArray() << two + three;
    QTest::newRow("no LF after the last line") << one + two + three.chopped(1) << QByteArray() << two + three;
    QTest::newRow("blank lines") << one + "\n\n" + two + "\n" + three << QByteArray() << two + three;
    // The replacement comes without an LF and gets one, while the Latin-1 line next to it stays as
    // it was.
    QTest::newRow("a replaced line beside them") << one + two + three
                                                 << QByteArray("3\tChang\xc3\xa9\t\t\t<m3@x>")
                                                 << two + QByteArray("3\tChang\xc3\xa9\t\t\t<m3@x>\n");
}

void TestGroupIndex::overviewRewriteKeepsBytes()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, expected);
    Group *group = folderWith({record(1), record(2), record(3)}, {});
    putFile(overviewPathOf(group), file);
    QVERIFY(indexRemove(group, 1));
    QVERIFY(indexRewriteOverview(group, QString::fromUtf8(replacement)));
    QCOMPARE(fileBytes(overviewPathOf(group)), expected);
}

// Number 5 has no record. Most getters then give false, 0 or -1, but a few answer true: such a
// message counts as deleted, with its receipt handled and no sent copy. The setters return false.
void TestGroupIndex::defaultsWithoutRecord()
{
    Group *group = folderWith({record(1)}, linesFor({1}));
    QCOMPARE(indexIsRead(group, 5), false);
    QCOMPARE(indexNoSentCopy(group, 5), true);
    QCOMPARE(indexReceiptHandled(group, 5), true);
    QCOMPARE(indexIsDeleted(group, 5, true), true);
    QCOMPARE(indexBin(group, 5), -1);
    QCOMPARE(indexScore(group, 5), -1);
    QCOMPARE(indexAccountId(group, 5), -1);
    QCOMPARE(indexColour(group, 5), 0);
    QCOMPARE(indexStoredTime(group, 5), 0u);
    QCOMPARE(indexOriginalGroup(group, 5), nullptr);
    QCOMPARE(indexSetRead(group, 5, true), false);
    QCOMPARE(indexSetScore(group, 5, 3), false);
    // This one asks about a record that does exist; the answer is the size of the bare bin entry
    // header.
    QCOMPARE(indexBinBytes(group, 1, true), qint64(binEntryHeaderSize));
}

// The order is by bin and then by number: 2 in bin 0, 6 in bin 2, then 1 and 3 in bin 5. Record 4,
// which is not Stored, and the removed record 5 are left out.
void TestGroupIndex::numbersByBin()
{
    QList<IndexRecord> list{record(1, IndexFlag::Stored, 5), record(2, IndexFlag::Stored, 0),
                            record(3, IndexFlag::Stored, 5), record(4, IndexFlag::Locked, 0),
                            record(5, IndexFlag::Removed, 1), record(6, IndexFlag::Stored, 2)};
    // With a null second argument, a record of another account is still listed.
    list[2].accountId = 9;
    Group *group = folderWith(list, linesFor({1, 2, 3, 6}));
    QCOMPARE(indexNumbersByBin(group, nullptr), (QList<int>{2, 6, 1, 3}));
    QCOMPARE(indexNumberMap(group, nullptr).keys(), (QList<int>{1, 2, 3, 6}));
    // The plain list leaves nothing out, not even the removed record 5.
    QCOMPARE(indexNumbers(group), (QList<int>{1, 2, 3, 4, 5, 6}));
}

void TestGroupIndex::ancestorsSiblingsChildren()
{
    QList<IndexRecord> list{record(1), record(2), record(3), record(4), record(5)};
    // A parent of -1 ends the climb, so message 1 is the top of the thread.
    list[0].parent = -1;
    list[1].parent = 1;
    list[2].parent = 1;
    list[3].parent = 2;
    list[4].parent = 5; // its own parent: the climb must stop
    Group *group = folderWith(list, linesFor({1, 2, 3, 4, 5}));
    // From 4 the climb goes to 2 and then to 1, and the nearest ancestor comes first.
    QCOMPARE(indexAncestors(group, 4), (QList<int>{2, 1}));
    QCOMPARE(indexAncestors(group, 5), QList<int>());
    // Messages 2 and 3 share parent 1, and the message asked about is not its own sibling.
    QCOMPARE(indexSiblings(group, 2), (QList<int>{3}));
    QCOMPARE(indexSiblings(group, 1), QList<int>());
    // Only direct children count, so 4, a child of 2, is missing.
    QCOMPARE(indexChildren(group, 1), (QList<int>{2, 3}));
}

QTEST_GUILESS_MAIN(TestGroupIndex)
#include "tst_groupindex.moc"
