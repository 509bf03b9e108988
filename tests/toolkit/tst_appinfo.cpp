/*
 * Checks how a version text becomes one comparable number and how the program names itself in its
 * user agent.
 */
#include "toolkit/util/appinfo.h"

#include <QtTest>

class TestAppInfo : public QObject
{
    Q_OBJECT

private slots:
    void versionNumber_data();
    void versionNumber();
    void userAgentNamesProgramToolkitAndSystem();
};

void TestAppInfo::versionNumber_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<double>("number");
    // The second part counts hundredths and the third hundred-thousandths: 2 + 60/100 + 1/100000 =
    // 2.60001.
    QTest::newRow("program") << QStringLiteral("2.60.1.3104") << 2.60001;
    QTest::newRow("two parts") << QStringLiteral("3.1") << 3.01;
    QTest::newRow("fourth part ignored") << QStringLiteral("2.61.0.9999") << 2.61;
    QTest::newRow("not a number counts 0") << QStringLiteral("x.5") << 0.05;
    QTest::newRow("empty parts kept") << QStringLiteral("2..3") << 2.00003;
    QTest::newRow("empty") << QString() << 0.0;
}

void TestAppInfo::versionNumber()
{
    QFETCH(QString, version);
    QFETCH(double, number);
    // Far below the smallest step of 0.00001, yet wide enough for rounding in the doubles.
    QVERIFY(qAbs(versionNumberOf(version) - number) < 1e-9);
}

void TestAppInfo::userAgentNamesProgramToolkitAndSystem()
{
    QCOMPARE(userAgent(), QStringLiteral("Sorvelle/2.60.1.3104 (Qt/%1) (Linux)").arg(QString::fromLatin1(qVersion())));
    // The :: is needed because the test slot of the same name hides the free function.
    QVERIFY(qAbs(::versionNumber() - 2.60001) < 1e-9);
}

QTEST_GUILESS_MAIN(TestAppInfo)
#include "tst_appinfo.moc"
