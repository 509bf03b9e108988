// The text index's segment files: bytes written by hand from the format read back, segments
// built and merged read as what went in, and damage anywhere never read as an answer.
#include "store/textgrams.h"
#include "store/textsegment.h"

#include <QFile>
#include <QTest>

#include <algorithm>


class TestTextSegment : public QObject
{
    Q_OBJECT

private slots:
    void handWrittenSegment_data();
    void handWrittenSegment();
    void builtAndMerged();
    void everyDamagedByteIsNoAnswer();
    void valueGramsAreInTheTextsHoldingTheValue_data();
    void valueGramsAreInTheTextsHoldingTheValue();
};

namespace {

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// CRC-32 as zlib computes it, one bit at a time.
quint32 crc(const QByteArray &bytes)
{
    quint32 value = 0xFFFFFFFFu;
    for (const char c : bytes) {
        value ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
    }
    return ~value;
}

// Messages 1, 2 and 5; keys 0x1000 (1, 2) and 0x2000 (5) as gap lists, 0x4000 (1, 2, 5) as
// a bitmap from 1 over five numbers.
QByteArray handWritten()
{
    QByteArray entries;
    for (const auto &e : {std::array<quint32, 6>{1, 15, 0, 120, 300, 1797314400},
                          std::array<quint32, 6>{2, 15, 204, 98, 250, 1797314400},
                          std::array<quint32, 6>{5, 3, 0, 77, 77, 1797314400}}) {
        for (const quint32 field : e)
            entries += u32(field);
    }
    const QByteArray postings[] = {QByteArray("\x00\x02\x01\x01", 4), QByteArray("\x00\x01\x05", 3),
                                   QByteArray("\x01\x01\x05\x13", 4)};
    const quint32 keys[] = {0x1000, 0x2000, 0x4000};
    QByteArray keyBytes;
    QByteArray blob;
    for (int i = 0; i < 3; ++i) {
        keyBytes += u32(keys[i]) + u32(quint32(blob.size())) + u32(quint32(postings[i].size())) + u32(crc(postings[i]));
        blob += postings[i];
    }
    const QByteArray sections = entries + keyBytes;
    QByteArray header = "SVTI" + u32(1) + u32(textGramsVersion) + u32(3) + u32(3) + u32(quint32(blob.size()))
                        + u32(crc(sections));
    header += u32(crc(header));
    return header + sections + blob;
}

QList<int> numbersIn(const MessageBits &bits)
{
    QList<int> numbers;
    for (int n = 0; n < bits.limit(); ++n) {
        if (bits.test(n))
            numbers << n;
    }
    return numbers;
}

} // namespace

void TestTextSegment::handWrittenSegment_data()
{
    QTest::addColumn<QList<quint32>>("keys");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("gap list") << QList<quint32>{0x1000} << QList<int>{1, 2};
    QTest::newRow("bitmap") << QList<quint32>{0x4000} << QList<int>{1, 2, 5};
    QTest::newRow("both") << QList<quint32>{0x2000, 0x4000} << QList<int>{5};
    QTest::newRow("a key no message holds") << QList<quint32>{0x1000, 0x3000} << QList<int>{};
}

void TestTextSegment::handWrittenSegment()
{
    QFETCH(QList<quint32>, keys);
    QFETCH(QList<int>, expected);
    const QByteArray bytes = handWritten();
    QFile seed(QStringLiteral(SORVELLE_SOURCE_DIR "/fuzz/store/inputs/textsegment/three-messages"));
    QVERIFY(seed.open(QIODevice::ReadOnly));
    QCOMPARE(seed.readAll(), bytes);
    TextSegment segment;
    QVERIFY(segment.open(bytes));
    QCOMPARE(segment.entries().size(), size_t(3));
    QCOMPARE(segment.entries().at(1), (TextEntry{2, 15, 204, 98, 250, 1797314400}));
    MessageBits found(9);
    QVERIFY(segment.holdingAll(std::vector<quint32>(keys.begin(), keys.end()), found));
    QCOMPARE(numbersIn(found), expected);
}

void TestTextSegment::builtAndMerged()
{
    // Older: 1, 2, 3; newer: 2 again (other grams) and 40,000 (a key most hold goes as bits).
    std::vector<TextEntry> older{{1, 1, 0, 10, 10, 7}, {2, 1, 94, 10, 10, 7}, {3, 1, 188, 10, 10, 7}};
    std::vector<std::vector<quint32>> olderKeys{{10, 20}, {10, 30}, {10}};
    std::vector<TextEntry> newer{{2, 2, 0, 11, 11, 8}, {40000, 2, 95, 12, 12, 8}};
    std::vector<std::vector<quint32>> newerKeys{{20}, {10, 20}};
    const QByteArray olderBytes = buildTextSegment(older, olderKeys);
    const QByteArray newerBytes = buildTextSegment(newer, newerKeys);
    TextSegment a;
    TextSegment b;
    QVERIFY(a.open(olderBytes));
    QVERIFY(b.open(newerBytes));
    MessageBits found(40000);
    QVERIFY(a.holdingAll({10}, found));
    QCOMPARE(numbersIn(found), (QList<int>{1, 2, 3}));

    MessageBits keep(40000);
    for (const int n : {1, 2, 40000})
        keep.set(n);
    TextSegmentMerge how;
    how.keep = &keep;
    TextSegment merged;
    const QByteArray mergedBytes = mergeTextSegments({&a, &b}, how);
    QVERIFY(merged.open(mergedBytes));
    QCOMPARE(merged.entries(), (std::vector<TextEntry>{{1, 1, 0, 10, 10, 7}, {2, 2, 0, 11, 11, 8}, {40000, 2, 95, 12, 12, 8}}));
    // Number 2's grams are the newer segment's alone; 3 was not kept.
    QVERIFY(merged.holdingAll({10}, found));
    QCOMPARE(numbersIn(found), (QList<int>{1, 40000}));
    QVERIFY(merged.holdingAll({20}, found));
    QCOMPARE(numbersIn(found), (QList<int>{1, 2, 40000}));
    QVERIFY(merged.holdingAll({30}, found));
    QCOMPARE(numbersIn(found), QList<int>{});

    // A compaction's move: the moved entries only, each at its new place.
    const std::vector<TextEntry> moved{{2, 2, 0, 11, 11, 8}, {3, 1, 0, 10, 10, 7}};
    TextSegmentMerge relocation;
    relocation.moved = &moved;
    TextSegment relocated;
    const QByteArray relocatedBytes = mergeTextSegments({&a, &b}, relocation);
    QVERIFY(relocated.open(relocatedBytes));
    QCOMPARE(relocated.entries(), moved);
    QVERIFY(relocated.holdingAll({10}, found));
    QCOMPARE(numbersIn(found), QList<int>{3});
}

// Each byte of a segment changed in turn: the segment does not open, or its answer for
// every key still holds every number it held (a damaged list is reported, never shortened).
void TestTextSegment::everyDamagedByteIsNoAnswer()
{
    const QByteArray bytes = handWritten();
    const std::vector<std::vector<quint32>> lookups{{0x1000}, {0x2000}, {0x4000}};
    TextSegment whole;
    QVERIFY(whole.open(bytes));
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray damaged = bytes;
        damaged[at] = char(damaged[at] ^ 0x24);
        TextSegment segment;
        if (!segment.open(damaged))
            continue;
        QCOMPARE(segment.entries(), whole.entries());
        for (const auto &keys : lookups) {
            MessageBits expected(9);
            MessageBits found(9);
            QVERIFY(whole.holdingAll(keys, expected));
            if (segment.holdingAll(keys, found))
                QVERIFY2(numbersIn(found) == numbersIn(expected), qPrintable(QString::number(at)));
        }
    }
    QVERIFY(!TextSegment().open(bytes.left(bytes.size() - 1)));
    QVERIFY(!TextSegment().open(bytes + 'x'));
}

void TestTextSegment::valueGramsAreInTheTextsHoldingTheValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("contains");
    QTest::newRow("a word") << "the quarterly figures" << "QUARTERLY" << true;
    QTest::newRow("across blanks") << "figures   are\tin" << "figures are in" << true;
    QTest::newRow("kelvin sign") << u"\u212aelvin"_qs << "kel" << true;
    QTest::newRow("sharp s") << u"Stra\u00dfe"_qs << u"STRA\u1e9eE"_qs << true;
    QTest::newRow("greek final sigma") << u"\u039f\u0394\u039f\u03a3"_qs << u"\u03bf\u03b4\u03bf\u03c2"_qs << true;
    QTest::newRow("beside a surrogate pair") << u"ab\U0001F600cde"_qs << "cde" << true;
    QTest::newRow("not there") << "the quarterly figures" << "quarterlies" << false;
}

// The index's promise: a text that holds a value (as the search compares, ignoring case)
// holds every gram of the value.
void TestTextSegment::valueGramsAreInTheTextsHoldingTheValue()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(bool, contains);
    QCOMPARE(text.simplified().contains(value, Qt::CaseInsensitive), contains);
    GramCollector collector;
    collector.add(text, TextField::Body);
    std::vector<quint32> held;
    collector.take(held);
    std::sort(held.begin(), held.end());
    const std::vector<quint32> wanted = valueGrams(value, TextField::Body);
    QVERIFY(!wanted.empty());
    const bool all = std::includes(held.begin(), held.end(), wanted.begin(), wanted.end());
    QCOMPARE(all, contains);
    // Another field's grams are other keys.
    QVERIFY(valueGrams(value, TextField::Subject) != wanted);
}

QTEST_MAIN(TestTextSegment)
#include "tst_textsegment.moc"
