#include "store/messagecompression.h"

#include <QRandomGenerator>
#include <QTest>
#include <QThread>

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

} // namespace

class CompressionTest : public QObject
{
    Q_OBJECT

private slots:
    void sameBytesAsQCompress_data();
    void sameBytesAsQCompress();
    void stateKeepsNothingBetweenMessages();
    void eachThreadGetsItsOwnState();
    void madeAheadOnlyForEqualBytes_data();
    void madeAheadOnlyForEqualBytes();
};

void CompressionTest::sameBytesAsQCompress_data()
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
    QTest::newRow("random 100") << randomBytes(100, 1);
    QTest::newRow("random 4k") << randomBytes(4096, 2);
    // Past the 32 KB window and the 64 KB pending buffer, where a stored block splits.
    QTest::newRow("random 70k") << randomBytes(70000, 3);
    QTest::newRow("random 1M") << randomBytes(1 << 20, 4);
    QTest::newRow("text then random") << mailText(40000) + randomBytes(40000, 5);
}

void CompressionTest::sameBytesAsQCompress()
{
    QFETCH(QByteArray, message);
    const QByteArray compressed = compressMessage(message);
    QCOMPARE(compressed, qCompress(message));
    QCOMPARE(qUncompress(compressed), message);
    // The worker thread gives the same bytes.
    QCOMPARE(compressMessageAhead(message).get(), compressed);
}

// A reset stream must not carry dictionary or block state from one message into the next:
// a body compressed after others reads back alone and matches its first compression.
void CompressionTest::stateKeepsNothingBetweenMessages()
{
    const QByteArray small = mailText(500);
    const QByteArray first = compressMessage(small);
    for (const QByteArray &other : {mailText(200000), randomBytes(80000, 9), QByteArray(), small}) {
        QCOMPARE(compressMessage(other), qCompress(other));
        QCOMPARE(compressMessage(small), first);
    }
    QCOMPARE(first, qCompress(small));
}

void CompressionTest::eachThreadGetsItsOwnState()
{
    const QByteArray a = mailText(120000);
    const QByteArray b = randomBytes(50000, 11);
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
    QCOMPARE(fromThread, qCompress(a));
    QCOMPARE(here, qCompress(b));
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
    // A stand-in that no compression gives, so the test sees which one came back.
    const QByteArray marker = "made ahead";
    {
        const CompressedAhead offered(fetched, takesAhead ? marker : ahead);
        QCOMPARE(compressMessage(stored), takesAhead ? marker : qCompress(stored));
        {
            const CompressedAhead inner(QByteArray("other"), QByteArray("inner"));
            QCOMPARE(compressMessage(stored), takesAhead ? marker : qCompress(stored));
        }
    }
    // Gone with its scope.
    QCOMPARE(compressMessage(stored), qCompress(stored));
}

QTEST_GUILESS_MAIN(CompressionTest)
#include "tst_compression.moc"
