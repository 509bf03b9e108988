/*
 * Checks the order in which the gate hands messages to its handler. Messages received before
 * open() are held back; open() first handles the process's own message, then the held ones, and
 * later messages follow directly. The last test sends a message from inside the handler, while
 * held ones are still waiting.
 */
#include "app/instancemessagegate.h"

#include <QTest>

class TestInstanceMessageGate : public QObject
{
    Q_OBJECT
private slots:
    void handlesInArrivalOrder_data();
    void handlesInArrivalOrder();
    void messageDuringDrainWaitsForBacklog();
};

void TestInstanceMessageGate::handlesInArrivalOrder_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("handled");

    QTest::newRow("nothing early") << QStringList() << QStringList{"b"} << QStringList{"own", "b"};
    QTest::newRow("one during start-up")
        << QStringList{"-url\\sx"} << QStringList() << QStringList{"own", "-url\\sx"};
    QTest::newRow("two early, one late")
        << QStringList{"a", "b"} << QStringList{"c"} << QStringList{"own", "a", "b", "c"};
    // An empty string is still a message, so one before and one after opening give three handled
    // entries.
    QTest::newRow("empty messages count") << QStringList{""} << QStringList{""}
                                          << QStringList{"own", "", ""};
}

void TestInstanceMessageGate::handlesInArrivalOrder()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, handled);

    QStringList seen;
    InstanceMessageGate gate([&](const QString &m) { seen << m; });
    for (const QString &m : before)
        gate.receive(m);
    // Nothing may reach the handler before open().
    QVERIFY(seen.isEmpty());
    gate.open(QStringLiteral("own"));
    for (const QString &m : after)
        gate.receive(m);
    QCOMPARE(seen, handled);
}

void TestInstanceMessageGate::messageDuringDrainWaitsForBacklog()
{
    // Handling a message may show a box whose event loop lets the next message in.
    QStringList seen;
    // The handler needs the gate's address, but is itself an argument of the gate's constructor,
    // so the pointer is filled in afterwards.
    InstanceMessageGate *gatePointer = nullptr;
    InstanceMessageGate gate([&](const QString &m) {
        seen << m;
        if (m == QLatin1String("own"))
            gatePointer->receive(QStringLiteral("late"));
    });
    gatePointer = &gate;
    gate.receive(QStringLiteral("early"));
    gate.open(QStringLiteral("own"));
    // "late" arrives while "own" is being handled, yet must wait behind "early", which came first.
    QCOMPARE(seen, (QStringList{"own", "early", "late"}));
}

QTEST_GUILESS_MAIN(TestInstanceMessageGate)
#include "tst_instancemessagegate.moc"
