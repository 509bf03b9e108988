#include "store/messagecompression.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <zlib.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace {

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray mailText(int size)
{
    static const char *const lines[] = {
        "Received: from mx.example.org (127.0.0.1) by mail.example.net\r\n",
        "Subject: Re: the store opens slowly\r\n",
        "> quoted text that repeats across replies\r\n",
        "Hello,\r\n\r\nthe attached file is the one you asked for.\r\n",
    };
    QByteArray text;
    for (int i = 0; text.size() < size; ++i)
        text += lines[i % 4];
    text.truncate(size);
    return text;
}

// Words in no fixed order, as mail text runs: where a fast level's shorter match search
// shows in the size.
QByteArray wordText(int size, quint32 seed)
{
    static const char *const words[] = {"the ", "reply ", "to ", "your ", "message ", "about ",
                                        "store ", "was ", "sent ", "on ", "Monday ", "and ",
                                        "quoted ", "text ", "follows ", "below "};
    QRandomGenerator random(seed);
    QByteArray text;
    while (text.size() < size) {
        text += words[random.bounded(16)];
        if (random.bounded(10) == 0)
            text += "\r\n";
    }
    text.truncate(size);
    return text;
}

// What every reader of a stored body relies on: the length in 4 big-endian bytes, then a
// zlib stream that zlib itself inflates to exactly the message.
QString unreadableBecause(const QByteArray &compressed, const QByteArray &message)
{
    if (compressed.size() < 4 || qFromBigEndian<quint32>(compressed.constData()) != quint32(message.size()))
        return QStringLiteral("no length prefix");
    if (qUncompress(compressed) != message)
        return QStringLiteral("qUncompress gives other bytes");
    if (message.isEmpty())
        return compressed == QByteArray(4, '\0') ? QString() : QStringLiteral("not qCompress's empty form");
    uLongf length = uLongf(message.size());
    QByteArray back(message.size(), Qt::Uninitialized);
    if (uncompress(reinterpret_cast<Bytef *>(back.data()), &length,
                   reinterpret_cast<const Bytef *>(compressed.constData() + 4),
                   uLong(compressed.size() - 4))
        != Z_OK)
        return QStringLiteral("zlib's uncompress refuses it");
    if (length != uLongf(message.size()) || back != message)
        return QStringLiteral("zlib's uncompress gives other bytes");
    return {};
}

// The stored form with its length prefix set to length.
QByteArray withLength(QByteArray stored, quint32 length)
{
    qToBigEndian(length, stored.data());
    return stored;
}

// One byte of the zlib stream changed, past its two header bytes.
QByteArray withByteFlipped(QByteArray stored, qsizetype at)
{
    stored[4 + 2 + at] = char(stored[4 + 2 + at] ^ 0x55);
    return stored;
}

} // namespace

class CompressionTest : public QObject
{
    Q_OBJECT

private slots:
    void readableAsQCompressOutput_data();
    void readableAsQCompressOutput();
    void stateKeepsNothingBetweenMessages();
    void eachThreadGetsItsOwnState();
    void madeAheadOnlyForEqualBytes_data();
    void madeAheadOnlyForEqualBytes();
    void aheadAnswersEveryMessageInTurn_data();
    void aheadAnswersEveryMessageInTurn();
    void readsAsQUncompress_data();
    void readsAsQUncompress();
};

void CompressionTest::readsAsQUncompress_data()
{
    QTest::addColumn<QByteArray>("stored");
    const QByteArray text = mailText(2500);
    const QByteArray ours = compressMessage(text);
    const QByteArray zlibs = qCompress(text);
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("three bytes") << QByteArray("\0\0\1", 3);
    QTest::newRow("the empty body") << QByteArray(4, '\0');
    QTest::newRow("the empty body, ours") << compressMessage(QByteArray());
    QTest::newRow("one byte") << compressMessage("x");
    QTest::newRow("mail text 2.5k") << ours;
    QTest::newRow("mail text 2.5k, zlib's") << zlibs;
    QTest::newRow("random 1M") << compressMessage(randomBytes(1 << 20, 9));
    QTest::newRow("words 1M, zlib's") << qCompress(wordText(1 << 20, 10));
    QTest::newRow("a byte of the stream changed") << withByteFlipped(ours, ours.size() / 2 - 6);
    QTest::newRow("the checksum changed") << withByteFlipped(ours, ours.size() - 4 - 2 - 1);
    QTest::newRow("length one more") << withLength(ours, quint32(text.size() + 1));
    QTest::newRow("length one less") << withLength(ours, quint32(text.size() - 1));
    QTest::newRow("length zero") << withLength(ours, 0);
    QTest::newRow("length past the int range") << withLength(ours, 0xFFFFFFFFu);
    QTest::newRow("cut short by a byte") << ours.left(ours.size() - 1);
    QTest::newRow("cut in half") << ours.left(ours.size() / 2);
    QTest::newRow("the length alone") << ours.left(4);
    QTest::newRow("bytes after the stream") << ours + "trailing";
}

// A stored body reads as qUncompress reads it, damage and wrong prefixes included.
void CompressionTest::readsAsQUncompress()
{
    QFETCH(QByteArray, stored);
    const QByteArray expected = qUncompress(stored);
    const QByteArray read = uncompressMessage(stored);
    QCOMPARE(read.size(), expected.size());
    QVERIFY(read == expected);
}

void CompressionTest::readableAsQCompressOutput_data()
{
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one byte") << QByteArray("x");
    QTest::newRow("one NUL") << QByteArray(1, '\0');
    QTest::newRow("short header") << QByteArray("Subject: hi\r\n\r\nbody\r\n");
    QTest::newRow("8-bit body") << QByteArray("Subject: caf\xe9\n\n\xff\xfe\x80\x81\x00 end", 23);
    QTest::newRow("all zeros 64k") << QByteArray(65536, '\0');
    QTest::newRow("mail text 3k") << mailText(3000);
    QTest::newRow("mail text 300k") << mailText(300000);
    QTest::newRow("words 3k") << wordText(3000, 6);
    QTest::newRow("words 200k") << wordText(200000, 7);
    QTest::newRow("random 100") << randomBytes(100, 1);
    QTest::newRow("random 4k") << randomBytes(4096, 2);
    // Past the 32 KB window and the 64 KB pending buffer, where a stored block splits.
    QTest::newRow("random 70k") << randomBytes(70000, 3);
    QTest::newRow("random 1M") << randomBytes(1 << 20, 4);
    QTest::newRow("text then random") << mailText(40000) + randomBytes(40000, 5);
}

void CompressionTest::readableAsQCompressOutput()
{
    QFETCH(QByteArray, message);
    const QByteArray compressed = compressMessage(message);
    const QString why = unreadableBecause(compressed, message);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    // The level keeps stored sizes near zlib's default (a hundredth over whole mailboxes,
    // bench/deflate_levels; a tenth at most on one message): a faster level that stores a
    // third more would grow every store.
    QVERIFY2(compressed.size() <= qCompress(message).size() * 1.10 + 32,
             qPrintable(QStringLiteral("%1 bytes against zlib's %2")
                            .arg(compressed.size())
                            .arg(qCompress(message).size())));
    // The worker thread gives the same bytes.
    QCOMPARE(compressMessageAhead(message).get(), compressed);
}

// A compressor kept between messages must not carry dictionary or block state from one
// message into the next: a body compressed after others reads back alone and matches its
// first compression.
void CompressionTest::stateKeepsNothingBetweenMessages()
{
    const QByteArray small = mailText(500);
    const QByteArray first = compressMessage(small);
    for (const QByteArray &other : {mailText(200000), randomBytes(80000, 9), QByteArray(), small}) {
        const QString why = unreadableBecause(compressMessage(other), other);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(compressMessage(small), first);
    }
    QCOMPARE(qUncompress(first), small);
}

void CompressionTest::eachThreadGetsItsOwnState()
{
    const QByteArray a = mailText(120000);
    const QByteArray b = randomBytes(50000, 11);
    const QByteArray aAlone = compressMessage(a);
    const QByteArray bAlone = compressMessage(b);
    QByteArray fromThread;
    QScopedPointer<QThread> thread(QThread::create([&] {
        for (int i = 0; i < 20; ++i)
            fromThread = compressMessage(i % 2 ? a : b);
    }));
    thread->start();
    QByteArray here;
    for (int i = 0; i < 20; ++i)
        here = compressMessage(i % 2 ? b : a);
    QVERIFY(thread->wait());
    QCOMPARE(fromThread, aAlone);
    QCOMPARE(here, bAlone);
    QCOMPARE(qUncompress(fromThread), a);
    QCOMPARE(qUncompress(here), b);
}

void CompressionTest::madeAheadOnlyForEqualBytes_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("takesAhead");
    const QByteArray fetched = mailText(5000);
    QByteArray changed = fetched;
    changed[2500] = 'X';
    QTest::newRow("the same bytes in another buffer") << QByteArray(fetched.constData(), fetched.size()) << true;
    QTest::newRow("one byte changed") << changed << false;
    QTest::newRow("a header added") << "X-Filtered: yes\r\n" + fetched << false;
    QTest::newRow("cut short") << fetched.left(4999) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

// While a compressed form made ahead is offered, it stands in only for bytes equal to the
// ones it was made of; anything else is compressed as it is.
void CompressionTest::madeAheadOnlyForEqualBytes()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, takesAhead);
    const QByteArray fetched = mailText(5000);
    const QByteArray ahead = compressMessageAhead(fetched).get();
    const QByteArray ownCompression = compressMessage(stored);
    // A stand-in that no compression gives, so the test sees which one came back.
    const QByteArray marker = "made ahead";
    {
        const CompressedAhead offered(fetched, takesAhead ? marker : ahead);
        QCOMPARE(compressMessage(stored), takesAhead ? marker : ownCompression);
        {
            const CompressedAhead inner(QByteArray("other"), QByteArray("inner"));
            QCOMPARE(compressMessage(stored), takesAhead ? marker : ownCompression);
        }
    }
    // Gone with its scope.
    QCOMPARE(compressMessage(stored), ownCompression);
    QCOMPARE(qUncompress(ownCompression), stored);
}

// The workers sleep when their queue runs dry and are woken only as it grows: a message
// handed over just as the last awake worker goes to sleep, or while every worker is busy,
// must still be compressed, and each future must hold its own message's bytes.
void CompressionTest::aheadAnswersEveryMessageInTurn_data()
{
    QTest::addColumn<int>("senders");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("largeEvery");
    QTest::addColumn<int>("pauseEveryMs");

    QTest::newRow("small back to back") << 1 << 400 << 0 << 0;
    QTest::newRow("one at a time, workers asleep between") << 1 << 12 << 0 << 3;
    QTest::newRow("large ones keep the workers busy") << 1 << 60 << 3 << 0;
    QTest::newRow("three senders at once") << 3 << 150 << 7 << 0;
}

void CompressionTest::aheadAnswersEveryMessageInTurn()
{
    QFETCH(int, senders);
    QFETCH(int, messages);
    QFETCH(int, largeEvery);
    QFETCH(int, pauseEveryMs);

    const auto messageOf = [largeEvery](int sender, int i) {
        const int size = largeEvery && i % largeEvery == 0 ? 200000 : 40 + i * 13 % 3000;
        return QByteArray::number(sender) + ' ' + QByteArray::number(i) + ' ' + wordText(size, quint32(i));
    };
    std::vector<QString> faults(static_cast<size_t>(senders));
    std::vector<std::unique_ptr<QThread>> threads;
    for (int sender = 0; sender < senders; ++sender) {
        threads.emplace_back(QThread::create([&, sender] {
            std::vector<std::shared_future<QByteArray>> pending;
            for (int i = 0; i < messages; ++i) {
                pending.push_back(compressMessageAhead(messageOf(sender, i)));
                if (pauseEveryMs)
                    QThread::msleep(pauseEveryMs);
            }
            for (int i = 0; i < messages && faults[size_t(sender)].isEmpty(); ++i) {
                if (pending[size_t(i)].wait_for(std::chrono::seconds(20)) != std::future_status::ready)
                    faults[size_t(sender)] = QStringLiteral("message %1 never compressed").arg(i);
                else if (pending[size_t(i)].get() != compressMessage(messageOf(sender, i)))
                    faults[size_t(sender)] = QStringLiteral("message %1 got other bytes").arg(i);
            }
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        QVERIFY(thread->wait());
    for (const QString &fault : faults)
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(CompressionTest)
#include "tst_compression.moc"
