/*
 * Checks that shuffleList reduces a list of pointers to its distinct pointers, losing none, and
 * that it changes their order. Both tests seed std::rand with a fixed number first.
 */
#include "toolkit/util/shufflelist_p.h"

#include <QSet>
#include <QTest>

class TestShuffleList : public QObject
{
    Q_OBJECT
private slots:
    void keepsEveryElementOnce_data();
    void keepsEveryElementOnce();
    void reordersEventually();
};

void TestShuffleList::keepsEveryElementOnce_data()
{
    // Indexes into an array of eight ints, so a row may use 0 to 7. Repeating an index puts the
    // same pointer in the list again.
    QTest::addColumn<QList<int>>("picks");
    QTest::addColumn<int>("distinct");
    QTest::newRow("empty") << QList<int>{} << 0;
    QTest::newRow("one") << QList<int>{0} << 1;
    QTest::newRow("same pointer twice") << QList<int>{3, 3} << 1;
    QTest::newRow("distinct") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << 8;
    QTest::newRow("repeats spread out") << QList<int>{1, 2, 1, 3, 2, 1} << 3;
}

void TestShuffleList::keepsEveryElementOnce()
{
    QFETCH(QList<int>, picks);
    QFETCH(int, distinct);
    int items[8] = {};
    QLinkedList<int *> list;
    QSet<int *> expected;
    for (int i : picks) {
        list.append(&items[i]);
        expected.insert(&items[i]);
    }
    std::srand(1);
    shuffleList(list);
    // The size is checked separately because the set below would hide a pointer that is still in
    // the list twice.
    QCOMPARE(list.size(), distinct);
    QSet<int *> got(list.begin(), list.end());
    QCOMPARE(got, expected);
}

void TestShuffleList::reordersEventually()
{
    int items[6] = {};
    std::srand(7);
    bool changed = false;
    // A single shuffle may happen to return the original order, so up to 20 fresh lists are tried,
    // stopping at the first one that differs.
    for (int round = 0; round < 20 && !changed; ++round) {
        QLinkedList<int *> list;
        for (int &item : items)
            list.append(&item);
        shuffleList(list);
        auto it = list.begin();
        for (int &item : items) {
            if (*it++ != &item)
                changed = true;
        }
    }
    QVERIFY(changed);
}

QTEST_GUILESS_MAIN(TestShuffleList)
#include "tst_shufflelist.moc"
