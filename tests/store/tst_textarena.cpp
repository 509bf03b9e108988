// The text arena: every text reads back as added, whether its block was carved from the
// reserved room, made for a text longer than a block, or made once the room ran out.
#include "store/textarena.h"

#include <QTest>

#include <vector>

namespace {

constexpr qsizetype megabyte = qsizetype(1) << 20;

// A text of its own length, told apart from its neighbours by its first bytes.
QByteArray textOf(int i, qsizetype length)
{
    QByteArray text = QByteArray::number(i).append(':');
    text.append(QByteArray(qMax<qsizetype>(0, length - text.size()), char('a' + i % 26)));
    return text;
}

} // namespace

class TestTextArena : public QObject
{
    Q_OBJECT

private slots:
    void textsReadBack_data();
    void textsReadBack();
    void clearedAfterReserve();
};

void TestTextArena::textsReadBack_data()
{
    QTest::addColumn<qsizetype>("reserved");
    QTest::addColumn<QList<qsizetype>>("lengths");
    const QList<qsizetype> small(5000, 700);
    QList<qsizetype> mixed;
    for (int i = 0; i < 3000; ++i)
        mixed << (i % 500 == 7 ? 3 * megabyte / 2 : 900);
    QTest::newRow("no room") << qsizetype(0) << small;
    QTest::newRow("room too small to take") << 2 * megabyte << small;
    // 3.5 MB of texts in 4 MB of room, then past 2 MB of room into blocks of their own.
    QTest::newRow("within the room") << 4 * megabyte << small;
    QTest::newRow("past the room") << 4 * megabyte << (small + small);
    QTest::newRow("long texts between") << 4 * megabyte << mixed;
}

void TestTextArena::textsReadBack()
{
    QFETCH(qsizetype, reserved);
    QFETCH(QList<qsizetype>, lengths);
    TextArena arena;
    arena.reserve(reserved);
    std::vector<TextRef> refs;
    for (int i = 0; i < lengths.size(); ++i) {
        bool ok = false;
        refs.push_back(arena.add(textOf(i, lengths.at(i)), &ok));
        QVERIFY(ok);
    }
    for (int i = 0; i < lengths.size(); ++i)
        QCOMPARE(arena.view(refs[size_t(i)]), textOf(i, lengths.at(i)));
    QCOMPARE(arena.view(0), QByteArrayView());
}

void TestTextArena::clearedAfterReserve()
{
    TextArena arena;
    arena.reserve(8 * megabyte);
    for (int i = 0; i < 2000; ++i)
        arena.add(textOf(i, 1000));
    arena.clear();
    const TextRef ref = arena.add(textOf(1, 64));
    QCOMPARE(arena.view(ref), textOf(1, 64));
    QCOMPARE(arena.heldBytes(), megabyte);
    // The room went with the clear; another can be taken.
    arena.reserve(8 * megabyte);
    std::vector<TextRef> refs;
    for (int i = 0; i < 9000; ++i)
        refs.push_back(arena.add(textOf(i, 1000)));
    for (int i = 0; i < 9000; ++i)
        QCOMPARE(arena.view(refs[size_t(i)]), textOf(i, 1000));
}

QTEST_MAIN(TestTextArena)
#include "tst_textarena.moc"
