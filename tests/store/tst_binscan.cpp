// Finding bin entries by their magic: the walk the compaction and the repair make over a
// bin file, on bytes laid out by hand.
#include "groupfixture.h"

#include "store/binfile.h"
#include "store/binscan_p.h"

#include <QBuffer>
#include <QTest>

namespace {

// The walk of the compaction: a sound entry is taken with its body and passed over whole;
// anything else is passed by one byte.
QStringList walk(QIODevice &device)
{
    BinScanner scanner(device);
    QStringList found;
    qint64 from = 0;
    while (const std::optional<BinEntryFound> entry = scanner.find(from)) {
        if (!entry->headerComplete || scanner.headerOverlapsEntry(*entry)
            || !scanner.bodyIsWhole(*entry)) {
            found << QStringLiteral("skip %1").arg(entry->position);
            from = entry->position + 1;
            continue;
        }
        const QByteArray body = scanner.body(*entry);
        found << QStringLiteral("%1 #%2 %3 bytes %4")
                     .arg(entry->position)
                     .arg(entry->record.number)
                     .arg(body.size())
                     .arg(body.isEmpty() ? QString() : QString::fromLatin1(body.left(6)));
        from = BinScanner::bodyEnd(*entry);
    }
    return found;
}

QByteArray entry(int number, qint64 offset, const QByteArray &body)
{
    IndexRecord record = groupfixture::record(number);
    return groupfixture::binEntry(record, offset, body);
}

QByteArray filled(char first, qsizetype size)
{
    QByteArray body(size, 'x');
    body[0] = first;
    return body;
}

// Counts what is read through it, to tell a pass that reads the file once from one that
// reads it again for every entry.
class CountingBuffer : public QBuffer
{
public:
    qint64 bytesRead = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 got = QBuffer::readData(data, maxSize);
        bytesRead += qMax<qint64>(got, 0);
        return got;
    }
};

} // namespace

class TestBinScan : public QObject
{
    Q_OBJECT

private slots:
    void walk_data();
    void walk();
    void readsEachByteOnce();
};

void TestBinScan::walk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    const QByteArray one = entry(1, 0, "Hello.");
    QTest::newRow("entries back to back")
        << one + entry(2, one.size(), "Second")
        << QStringList{"0 #1 6 bytes Hello.", "90 #2 6 bytes Second"};
    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("stray bytes between entries")
        << one + QByteArray("MSG\0stray MS M", 14) + entry(2, one.size() + 14, "Second")
        << QStringList{"0 #1 6 bytes Hello.", "104 #2 6 bytes Second"};
    QTest::newRow("torn header at the end")
        << one + entry(2, one.size(), "Second").left(40)
        << QStringList{"0 #1 6 bytes Hello.", "skip 90"};

    // Bytes that are no entry, ending so the next magic straddles the pieces the search
    // looks through (4 KiB) and, further on, the window read from the file (1 MiB).
    const QByteArray lead(4094, '-');
    QTest::newRow("magic across a search piece")
        << lead + entry(7, lead.size(), "Seven")
        << QStringList{"4094 #7 5 bytes Seven"};
    const QByteArray big = entry(1, 0, filled('B', 1024 * 1024 - 84 - 40));
    QTest::newRow("header across the read window")
        << big + entry(2, big.size(), "After")
        << QStringList{QStringLiteral("0 #1 %1 bytes Bxxxxx").arg(1024 * 1024 - 124),
                       QStringLiteral("%1 #2 5 bytes After").arg(big.size())};
    const QByteArray huge = entry(1, 0, filled('H', 2500 * 1024));
    QTest::newRow("body longer than the window")
        << huge + entry(2, huge.size(), "After")
        << QStringList{QStringLiteral("0 #1 %1 bytes Hxxxxx").arg(2500 * 1024),
                       QStringLiteral("%1 #2 5 bytes After").arg(huge.size())};
    const QByteArray cut = entry(1, 0, "Hello, this body was cut");
    QTest::newRow("body cut short by a later append")
        << cut.left(cut.size() - 10) + entry(2, cut.size() - 10, "Later")
        << QStringList{"skip 0", QStringLiteral("%1 #2 5 bytes Later").arg(cut.size() - 10)};
}

void TestBinScan::walk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(::walk(device), expected);
}

void TestBinScan::readsEachByteOnce()
{
    QByteArray bytes;
    for (int number = 1; number <= 3000; ++number)
        bytes += entry(number, bytes.size(), filled('m', 900 + number % 400));
    CountingBuffer device;
    device.setData(bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(::walk(device).size(), 3000);
    QVERIFY2(device.bytesRead < bytes.size() * 11 / 10,
             qPrintable(QStringLiteral("%1 bytes read for a file of %2")
                            .arg(device.bytesRead)
                            .arg(bytes.size())));
}

QTEST_GUILESS_MAIN(TestBinScan)
#include "tst_binscan.moc"
