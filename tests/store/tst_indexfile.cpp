/*
 * Exercises the reading, writing and appending of the Index file, which is a plain run of 80-byte
 * records, and the sums and order checks made over such records. Each test gets a new temporary
 * directory and builds its records with numbered() or recordFive(), so the expected content can be
 * rebuilt at any point and compared field by field or byte by byte. A tail shorter than one record
 * is ignored on reading but still counts towards the file size, and appending depends on that size
 * being what the caller expects.
 */
#include "testfiles.h"
#include "store/binfile.h"
#include "store/indexfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Message 5, Read | Stored, in bin 14 at offset 0x1234, 7 bytes plain, stored
// 2010-12-14 05:15:28 UTC, account 2, no parent yet.
const unsigned char recordFiveBytes[80] = {
    0x05, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00,
    0x07, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x70, 0xFD, 0x06, 0x4D, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

// Has to agree with recordFiveBytes, since goldenFileAfterOneStore() compares the two. Fields that
// are not set here keep the defaults of IndexRecord.
IndexRecord recordFive()
{
    IndexRecord record;
    record.number = 5;
    record.flags = IndexFlag::Read | IndexFlag::Stored;
    record.bin = 14;
    record.offset = 0x1234;
    record.storedLength = 7;
    record.fullLength = 7;
    record.storedTime = 1292303728;
    record.accountId = 2;
    return record;
}

// The same number always gives the same record, which lets a test compare against a new one. For
// example, numbered(3) has bin 3, stored length 30 and full length 60; number 33 would wrap round
// to bin 1.
IndexRecord numbered(qint32 number, quint32 flags = 0)
{
    IndexRecord record;
    record.number = number;
    record.flags = flags;
    record.bin = number % 32;
    record.storedLength = number * 10;
    record.fullLength = number * 20;
    return record;
}

QList<qint32> numbersOf(const QList<IndexRecord> &records)
{
    QList<qint32> numbers;
    for (const IndexRecord &record : records)
        numbers.append(record.number);
    return numbers;
}

} // namespace

class TestIndexFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void goldenFileAfterOneStore();
    void recordCountFromSize_data();
    void recordCountFromSize();
    void missingFileIsEmpty();
    void tornIndexReadsWholeRecords();
    void roundTrip();
    void writeAfterRemoval();
    void writeWithoutRemovalKeepsEverything();
    void noTildeLeftBehind();
    void outOfOrder_data();
    void outOfOrder();
    void appendMatchesFullRewrite();
    void appendRefusedWhenFileChanged_data();
    void appendRefusedWhenFileChanged();
    void binBytes();

private:
    QScopedPointer<QTemporaryDir> dir;
    QString indexPath;
};

// Resetting the pointer deletes the previous directory with its files. The Index itself is not
// created, which missingFileIsEmpty() and the "missing" row of the append test count on.
void TestIndexFile::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    indexPath = dir->filePath(QStringLiteral("Index"));
}

void TestIndexFile::goldenFileAfterOneStore()
{
    QList<IndexRecord> records{recordFive()};
    QVERIFY(writeIndexFile(indexPath, records, false));
    // Compared as spaced hex, so a failure shows which byte differs.
    QCOMPARE(fileBytesOrEmpty(indexPath).toHex(' '),
             QByteArray(reinterpret_cast<const char *>(recordFiveBytes), 80).toHex(' '));
}

// The count is the size divided by 80, rounded down: 160 + 37 = 197 bytes hold two whole records,
// and the 37 bytes left over are not read as a third.
void TestIndexFile::recordCountFromSize_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("short of one") << 79 << 0;
    QTest::newRow("one") << 80 << 1;
    QTest::newRow("one and a byte") << 81 << 1;
    QTest::newRow("two and a torn third") << 160 + 37 << 2;
}

void TestIndexFile::recordCountFromSize()
{
    QFETCH(int, size);
    QFETCH(int, count);
    QByteArray bytes;
    // Adds whole records until there are enough bytes, then cuts to the exact size. For 197 that
    // is three records, 240 bytes, cut in the middle of the third; for 0 the loop does not run.
    for (int i = 1; bytes.size() < size; ++i)
        bytes += numbered(i).toBytes();
    bytes.truncate(size);
    QCOMPARE(parseIndexBytes(bytes).size(), count);

    putFile(indexPath, bytes);
    QList<IndexRecord> records;
    // Starts at a size no file can have, so in the "empty" row a found size of 0 must have been
    // written by the call.
    qint64 found = -1;
    QVERIFY(readIndexFile(indexPath, &records, &found));
    QCOMPARE(records.size(), count);
    // The reported size includes the torn tail, 197 and not 160, so it describes the file as it is
    // on disk and not just the records read.
    QCOMPARE(found, qint64(size));
    for (int i = 0; i < count; ++i)
        QVERIFY(records[i] == numbered(i + 1));
}

void TestIndexFile::missingFileIsEmpty()
{
    // Filled beforehand, to show that reading a missing file clears the list and reports success
    // with size 0 instead of leaving old records in place.
    QList<IndexRecord> records{numbered(1)};
    qint64 size = -1;
    QVERIFY(readIndexFile(indexPath, &records, &size));
    QVERIFY(records.isEmpty());
    QCOMPARE(size, qint64(0));
}

void TestIndexFile::tornIndexReadsWholeRecords()
{
    QList<IndexRecord> written;
    for (int i = 1; i <= 1000; ++i)
        written.append(numbered(i, IndexFlag::Stored));
    QByteArray bytes = indexFileBytes(written);
    bytes.truncate(80 * 1000 - 43); // 999 records and 37 bytes of the next
    putFile(indexPath, bytes);

    QList<IndexRecord> records;
    QVERIFY(readIndexFile(indexPath, &records));
    QCOMPARE(records.size(), 999);
    // Position 998 holds number 999, the last record that fits whole; the cut fell inside number
    // 1000.
    QVERIFY(records.last() == written[998]);
    QCOMPARE(firstOutOfOrder(records), qsizetype(-1));
}

// Nothing may be lost or normalised on the way through the file, not even flag bits that have no
// name or the content of the reserved bytes.
void TestIndexFile::roundTrip()
{
    QList<IndexRecord> records{numbered(1), recordFive(), numbered(9, IndexFlag::Removed),
                               numbered(12, 0xFFFFFFFF)};
    // With the reserved bytes left at their default, a reader or writer that skipped them could
    // pass unnoticed.
    records[3].reserved.fill(0xA5);
    QVERIFY(writeIndexFile(indexPath, records, false));
    const QByteArray first = fileBytesOrEmpty(indexPath);
    QCOMPARE(first.size(), 4 * 80);

    QList<IndexRecord> read;
    QVERIFY(readIndexFile(indexPath, &read));
    QVERIFY(read == records);
    QVERIFY(writeIndexFile(indexPath, read, false));
    QCOMPARE(fileBytesOrEmpty(indexPath), first);
}

// With true as the last argument, the write leaves out records flagged Removed and takes the
// Deleted and Dirty bits off the others. Of 1, 2 and 3 only 1 and 3 reach the file, keeping their
// numbers.
void TestIndexFile::writeAfterRemoval()
{
    QList<IndexRecord> records{numbered(1, IndexFlag::Deleted | IndexFlag::Dirty | IndexFlag::Read),
                               numbered(2, IndexFlag::Removed | IndexFlag::Dirty),
                               numbered(3, IndexFlag::Dirty | IndexFlag::Flagged)};
    QVERIFY(writeIndexFile(indexPath, records, true));

    QList<IndexRecord> read;
    QVERIFY(readIndexFile(indexPath, &read));
    QCOMPARE(numbersOf(read), QList<qint32>({1, 3}));
    QCOMPARE(read[0].flags, quint32(IndexFlag::Read));
    QCOMPARE(read[1].flags, quint32(IndexFlag::Flagged));
    // The slot's own copy loses the same bits, so the next write does not bring them back.
    QCOMPARE(records[0].flags, quint32(IndexFlag::Read));
    // Number 3 is still at position 2 here, though it is at position 1 in the file: the caller's
    // list keeps its removed record, and only the flags are changed in it.
    QCOMPARE(records[2].flags, quint32(IndexFlag::Flagged));
}

// The counterpart of writeAfterRemoval(): with false, the Removed record and the Deleted and Dirty
// bits are all written as they stand.
void TestIndexFile::writeWithoutRemovalKeepsEverything()
{
    QList<IndexRecord> records{numbered(1, IndexFlag::Deleted | IndexFlag::Dirty),
                               numbered(2, IndexFlag::Removed)};
    QVERIFY(writeIndexFile(indexPath, records, false));
    QList<IndexRecord> read;
    QVERIFY(readIndexFile(indexPath, &read));
    QVERIFY(read == records);
}

void TestIndexFile::noTildeLeftBehind()
{
    QList<IndexRecord> records{numbered(1)};
    QVERIFY(writeIndexFile(indexPath, records, false));
    // The second write has an existing Index to replace, which the first one did not.
    QVERIFY(writeIndexFile(indexPath, records, false));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("Index")});
}

// The position is that of the first record whose number is not above the one before it, and the
// first number must be above 0. So 5, 3 gives 1 and 1, 4, 4, 5 gives 2, the second 4; -1 means the
// order is good.
void TestIndexFile::outOfOrder_data()
{
    QTest::addColumn<QList<qint32>>("numbers");
    QTest::addColumn<int>("position");
    QTest::newRow("none") << QList<qint32>{} << -1;
    QTest::newRow("ascending") << QList<qint32>{1, 2, 7} << -1;
    QTest::newRow("5 then 3") << QList<qint32>{5, 3} << 1;
    QTest::newRow("repeated") << QList<qint32>{1, 4, 4, 5} << 2;
    QTest::newRow("zero first") << QList<qint32>{0, 1} << 0;
    QTest::newRow("negative first") << QList<qint32>{-3} << 0;
}

void TestIndexFile::outOfOrder()
{
    QFETCH(QList<qint32>, numbers);
    QFETCH(int, position);
    QList<IndexRecord> records;
    for (qint32 n : numbers)
        records.append(numbered(n));
    QCOMPARE(firstOutOfOrder(records), qsizetype(position));
}

void TestIndexFile::appendMatchesFullRewrite()
{
    QList<IndexRecord> records{numbered(1), numbered(2)};
    QVERIFY(writeIndexFile(indexPath, records, false));
    records.append(recordFive());
    records.append(numbered(6));
    // 160 is the size of the two records already written, and 2 is the position of the first
    // record to add. The result must equal a full rewrite of all four.
    QVERIFY(appendToIndexFile(indexPath, 160, records, 2));
    const QByteArray appended = fileBytesOrEmpty(indexPath);

    QVERIFY(writeIndexFile(indexPath, records, false));
    QCOMPARE(appended, fileBytesOrEmpty(indexPath));
}

// In the "torn" row the expected size matches the real one, so the refusal must come from the size
// itself: 197 is not the 160 bytes that the two earlier records take. An actualSize of -1 means
// that no file is made.
void TestIndexFile::appendRefusedWhenFileChanged_data()
{
    QTest::addColumn<int>("actualSize");
    QTest::addColumn<qint64>("expectedSize");
    QTest::newRow("grown") << 240 << qint64(160);
    QTest::newRow("shrunk") << 80 << qint64(160);
    QTest::newRow("torn") << 160 + 37 << qint64(160 + 37);
    QTest::newRow("missing") << -1 << qint64(0);
}

void TestIndexFile::appendRefusedWhenFileChanged()
{
    QFETCH(int, actualSize);
    QFETCH(qint64, expectedSize);
    QByteArray bytes;
    if (actualSize >= 0) {
        bytes = indexFileBytes({numbered(1), numbered(2), numbered(3)});
        // The third argument lets leftJustified() cut as well as pad. The three records make 240
        // bytes, so the rows just cut or keep them, and the padding is not reached.
        bytes = bytes.leftJustified(actualSize, 'x', true);
        putFile(indexPath, bytes);
    }
    const QList<IndexRecord> records{numbered(1), numbered(2), numbered(3), numbered(4)};
    QVERIFY(!appendToIndexFile(indexPath, expectedSize, records, 2));
    // A refused append must leave the file as it was, and must not create one where none existed.
    if (actualSize >= 0)
        QCOMPARE(fileBytesOrEmpty(indexPath), bytes);
    else
        QVERIFY(!QFile::exists(indexPath));
}

// The two big lengths fit in 31 bits one at a time but not added together: twice 0x7FFFFF00 is
// 4294966784. A sum kept in 32 bits would therefore come out wrong.
void TestIndexFile::binBytes()
{
    IndexRecord big = numbered(1);
    big.bin = 3;
    big.storedLength = 0x7FFFFF00;
    big.fullLength = 0x7FFFFFF0;
    IndexRecord bigRemoved = big;
    bigRemoved.number = 2;
    bigRemoved.flags = IndexFlag::Removed;
    IndexRecord small = numbered(3);
    small.bin = 3;
    small.storedLength = 10;
    small.fullLength = 16;
    IndexRecord elsewhere = numbered(4);
    elsewhere.bin = 4;
    const QList<IndexRecord> records{big, bigRemoved, small, elsewhere};

    // Each record counts for its stored length plus 84 bytes, so the small one adds 94. Passing
    // true leaves out the Removed record, and one of the two big lengths drops out of the sum.
    QCOMPARE(indexBinBytes(records, 3, false), 2 * (0x7FFFFF00LL + 84) + 10 + 84);
    QCOMPARE(indexBinBytes(records, 3, true), 0x7FFFFF00LL + 84 + 10 + 84);
    // The full lengths are added without the extra 84 bytes, and the Removed record is included.
    QCOMPARE(indexBinFullBytes(records, 3), 2 * 0x7FFFFFF0LL + 16);
    // A bin that no record names adds up to 0.
    QCOMPARE(indexBinBytes(records, 5, false), qint64(0));
    QCOMPARE(indexBinFullBytes(records, 5), qint64(0));
}

QTEST_GUILESS_MAIN(TestIndexFile)
#include "tst_indexfile.moc"
