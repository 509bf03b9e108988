// Rebuilding a group from its bin files after the Index, the Overview or the bins were
// damaged; the housekeeping pass; the scan for lost group directories.
#include "maintenancefixture.h"
#include "scriptedprompts.h"
#include "testfiles.h"

#include "store/binmaintenance.h"
#include "store/grouplist.h"
#include "store/grouprepair.h"
#include "store/indexfile.h"
#include "store/lostgroups.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/showmessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace maintenancefixture;
using namespace storefixture;

namespace {

// Accounts all named "Acc" whose transfers' stops and holds are written down, each hold
// with the number of boxes shown before it.
class RecordedTransfers final : public MadeUpAccounts, public AccountTransfers
{
public:
    // The recorder is borrowed, not owned, and has to outlive this object because it is read again
    // at each hold.
    explicit RecordedTransfers(const MessageRecorder *messages)
        : messages(messages)
    {
    }

    QString accountName(const Account *) override { return QStringLiteral("Acc"); }
    void abortTransfers(Account *a) override
    {
        calls << QStringLiteral("abort %1").arg(accountNumber(a));
    }
    void suspendTransfers(Account *, bool on) override
    {
        // The bool is written as 1 or 0. The box count is taken at the moment of the call, which
        // lets a test prove that a box appeared between the hold and its release.
        calls << QStringLiteral("suspend %1 after %2 boxes").arg(on).arg(messages->texts().size());
    }

    // Aborts and holds share one list, so their order relative to each other can be compared as
    // well.
    QStringList calls;

private:
    const MessageRecorder *messages;
};

const QString groupName = QStringLiteral("Damaged");

// The wording is the same for any number, so a single loss reads "1 messages".
QString completedWithLoss(int lost)
{
    return QStringLiteral("Repair of group 'Damaged' completed - %1 messages may have been lost")
        .arg(lost);
}

// The repair's one report box: the loss or the success, then what the bins held that the
// index did not list.
QString repairReport(int lost, int recovered)
{
    QString text = lost == 0 ? QStringLiteral("Repair of group 'Damaged' completed successfully")
                             : completedWithLoss(lost);
    // Both parts can appear together: with one lost and one recovered, the loss sentence comes
    // first and the second sentence follows after an LF in the same box.
    if (recovered != 0)
        text += QStringLiteral("\n%1 messages were found that the group's index did not list; "
                               "they have been added to the group")
                    .arg(recovered);
    return text;
}

// Writes an entry straight into a bin without telling the group, so the index does not list it.
// The record has no Read flag, so once recovered the message counts as unread.
void appendEntry(Group *group, int bin, int number, const QByteArray &raw)
{
    QFile file(group->binPath(bin));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    IndexRecord record;
    record.number = number;
    record.flags = IndexFlag::Stored;
    record.bin = bin;
    record.storedTime = quint32(fixedNow);
    QVERIFY(appendToBin(*group, file, raw, record));
}

// Everything from the given position on moves back by the length of the inserted bytes, so the
// offsets the index holds for those entries no longer match.
void insertBytes(const QString &path, qint64 at, const QByteArray &bytes)
{
    QByteArray all = fileBytes(path);
    all.insert(at, bytes);
    putFile(path, all);
}

// Reads the header from the disk, not from the index. The offset is that of the entry's magic, and
// the parse result is not checked, so it must point at an entry known to exist.
IndexRecord headerAt(const QString &path, qint64 offset)
{
    IndexRecord record;
    parseBinEntryHeader(fileBytes(path).mid(offset, binEntryHeaderSize), &record);
    return record;
}

// Swaps the number before the first TAB and keeps the rest, so "3\tExtra" with 7 gives "7\tExtra".
// The line must contain a TAB.
QString renumbered(const QString &line, int number)
{
    return QString::number(number) + line.mid(line.indexOf(QLatin1Char('\t')));
}

} // namespace

// Each test builds a group, harms its files behind the group's back, runs the repair and then
// reads everything again from the disk. Groups are entered in the list "made" as soon as they
// exist, before any check can end the test early. QObject has to stay the first base class for
// moc.
class TestRepair : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void damagedStore_data();
    void damagedStore();
    void forgedEntryInsideAMessage_data();
    void forgedEntryInsideAMessage();
    void unreadableCountedOncePerScan();
    void indexPastItsBin_data();
    void indexPastItsBin();
    void undeleteThenCompaction();
    void lockedAndDeletedLosesDeleted();
    void autoRepairs_data();
    void autoRepairs();
    void damagedImapGroupEmptied();
    void lostGroups_data();
    void lostGroups();
    void noLostGroups();

private:
    Group *fixture();

};

void TestRepair::initTestCase()
{
    startProcess();
}

// Sets the threshold anew before each row, so a test that changes it, as the forged entry one
// does, has no effect on the next.
void TestRepair::init()
{
    startTest();
    Config::setInt(ConfigKey::CompressionThreshold, 50);
}

void TestRepair::cleanup()
{
    endTest();
}

// Six messages over bins 13, 14 and 15: a compressed one, an 8-bit one, an incompressible
// one, with Read, Flagged and Replied among them; written out as a flush leaves them.
Group *TestRepair::fixture()
{
    auto *group = new Group(groupName, GroupType::Folder);
    made.append(group);
    // The second argument picks the bin counted down from 15: 2 means Bin13, 1 means Bin14 and 0
    // means Bin15. Messages 1 and 2 thus share Bin13, 3 and 4 share Bin14, and 5 and 6 share
    // Bin15. The tests rely on 2 and 6 being the second entry of their bins.
    storeOn(group, 2, mail("<m1@x>", "One"));
    storeOn(group, 2, mail("<m2@x>", "Two", compressible(400)), true, true);
    storeOn(group, 1, mail("<m3@x>", "Three"), false, false, true);
    storeOn(group, 1, mail("<m4@x>", "Four", "Caf\xe9 \xff\n"));
    storeOn(group, 0, mail("<m5@x>", "Five", incompressible(3000, 5)));
    storeOn(group, 0, mail("<m6@x>", "Six", "Last one.\n"));
    group->flush(true);
    return group;
}

void TestRepair::damagedStore_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("lost");
    // Entries the bins hold that the index did not list: added and said.
    QTest::addColumn<int>("recovered");
    QTest::newRow("nothing damaged") << "none" << 0 << 0;
    QTest::newRow("Index and Overview deleted") << "files" << 0 << 0;
    QTest::newRow("stray bytes between entries") << "stray" << 0 << 0;
    // The cut header counts as one loss because it looks like the start of an entry, though all
    // six messages of the group come back.
    QTest::newRow("torn header followed by an entry") << "tornheader" << 1 << 0;
    QTest::newRow("torn last entry") << "torn" << 1 << 0;
    // Message 6 is torn and lost, and the entry written after it is found, so this row has both a
    // loss and a recovery.
    QTest::newRow("torn entry followed by later appends") << "tornappend" << 1 << 1;
    QTest::newRow("bad zlib stream") << "zlib" << 1 << 0;
    QTest::newRow("duplicate numbers") << "duplicate" << 0 << 1;
    QTest::newRow("entry without record") << "orphan" << 0 << 1;
}

// Takes a snapshot of the intact group, applies one kind of damage and edits the snapshot to what
// the repair should leave. The repaired group is then compared with it as a later run would see
// it: messages, lookup by id, counters and the number given to the next message.
void TestRepair::damagedStore()
{
    QFETCH(QString, damage);
    QFETCH(int, lost);
    QFETCH(int, recovered);
    Group *group = fixture();
    const Snapshot before = snapshot(group);
    QCOMPARE(before.size(), 6);
    const QByteArray indexBefore = fileBytes(group->filePath(QStringLiteral("Index")));
    const QByteArray overviewBefore = fileBytes(group->filePath(QStringLiteral("Overview")));
    // The offsets are noted while the index is still intact; the damage below is placed with them.
    const IndexRecord two = recordOf(group, 2);
    const IndexRecord six = recordOf(group, 6);
    QCOMPARE(two.bin, 13);
    QCOMPARE(six.bin, 15);
    // Forgets the index held in memory, so the repair has to work from the files as they are
    // damaged below.
    indexDropAllSlotsForTesting();

    Snapshot expected = before;
    const QByteArray extra = mail("<extra@x>", "Extra");
    if (damage == "files") {
        QVERIFY(QFile::remove(group->filePath(QStringLiteral("Index"))));
        QVERIFY(QFile::remove(group->filePath(QStringLiteral("Overview"))));
    } else if (damage == "stray") {
        // The length is given because the second byte is NUL, where the literal would otherwise
        // end; 19 takes in the literal's closing NUL too. Message 2 now starts 19 bytes after the
        // place the index names, and must still be found without any loss.
        insertBytes(group->binPath(13), two.offset, QByteArray("M\0MS\x01MSG garbage \xff", 19));
    } else if (damage == "tornheader") {
        // A header cut off after 30 bytes, then the next store's entry right behind it.
        insertBytes(group->binPath(13), two.offset,
                    QByteArray(binMagic, binMagicSize) + recordOf(group, 1).toBytes().left(26));
    } else if (damage == "torn") {
        QFile bin(group->binPath(15));
        // Leaves the full header of message 6 but only five bytes of its body. It is the last
        // entry of the bin, so nothing else is cut.
        QVERIFY(bin.resize(six.offset + binEntryHeaderSize + 5));
        expected.remove(6);
    } else if (damage == "tornappend") {
        QFile bin(group->binPath(15));
        QVERIFY(bin.resize(six.offset + binEntryHeaderSize + 5));
        expected.remove(6);
        // The new entry starts where the body of 6 broke off, inside the length that the header of
        // 6 still claims. A scan that trusted this length would jump over it. Its number 7 is
        // free, so it keeps it.
        appendEntry(group, 15, 7, extra);
        Stored seven{extra, IndexFlag::Stored, Message(extra).overviewLine(7), "<extra@x>"};
        expected.insert(7, seven);
    } else if (damage == "zlib") {
        QVERIFY(two.has(IndexFlag::Compressed));
        QByteArray bin = fileBytes(group->binPath(13));
        // Aims at the middle of the compressed body. XOR with a value other than zero changes each
        // of the eight bytes, and the length stays the same, so the header and the neighbouring
        // entries remain intact.
        const qint64 middle = two.offset + binEntryHeaderSize + 4 + two.storedLength / 2;
        for (int i = 0; i < 8; ++i)
            bin[middle + i] = char(bin.at(middle + i) ^ 0x5A);
        putFile(group->binPath(13), bin);
        expected.remove(2);
    } else if (damage == "duplicate") {
        // The message the Index named keeps its number; only the stranger moves.
        appendEntry(group, 15, 3, extra);
        expected.insert(7, Stored{extra, IndexFlag::Stored,
                                  renumbered(Message(extra).overviewLine(3), 7), "<extra@x>"});
    } else if (damage == "orphan") {
        // Unlike the duplicate, this entry has a number nobody uses, so it is added under the
        // number it carries.
        appendEntry(group, 15, 7, extra);
        expected.insert(7, Stored{extra, IndexFlag::Stored, Message(extra).overviewLine(7),
                                  "<extra@x>"});
    }
    // Measured after the damage, so the later comparison shows what the repair itself did to the
    // bin.
    const qint64 binSizeBefore = QFileInfo(group->binPath(13)).size();

    messages->clear();
    QVERIFY(group->repair(false, false));
    // Exactly two boxes are expected, one at the start and one with the whole outcome. The extra
    // parentheses protect the commas in the braces from the macro.
    QCOMPARE(messages->texts(),
             (QStringList{QStringLiteral("Repair initiated for group 'Damaged'"),
                          repairReport(lost, recovered)}));
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));

    // What a later run sees: nothing kept in memory.
    indexDropAllSlotsForTesting();
    const Snapshot after = snapshot(group);
    QString why;
    QVERIFY2(sameMessages(after, expected, &why), qPrintable(why));
    QVERIFY2(idsFindOnlyTheirCopies(group, after, &why), qPrintable(why));
    QCOMPARE(group->messageCount, int(expected.size()));
    QCOMPARE(group->lowestNumber, expected.firstKey());
    // Not an exact match, because the highest number may stay above the last message left. After
    // the torn entry the last one is 5, and the group may still stand at 6.
    QVERIFY(group->highestNumber >= expected.lastKey());
    // Counted from the expected flags rather than taken from the old group, since lost and
    // recovered messages both change the number of unread ones.
    int unread = 0;
    for (const Stored &s : expected)
        unread += (s.flags & IndexFlag::Read) ? 0 : 1;
    QCOMPARE(group->unreadCount, unread);

    if (damage == "none" || damage == "files") {
        // With no harm done to the bins, the rebuilt files must equal the flushed ones byte for
        // byte, not just list the same messages.
        QCOMPARE(fileBytes(group->filePath(QStringLiteral("Index"))), indexBefore);
        QCOMPARE(fileBytes(group->filePath(QStringLiteral("Overview"))), overviewBefore);
    }
    if (damage == "zlib") {
        // An entry that cannot be decompressed is marked in its header and left in place; the bin
        // is neither shortened nor rewritten without it.
        QCOMPARE(QFileInfo(group->binPath(13)).size(), binSizeBefore);
        QVERIFY(headerAt(group->binPath(13), two.offset).has(IndexFlag::Unreadable));
    }
    // The next store follows on from what the repair found.
    const int next = group->storeMessageData(mail("<after@x>", "After"), false, nullptr, 0, 0,
                                             false, false, false, 0, 0, false);
    // A number in use must not be given out again, even when the highest one came from a recovered
    // entry.
    QVERIFY(next > expected.lastKey());
    QCOMPARE(storedBytes(group, next), mail("<after@x>", "After"));
}

void TestRepair::forgedEntryInsideAMessage_data()
{
    // A message whose body carries a complete bin entry of its own making; one byte of the
    // carrier's magic is then damaged, so the scan reads on inside its body.
    QTest::addColumn<int>("forgedNumber");
    QTest::newRow("forged entry under a number of its own") << 40;
    QTest::newRow("forged entry under the carrier's number") << 2;
    // In all three rows the outcome is the same: the carrier is lost, and the forged entry neither
    // appears as a message nor replaces message 1.
    QTest::newRow("forged entry under another message's number") << 1;
}

// Guards against mail content being taken for a stored message. The forged entry carries the
// magic, a plausible record and a full body, and after the damage it is the first thing that looks
// like an entry after message 1.
void TestRepair::forgedEntryInsideAMessage()
{
    QFETCH(int, forgedNumber);
    // Stored plain, so the forged bytes stand in the bin as they were sent.
    Config::setInt(ConfigKey::CompressionThreshold, 0);
    auto *group = new Group(groupName, GroupType::Folder);
    made.append(group);
    const QByteArray forged = mail("<bank@x>", "Your account", "Please confirm your password.\n");
    IndexRecord record;
    record.number = forgedNumber;
    record.flags = IndexFlag::Stored | IndexFlag::Read;
    // Bin and lengths agree with where the entry will lie and how long it is, so the record cannot
    // be turned down merely for contradicting itself.
    record.bin = 15;
    record.storedTime = quint32(fixedNow);
    record.storedLength = qint32(forged.size());
    record.fullLength = qint32(forged.size());
    const QByteArray carrier = mail("<carrier@x>", "Carrier",
                                    "Quoted below.\n" + QByteArray(binMagic, binMagicSize)
                                        + record.toBytes() + forged);
    // The numbers are checked because the rows depend on them: 2 has to be the carrier and 1 an
    // ordinary message.
    QCOMPARE(storeOn(group, 0, mail("<m1@x>", "One")), 1);
    QCOMPARE(storeOn(group, 0, carrier), 2);
    QCOMPARE(storeOn(group, 0, mail("<m3@x>", "Three")), 3);
    QVERIFY(group->flush(true));
    // Taken before the damage, then reduced by the carrier, so messages 1 and 3 must come back
    // exactly as they were.
    Snapshot expected = snapshot(group);
    expected.remove(2);
    const IndexRecord two = recordOf(group, 2);
    indexDropAllSlotsForTesting();
    QByteArray bin = fileBytes(group->binPath(15));
    // Makes sure the offset really points at the carrier's magic before a byte there is
    // overwritten.
    QCOMPARE(bin.mid(two.offset, binMagicSize), QByteArray(binMagic, binMagicSize));
    bin[two.offset] = 'N';
    putFile(group->binPath(15), bin);

    messages->clear();
    QVERIFY(group->repair(false, false));
    // The second text has no sentence about found messages, which shows that the forged entry was
    // not counted as recovered.
    QCOMPARE(messages->texts(),
             (QStringList{QStringLiteral("Repair initiated for group 'Damaged'"),
                          completedWithLoss(1)}));
    indexDropAllSlotsForTesting();
    const Snapshot after = snapshot(group);
    QString why;
    QVERIFY2(sameMessages(after, expected, &why), qPrintable(why));
}

// The lists name the messages still readable after the repair. A wrong offset loses nothing
// because the bin itself is whole, the cut bin loses 6, and the missing bin loses both 5 and 6.
void TestRepair::indexPastItsBin_data()
{
    // Message 6 is the last entry of Bin15, which also holds message 5.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("offset past the bin's end") << "offset" << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("bin cut before the last entry") << "cut" << QList<int>{1, 2, 3, 4, 5};
    QTest::newRow("bin file gone") << "gone" << QList<int>{1, 2, 3, 4};
}

// Covers damage that shows only when a message is read: first how the group notices it, then that
// other changes can still be saved, and last that the repair settles it.
void TestRepair::indexPastItsBin()
{
    QFETCH(QString, damage);
    QFETCH(QList<int>, kept);
    Group *group = fixture();
    const IndexRecord six = recordOf(group, 6);
    QCOMPARE(six.bin, 15);
    QVERIFY(group->flush(true));
    indexDropAllSlotsForTesting();
    const QString binPath = group->binPath(15);
    if (damage == "offset") {
        const QString indexPath = group->filePath(QStringLiteral("Index"));
        QList<IndexRecord> records = parseIndexBytes(fileBytes(indexPath));
        QCOMPARE(records.last().number, 6);
        // Only the Index is changed. The offset points 1000 bytes beyond the end of Bin15 while
        // the entry stays where it was.
        records.last().offset = qint32(QFileInfo(binPath).size() + 1000);
        putFile(indexPath, indexFileBytes(records));
    } else if (damage == "cut") {
        QFile bin(binPath);
        // Cuts right at the start of message 6, so not even its header is left, and message 5
        // stays complete.
        QVERIFY(bin.resize(six.offset));
    } else {
        QVERIFY(QFile::remove(binPath));
    }

    // Found by the read that runs past the end.
    QVERIFY(indexFor(group));
    // Loading the index does not compare offsets with the bin sizes, so the group is not marked
    // yet. The failed read of message 6 returns nothing and sets the mark.
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    QVERIFY(group->messageData(6, true).isEmpty());
    QVERIFY(group->hasFlag(GroupFlag::NeedsRepair));
    // The damaged record does not keep the rest of the index from being written.
    QVERIFY(group->setRead(6, true));
    QVERIFY(group->setRead(1, true));
    QVERIFY(group->flush(true));

    messages->clear();
    QVERIFY(group->repair(false, false));
    // Follows from the list: 6 - 6 = 0 for the wrong offset, 6 - 5 = 1 for the cut bin and 6 - 4 =
    // 2 for the missing one.
    const int lost = 6 - int(kept.size());
    QCOMPARE(messages->texts(),
             (QStringList{QStringLiteral("Repair initiated for group 'Damaged'"),
                          lost == 0 ? QStringLiteral("Repair of group 'Damaged' completed successfully")
                                    : completedWithLoss(lost)}));
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    indexDropAllSlotsForTesting();
    QCOMPARE(indexNumbers(group), kept);
    for (const int number : kept)
        QVERIFY2(!group->messageData(number, true).isEmpty(), qPrintable(QString::number(number)));
    // The reads in the loop would have set the mark again if one of the offsets still ran past its
    // bin.
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    // The Read mark was set between the damage and the repair, and rebuilding the index must not
    // lose it.
    QVERIFY(indexIsRead(group, 1));
}

// The first repair marks the broken entry as Unreadable, and the second then meets an entry
// already marked. Both must report exactly one loss: a marked entry is neither left out of the
// count nor counted a second time.
void TestRepair::unreadableCountedOncePerScan()
{
    Group *group = fixture();
    const IndexRecord two = recordOf(group, 2);
    QByteArray bin = fileBytes(group->binPath(13));
    const qint64 middle = two.offset + binEntryHeaderSize + 4 + two.storedLength / 2;
    bin[middle] = char(bin.at(middle) ^ 0x5A);
    bin[middle + 1] = char(bin.at(middle + 1) ^ 0x5A);
    putFile(group->binPath(13), bin);
    // With true as the first argument the expected texts hold only the final report, without the
    // box that announces the start.
    for (int round = 0; round < 2; ++round) {
        messages->clear();
        QVERIFY(group->repair(true, false));
        QCOMPARE(messages->texts(), QStringList{completedWithLoss(1)});
    }
    QByteArray marked = fileBytes(group->binPath(13));
    // Only the header's flags changed on the disk.
    IndexRecord header = headerAt(group->binPath(13), two.offset);
    QVERIFY(header.has(IndexFlag::Unreadable));
    header.flags &= ~quint32(IndexFlag::Unreadable);
    // Puts the header back with the mark cleared, just behind the magic where the record lies. If
    // the whole bin then equals the damaged one, the two repairs changed nothing but that flag.
    marked.replace(two.offset + binMagicSize, IndexRecordLayout::Size, header.toBytes());
    QCOMPARE(marked, bin);
}

// A deleted message keeps its body in the bin with Removed set in the header, which is what makes
// bringing it back possible. The test follows message 3 through deletion, repair and compaction,
// and the final content must equal the snapshot taken before the deletion.
void TestRepair::undeleteThenCompaction()
{
    Group *group = fixture();
    const Snapshot before = snapshot(group);
    const IndexRecord three = recordOf(group, 3);
    QVERIFY(group->deleteMessage(3, false, true, true));
    QVERIFY(group->flush(true));
    QVERIFY(headerAt(group->binPath(14), three.offset).has(IndexFlag::Removed));

    // The second argument asks for removed entries to be taken back in; the tests that pass false
    // do not delete anything first.
    QVERIFY(group->repair(true, true));
    QVERIFY(group->hasMessage(3));
    // Bytes the index does not account for, so that the compaction rewrites the bin.
    putFile(group->binPath(14), fileBytes(group->binPath(14)) + "stray");
    // The header must lose Removed as well, or compaction drops the body brought back.
    QVERIFY(group->compact());
    indexDropAllSlotsForTesting();
    QString why;
    QVERIFY2(sameMessages(snapshot(group), before, &why), qPrintable(why));
}

// Starts from a bin alone, without storing through the group, so the flags in the entry header are
// what the repair has to go by. Locked and Deleted contradict each other, and Locked wins.
void TestRepair::lockedAndDeletedLosesDeleted()
{
    auto *group = new Group(groupName, GroupType::Folder);
    made.append(group);
    QFile bin(group->binPath(0));
    QVERIFY(bin.open(QIODevice::WriteOnly));
    IndexRecord record;
    record.number = 1;
    record.flags = IndexFlag::Stored | IndexFlag::Locked | IndexFlag::Deleted | IndexFlag::Read;
    QVERIFY(appendToBin(*group, bin, mail("<locked@x>", "Locked"), record));
    bin.close();
    QVERIFY(group->repair(true, false));
    indexDropAllSlotsForTesting();
    const quint32 flags = recordOf(group, 1).flags;
    QVERIFY(flags & IndexFlag::Locked);
    QVERIFY(!(flags & IndexFlag::Deleted));
    // The bin has one entry, so its header is at offset 0. The flag must go there too, or a later
    // rebuild from the bin would read it again.
    QVERIFY(!headerAt(group->binPath(0), 0).has(IndexFlag::Deleted));
}

void TestRepair::autoRepairs_data()
{
    QTest::addColumn<bool>("autoRepairs");
    QTest::newRow("AutoRepairs on") << true;
    QTest::newRow("AutoRepairs off") << false;
}

// The same marked group with the setting on and off. Off means that nothing happens at all: the
// mark stays, the Overview is not rebuilt and no box appears, though the call still returns true.
void TestRepair::autoRepairs()
{
    QFETCH(bool, autoRepairs);
    Config::setBool(ConfigKey::AutoRepairs, autoRepairs);
    Group *group = fixture();
    const Snapshot before = snapshot(group);
    indexDropAllSlotsForTesting();
    QVERIFY(QFile::remove(group->filePath(QStringLiteral("Overview"))));
    // The missing Overview does not count by itself here; the mark is what puts the group forward
    // for repair.
    group->markNeedsRepair(true);
    messages->clear();

    QVERIFY(repairDamagedGroups());
    QCOMPARE(group->hasFlag(GroupFlag::NeedsRepair), !autoRepairs);
    QCOMPARE(QFile::exists(group->filePath(QStringLiteral("Overview"))), autoRepairs);
    if (!autoRepairs) {
        QCOMPARE(messages->texts(), QStringList());
        return;
    }
    QCOMPARE(messages->texts(),
             (QStringList{QStringLiteral("Repair initiated for group 'Damaged'"),
                          QStringLiteral("Repair of group 'Damaged' completed successfully")}));
    QString why;
    QVERIFY2(sameMessages(snapshot(group), before, &why), qPrintable(why));
}

// An IMAP group is not rebuilt from its bins but emptied, with its UID state reset to zero.
// Transfers of the account are stopped and held while this happens, so the order of the calls
// matters as much as the result.
void TestRepair::damagedImapGroupEmptied()
{
    Config::setBool(ConfigKey::AutoRepairs, true);
    RecordedTransfers accounts(messages.get());
    // The one object serves as both the accounts and their transfers. It is declared before the
    // installer, so it is still alive when the installer is destroyed.
    InstalledAccounts installed(accounts, nullptr, &accounts);

    auto *group = new Group(QStringLiteral("Work"), GroupType::IMAPFolder, {.account = account(7)});
    made.append(group);
    group->uidValidity = 1234;
    group->highestUid = 99;
    storeOn(group, 0, mail("<imap1@x>", "One"));
    storeOn(group, 0, mail("<imap2@x>", "Two"));
    group->flush(true);
    // The files are intact; the mark alone is enough to have the contents discarded.
    group->markNeedsRepair(true);
    messages->clear();

    QVERIFY(repairDamagedGroups());
    // The abort comes first, then the hold with no box shown yet, then the release once the
    // warning has appeared.
    QCOMPARE(accounts.calls, (QStringList{"abort 7", "suspend 1 after 0 boxes", "suspend 0 after 1 boxes"}));
    QCOMPARE(messages->texts(),
             QStringList{"Inconsistencies detected in group Acc:Work - discarding cached contents"});
    QCOMPARE(messages->reports().first().level, int(MessageWarning));
    QCOMPARE(group->uidValidity, 0u);
    QCOMPARE(group->highestUid, 0u);
    QCOMPARE(group->messageCount, 0);
    QCOMPARE(group->highestNumber, 0);
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    QVERIFY(!QFile::exists(group->binPath(15)));
    // The zeroed UID values must reach the disk as well, or a restart would bring back the old
    // ones for a group that is now empty.
    QCOMPARE(fileBytes(group->filePath(QStringLiteral("IMAP"))), QByteArray("0\n0\n"));
    // Message ids have to leave the shared table too, otherwise a lookup would lead to a message
    // that no longer exists.
    QVERIFY(messageIdTable().findMessagesById(QStringLiteral("imap1@x")).isEmpty());
    // Numbering starts again at 1, in line with the highest number having gone back to 0.
    QCOMPARE(storeOn(group, 0, mail("<imap3@x>", "Three")), 1);
}

// A Group file holds the name, the type and the account number on one line each, with a TAB in the
// name written as an escape. If it is absent or does not parse, "Untitled", 65 and 0 are used.
// Type and account are compared only when the group is added, so the other rows carry zeros.
void TestRepair::lostGroups_data()
{
    QTest::addColumn<QByteArray>("groupFile"); // empty: none
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("offeredName");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("accountId");
    QTest::newRow("no Group file, Add") << QByteArray() << 1 << "Untitled" << 65 << 0;
    QTest::newRow("Group file, Add") << QByteArray("Tab\\tName\n2\n3\n") << 1 << "Tab\tName" << 2 << 3;
    QTest::newRow("type 0 is a folder") << QByteArray("Old\n0\n0\n") << 1 << "Old" << 65 << 0;
    // Account 42 is not known, so the group is still added but under account 0, with its name and
    // type kept.
    QTest::newRow("unknown account") << QByteArray("Old\n2\n42\n") << 1 << "Old" << 2 << 0;
    QTest::newRow("damaged Group file") << QByteArray("Old\nx\n") << 1 << "Untitled" << 65 << 0;
    QTest::newRow("Skip") << QByteArray("Old\n2\n3\n") << 2 << "Old" << 0 << 0;
    // Button 0 means the box was closed without a choice. The directory must stay, just as with
    // Skip.
    QTest::newRow("Escape skips") << QByteArray() << 0 << "Untitled" << 0 << 0;
    QTest::newRow("Delete") << QByteArray("Old\n2\n3\n") << 3 << "Old" << 0 << 0;
}

// Places a numbered directory without a group entry in the store, scans, and checks both the
// question asked and what each answer does to the store and to the disk.
void TestRepair::lostGroups()
{
    QFETCH(QByteArray, groupFile);
    QFETCH(int, button);
    QFETCH(QString, offeredName);
    QFETCH(int, type);
    QFETCH(int, accountId);
    const QString groups = configDirectory() + QStringLiteral("/Groups");
    const QString lost = groups + QStringLiteral("/57");
    QVERIFY(QDir().mkpath(lost));
    // Two directories that must not be offered. The second begins with digits, so reading only the
    // number at its front would wrongly yield 12; the single request expected below covers both.
    QVERIFY(QDir().mkpath(groups + QStringLiteral("/notanumber")));
    QVERIFY(QDir().mkpath(groups + QStringLiteral("/12a")));
    if (!groupFile.isEmpty())
        putFile(lost + QStringLiteral("/Group"), groupFile);
    putFile(lost + QStringLiteral("/Bin15"), "kept");
    const int groupsBefore = int(groupStore().groups().size());

    ScriptedPrompts prompts;
    prompts.button(button);
    QVERIFY(scanForLostGroups());
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
    const PromptRequest asked = prompts.requests(PromptKind::MsgBox).first();
    QCOMPARE(asked.text, QStringLiteral("%1 has found the group '%2'\nDo you wish to add this group, skip it, or delete it completely?")
                             .arg(appName(), offeredName));
    QCOMPARE(asked.buttons, (QStringList{"&Add", "&Skip", "&Delete"}));
    QCOMPARE(asked.defaultButton, 1);

    Group *added = findGroupById(57);
    // Entered in the list at once, ahead of the checks that could end the test.
    if (added)
        made.append(added);
    QCOMPARE(added != nullptr, button == 1);
    QCOMPARE(QDir(lost).exists(), button != 3);
    QCOMPARE(int(groupStore().groups().size()), groupsBefore + (button == 1 ? 1 : 0));
    if (button == 1) {
        QCOMPARE(added->rawName, offeredName);
        QCOMPARE(groupTypeNumber(added->type), type);
        QCOMPARE(added->accountId, accountId);
        QCOMPARE(added->messageCount, 0);
        // The last id must cover 57, or a group created later could be given the same number and
        // directory.
        QVERIFY(groupStore().lastId() >= 57);
        // No Group file is written for it.
        QCOMPARE(fileBytesOrEmpty(lost + QStringLiteral("/Group")), groupFile);
        QCOMPARE(fileBytes(lost + QStringLiteral("/Bin15")), QByteArray("kept"));
        // A second scan finds nothing more.
        prompts.clear();
        QVERIFY(scanForLostGroups());
        QCOMPARE(prompts.messages(), QStringList{"There are no lost groups in the database"});
    } else if (button != 3) {
        // Skip and Escape leave the directory in place, so it is deleted here; otherwise the next
        // row or noLostGroups() would find it.
        QVERIFY(deleteGroupDirectory(57));
    }
    if (button != 1)
        QVERIFY(!QDir(lost).exists());
    QDir(groups + QStringLiteral("/notanumber")).removeRecursively();
    QDir(groups + QStringLiteral("/12a")).removeRecursively();
}

// With nothing to offer there is no question, just the plain message, and the scan still counts as
// successful.
void TestRepair::noLostGroups()
{
    ScriptedPrompts prompts;
    QVERIFY(scanForLostGroups());
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 0);
    QCOMPARE(prompts.messages(), QStringList{"There are no lost groups in the database"});
}

QTEST_MAIN(TestRepair)
#include "tst_repair.moc"
