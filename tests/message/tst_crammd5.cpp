/*
 * Checks the answer to a CRAM-MD5 login challenge against known results. Each row gives the
 * challenge in Base64, the user, the password and the expected Base64 answer, and one test
 * function compares them.
 */
#include "message/crammd5.h"

#include <QtTest>

class TestCramMD5 : public QObject
{
    Q_OBJECT

private slots:
    void response_data();
    void response();
};

void TestCramMD5::response_data()
{
    QTest::addColumn<QByteArray>("challenge");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray rfcChallenge = "PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+";
    const QByteArray rfcResponse = "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw";
    QTest::newRow("RFC 2195 example") << rfcChallenge << QStringLiteral("tim") << QStringLiteral("tanstaaftanstaaf")
                                      << rfcResponse;
    // A line end left on the challenge by the mail protocol must not change the answer, so the
    // expected value is that of the row above.
    QTest::newRow("challenge with line end") << rfcChallenge + "\r\n" << QStringLiteral("tim")
                                             << QStringLiteral("tanstaaftanstaaf") << rfcResponse;
    // A key longer than the MD5 block is hashed first (RFC 2104); response checked with
    // Python's hmac module.
    QTest::newRow("long password") << QByteArray("PGZdV0SenBBvaHddJc==") << QStringLiteral("u")
                                   << QStringLiteral("p").repeated(100)
                                   << QByteArray("dSBkYWJkOWZhNzRhNWZkMTZjYTg5NmI1MjVlMTNiMzUwMw==");
}

void TestCramMD5::response()
{
    QFETCH(QByteArray, challenge);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QByteArray, expected);
    const QByteArray answer = cramMD5Response(challenge, user, password);
    QCOMPARE(answer, expected);
    // The answer is sent as one protocol line, so a line break inside the Base64 text would cut it
    // short.
    QVERIFY(!answer.contains('\n'));
}

// Works on bytes and strings alone, so no GUI is needed.
QTEST_GUILESS_MAIN(TestCramMD5)
#include "tst_crammd5.moc"
