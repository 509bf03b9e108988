// The flat Message-ID map against plain hashes doing the same things: filing, replacing
// and forgetting identifiers (holes left by removal inside probe runs, the text arena
// compacted), entries with none, one and several copies, and the order the files are
// written in.
#include "store/messageidmap.h"

#include <QHash>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

namespace {

struct Reference
{
    QHash<QString, quint32> keys;
    QHash<quint32, StoredCopyList> entries;
};

QString identifierFor(quint32 n, int padding)
{
    // Characters whose UTF-16 order differs from their code points' order, and a common
    // prefix longer than what the sort compares without the texts.
    QString text = QStringLiteral("<%1.").arg(n % 7) + QString(padding, QLatin1Char('x'));
    if (n % 5 == 0)
        text += QChar(0xFFFD);
    if (n % 5 == 1)
        text += QString::fromUcs4(U"\U0001F600");
    return text + QStringLiteral("%1@example.org>").arg(n);
}

void compare(const MessageIdMap &map, const Reference &reference, quint32 pool, int padding)
{
    QCOMPARE(map.identifierCount(), reference.keys.size());
    QCOMPARE(map.entryCount(), reference.entries.size());
    for (quint32 n = 0; n < pool; ++n) {
        const QString identifier = identifierFor(n, padding);
        quint32 key = 0;
        const bool found = map.findKey(identifier, &key);
        QCOMPARE(found, reference.keys.contains(identifier));
        if (found)
            QCOMPARE(key, reference.keys.value(identifier));
    }
    for (auto it = reference.entries.cbegin(); it != reference.entries.cend(); ++it) {
        StoredCopyList copies;
        QVERIFY(map.copiesOf(it.key(), copies));
        QCOMPARE(copies, it.value());
    }
    QList<QString> expected = reference.keys.keys();
    std::sort(expected.begin(), expected.end());
    QList<QString> inOrder;
    for (const quint32 slot : map.identifiersInOrder())
        inOrder.append(map.identifierAt(slot).toString());
    QCOMPARE(inOrder, expected);
}

} // namespace

class TestMessageIdMap : public QObject
{
    Q_OBJECT

private slots:
    void sameAsPlainHashes_data();
    void sameAsPlainHashes();
    void removeIdentifiersIfKeepsTheRest();
    void nullIdentifierKeepsItsForm();
};

void TestMessageIdMap::sameAsPlainHashes_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<quint32>("pool");
    QTest::addColumn<int>("operations");
    QTest::addColumn<int>("padding");

    // A small pool: the same identifiers filed, replaced and forgotten again and again.
    QTest::newRow("few identifiers, much churn") << 1u << 40u << 4000 << 0;
    // Growth through several capacities, with removals between.
    QTest::newRow("many identifiers") << 2u << 3000u << 12000 << 3;
    // Long texts: removals leave enough dead text for the arena to be compacted.
    QTest::newRow("long identifiers, arena compacted") << 3u << 300u << 6000 << 200;
}

void TestMessageIdMap::sameAsPlainHashes()
{
    QFETCH(quint32, seed);
    QFETCH(quint32, pool);
    QFETCH(int, operations);
    QFETCH(int, padding);

    QRandomGenerator random(seed);
    MessageIdMap map;
    Reference reference;
    for (int step = 0; step < operations; ++step) {
        const quint32 n = random.bounded(pool);
        const QString identifier = identifierFor(n, padding);
        // Keys shared and reused now and then, as a table file may have them.
        const quint32 key = 1 + random.bounded(pool + pool / 4);
        switch (random.bounded(6)) {
        case 0:
        case 1:
            map.setKey(identifier, key);
            reference.keys.insert(identifier, key);
            break;
        case 2:
            map.removeIdentifier(identifier);
            reference.keys.remove(identifier);
            break;
        case 3: {
            const StoredCopy copy{qint32(random.bounded(5)), qint32(random.bounded(1000))};
            map.appendCopy(key, copy);
            reference.entries[key].append(copy);
            break;
        }
        case 4: {
            StoredCopyList copies;
            for (quint32 c = random.bounded(4); c > 0; --c)
                copies.append(StoredCopy{qint32(random.bounded(5)), qint32(c)});
            map.setCopies(key, copies);
            reference.entries.insert(key, copies);
            break;
        }
        default:
            map.removeEntry(key);
            reference.entries.remove(key);
            break;
        }
        if (step % 500 == 0) {
            compare(map, reference, pool, padding);
            if (QTest::currentTestFailed())
                return;
        }
    }
    compare(map, reference, pool, padding);

    // Groups cleared in every copy, inline or in a list of their own.
    map.clearGroups({1, 3});
    for (auto it = reference.entries.begin(); it != reference.entries.end(); ++it) {
        for (StoredCopy &copy : *it) {
            if (copy.groupId == 1 || copy.groupId == 3)
                copy.groupId = 0;
        }
    }
    compare(map, reference, pool, padding);

    const MessageIdMap copied = map;
    map.clear();
    QCOMPARE(map.identifierCount(), 0);
    compare(copied, reference, pool, padding);
}

void TestMessageIdMap::removeIdentifiersIfKeepsTheRest()
{
    MessageIdMap map;
    Reference reference;
    for (quint32 n = 0; n < 500; ++n) {
        map.setKey(identifierFor(n, 1), n + 1);
        reference.keys.insert(identifierFor(n, 1), n + 1);
    }
    map.removeIdentifiersIf([](QStringView, quint32 key) { return key % 3 == 0; });
    reference.keys.removeIf([](const QHash<QString, quint32>::iterator &it) {
        return it.value() % 3 == 0;
    });
    compare(map, reference, 500, 1);
}

void TestMessageIdMap::nullIdentifierKeepsItsForm()
{
    // A null and an empty identifier are one identifier; the form filed first stays.
    MessageIdMap map;
    map.setKey(QStringView(), 4, true);
    map.setKey(QStringLiteral(""), 5, false);
    QCOMPARE(map.identifierCount(), 1);
    const std::vector<quint32> order = map.identifiersInOrder();
    QCOMPARE(order.size(), size_t(1));
    QVERIFY(map.isNullAt(order.front()));
    QCOMPARE(map.keyAt(order.front()), 5u);
}

QTEST_GUILESS_MAIN(TestMessageIdMap)
#include "tst_messageidmap.moc"
