/*
 * Checks the exact text of generated message ids. The expected values show the layout: a fixed
 * prefix, the time in base 36, seven digits of ticks, four of process id, then a serial number
 * unless it is 0, and last the address or host name. The clock is replaced before the first test
 * so that an id made without a time can be predicted. The process id differs between runs, so the
 * rows hold PID and the test puts in the real digits.
 */
#include "message/messageid.h"
#include "messageportfakes.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/onlinestate.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

class Identity
{
public:
    QString hostName;
};

class StandInIdentities final : public FakeOwnIdentities
{
public:
    QString identityHostName(const Identity &identity) override { return identity.hostName; }
};

class TestMessageId : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { setClockForTesting({}); }
    void shape_data();
    void shape();
    void localHostFallback();
    void nowAndClockTicks();
    void unique();

private:
    StandInIdentities identities;
};

void TestMessageId::initTestCase()
{
    setClockForTesting([] { return qint64(1780315200); });
}

static QString pidText()
{
    // rightJustified pads but does not cut, hence the left: 35 becomes 000z, and 1679616, which is
    // 10000 in base 36, becomes 1000.
    return QString::number(QCoreApplication::applicationPid(), 36).rightJustified(4, QLatin1Char('0')).left(4);
}

void TestMessageId::shape_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<qint64>("when");
    QTest::addColumn<qint64>("ticks");
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("id");

    // 1292303728 is "ldejxs" in base 36, 35 is "z", 36^7 + 5 is "10000005".
    QTest::newRow("address supplies domain and local part")
        << "joe@example.org" << QString() << qint64(1292303728) << qint64(35) << 0
        << "<selv.ldejxs000000zPID.joe@example.org>";
    QTest::newRow("identity host name wins")
        << "joe@example.org" << "mail.home.net" << qint64(1292303728) << qint64(35) << 7
        << "<selv.ldejxs000000zPID.7@mail.home.net>";
    // The eight digits lose their last one, so the ticks end in 0 here and not in 5.
    QTest::newRow("long ticks cut to seven")
        << "a@b.c" << QString() << qint64(1292303728) << qint64(78364164101) << 0
        << "<selv.ldejxs1000000PID.a@b.c>";
    // In base 36 the time 36 is 10 and one tick is 0000001, which together read 100000001.
    QTest::newRow("empty identity host name falls back to the address")
        << "joe@example.org" << "" << qint64(36) << qint64(1) << 2
        << "<selv.100000001PID.2.joe@example.org>";
}

void TestMessageId::shape()
{
    QFETCH(QString, address);
    QFETCH(QString, hostName);
    QFETCH(qint64, when);
    QFETCH(qint64, ticks);
    QFETCH(int, serial);
    QFETCH(QString, id);
    Identity identity{hostName};
    // A null host name means no identity at all, while an empty one still passes an identity whose
    // host name is empty.
    const Identity *used = hostName.isNull() ? nullptr : &identity;
    QCOMPARE(generateMessageId(address, used, when, ticks, serial), QString(id).replace("PID", pidText()));
}

void TestMessageId::localHostFallback()
{
    const QString expectedDomain = localHostName();
    for (const QString &address : {QStringLiteral("nobody"), QStringLiteral("@example.org"), QStringLiteral("joe@")}) {
        const QString id = generateMessageId(address, nullptr, 100, 1, 0);
        // 100 is 2 * 36 + 28, hence 2s.
        QCOMPARE(id, QStringLiteral("<selv.2s0000001") + pidText() + QLatin1Char('@') + expectedDomain + QLatin1Char('>'));
    }
}

void TestMessageId::nowAndClockTicks()
{
    const QString id = generateMessageId(QStringLiteral("a@b.c"), nullptr);
    static const QRegularExpression shape(QStringLiteral("\\A<selv\\.([0-9a-z]+)[0-9a-z]{7}[0-9a-z]{4}\\.a@b\\.c>\\z"));
    const QRegularExpressionMatch match = shape.match(id);
    QVERIFY2(match.hasMatch(), qPrintable(id));
    // The first group takes what is left once the eleven digits for ticks and process id are
    // matched, which must be the time of the fixed clock.
    QCOMPARE(match.captured(1), QString::number(1780315200, 36));
}

void TestMessageId::unique()
{
    QSet<QString> ids;
    for (int serial = 1; serial <= 500; ++serial)
        ids.insert(generateMessageId(QStringLiteral("a@b.c"), nullptr, 0, 0, serial));
    QCOMPARE(ids.size(), 500);
}

QTEST_GUILESS_MAIN(TestMessageId)
#include "tst_messageid.moc"
