// Compaction of bin files and the disk-usage figures.
#include "maintenancefixture.h"
#include "testfiles.h"

#include "store/binmaintenance.h"
#include "store/indexfile.h"
#include "toolkit/settings/config.h"

#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

using namespace maintenancefixture;
using namespace storefixture;

namespace {

// Tells a file left alone from one replaced by a new file with equal bytes, which a comparison of
// contents cannot. Gives 0 if the file cannot be examined.
quint64 inodeOf(const QString &path)
{
    // The word struct is needed because stat names a function as well.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_ino;
}

} // namespace

class TestCompaction : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void removedEntriesDropped();
    void fullyIndexedBinUntouched();
    void binWithoutRecordsDeleted();
    void strayBytesDropped();
    void tornEntryStopsCompaction();
    void groupAwaitingRepairLeftAlone();
    void staleHeaderDoesNotReplaceRecord();
    void windowServedBetweenBins_data();
    void windowServedBetweenBins();
    void diskUsage();
    void diskUsagePastTwoGiB();

private:
    Group *newFolder();

};

void TestCompaction::initTestCase()
{
    startProcess();
}

void TestCompaction::init()
{
    startTest();
}

void TestCompaction::cleanup()
{
    endTest();
}

// Six messages stored on one day, so they share bin 15. Odd numbers get compressible bodies and
// even ones incompressible: message 1 is made with 30, message 2 with 1000, message 6 with 3000.
// Flushed at the end, since the tests work on the files themselves.
Group *TestCompaction::newFolder()
{
    auto *group = new Group(QStringLiteral("Compacted"), GroupType::Folder);
    made.append(group);
    for (int i = 1; i <= 6; ++i) {
        const QByteArray id = "<c" + QByteArray::number(i) + "@x>";
        storeOn(group, 0, mail(id, "Message " + QByteArray::number(i),
                               i % 2 ? compressible(30 * i) : incompressible(500 * i, quint32(i))),
                i % 3 == 0, i == 4);
    }
    group->flush(true);
    return group;
}

void TestCompaction::removedEntriesDropped()
{
    Group *group = newFolder();
    QVERIFY(group->deleteMessage(2, false, true, true));
    QVERIFY(group->deleteMessage(5, false, true, true));
    QVERIFY(group->flush(true));
    // Taken after the deletions, so it holds messages 1, 3, 4 and 6, the ones that must survive.
    const Snapshot expected = snapshot(group);
    const qint64 before = QFileInfo(group->binPath(15)).size();

    QVERIFY(compactBin(group, 15));
    QVERIFY(QFileInfo(group->binPath(15)).size() < before);
    // The new bin is written beside the old one under this name; none may be left behind.
    QVERIFY(!QFileInfo::exists(group->binPath(15) + QLatin1Char('~')));
    // The Index on the disk already names the new offsets.
    const QList<IndexRecord> onDisk =
        parseIndexBytes(fileBytes(group->filePath(QStringLiteral("Index"))));
    // If the bin holds the indexed entries and nothing else, its size is the sum of their headers
    // and stored bodies. One removed entry kept, or one gap, would make the file larger.
    qint64 sum = 0;
    for (const IndexRecord &r : onDisk)
        sum += binEntryHeaderSize + r.storedLength;
    QCOMPARE(QFileInfo(group->binPath(15)).size(), sum);
    // Makes the next snapshot read the Index file again, so wrong offsets there cannot hide behind
    // records still in memory.
    indexDropAllSlotsForTesting();
    QString why;
    QVERIFY2(sameMessages(snapshot(group), expected, &why), qPrintable(why));
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    QCOMPARE(messages->texts(), QStringList());
}

void TestCompaction::fullyIndexedBinUntouched()
{
    Group *group = newFolder();
    const QByteArray before = fileBytes(group->binPath(15));
    const quint64 inode = inodeOf(group->binPath(15));
    QVERIFY(group->compact());
    // With no removed entry there is nothing to gain, so the bin must be the very same file and
    // not an equal copy.
    QCOMPARE(inodeOf(group->binPath(15)), inode);
    QCOMPARE(fileBytes(group->binPath(15)), before);
}

void TestCompaction::binWithoutRecordsDeleted()
{
    Group *group = newFolder();
    for (int n = 1; n <= 6; ++n)
        QVERIFY(group->deleteMessage(n, false, true, true));
    QVERIFY(group->flush(true));
    // Deleting messages only marks their entries; the file itself goes when the group is
    // compacted.
    QVERIFY(QFileInfo::exists(group->binPath(15)));
    QVERIFY(group->compact());
    QVERIFY(!QFileInfo::exists(group->binPath(15)));
}

void TestCompaction::strayBytesDropped()
{
    Group *group = newFolder();
    const Snapshot expected = snapshot(group);
    const QByteArray clean = fileBytes(group->binPath(15));
    // The length is given because the literal holds a NUL; without it the array would end after
    // MSG.
    putFile(group->binPath(15), clean + QByteArray("MSG\0stray MS M", 14));
    QVERIFY(compactBin(group, 15));
    // Each entry is still indexed here, yet the 14 stray bytes are reason enough to rewrite. What
    // remains equals the bin from before, byte for byte.
    QCOMPARE(fileBytes(group->binPath(15)), clean);
    indexDropAllSlotsForTesting();
    QString why;
    QVERIFY2(sameMessages(snapshot(group), expected, &why), qPrintable(why));
}

void TestCompaction::tornEntryStopsCompaction()
{
    Group *group = newFolder();
    // Leaves a removed entry in the bin, so the compaction has something to drop and would
    // otherwise rewrite it.
    QVERIFY(group->deleteMessage(1, false, true, true));
    QVERIFY(group->flush(true));
    // A message cut off by a crash, then the next day's... here the same bin's next store.
    QFile bin(group->binPath(15));
    QVERIFY(bin.open(QIODevice::WriteOnly | QIODevice::Append));
    IndexRecord torn;
    torn.number = 99;
    torn.flags = IndexFlag::Stored;
    torn.bin = 15;
    QVERIFY(appendToBin(*group, bin, incompressible(4000, 9), torn));
    bin.close();
    // Closed first, so that the size includes what was still buffered. The body does not compress,
    // so cutting 1000 bytes falls inside it and leaves its header whole, promising more bytes than
    // the file has.
    QVERIFY(bin.resize(bin.size() - 1000));
    const QByteArray before = fileBytes(group->binPath(15));

    // Copying on past a cut body could lose messages, so the compaction gives up: the old bin
    // stays as it was, the half-made file goes and the group is marked for repair.
    QVERIFY(!compactBin(group, 15));
    QCOMPARE(fileBytes(group->binPath(15)), before);
    QVERIFY(group->hasFlag(GroupFlag::NeedsRepair));
    QVERIFY(!QFileInfo::exists(group->binPath(15) + QLatin1Char('~')));
    QCOMPARE(messages->texts(), QStringList{"Unable to read message bin file"});
}

void TestCompaction::groupAwaitingRepairLeftAlone()
{
    Group *group = newFolder();
    for (int n = 1; n <= 6; ++n)
        QVERIFY(group->deleteMessage(n, false, true, true));
    QVERIFY(group->flush(true));
    // Without this mark the bin would be deleted, as in binWithoutRecordsDeleted. With it,
    // compact() still returns true but touches nothing, so the repair finds the entries.
    group->markNeedsRepair(false);
    QVERIFY(group->compact());
    QVERIFY(QFileInfo::exists(group->binPath(15)));
}

void TestCompaction::staleHeaderDoesNotReplaceRecord()
{
    Group *group = newFolder();
    QVERIFY(group->deleteMessage(1, false, true, true));
    QVERIFY(group->flush(true));
    const IndexRecord three = recordOf(group, 3);
    // An older copy of message 3 that nobody marked removed.
    QFile bin(group->binPath(15));
    QVERIFY(bin.open(QIODevice::WriteOnly | QIODevice::Append));
    // Has the number and flags of message 3 and lies behind the entry the index points to. A
    // compaction that went by number alone, letting the last header win, would give message 3 the
    // old text.
    IndexRecord stale = three;
    QVERIFY(appendToBin(*group, bin, mail("<old3@x>", "Old three"), stale));
    bin.close();
    const QByteArray expected = storedBytes(group, 3);

    QVERIFY(group->compact());
    indexDropAllSlotsForTesting();
    QCOMPARE(storedBytes(group, 3), expected);
    // The index and its bins disagree: the repair is to sort it out.
    QVERIFY(group->hasFlag(GroupFlag::NeedsRepair));
}

void TestCompaction::windowServedBetweenBins_data()
{
    QTest::addColumn<bool>("deleteGroup");
    QTest::newRow("events served") << false;
    QTest::newRow("group deleted meanwhile") << true;
}

// Messages stored on three days lie in three bins, each with removed entries: the window's
// events are served after each bin is rewritten whole, never inside one, and a group gone
// meanwhile ends the compaction.
void TestCompaction::windowServedBetweenBins()
{
    QFETCH(bool, deleteGroup);
    auto *group = new Group(QStringLiteral("Days"), GroupType::Folder);
    made.append(group);
    for (int i = 1; i <= 9; ++i) {
        const QByteArray id = "<d" + QByteArray::number(i) + "@x>";
        // The day is (i - 1) / 3 in whole numbers: messages 1 to 3 fall on day 0, 4 to 6 on day 1,
        // 7 to 9 on day 2. Deleting 2, 5 and 8 then leaves one removed entry in each bin.
        storeOn(group, (i - 1) / 3, mail(id, "Day message " + QByteArray::number(i), compressible(40 * i)));
    }
    for (int n : {2, 5, 8})
        QVERIFY(group->deleteMessage(n, false, true, true));
    QVERIFY(group->flush(true));
    QList<int> rewritten;
    setCompactionStepHookForTesting([&rewritten](CompactionStep step, int bin) {
        if (step == CompactionStep::NewBinInPlace)
            rewritten.append(bin);
    });
    // What was rewritten when each turn of the event loop came.
    QList<int> seenAtTurns;
    // Turns null when the group is deleted; the plain pointer group would then dangle.
    QPointer<Group> watched(group);
    QTimer turn;
    // An interval of 0 fires on each turn of the event loop, so each time the compaction serves
    // events leaves an entry in seenAtTurns.
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        seenAtTurns.append(int(rewritten.size()));
        // Strikes after the first of three bins, the point where the compaction would go on using
        // the group. The check of watched keeps a later turn from deleting it twice.
        if (deleteGroup && rewritten.size() == 1 && watched)
            QVERIFY(watched->deleteGroup(false, true));
    });
    turn.start();
    QVERIFY(group->compact());
    turn.stop();
    // The hook refers to the local list rewritten, so it must be taken out before this function
    // returns.
    setCompactionStepHookForTesting({});
    QVERIFY(!seenAtTurns.isEmpty());
    if (deleteGroup) {
        QVERIFY(!watched);
        // The two bins still to do were left alone, and compact() returned true all the same.
        QCOMPARE(rewritten.size(), 1);
        // The group is gone, so the checks below must not run on it.
        return;
    }
    QCOMPARE(rewritten.size(), 3);
    // Each of the three rewrites came in a turn of its own.
    for (int done : {1, 2, 3})
        QVERIFY(seenAtTurns.contains(done));
    for (int n : {1, 3, 4, 6, 7, 9})
        QVERIFY(!group->messageData(n, true).isEmpty());
    QCOMPARE(messages->texts(), QStringList());
}

void TestCompaction::diskUsage()
{
    Group *group = newFolder();
    // Starts at -1, which no real size can be, so a figure left unset would show.
    qint64 indexed = -1, files = -1, full = -1;
    group->diskUsage(indexed, files, full);
    QCOMPARE(files, QFileInfo(group->binPath(15)).size());
    // Nothing was removed, so the indexed entries with their headers fill the file exactly.
    QCOMPARE(indexed, files);
    qint64 raw = 0;
    for (int n = 1; n <= 6; ++n)
        raw += storedBytes(group, n).size();
    // The full figure counts the messages uncompressed and without entry headers.
    QCOMPARE(full, raw);
}

void TestCompaction::diskUsagePastTwoGiB()
{
    auto *group = new Group(QStringLiteral("Huge"), GroupType::Folder);
    made.append(group);
    QList<IndexRecord> records;
    for (int bin = 1; bin <= 3; ++bin) {
        IndexRecord r;
        r.number = bin;
        r.flags = IndexFlag::Stored;
        r.bin = bin;
        // 0x7FFFFF00 is 2147483392, just under the limit of a signed 32-bit number. One record
        // fits, but the sum of two does not, so a total kept in 32 bits would overflow.
        r.storedLength = 0x7FFFFF00;
        r.fullLength = 0x7FFFFF00;
        records << r;
    }
    putFile(group->filePath(QStringLiteral("Index")), indexFileBytes(records));
    // Bin 3 gets no file although the Index names it: the indexed figure counts three entries, the
    // file figure two.
    for (int bin = 1; bin <= 2; ++bin) {
        QFile file(group->binPath(bin));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(qint64(0x7FFFFF00) + binEntryHeaderSize)); // sparse
    }
    qint64 indexed = 0, files = 0, full = 0;
    group->diskUsage(indexed, files, full);
    // The full figure is 3 * 2147483392 = 6442450176; the indexed one adds three entry headers to
    // that.
    QCOMPARE(indexed, 3 * (qint64(0x7FFFFF00) + binEntryHeaderSize));
    QCOMPARE(full, 3 * qint64(0x7FFFFF00));
    QCOMPARE(files, 2 * (qint64(0x7FFFFF00) + binEntryHeaderSize));
}

QTEST_MAIN(TestCompaction)
#include "tst_compaction.moc"
