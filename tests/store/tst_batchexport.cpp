// Batch export in the four forms, byte for byte, and back in through the batch import.
#include "maintenancefixture.h"
#include "testfiles.h"

#include "store/batchexport.h"
#include "store/grouplist.h"
#include "store/storeevents.h"
#include "message/messagefileports.h"
#include "store/storemessagefiling.h"
#include "message/batchfile.h"
#include "toolkit/settings/config.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace maintenancefixture;
using namespace storefixture;

namespace {

// 8-bit body bytes and a body line the mbox form must quote.
const QByteArray first = "From: Ren\xe9 <rene@example.org>\n"
                         "Subject: Caf\xe9\n"
                         "Date: Tue, 14 Dec 2010 05:15:28 +0000\n"
                         "Message-ID: <first@example.org>\n"
                         "\n"
                         "Caf\xe9 \xff\n"
                         "From the start.\n";
// No final newline: every form adds one.
const QByteArray second = "From: Ann Example <ann@example.org>\n"
                          "Subject: Two\n"
                          "Date: Wed, 15 Dec 2010 06:00:00 +0000\n"
                          "Message-ID: <second@example.org>\n"
                          "\n"
                          "No newline";

// Builds a message of exactly size bytes without a final newline, so a test can tell the message's
// own length from the length written out. The size must exceed the header block, or truncate()
// cuts into the headers.
QByteArray ofSize(int size, const QByteArray &id)
{
    QByteArray bytes = "From: Sam <sam@example.org>\nSubject: Sized\n"
                       "Date: Tue, 14 Dec 2010 05:15:28 +0000\nMessage-ID: " + id + "\n\n";
    // A newline goes in wherever the length so far leaves 63 modulo 64, which gives body lines of
    // 63 characters. With <sized@x> the headers take 104 bytes, so the first such newline lands at
    // index 127.
    while (bytes.size() < size)
        bytes += bytes.size() % 64 == 63 ? '\n' : 'x';
    bytes.truncate(size);
    // A size that is a multiple of 64 would end on a newline: 1280 puts one at index 1279. It
    // becomes a y, which keeps the length. 1233 ends on an x and needs no change.
    if (bytes.endsWith('\n'))
        bytes[bytes.size() - 1] = 'y';
    return bytes;
}

} // namespace

// Each test fills folders of a fresh store, exports them into a temporary directory and compares
// the resulting file as raw bytes, so encoding, quoting and newline changes all show. The _data
// slots feed one row per batch form to the test of the same name.
class TestBatchExport : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void goldenForms_data();
    void goldenForms();
    void rnewsCountsAddedNewline();
    void listedMessagesInListOrder();
    void twoGroupsIntoOneFile();
    void unreadableMessageSkippedButCounted();
    void formNothingWritesNothing();
    void unopenableFileKeepsNothing();
    void roundTrip_data();
    void roundTrip();

private:
    Group *newFolder(const QString &name);
    QString path(const QString &name) const { return dir->filePath(name); }

    // Holds the exported files of one test. init() replaces it, so no test finds a file written by
    // another.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestBatchExport::initTestCase()
{
    startProcess();
    // Installed once for the whole run; init() does not repeat it for each test.
    messageFiling().install(storeForMessageFiles());
}

void TestBatchExport::init()
{
    startTest(madeUpAccounts(), false);
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestBatchExport::cleanup()
{
    // The fixture is ended while the directory still exists, the reverse of the order in init().
    endTest();
    dir.reset();
}

// The new group goes straight to keep(), and the tests use the returned pointer without deleting
// it.
Group *TestBatchExport::newFolder(const QString &name)
{
    return keep(new Group(name, GroupType::Folder));
}

void TestBatchExport::goldenForms_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("expected");
    // The separator line is built from the sender's address and the Date header, here 05:15:28
    // +0000. The body line starting with "From " gets a > so that it cannot be taken for a
    // separator, and an empty line closes each message. The 8-bit bytes pass through unchanged.
    QTest::newRow("mbox") << int(BatchExport::Mbox)
                          << QByteArray("From rene@example.org Tue Dec 14 05:15:28 2010\n"
                                        "From: Ren\xe9 <rene@example.org>\n"
                                        "Subject: Caf\xe9\n"
                                        "Date: Tue, 14 Dec 2010 05:15:28 +0000\n"
                                        "Message-ID: <first@example.org>\n"
                                        "\n"
                                        "Caf\xe9 \xff\n"
                                        ">From the start.\n"
                                        "\n"
                                        "From ann@example.org Wed Dec 15 06:00:00 2010\n"
                                        "From: Ann Example <ann@example.org>\n"
                                        "Subject: Two\n"
                                        "Date: Wed, 15 Dec 2010 06:00:00 +0000\n"
                                        "Message-ID: <second@example.org>\n"
                                        "\n"
                                        "No newline\n"
                                        "\n");
    // The count has seven digits and covers the message up to and including its last newline. The
    // first message has 138 bytes; the second has 131 and is counted as 132 because a newline is
    // added.
    QTest::newRow("rmail") << int(BatchExport::Rmail)
                           << QByteArray("#! rmail 0000138\n" + first + "#! rmail 0000132\n"
                                         + second + "\n");
    QTest::newRow("rnews") << int(BatchExport::Rnews)
                           << QByteArray("#! rnews 0000138\n" + first + "#! rnews 0000132\n"
                                         + second + "\n");
    // This form carries no length, just a line holding byte 1 before each message.
    QTest::newRow("ctrl-a") << int(BatchExport::CtrlA)
                            << QByteArray("\x01\n" + first + "\x01\n" + second + "\n");
}

void TestBatchExport::goldenForms()
{
    QFETCH(int, form);
    QFETCH(QByteArray, expected);
    // Guards the counts typed into the expected bytes: if either sample is edited, this fails here
    // and not as a puzzling difference in the file.
    QCOMPARE(first.size(), 138);
    QCOMPARE(second.size() + 1, 132);
    Group *group = newFolder(QStringLiteral("Golden"));
    storeOn(group, 0, first);
    storeOn(group, 0, second);
    int count = 0;
    QVERIFY(exportGroup(group, path(QStringLiteral("out")), false, count, form));
    QCOMPARE(count, 2);
    QCOMPARE(fileBytes(path(QStringLiteral("out"))), expected);
    // No neighbour with a tilde added to the name may remain once the export has succeeded.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out~"))));
    QVERIFY(messages->reports().isEmpty());
}

// The count in the header must describe what is written, not what is stored: 1233 stored bytes
// plus the added newline give 0001234. A count one too low would leave a reader one byte short of
// the next header.
void TestBatchExport::rnewsCountsAddedNewline()
{
    Group *group = newFolder(QStringLiteral("Sized"));
    const QByteArray message = ofSize(1233, "<sized@x>");
    QCOMPARE(message.size(), 1233);
    QVERIFY(!message.endsWith('\n'));
    storeOn(group, 0, message);
    int count = 0;
    QVERIFY(exportGroup(group, path(QStringLiteral("news")), false, count, BatchExport::Rnews));
    QCOMPARE(fileBytes(path(QStringLiteral("news"))), "#! rnews 0001234\n" + message + "\n");
}

void TestBatchExport::listedMessagesInListOrder()
{
    Group *group = newFolder(QStringLiteral("Listed"));
    const int one = storeOn(group, 0, mail("<l1@x>", "One"));
    storeOn(group, 0, mail("<l2@x>", "Two"));
    const int three = storeOn(group, 0, mail("<l3@x>", "Three"));
    // Starting at 10 shows that the export adds to the caller's count and does not reset it: two
    // messages make 12.
    int count = 10;
    QVERIFY(exportMessages(group, path(QStringLiteral("some")), false, count, BatchExport::CtrlA,
                           {three, one}));
    QCOMPARE(count, 12);
    // The order is that of the list passed in, not of the index, and the second message is left
    // out because it was not listed.
    QCOMPARE(fileBytes(path(QStringLiteral("some"))),
             "\x01\n" + mail("<l3@x>", "Three") + "\x01\n" + mail("<l1@x>", "One"));
}

void TestBatchExport::twoGroupsIntoOneFile()
{
    Group *a = newFolder(QStringLiteral("A"));
    Group *b = newFolder(QStringLiteral("B"));
    Group *fresh = newFolder(QStringLiteral("Just subscribed"));
    storeOn(a, 0, mail("<a1@x>", "A1"));
    storeOn(a, 0, mail("<a2@x>", "A2"));
    storeOn(b, 0, mail("<b1@x>", "B1"));
    storeOn(fresh, 0, mail("<f1@x>", "F1"));
    // A group with this flag is passed over, so F1 must not turn up although the group is in the
    // list.
    fresh->setFlag(GroupFlag::NewSubscription, true);
    // The file already exists, to show that an export of several groups replaces its contents and
    // does not append to them.
    putFile(path(QStringLiteral("both")), "old contents\n");
    QList<qint64> progress;
    installAccountAnswers(madeUpAccounts());
    // The context object of the connection. It is declared after progress and so destroyed first,
    // which ends the connection before the list its lambda writes to is gone.
    QObject listening;
    QObject::connect(&storeEvents(), &StoreEvents::progress, &listening,
                     [&progress](qint64 done, qint64 total) { progress << done << total; });

    QVERIFY(exportGroups({a, fresh, b}, path(QStringLiteral("both")), BatchExport::Rmail));
    const QByteArray a1 = mail("<a1@x>", "A1"), a2 = mail("<a2@x>", "A2"),
                     b1 = mail("<b1@x>", "B1");
    // Builds the expected entry from the message itself, with the size padded by zeros to seven
    // digits. It adds no newline, so it suits messages that already end in one.
    const auto entry = [](const QByteArray &raw) {
        return "#! rmail " + QByteArray::number(raw.size()).rightJustified(7, '0') + "\n" + raw;
    };
    QCOMPARE(fileBytes(path(QStringLiteral("both"))), entry(a1) + entry(a2) + entry(b1));
    // Under 50 messages no step is shown; the bar is reset at the end.
    QCOMPARE(progress, (QList<qint64>{0, 0}));
}

void TestBatchExport::unreadableMessageSkippedButCounted()
{
    Group *group = newFolder(QStringLiteral("Damaged"));
    const int one = storeOn(group, 0, mail("<d1@x>", "One"));
    const int two = storeOn(group, 0, mail("<d2@x>", "Two"));
    const int three = storeOn(group, 0, mail("<d3@x>", "Three"));
    // The entry is overwritten on disk below, behind the group's back, so the group's pending data
    // is flushed first.
    QVERIFY(group->flush(true));
    const IndexRecord broken = recordOf(group, two);
    QFile bin(group->binPath(broken.bin));
    QVERIFY(bin.open(QIODevice::ReadWrite));
    QVERIFY(bin.seek(broken.offset));
    // Four bytes at the entry's offset replace the marker that opens it, leaving the lengths and
    // the body as they were.
    QCOMPARE(bin.write("JUNK"), 4);
    // Closing pushes the buffered bytes to disk before the export reads the bin.
    bin.close();

    int count = 0;
    QVERIFY(exportGroup(group, path(QStringLiteral("damaged")), false, count,
                        BatchExport::CtrlA));
    // The count covers the messages gone through, so it is 3 although the file holds two. The
    // export still succeeds.
    QCOMPARE(count, 3);
    QCOMPARE(fileBytes(path(QStringLiteral("damaged"))),
             "\x01\n" + mail("<d1@x>", "One") + "\x01\n" + mail("<d3@x>", "Three"));
    Q_UNUSED(one);
    Q_UNUSED(three);
}

void TestBatchExport::formNothingWritesNothing()
{
    Group *group = newFolder(QStringLiteral("Nothing"));
    storeOn(group, 0, mail("<n@x>", "N"));
    int count = 0;
    // Choosing no form counts as success, not as an error, and leaves count untouched.
    QVERIFY(exportGroup(group, path(QStringLiteral("none")), false, count, BatchExport::Nothing));
    QCOMPARE(count, 0);
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("none"))));
}

void TestBatchExport::unopenableFileKeepsNothing()
{
    Group *group = newFolder(QStringLiteral("Nowhere"));
    storeOn(group, 0, mail("<w@x>", "W"));
    int count = 0;
    // The directories in this path do not exist, so the file cannot be opened. The export returns
    // false and reports it once.
    QVERIFY(!exportGroup(group, path(QStringLiteral("missing/dir/out")), false, count,
                         BatchExport::Mbox));
    QCOMPARE(messages->texts(), QStringList{"Unable to open batch file for writing"});
}

void TestBatchExport::roundTrip_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("mbox") << int(BatchExport::Mbox);
    QTest::newRow("rmail") << int(BatchExport::Rmail);
    QTest::newRow("rnews") << int(BatchExport::Rnews);
    QTest::newRow("ctrl-a") << int(BatchExport::CtrlA);
}

void TestBatchExport::roundTrip()
{
    QFETCH(int, form);
    Group *source = newFolder(QStringLiteral("Source"));
    // Each original ends in a newline. The forms add a missing one, so a message without it could
    // not come back byte for byte. The third has 1234 bytes, and the second has an empty line
    // inside its body.
    const QList<QByteArray> originals{
        mail("<r1@x>", "Caf\xe9", "Caf\xe9 \xff\n"),
        mail("<r2@x>", "Plain", "Line one\n\nLine three\n"),
        ofSize(1233, "<r3@x>") + "\n",
    };
    for (const QByteArray &raw : originals)
        storeOn(source, 0, raw);
    int count = 0;
    QVERIFY(exportGroup(source, path(QStringLiteral("batch")), false, count, form));

    Group *target = newFolder(QStringLiteral("Imported"));
    QVERIFY(importBatchFile(path(QStringLiteral("batch")), target, false, false, nullptr));
    QCOMPARE(target->messageCount, originals.size());
    const QList<int> numbers = indexNumbers(target);
    QCOMPARE(numbers.size(), originals.size());
    for (int i = 0; i < originals.size(); ++i) {
        // For mbox this also shows that the import drops the empty line the export put after each
        // message.
        QCOMPARE(storedBytes(target, numbers.at(i)), originals.at(i));
        // The ids run from r1 to r3 in the order of the originals and are looked up without their
        // angle brackets.
        const QString id = QStringLiteral("r%1@x").arg(i + 1);
        StoredCopyList copies = messageIdTable().findMessagesById(id);
        QVERIFY2(copies.contains(StoredCopy{target->id, numbers.at(i)}), qPrintable(id));
    }
}

QTEST_MAIN(TestBatchExport)
#include "tst_batchexport.moc"
