/*
 * Pins down the 80-byte form of an IndexRecord and the conversion of times to 32 bits. A record
 * built in code and a hand-written byte array hold the same data, so writing and reading are each
 * checked against the array and not merely against each other. The round trip then feeds in byte
 * patterns that need not make sense as a record, to show that no bit is lost. Qt Test runs a _data
 * slot first and then calls the slot of the same name once per row.
 */
#include "store/indexrecord.h"

#include <QTest>

namespace {

// Every field set to a distinct value, and the 80 bytes it must occupy (little-endian).
IndexRecord everyFieldRecord()
{
    // The values make a swapped field, a wrong byte order or a lost sign visible: 300 is 0x12C and
    // must come out as 2C 01 00 00, and -2 as FE FF FF FF.
    IndexRecord record;
    record.number = 0x01020304;
    record.flags = 0x80002101;
    record.bin = 17;
    record.offset = 0x00123456;
    record.storedLength = 300;
    record.fullLength = 1000;
    record.storedTime = 0xF0E0D0C0;
    record.sentDate = 0x4D070000;
    record.receivedDate = 0x4D070001;
    record.accountId = 7;
    record.serverId = 0x7FFFFFFF;
    record.parent = -1;
    record.score = -2;
    record.colour = 0x00FF8040;
    record.originalGroupId = 0x0A0B0C0D;
    record.deadline = 0x89ABCDEF;
    // Sixteen 4-byte fields fill bytes 0 to 63, so these bytes, 0x50 to 0x5F, land at 64 to 79.
    for (int i = 0; i < 16; ++i)
        record.reserved[i] = uchar(0x50 + i);
    return record;
}

const unsigned char everyFieldBytes[80] = {
    0x04, 0x03, 0x02, 0x01, // number
    0x01, 0x21, 0x00, 0x80, // flags
    0x11, 0x00, 0x00, 0x00, // bin
    0x56, 0x34, 0x12, 0x00, // offset
    0x2C, 0x01, 0x00, 0x00, // storedLength
    0xE8, 0x03, 0x00, 0x00, // fullLength
    0xC0, 0xD0, 0xE0, 0xF0, // storedTime
    0x00, 0x00, 0x07, 0x4D, // sentDate
    0x01, 0x00, 0x07, 0x4D, // receivedDate
    0x07, 0x00, 0x00, 0x00, // accountId
    0xFF, 0xFF, 0xFF, 0x7F, // serverId
    0xFF, 0xFF, 0xFF, 0xFF, // parent
    0xFE, 0xFF, 0xFF, 0xFF, // score
    0x40, 0x80, 0xFF, 0x00, // colour
    0x0D, 0x0C, 0x0B, 0x0A, // originalGroupId
    0xEF, 0xCD, 0xAB, 0x89, // deadline
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, // reserved
    0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
};

QByteArray goldenBytes()
{
    // The length has to be given: without it the copy would end at the first zero byte, after only
    // six bytes.
    return QByteArray(reinterpret_cast<const char *>(everyFieldBytes), 80);
}

} // namespace

class TestIndexRecord : public QObject
{
    Q_OBJECT
private slots:
    void writesGoldenBytes();
    void readsGoldenBytes();
    void emptyRecordIsZeroes();
    void roundTripCarriesEveryByte_data();
    void roundTripCarriesEveryByte();
    void recordTime_data();
    void recordTime();
};

void TestIndexRecord::writesGoldenBytes()
{
    QCOMPARE(everyFieldRecord().toBytes().toHex(' '), goldenBytes().toHex(' '));
}

void TestIndexRecord::readsGoldenBytes()
{
    const IndexRecord record = IndexRecord::deserialise(everyFieldBytes);
    QVERIFY(record == everyFieldRecord());
    // Checked against literals so that the result does not rest on operator== alone. FF FF FF FF
    // must read as -1 here, while deadline has its top bit set and must stay unsigned.
    QCOMPARE(record.parent, -1);
    QCOMPARE(record.deadline, 0x89ABCDEFu);
}

void TestIndexRecord::emptyRecordIsZeroes()
{
    QCOMPARE(IndexRecord().toBytes(), QByteArray(80, '\0'));
}

void TestIndexRecord::roundTripCarriesEveryByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("golden") << goldenBytes();
    QByteArray allOnes(80, '\xff');
    QTest::newRow("all ones") << allOnes;
    QByteArray ramp(80, '\0');
    // Runs from 1 to 238 (79 * 3 + 1) without wrapping, so all 80 bytes differ and none is zero.
    for (int i = 0; i < 80; ++i)
        ramp[i] = char(i * 3 + 1);
    QTest::newRow("ramp") << ramp;
    // Reserved bytes written by some other version survive a rewrite untouched.
    QByteArray reservedOnly(80, '\0');
    // The second byte is zero, hence the explicit length of 16. Replacing 16 bytes by 16 keeps the
    // array at 80.
    reservedOnly.replace(64, 16, QByteArray("\x01\x00\xfe\x7f reserved\x80\x90\xa0", 16));
    QTest::newRow("reserved only") << reservedOnly;
}

void TestIndexRecord::roundTripCarriesEveryByte()
{
    QFETCH(QByteArray, bytes);
    const IndexRecord record =
        IndexRecord::deserialise(reinterpret_cast<const uchar *>(bytes.constData()));
    QCOMPARE(record.toBytes().toHex(' '), bytes.toHex(' '));
}

void TestIndexRecord::recordTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<quint32>("stored");
    QTest::newRow("epoch") << qint64(0) << 0u;
    QTest::newRow("ordinary") << qint64(1292303728) << 1292303728u;
    QTest::newRow("past 2038") << qint64(0x80000000LL) << 0x80000000u;
    QTest::newRow("last second") << qint64(0xFFFFFFFFLL) << 0xFFFFFFFFu;
    QTest::newRow("after 2106") << qint64(0x100000000LL) << 0u;
    // The low 32 bits are all ones, so plain truncation would give 0xFFFFFFFF. The row above
    // cannot tell truncation from the wanted 0, as its low bits are zero anyway. "far past" does
    // the same job for negative times.
    QTest::newRow("far future") << qint64(0x7FFFFFFFFFFFLL) << 0u;
    QTest::newRow("before 1970") << qint64(-1) << 0u;
    QTest::newRow("far past") << qint64(-0x100000001LL) << 0u;
}

void TestIndexRecord::recordTime()
{
    QFETCH(qint64, seconds);
    QFETCH(quint32, stored);
    // The leading :: is needed because the test slot of the same name hides the function under
    // test.
    QCOMPARE(::recordTime(seconds), stored);
}

QTEST_GUILESS_MAIN(TestIndexRecord)
#include "tst_indexrecord.moc"
