/*
 * Checks how message bodies are appended to bin files, read back, and how changed index records
 * are written over their headers in place. An entry is a four-byte marker, an 80-byte record and
 * the body, which is stored plain or compressed. Appending fills in the record's offset, lengths
 * and Compressed flag, and reading needs that offset and the message number to find and verify the
 * entry. The tests build or damage real files in a temporary directory, then look at the returned
 * bytes, the recorded reports and the repair marks left on a fake owner.
 */
#include "testfiles.h"
#include "messagerecorder.h"
#include "store/binfile.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Stands in for the group that owns the bins. It answers the IMAP question from a plain field and
// counts the repair requests, so a test can tell damage that calls for a repair from a failure
// that does not.
class FakeOwner : public BinOwner
{
public:
    bool imap = false;
    int repairMarks = 0;
    // Counts just those marks that asked for the groups to be written at once, a subset of
    // repairMarks.
    int repairSaves = 0;

    bool isImapGroup() const override { return imap; }
    void markNeedsRepair(bool writeGroupsNow) override
    {
        ++repairMarks;
        repairSaves += writeGroupsNow ? 1 : 0;
    }
};

// Message 1, Read | Stored, bin 14, stored 2010-12-14 05:15:28 UTC, account 2, body
// "Hi!\r\n\r\nx" (8 bytes) stored plain at offset 0.
const unsigned char plainEntryBytes[84 + 8] = {
    'M', 'S', 'G', 'D',
    0x01, 0x00, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x70, 0xFD, 0x06, 0x4D, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    'H', 'i', '!', '\r', '\n', '\r', '\n', 'x',
};

// Makes a record as it stands before an append, with offset and lengths not yet set. The bin
// number 14 is fixed even where a test uses another file: append and read work on the open file
// they are given. The write-back picks its file from the record's bin, so tests of it that use
// another bin must set that field.
IndexRecord freshRecord(qint32 number, quint32 flags = IndexFlag::Read | IndexFlag::Stored)
{
    IndexRecord record;
    record.number = number;
    record.flags = flags;
    record.bin = 14;
    record.storedTime = 1292303728;
    record.accountId = 2;
    return record;
}

// One line repeated to a little over 20000 bytes, which shrinks far below half and so is stored
// compressed at a threshold of 50.
QByteArray compressibleMessage()
{
    QByteArray message = "From: a@example.org\r\nSubject: repeated\r\n\r\n";
    while (message.size() < 20000)
        message += "The same line of text, over and over again.\r\n";
    return message;
}

// Random bytes barely compress, so at a threshold of 50 the body stays plain and its stored length
// equals size. The fixed seed gives the same bytes on every run.
QByteArray randomMessage(int size)
{
    QRandomGenerator generator(1234);
    QByteArray message(size, '\0');
    for (char &byte : message)
        byte = char(generator.bounded(256));
    return message;
}

// Mail-like text of many words in no fixed order, so it compresses as mail does.
QByteArray wordText(qsizetype size)
{
    static const char *const words[] = {"store ", "bin ", "message ", "reads ", "back ",
                                        "whole ", "of ", "the ", "day ", "and "};
    QRandomGenerator generator(77);
    QByteArray text;
    // The loop can overshoot by at most 8 bytes, when "message " and a newline are added at size -
    // 1, so the spare 16 avoid a reallocation.
    text.reserve(size + 16);
    while (text.size() < size) {
        text += words[generator.bounded(10)];
        if (generator.bounded(12) == 0)
            text += '\n';
    }
    text.truncate(size);
    return text;
}

} // namespace

// Each test gets its own directory and recorder. The slot binPath() is a test, while the private
// overload taking a number is a helper that builds a path in the test's directory; not being a
// slot, it is not run as a test.
class TestBinFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void binPath();
    void goldenPlainEntry();
    void secondEntryFollowsFirst();
    void compressionRule_data();
    void compressionRule();
    void bodies_data();
    void bodies();
    void olderCompressedForm();
    void equalLengthsMeanPlain();
    void readFailures_data();
    void readFailures();
    void changedByteInCompressedBody();
    void quietReadsSayNothing();
    void entryPastLimitRefused();
    void entryUpToLimitStored();
    void appendAfterTornEntry();
    void writeBack();
    void writeBackSkipsInvalidHeader();
    void writeBackMissingBinMarksRepair();
    void writeBackCheckBinsPassesDeadBin();

private:
    QString binPath(int bin) const { return binFilePath(dir->path(), bin); }
    QScopedPointer<QTemporaryDir> dir;
    QScopedPointer<MessageRecorder> recorder;
};

void TestBinFile::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    recorder.reset(new MessageRecorder);
    // The setting outlives a single test, and several tests change it, so it is put back to 50
    // before each one.
    Config::setInt(ConfigKey::CompressionThreshold, 50);
}

void TestBinFile::cleanup()
{
    // The old recorder goes before init() makes the next. reset(new ...) alone would construct the
    // new one while the old one still existed.
    recorder.reset();
}

void TestBinFile::binPath()
{
    QCOMPARE(binFilePath(QStringLiteral("/g/Inbox"), 0), QStringLiteral("/g/Inbox/Bin0"));
    QCOMPARE(binFilePath(QStringLiteral("/g/Inbox"), 31), QStringLiteral("/g/Inbox/Bin31"));
}

void TestBinFile::goldenPlainEntry()
{
    // A threshold of 0 turns compression off, so the bytes on disk can be written out by hand.
    Config::setInt(ConfigKey::CompressionThreshold, 0);
    FakeOwner owner;
    QFile file(binPath(14));
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
    // The Compressed bit is set on purpose: the append must clear it, both in the record and in
    // the header it writes, when the body goes in plain.
    IndexRecord record = freshRecord(1, IndexFlag::Read | IndexFlag::Stored | IndexFlag::Compressed);
    QVERIFY(appendToBin(owner, file, QByteArray("Hi!\r\n\r\nx"), record));
    file.close();

    // Compared as hex so that a mismatch prints as readable text.
    QCOMPARE(fileBytesOrEmpty(binPath(14)).toHex(' '),
             QByteArray(reinterpret_cast<const char *>(plainEntryBytes), sizeof plainEntryBytes)
                 .toHex(' '));
    QCOMPARE(record.offset, 0);
    QCOMPARE(record.storedLength, 8);
    QCOMPARE(record.fullLength, 8);
    QVERIFY(!record.has(IndexFlag::Compressed));
    QVERIFY(recorder->reports().isEmpty());
}

void TestBinFile::secondEntryFollowsFirst()
{
    FakeOwner owner;
    QFile file(binPath(3));
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
    IndexRecord first = freshRecord(1);
    IndexRecord second = freshRecord(2);
    const QByteArray big = compressibleMessage();
    QVERIFY(appendToBin(owner, file, QByteArray("first"), first));
    QVERIFY(appendToBin(owner, file, big, second, true));
    // The first entry takes 84 bytes of header and 5 of body, so the second starts at 89.
    QCOMPARE(second.offset, 84 + 5);
    QCOMPARE(file.size(), qint64(84 + 5 + 84 + second.storedLength));

    QCOMPARE(readFromBin(owner, file, first.offset, 1, false), QByteArray("first"));
    QCOMPARE(readFromBin(owner, file, second.offset, 2, false), big);
    // The header on disk is the record as filled in by the append.
    QVERIFY(file.seek(second.offset));
    IndexRecord header;
    QVERIFY(parseBinEntryHeader(file.read(84), &header));
    QVERIFY(header == second);
}

// The limit is the full length times the threshold as a percentage, rounded down, and the
// compressed size must be strictly below it. For 67 bytes at 50 it is 33.5, cut to 33, so 32
// passes and 33 does not. An empty result counts as a failed compression, and a threshold of zero
// or less switches compression off.
void TestBinFile::compressionRule_data()
{
    QTest::addColumn<qint64>("compressedSize");
    QTest::addColumn<qint64>("fullLength");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("exactly half is not below half") << qint64(5000) << qint64(10000) << 50 << false;
    QTest::newRow("one byte under half") << qint64(4999) << qint64(10000) << 50 << true;
    QTest::newRow("quotient truncated") << qint64(33) << qint64(67) << 50 << false;
    QTest::newRow("just under truncated quotient") << qint64(32) << qint64(67) << 50 << true;
    QTest::newRow("empty result") << qint64(0) << qint64(10000) << 50 << false;
    QTest::newRow("threshold off") << qint64(1) << qint64(10000) << 0 << false;
    QTest::newRow("negative threshold") << qint64(1) << qint64(10000) << -5 << false;
    QTest::newRow("any saving at 100") << qint64(9999) << qint64(10000) << 100 << true;
    // 0x7FFFFFFF times 90 does not fit in 32 bits, so this row fails if the product is formed in
    // an int.
    QTest::newRow("no 32-bit overflow") << qint64(0x3FFFFFFF) << qint64(0x7FFFFFFF) << 90 << true;
}

void TestBinFile::compressionRule()
{
    QFETCH(qint64, compressedSize);
    QFETCH(qint64, fullLength);
    QFETCH(int, threshold);
    QFETCH(bool, compressed);
    QCOMPARE(shouldStoreCompressed(compressedSize, fullLength, threshold), compressed);
}

void TestBinFile::bodies_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("imap");
    QTest::addColumn<bool>("compressed");
    QTest::newRow("compressible") << compressibleMessage() << 50 << false << true;
    QTest::newRow("random") << randomMessage(4000) << 50 << false << false;
    // The same message and threshold as the first row: the owner being an IMAP group is enough to
    // keep the body plain.
    QTest::newRow("compressible in IMAP group") << compressibleMessage() << 50 << true << false;
    QTest::newRow("compressible, threshold 0") << compressibleMessage() << 0 << false << false;
    QTest::newRow("8-bit compressible") << QByteArray(5000, '\xe9') << 50 << false << true;
    QTest::newRow("empty message") << QByteArray() << 50 << false << false;
    // Even at 100 the compressed form must be smaller, and one byte can only grow once a length
    // prefix and the zlib framing are added.
    QTest::newRow("tiny") << QByteArray("x") << 100 << false << false;
    QTest::newRow("20 MB of text") << "Subject: large\n\n" + wordText(20 << 20) << 50 << false
                                   << true;
}

void TestBinFile::bodies()
{
    QFETCH(QByteArray, message);
    QFETCH(int, threshold);
    QFETCH(bool, imap);
    QFETCH(bool, compressed);
    Config::setInt(ConfigKey::CompressionThreshold, threshold);
    FakeOwner owner;
    owner.imap = imap;
    QFile file(binPath(7));
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
    // A record arriving with the bit set (a copy from another group) must not keep it.
    IndexRecord record = freshRecord(9, IndexFlag::Stored | IndexFlag::Compressed);
    QVERIFY(appendToBin(owner, file, message, record));

    QCOMPARE(record.has(IndexFlag::Compressed), compressed);
    QCOMPARE(record.fullLength, qint32(message.size()));
    // The stored length counts everything after the header, including the length prefix of a
    // compressed body.
    QCOMPARE(file.size(), qint64(84) + record.storedLength);
    const QByteArray body = fileBytesOrEmpty(binPath(7)).mid(84);
    if (compressed) {
        // Holds because the rows that expect compression all use a threshold of 50.
        QVERIFY(record.storedLength < record.fullLength / 2);
        // A compressed body is what qCompress() produces: the full length as four big-endian
        // bytes, then the zlib stream. That lets qUncompress() take it as it is.
        QCOMPARE(qFromBigEndian<quint32>(body.constData()), quint32(message.size()));
        QCOMPARE(qUncompress(body), message);
    } else {
        QCOMPARE(body, message);
    }
    QCOMPARE(readFromBin(owner, file, 0, 9, false), message);
    QVERIFY(recorder->reports().isEmpty());
}

void TestBinFile::olderCompressedForm()
{
    QByteArray message;
    while (message.size() < 1000)
        message += "older stores kept no length prefix ";
    message.truncate(1000);
    // Dropping the first four bytes removes the length prefix and leaves the bare zlib stream.
    const QByteArray stream = qCompress(message).mid(4);

    // The Compressed flag is left off. The reader can tell this form just by the stored and full
    // lengths being different, and it has to take the inflated size from the record.
    IndexRecord record = freshRecord(4, IndexFlag::Stored);
    record.storedLength = qint32(stream.size());
    record.fullLength = 1000;
    QFile file(binPath(2));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write("MSGD" + record.toBytes() + stream) > 0);
    QVERIFY(file.flush());

    FakeOwner owner;
    QCOMPARE(readFromBin(owner, file, 0, 4, false), message);
    QVERIFY(recorder->reports().isEmpty());
}

// The flag claims compression but both lengths are 5, and the lengths win: the body is returned as
// it stands. Going by the flag would try to inflate plain text.
void TestBinFile::equalLengthsMeanPlain()
{
    IndexRecord record = freshRecord(4, IndexFlag::Compressed);
    record.storedLength = 5;
    record.fullLength = 5;
    QFile file(binPath(2));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write("MSGD" + record.toBytes() + "hello") > 0);
    QVERIFY(file.flush());
    FakeOwner owner;
    QCOMPARE(readFromBin(owner, file, 0, 4, false), QByteArray("hello"));
}

void TestBinFile::readFailures_data()
{
    QTest::addColumn<QByteArray>("fileBytes");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("report");
    QTest::addColumn<bool>("needsRepair");

    IndexRecord record = freshRecord(6);
    record.storedLength = 5;
    record.fullLength = 5;
    // A complete entry of 89 bytes: 84 of header and 5 of body. The rows below damage it or read
    // it at the wrong place.
    const QByteArray good = "MSGD" + record.toBytes() + "hello";

    // A record that points outside its bin is damage the repair must see, as a wrong magic.
    QTest::newRow("negative offset") << good << qint64(-1)
                                     << "Unable to seek to message in bin file" << true;
    // A file may be positioned past its end, so the seek succeeds and the failure shows up in the
    // read. That is why the report differs from the negative offset.
    QTest::newRow("offset past the end") << good << qint64(500)
                                         << "Unable to read message from bin file" << true;
    // 50 bytes stop inside the 84-byte header. The next row's 86 hold the whole header but only 2
    // of the 5 body bytes.
    QTest::newRow("truncated header") << good.left(50) << qint64(0)
                                      << "Unable to read message from bin file" << true;
    QTest::newRow("truncated body") << good.left(86) << qint64(0)
                                    << "Unable to read message from bin file" << true;
    QByteArray badMagic = good;
    badMagic[0] = 'm';
    QTest::newRow("wrong magic") << badMagic << qint64(0)
                                 << "Message has invalid header in bin file" << true;
    // The entry itself is intact and belongs to message 6; readFailures() asks for 7 on this row.
    // The number in the header must match, or a stale offset would hand out someone else's
    // message.
    QTest::newRow("another message's entry") << good << qint64(0)
                                             << "Message has invalid header in bin file" << true;
    // There are enough bytes after offset 3 for a whole header, so it is the marker check that
    // fails, not the read.
    QTest::newRow("offset inside the entry") << good + good << qint64(3)
                                             << "Message has invalid header in bin file" << true;

    // The record claims almost 2 GB while 5 bytes follow, so its length cannot be trusted without
    // regard to what the file holds.
    IndexRecord huge = record;
    huge.storedLength = 0x7FFFFFF0;
    huge.fullLength = 0x7FFFFFF0;
    QTest::newRow("length beyond the file") << "MSGD" + huge.toBytes() + "hello" << qint64(0)
                                            << "Unable to read message from bin file" << true;
    IndexRecord negative = record;
    negative.storedLength = -5;
    QTest::newRow("negative length") << "MSGD" + negative.toBytes() << qint64(0)
                                     << "Unable to read message from bin file" << true;

    IndexRecord packed = record;
    packed.flags |= IndexFlag::Compressed;
    packed.storedLength = 12;
    packed.fullLength = 100;
    // A compressed body that does not decode is damaged bytes: the repair must see to it.
    QTest::newRow("corrupt compressed body")
        << "MSGD" + packed.toBytes() + QByteArray("\x00\x00\x00\x64garbage!", 12) << qint64(0)
        << "Decompression failure when reading message" << true;
    // Here the prefix claims 0x7FFFFFF0 bytes while the record says 100.
    QTest::newRow("absurd length prefix")
        << "MSGD" + packed.toBytes() + QByteArray("\x7f\xff\xff\xf0\x78\x9c\x03\x00\x00\x00\x00\x01", 12)
        << qint64(0) << "Decompression failure when reading message" << true;
    // Different lengths without the Compressed flag select the older form, whose output size comes
    // from the record, and -20 is no usable size. This is the one row that expects no repair mark.
    IndexRecord older = record;
    older.storedLength = 8;
    older.fullLength = -20;
    QTest::newRow("older form with negative length")
        << "MSGD" + older.toBytes() + "garbage!" << qint64(0)
        << "Unable to read message from bin file" << false;
}

void TestBinFile::readFailures()
{
    QFETCH(QByteArray, fileBytes);
    QFETCH(qint64, offset);
    QFETCH(QString, report);
    QFETCH(bool, needsRepair);
    QFile file(binPath(1));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QCOMPARE(file.write(fileBytes), fileBytes.size());
    QVERIFY(file.flush());

    FakeOwner owner;
    // Wrapping the tag in a QByteArray compares its text; two plain char pointers would compare
    // addresses.
    const qint32 expected = QByteArray(QTest::currentDataTag()) == "another message's entry" ? 7 : 6;
    QCOMPARE(readFromBin(owner, file, offset, expected, false), QByteArray());
    // Exactly one report per failed read, at warning level, while the number of repair marks is
    // left open.
    QCOMPARE(recorder->texts(), QStringList{report});
    QCOMPARE(recorder->reports().first().level, int(MessageWarning));
    QCOMPARE(owner.repairMarks > 0, needsRepair);
}

// zlib's check value guards a compressed body: a byte changed anywhere in it gives the
// message back as stored or nothing, and nothing marks the group for repair; changed bytes
// are never served as the message.
void TestBinFile::changedByteInCompressedBody()
{
    Config::setInt(ConfigKey::CompressionThreshold, 50);
    const QByteArray message = wordText(6000);
    QFile file(binPath(3));
    QVERIFY(file.open(QIODevice::ReadWrite));
    FakeOwner owner;
    IndexRecord record = freshRecord(9);
    QVERIFY(appendToBin(owner, file, message, record));
    QVERIFY(record.has(IndexFlag::Compressed));
    QVERIFY(file.flush());
    // Keeps an undamaged copy of the whole entry, from which each round starts again.
    const QByteArray entry = [&file] {
        file.seek(0);
        return file.readAll();
    }();
    int caught = 0;
    for (qsizetype at = binEntryHeaderSize; at < entry.size(); ++at) {
        QByteArray changed = entry;
        // Flips one bit, a different one from byte to byte. At index 84, the first byte of the
        // length prefix, 84 % 8 is 4, so the mask is 0x10. The XOR cannot leave the byte
        // unchanged.
        changed[at] = char(changed[at] ^ (1 << (at % 8)));
        QVERIFY(file.resize(0) && file.seek(0));
        QCOMPARE(file.write(changed), changed.size());
        QVERIFY(file.flush());
        // A new owner for each round, so that a mark belongs to this changed byte and not to an
        // earlier one.
        FakeOwner reader;
        const QByteArray read = readFromBin(reader, file, 0, 9, true);
        QVERIFY2(read.isEmpty() || read == message, qPrintable(QString::number(at)));
        // The two go together: an empty result must have marked the group, and a good one must not
        // have.
        QCOMPARE(reader.repairMarks > 0, read.isEmpty());
        caught += read.isEmpty() ? 1 : 0;
    }
    // Only a change to the length prefix's spare high bits can leave the body readable.
    QVERIFY(caught >= entry.size() - binEntryHeaderSize - 4);
}

// The last argument silences the report but not the repair mark, so damage found during a quiet
// read is still passed on to the owner.
void TestBinFile::quietReadsSayNothing()
{
    QFile file(binPath(1));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.write("MSGX" + freshRecord(6).toBytes()) > 0);
    QVERIFY(file.flush());
    FakeOwner owner;
    QCOMPARE(readFromBin(owner, file, 0, 6, true), QByteArray());
    QCOMPARE(readFromBin(owner, file, 200, 6, true), QByteArray());
    QVERIFY(recorder->reports().isEmpty());
    // The wrong magic and the offset past the end.
    QCOMPARE(owner.repairMarks, 2);
}

void TestBinFile::entryPastLimitRefused()
{
    Config::setInt(ConfigKey::CompressionThreshold, 0);
    QFile file(binPath(20));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Sparse: no disk space is used for the hole.
    const qint64 start = maxBinPosition - 84 - 10 + 1;
    QVERIFY(file.resize(start));
    QVERIFY(file.seek(start));
    FakeOwner owner;
    IndexRecord record = freshRecord(1);
    QVERIFY(!appendToBin(owner, file, QByteArray(10, 'x'), record));
    QCOMPARE(recorder->texts(), QStringList{QStringLiteral("Failed to write to message bin file")});
    // A refused append leaves nothing behind: the file keeps its length and the record its offset
    // of 0.
    QCOMPARE(file.size(), start);
    QCOMPARE(record.offset, 0);
}

void TestBinFile::entryUpToLimitStored()
{
    Config::setInt(ConfigKey::CompressionThreshold, 0);
    QFile file(binPath(20));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // One byte lower than in the test before, so the entry ends exactly at maxBinPosition. The
    // limit itself is allowed.
    const qint64 start = maxBinPosition - 84 - 10;
    QVERIFY(file.resize(start));
    QVERIFY(file.seek(start));
    FakeOwner owner;
    IndexRecord record = freshRecord(1);
    QVERIFY(appendToBin(owner, file, QByteArray(10, 'x'), record));
    QCOMPARE(qint64(record.offset), start);
    QCOMPARE(readFromBin(owner, file, record.offset, 1, false), QByteArray(10, 'x'));
}

void TestBinFile::appendAfterTornEntry()
{
    FakeOwner owner;
    const QByteArray third = randomMessage(300);
    {
        QFile file(binPath(5));
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
        IndexRecord one = freshRecord(1);
        IndexRecord two = freshRecord(2);
        QVERIFY(appendToBin(owner, file, QByteArray("one"), one));
        // Random bytes are stored plain, so this body really takes 500 bytes and the cut after 200
        // falls inside it.
        QVERIFY(appendToBin(owner, file, randomMessage(500), two));
    }
    // A kill in the middle of the second entry's body.
    QFile torn(binPath(5));
    QVERIFY(torn.resize(84 + 3 + 84 + 200));

    QFile file(binPath(5));
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
    IndexRecord three = freshRecord(3);
    QVERIFY(appendToBin(owner, file, third, three));
    // The new entry starts at the actual end of the file, 371, after the remains of the second.
    // Working the place out from record two's lengths would give 671 and leave a gap.
    QCOMPARE(qint64(three.offset), qint64(84 + 3 + 84 + 200));
    QCOMPARE(readFromBin(owner, file, 0, 1, false), QByteArray("one"));
    QCOMPARE(readFromBin(owner, file, three.offset, 3, false), third);
    QVERIFY(recorder->reports().isEmpty());
}

void TestBinFile::writeBack()
{
    Config::setInt(ConfigKey::CompressionThreshold, 0);
    FakeOwner owner;
    QList<IndexRecord> records;
    {
        QFile file(binPath(14));
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
        for (int i = 1; i <= 3; ++i) {
            IndexRecord record = freshRecord(i, IndexFlag::Stored);
            QVERIFY(appendToBin(owner, file, QByteArray("body ") + QByteArray::number(i), record));
            records.append(record);
        }
    }
    const QByteArray before = fileBytesOrEmpty(binPath(14));
    // Only this record is marked Dirty, so the other two entries must stay as they are.
    records[1].flags |= IndexFlag::Read | IndexFlag::Flagged | IndexFlag::Dirty;
    records[1].score = -40;
    // The reserved bytes have to reach the bin too, just as the record holds them.
    records[1].reserved[15] = 0x99;
    QVERIFY(writeBackDirtyRecords(owner, dir->path(), records, false));

    // Dirty is cleared before the header is written, since the comparison below finds on disk the
    // same bytes that the record now gives.
    QVERIFY(!records[1].has(IndexFlag::Dirty));
    const QByteArray after = fileBytesOrEmpty(binPath(14));
    QCOMPARE(after.size(), before.size());
    const qint64 at = records[1].offset;
    // Each entry is 84 + 6 = 90 bytes, so the second starts at 90. Bytes 94 to 173 change; the
    // marker before them and everything after them stay the same.
    QCOMPARE(after.left(at + 4), before.left(at + 4));
    QCOMPARE(after.mid(at + 4, 80), records[1].toBytes());
    QCOMPARE(after.mid(at + 84), before.mid(at + 84));
    QVERIFY(recorder->reports().isEmpty());
}

void TestBinFile::writeBackSkipsInvalidHeader()
{
    FakeOwner owner;
    QList<IndexRecord> records;
    {
        QFile file(binPath(9));
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Append));
        for (int i = 1; i <= 2; ++i) {
            IndexRecord record = freshRecord(i, IndexFlag::Stored);
            record.bin = 9;
            QVERIFY(appendToBin(owner, file, QByteArray("message"), record));
            records.append(record);
        }
    }
    // Record 1 points at the second entry (a stale offset), record 2 is fine.
    records[0].offset = records[1].offset;
    records[0].flags |= IndexFlag::Dirty | IndexFlag::Read;
    records[1].flags |= IndexFlag::Dirty | IndexFlag::Replied;
    const QByteArray before = fileBytesOrEmpty(binPath(9));
    // One record that cannot be written does not fail the call or hold up the others.
    QVERIFY(writeBackDirtyRecords(owner, dir->path(), records, true));

    QCOMPARE(recorder->texts(), QStringList{QStringLiteral("Message has invalid header in bin file")});
    QCOMPARE(owner.repairSaves, 1);
    // The skipped record loses its Dirty flag as well, so the next write-back does not try it
    // again.
    QVERIFY(!records[0].has(IndexFlag::Dirty));
    QVERIFY(!records[1].has(IndexFlag::Dirty));
    const QByteArray after = fileBytesOrEmpty(binPath(9));
    QCOMPARE(after.mid(records[1].offset + 4, 80), records[1].toBytes());
    // The real header of message 1 is left alone: its new Read flag does not reach the bin.
    QCOMPARE(after.left(records[1].offset), before.left(records[1].offset));
}

void TestBinFile::writeBackMissingBinMarksRepair()
{
    FakeOwner owner;
    IndexRecord record = freshRecord(1, IndexFlag::Dirty);
    record.bin = 11;
    record.storedLength = 10;
    QList<IndexRecord> records{record};
    // Records into a bin that is gone are damage for the repair, not a failing disk: the
    // rest of the index is still written.
    QVERIFY(writeBackDirtyRecords(owner, dir->path(), records, true));
    QCOMPARE(recorder->texts(), QStringList{QStringLiteral("Unable to open message bin file")});
    QVERIFY(owner.repairMarks > 0);
    // Opening a missing file for reading and writing would normally create it. An empty bin must
    // not appear here, as it would hide the fact that the bin is gone.
    QVERIFY(!QFile::exists(binPath(11)));
}

void TestBinFile::writeBackCheckBinsPassesDeadBin()
{
    FakeOwner owner;
    // Bin 11 is missing here too, but this record is marked Removed and has no stored length set.
    // It is passed over without a report.
    IndexRecord removed = freshRecord(1, IndexFlag::Dirty | IndexFlag::Removed);
    removed.bin = 11;
    IndexRecord outside = freshRecord(2, IndexFlag::Dirty);
    // No file exists for bin 40 either, and this record is passed over just as quietly although it
    // is not marked Removed.
    outside.bin = 40;
    QList<IndexRecord> records{removed, outside};
    QVERIFY(writeBackDirtyRecords(owner, dir->path(), records, true));
    QVERIFY(recorder->reports().isEmpty());
    QVERIFY(!QFile::exists(binPath(11)));
}

QTEST_GUILESS_MAIN(TestBinFile)
#include "tst_binfile.moc"
