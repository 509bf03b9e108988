#include "message/batchfile.h"
#include "installedport.h"

#include "message/messageevents.h"
#include "message/messagefileports.h"
#include "messagerecorder.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

// Empty but complete, so that a test can create one. The tests use only its address, to check that
// the import hands the same pointer on.
class Group
{
};

class Account
{
};

namespace {

// The store as the import sees it: what arrived where, with which flags, and a refusal
// when asked for.
struct StoreDouble final : MessageFiling
{
    struct Stored
    {
        Group *target;
        QByteArray data;
        Account *account;
        bool mailFilters;
        bool newsFilters;
    };
    QList<Stored> stored;
    // Counted from 0 and compared with the number already stored; -1 matches no size, so nothing
    // is refused by default. Set it before the import runs.
    int refuseAt = -1; // index of the message to refuse
    int saves = 0;
    // Holds the flag of the latest save only; read it together with the number of saves.
    bool forcedSave = false;
    QList<qint64> progress;
    qint64 total = -1;
    int resets = 0;

    // Answers the store's port and hears the progress until the double goes.
    void install()
    {
        // The port takes a reference to this object, and the lambdas below capture its address, so
        // the double must stay where it is once installed.
        installed.emplace(messageFiling(), *this);
        MessageEvents &events = messageEvents();
        QObject::connect(&events, &MessageEvents::progressStarted, &listening, [this](qint64 value) { total = value; });
        QObject::connect(&events, &MessageEvents::progressMade, &listening, [this](qint64 value) { progress << value; });
        QObject::connect(&events, &MessageEvents::progressEnded, &listening, [this] { ++resets; });
    }

    // Both ways into the store end in take(), so a test reads one list in order of arrival,
    // whichever way the import chose.
    bool storeFetchedMessage(Group *target, const QByteArray &data, Account *account, bool mail,
                             bool news) override
    {
        return take(target, data, account, mail, news);
    }
    bool storeNewsArticle(const QByteArray &data, Account *account, bool mail, bool news) override
    {
        // A null target marks messages that came in this way, which is how debatchIntoNewsgroups()
        // tells them from messages filed into a given group.
        return take(nullptr, data, account, mail, news);
    }
    void saveGroups(bool force) override
    {
        ++saves;
        forcedSave = force;
    }
    int groupId(Group *) override { return 0; }

    bool take(Group *target, const QByteArray &data, Account *account, bool mail, bool news)
    {
        // A refused message is not appended, so the size stays put and later calls would be
        // refused as well. With refuseAt = 1 the first message finds size 0 and is kept; the
        // second finds size 1 and is turned down.
        if (int(stored.size()) == refuseAt)
            return false;
        stored << Stored{target, data, account, mail, news};
        return true;
    }

    QList<QByteArray> messages() const
    {
        QList<QByteArray> list;
        for (const Stored &entry : stored)
            list << entry.data;
        return list;
    }

    std::optional<InstalledPort<MessageFiling>> installed;
    // Context object of the three connections: Qt drops them when it is destroyed. As the last
    // member it goes first, before the port and the recorded data, so no lambda can run on a
    // half-destroyed double.
    QObject listening;
};

// A device that fails once a number of bytes has been read.
class FailingDevice : public QIODevice
{
public:
    FailingDevice(const QByteArray &bytes, qint64 failAt) : bytes(bytes), failAt(failAt) {}

    // Reports the full length even if failAt lies before it, so the device promises more than it
    // delivers.
    qint64 size() const override { return bytes.size(); }
    bool isSequential() const override { return true; }
    // With failAt below the size, position stops at failAt and this stays false, so the failure
    // cannot pass for a normal end of the data.
    bool atEnd() const override { return position >= bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (position >= failAt)
            return -1;
        // Cuts the read at failAt, so the bytes before it are still delivered and the error comes
        // only with the next read. With 40 bytes, failAt 30 and position 28, a request for 16 gets
        // 2, and the one after it -1.
        const qint64 n = qMin(maxSize, qMin<qint64>(bytes.size(), failAt) - position);
        memcpy(data, bytes.constData() + position, size_t(n));
        position += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes;
    qint64 failAt;
    qint64 position = 0;
};

// The bytes of a literal, NUL bytes inside it included.
template<qsizetype N>
QByteArray bytesOf(const char (&text)[N])
{
    // N counts the literal's closing NUL, hence N - 1. The QByteArray constructor that takes only
    // a pointer would stop at the first NUL inside the text and lose the rest of the row.
    return QByteArray(text, N - 1);
}

} // namespace

class TestBatchFile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test and cleanupTestCase() once after the last, so
    // the tests share one environment.
    void initTestCase() { environment = new TestEnvironment; }
    void cleanupTestCase() { delete environment; }

    void split_data();
    void split();
    void longLine();
    void targetAndFlags();
    void debatchIntoNewsgroups();
    void progressAndSave();
    void openFailure();
    void readFailure_data();
    void readFailure();
    void storeRefusalStops();
    void stoppedBetweenMessages_data();
    void stoppedBetweenMessages();
    void storeKeepingNothingIsFailure();

private:
    TestEnvironment *environment = nullptr;
};

void TestBatchFile::split_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<int>("form");

    // The empty line in front of the second separator belongs to the separator, so the first
    // message ends in one LF. A lower-case "from" does not separate, and the ">" of a quoted line
    // is not removed.
    QTest::newRow("mbox, >From kept, separator lines dropped")
        << QByteArray("From a@b Mon Jan  5 10:03:07 2009\nSubject: 1\n\nfrom text\n>From here\n\n"
                      "From c@d Mon Jan  5 10:03:08 2009\nSubject: 2\n\nlast\n")
        << QList<QByteArray>{"Subject: 1\n\nfrom text\n>From here\n", "Subject: 2\n\nlast\n"}
        << int(BatchForm::Mbox);
    // The bytes must come through without any text decoding. Only the missing last LF is added.
    QTest::newRow("mbox, 8-bit and invalid UTF-8 bytes, no final LF")
        << QByteArray("From a@b x\nSubject: \xe9\n\n\x80\x81\xfe\xff \xc3(\n\xc3\xa9")
        << QList<QByteArray>{"Subject: \xe9\n\n\x80\x81\xfe\xff \xc3(\n\xc3\xa9\n"} << int(BatchForm::Mbox);
    QByteArray high;
    // The counter is an int because an 8-bit one could never exceed 0xff, and the loop would not
    // end.
    for (int byte = 0x80; byte <= 0xff; ++byte)
        high += char(byte);
    QTest::newRow("mbox, every byte from 0x80 to 0xFF")
        << "From a@b x\nSubject: " + high + "\n\n" + high + "\n"
        << QList<QByteArray>{"Subject: " + high + "\n\n" + high + "\n"} << int(BatchForm::Mbox);
    QTest::newRow("text before the first separator is a message of its own")
        << QByteArray("stray line\nanother\nFrom a@b x\nSubject: 1\n\nbody\n")
        << QList<QByteArray>{"stray line\nanother\n", "Subject: 1\n\nbody\n"} << int(BatchForm::Mbox);
    QTest::newRow("CR LF line ends")
        << QByteArray("From a@b x\r\nSubject: 1\r\n\r\nbody\r\n")
        << QList<QByteArray>{"Subject: 1\n\nbody\n"} << int(BatchForm::Mbox);
    QTest::newRow("separator compared case-sensitively")
        << QByteArray("From a@b x\nA: 1\n\nfrom lower\nFROM upper\n")
        << QList<QByteArray>{"A: 1\n\nfrom lower\nFROM upper\n"} << int(BatchForm::Mbox);
    // "From-less" begins with the same four letters as a separator but has no space after them, so
    // it stays text and the form remains Unknown.
    QTest::newRow("no separator at all: one message")
        << QByteArray("Subject: x\n\nFrom-less body\n")
        << QList<QByteArray>{"Subject: x\n\nFrom-less body\n"} << int(BatchForm::Unknown);
    // The count covers the bytes after the header line: 16 for the Newsgroups line, 1 for the
    // empty line and 3 for "hi" with its LF make 20.
    QTest::newRow("rnews, exact count") << QByteArray("#! rnews 20\nNewsgroups: a.b\n\nhi\n")
                                        << QList<QByteArray>{"Newsgroups: a.b\n\nhi\n"} << int(BatchForm::Rnews);
    QTest::newRow("rnews, lines after a block belong to it")
        << QByteArray("#! rnews 8\nA: 1\n\nx\nafter\n#! rnews 4\nB: 2")
        << QList<QByteArray>{"A: 1\n\nx\nafter\n", "B: 2"} << int(BatchForm::Rnews);
    // Only 11 of the 120 announced bytes exist. They still make a message and the read counts as
    // finished; unlike an mbox line, a counted block gets no LF added.
    QTest::newRow("rnews, block cut short by the end of the file")
        << QByteArray("#! rnews 120\nA: 1\n\nshort") << QList<QByteArray>{"A: 1\n\nshort"}
        << int(BatchForm::Rnews);
    // The number does not fit in 64 bits. The block then runs to the end of the file instead of
    // being rejected or wrapping round to a small count.
    QTest::newRow("rnews, count beyond any size")
        << QByteArray("#! rnews 99999999999999999999999\nA: 1\n") << QList<QByteArray>{"A: 1\n"}
        << int(BatchForm::Rnews);
    QTest::newRow("rnews, no count: lines collected")
        << QByteArray("#! rnews\nA: 1\n\nx\n") << QList<QByteArray>{"A: 1\n\nx\n"} << int(BatchForm::Rnews);
    // The NUL is the ninth of the 12 counted bytes. The message keeps the 8 before it, and "cd"
    // with its LF is skipped as part of the block, so the next header is found in its place.
    QTest::newRow("rmail, NUL ends the block, 8-bit bytes kept")
        << bytesOf("#! rmail 12\nA: \xff\n\nab\0cd\n#! rmail 3\nxyz")
        << QList<QByteArray>{"A: \xff\n\nab", "xyz"} << int(BatchForm::Rmail);
    // The same line opens and closes a message. Two in a row, or one at the very end, must not
    // produce an empty message.
    QTest::newRow("Ctrl-A separated")
        << QByteArray("\x01\x01\x01\x01\nA: 1\n\none\n\x01\x01\x01\x01\n\x01\x01\x01\x01\nB: 2\n\ntwo\n"
                      "\x01\x01\x01\x01\n")
        << QList<QByteArray>{"A: 1\n\none\n", "B: 2\n\ntwo\n"} << int(BatchForm::CtrlA);
    QTest::newRow("first separator decides: later From lines are text")
        << QByteArray("#! rnews 5\nA: 1\nFrom x\n") << QList<QByteArray>{"A: 1\nFrom x\n"}
        << int(BatchForm::Rnews);
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{} << int(BatchForm::Unknown);
    QTest::newRow("CR LF mbox, the empty line before a separator dropped")
        << QByteArray("From a x\r\nA: 1\r\n\r\nbody\r\n\r\nFrom b x\r\nB: 2\r\n")
        << QList<QByteArray>{"A: 1\n\nbody\n", "B: 2\n"} << int(BatchForm::Mbox);
    // 8 is the length with both CR LF pairs, 4 + 2 + 2. Line ends are converted only where the
    // reader works by lines; counted bytes are passed on as they are.
    QTest::newRow("CR LF rnews, the counted block keeps its CRs")
        << QByteArray("#! rnews 8\r\nA: 1\r\n\r\n#! rnews 2\r\nxy")
        << QList<QByteArray>{"A: 1\r\n\r\n", "xy"} << int(BatchForm::Rnews);
    QTest::newRow("mixed line ends, only one CR goes with the LF")
        << QByteArray("From a x\nA: 1\r\n\nx\r\r\ny\n") << QList<QByteArray>{"A: 1\n\nx\r\ny\n"}
        << int(BatchForm::Mbox);
    QTest::newRow("last line ends in CR without LF")
        << QByteArray("From a x\nA: 1\n\nbody\r") << QList<QByteArray>{"A: 1\n\nbody\n"}
        << int(BatchForm::Mbox);
    // A separator needs no LF at the end of the file. It closes the first message, takes the empty
    // line with it and starts nothing, as no text follows.
    QTest::newRow("last line is a separator without LF")
        << QByteArray("From a x\nA: 1\n\nFrom b x") << QList<QByteArray>{"A: 1\n"} << int(BatchForm::Mbox);
    // 6 bytes of header, 20 of body, the NUL and 13 more make the 40. The 13 after the NUL are
    // dropped, yet the line behind the block is still appended.
    QTest::newRow("NUL late in a long block, lines after it kept")
        << "#! rmail 40\nA: 1\n\n" + QByteArray(20, 'b') + QByteArray(1, '\0') + QByteArray(13, 'z') + "after\n"
        << QList<QByteArray>{"A: 1\n\n" + QByteArray(20, 'b') + "after\n"} << int(BatchForm::Rmail);
}

void TestBatchFile::split()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, form);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch"));
    putFile(path, file);
    StoreDouble store;
    store.install();
    Group target;
    // True for the row with the empty file too: a batch without messages is a success that stores
    // nothing.
    QVERIFY(importBatchFile(path, &target, false, false, nullptr));
    QCOMPARE(store.messages(), expected);

    // Read in small blocks, every separator, line end, CR LF pair and counted block lands
    // across two reads in one row or another.
    for (const qsizetype blockSize : {qsizetype(1), qsizetype(2), qsizetype(7), BatchReader::defaultBlockSize}) {
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        // Each block size needs a new reader and a rewound buffer, since the form found and the
        // read position carry over from the previous pass.
        BatchReader reader(buffer, blockSize);
        QList<QByteArray> messages;
        QCOMPARE(reader.read([&](const QByteArray &message) {
                     messages << message;
                     return true;
                 }),
                 BatchReader::Finished);
        QCOMPARE(messages, expected);
        QCOMPARE(int(reader.form()), form);
    }
}

void TestBatchFile::longLine()
{
    // A body line far longer than a read, then a separator right behind it.
    const qsizetype lineLength = 64 * 1024 * 1024;
    const QByteArray head("From a x\nA: 1\n\n");
    const QByteArray tail("\nFrom b x\nB: 2\n");
    QByteArray file;
    file.reserve(head.size() + lineLength + tail.size());
    file += head;
    file.append(lineLength, 'x');
    file += tail;
    QBuffer buffer(&file);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    BatchReader reader(buffer);
    QList<QByteArray> messages;
    QCOMPARE(reader.read([&](const QByteArray &message) {
                 messages << message;
                 return true;
             }),
             BatchReader::Finished);
    QCOMPARE(messages.size(), 2);
    // The first message is the file's bytes between the separators.
    const QByteArrayView expected = QByteArrayView(file).sliced(9, 6 + lineLength + 1);
    QCOMPARE(messages.at(0).size(), expected.size());
    QVERIFY(QByteArrayView(messages.at(0)) == expected);
    QCOMPARE(messages.at(1), QByteArray("B: 2\n"));
}

void TestBatchFile::targetAndFlags()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch"));
    putFile(path, "From a x\nA: 1\n\nFrom b x\nB: 2\n");
    StoreDouble store;
    store.install();
    Group target;
    Account account;
    // The two filter flags differ here, and differ the other way round in debatchIntoNewsgroups(),
    // so swapping them on the way to the store would fail a test.
    QVERIFY(importBatchFile(path, &target, true, false, &account));
    QCOMPARE(store.stored.size(), 2);
    for (const StoreDouble::Stored &entry : store.stored) {
        QCOMPARE(entry.target, &target);
        QCOMPARE(entry.account, &account);
        QVERIFY(entry.mailFilters);
        QVERIFY(!entry.newsFilters);
    }
}

void TestBatchFile::debatchIntoNewsgroups()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch"));
    // The count of 16 ends with the LF of the Newsgroups line, which leaves the empty line outside
    // the block.
    putFile(path, "#! rnews 16\nNewsgroups: a.b\n\n");
    StoreDouble store;
    store.install();
    QVERIFY(importBatchFile(path, nullptr, false, true, nullptr));
    QCOMPARE(store.stored.size(), 1);
    QCOMPARE(store.stored.at(0).target, nullptr);
    // The line after the block belongs to the article.
    QCOMPARE(store.stored.at(0).data, QByteArray("Newsgroups: a.b\n\n"));
    QVERIFY(store.stored.at(0).newsFilters);
}

void TestBatchFile::progressAndSave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch"));
    const QByteArray bytes("From a x\nA: 1\n\nFrom b x\nB: 2\n");
    putFile(path, bytes);
    StoreDouble store;
    store.install();
    Group target;
    QVERIFY(importBatchFile(path, &target, false, false, nullptr));
    QCOMPARE(store.total, qint64(bytes.size()));
    QVERIFY(!store.progress.isEmpty());
    // Only the first value is pinned down; how many steps follow is left open, so the read size
    // can change without breaking this test.
    QCOMPARE(store.progress.first(), qint64(0));
    QCOMPARE(store.resets, 1);
    QCOMPARE(store.saves, 1);
    QVERIFY(store.forcedSave);
}

void TestBatchFile::openFailure()
{
    MessageRecorder recorder;
    StoreDouble store;
    store.install();
    QTemporaryDir dir;
    Group target;
    QVERIFY(!importBatchFile(dir.filePath(QStringLiteral("missing")), &target, false, false, nullptr));
    QCOMPARE(recorder.texts(), QStringList(QStringLiteral("Unable to open batch file")));
    QCOMPARE(recorder.reports().at(0).level, 2);
    QVERIFY(store.stored.isEmpty());
    // With no file opened there is nothing to save, unlike a stopped import, which saves even when
    // it kept no message.
    QCOMPARE(store.saves, 0);
}

void TestBatchFile::readFailure_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("failAt");
    QTest::addColumn<QList<QByteArray>>("kept");

    // The first block ends at byte 15 and the second header at 27, so failing at 30 leaves 3 bytes
    // of the second block. That fragment must not be stored, although a block cut short by a
    // normal end of file is.
    QTest::newRow("inside a counted block")
        << QByteArray("#! rnews 4\nA: 1#! rnews 30\nB: 2\n\nlong enough body\n") << qint64(30)
        << QList<QByteArray>{"A: 1"};
    // 24 is the end of the second separator line, 9 + 5 + 1 + 9, so the first message is already
    // complete and the second has no text yet.
    QTest::newRow("between lines") << QByteArray("From a x\nA: 1\n\nFrom b x\nB: 2\n") << qint64(24)
                                   << QList<QByteArray>{"A: 1\n"};
}

void TestBatchFile::readFailure()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, failAt);
    QFETCH(QList<QByteArray>, kept);

    MessageRecorder recorder;
    StoreDouble store;
    store.install();
    FailingDevice device(bytes, failAt);
    // Without Unbuffered, QIODevice would read ahead into its own buffer, and position, which
    // atEnd() relies on, would run in front of what the reader has received.
    QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    Group target;
    QVERIFY(!importBatch(device, &target, false, false, nullptr));
    QCOMPARE(recorder.texts(), QStringList(QStringLiteral("An error occurred while reading the batch file")));
    // What was stored before the failure stays stored.
    QCOMPARE(store.messages(), kept);
    // The progress display has to be closed after a failed read as well, and once only.
    QCOMPARE(store.resets, 1);
}

void TestBatchFile::storeRefusalStops()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch"));
    putFile(path, "From a x\nA: 1\n\nFrom b x\nB: 2\n\nFrom c x\nC: 3\n");
    MessageRecorder recorder;
    StoreDouble store;
    // Refuses the second of three messages. The third must not arrive either, so the list compared
    // below ends after the first.
    store.refuseAt = 1;
    store.install();
    Group target;
    QVERIFY(!importBatchFile(path, &target, false, false, nullptr));
    QCOMPARE(store.messages(), QList<QByteArray>{"A: 1\n"});
    // The store reports its own refusal; the import adds nothing.
    QVERIFY(recorder.texts().isEmpty());
}

void TestBatchFile::stoppedBetweenMessages_data()
{
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<QList<QByteArray>>("kept");
    QTest::newRow("before the first") << 0 << QList<QByteArray>{};
    QTest::newRow("after one") << 1 << QList<QByteArray>{"A: 1\n"};
    QTest::newRow("before the last") << 2 << QList<QByteArray>{"A: 1\n", "B: 2\n"};
}

// The stop is asked before each message; what came in stays and is saved, and the user is
// told once how much that was.
void TestBatchFile::stoppedBetweenMessages()
{
    QFETCH(int, stopAfter);
    QFETCH(QList<QByteArray>, kept);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch"));
    putFile(path, "From a x\nA: 1\n\nFrom b x\nB: 2\n\nFrom c x\nC: 3\n");
    MessageRecorder recorder;
    StoreDouble store;
    store.install();
    Group target;
    // Asks the store itself, so the answer turns true as soon as stopAfter messages are in. With 0
    // it is true at the first question, and nothing is stored.
    const auto stop = [&store, stopAfter] { return store.stored.size() >= stopAfter; };
    // A stopped import returns false although its messages are kept, so false does not mean that
    // the store is unchanged.
    QVERIFY(!importBatchFile(path, &target, false, false, nullptr, stop));
    QCOMPARE(store.messages(), kept);
    QCOMPARE(store.saves, 1);
    QCOMPARE(recorder.texts(),
             QStringList(QStringLiteral("The import was stopped: the %1 messages imported before are kept")
                             .arg(stopAfter)));
    QCOMPARE(recorder.reports().at(0).level, 1);
    QCOMPARE(store.resets, 1);
}

void TestBatchFile::storeKeepingNothingIsFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch"));
    putFile(path, "A: 1\n\nbody\n");
    Group target;
    StoreDouble store;
    // The very first message is refused, so nothing is stored. The result must be false, in
    // contrast to an empty file, which also stores nothing but succeeds.
    store.refuseAt = 0;
    store.install();
    QVERIFY(!importBatchFile(path, &target, false, false, nullptr));
}

QTEST_MAIN(TestBatchFile)
#include "tst_batchfile.moc"
