// Blocks of an array taken from the heap below the threshold and mapped above it: the
// elements survive each growth across it, and every block goes back the way it came.
#include "toolkit/platform/populatedallocator.h"

#include <QTest>

#include <vector>

class TestPopulatedAllocator : public QObject
{
    Q_OBJECT

private slots:
    void growsAcrossTheThreshold_data();
    void growsAcrossTheThreshold();
};

void TestPopulatedAllocator::growsAcrossTheThreshold_data()
{
    QTest::addColumn<int>("reserved");
    QTest::addColumn<int>("count");
    constexpr int atThreshold = int(PopulatedAllocator<int>::populatedFromBytes / sizeof(int));
    QTest::newRow("small, grown one at a time") << 0 << 1000;
    QTest::newRow("grown from the heap into a mapping") << 16 << atThreshold * 3;
    QTest::newRow("reserved just below, then past") << atThreshold - 1 << atThreshold + 1;
    QTest::newRow("reserved at the threshold") << atThreshold << atThreshold;
    QTest::newRow("mapped from the start, grown") << atThreshold * 2 << atThreshold * 5;
    // Past a huge page's size the block is cut out of a larger mapping: a length that is no
    // whole number of pages must still come back whole.
    constexpr int atHugePage = int(PopulatedAllocator<int>::hugePageBytes / sizeof(int));
    QTest::newRow("a huge page and a few more") << atHugePage + 3 << atHugePage + 3;
    QTest::newRow("just below a huge page, grown past") << atHugePage - 1 << atHugePage * 3 + 1;
}

void TestPopulatedAllocator::growsAcrossTheThreshold()
{
    QFETCH(int, reserved);
    QFETCH(int, count);
    std::vector<int, PopulatedAllocator<int>> values;
    values.reserve(size_t(reserved));
    for (int i = 0; i < count; ++i)
        values.push_back(i * 7);
    QCOMPARE(int(values.size()), count);
    for (int i = 0; i < count; i += 997)
        QCOMPARE(values[size_t(i)], i * 7);
    QCOMPARE(values.back(), (count - 1) * 7);
    values.resize(size_t(count / 2));
    values.shrink_to_fit();
    QCOMPARE(values.back(), (count / 2 - 1) * 7);
}

QTEST_APPLESS_MAIN(TestPopulatedAllocator)
#include "tst_populatedallocator.moc"
