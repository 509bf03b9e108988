/*
 * Checks the UTC offset and the yyyymmdd day number against fixed moments in fixed time zones. A
 * row sets the TZ variable and installs a clock that returns its moment; cleanup() then undoes
 * both, so that one row cannot influence the next.
 */
#include "toolkit/util/clock.h"
#include "toolkit/util/datehelpers.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

namespace {
qint64 utcSeconds(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
}

// The C library may keep using the old zone until tzset() reads TZ again, so both steps belong
// together.
void setZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}
} // namespace

class TestDateHelpers : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void utcOffset_data();
    void utcOffset();
    void todayNumber_data();
    void todayNumber();
};

void TestDateHelpers::cleanup()
{
    setClockForTesting({});
    qunsetenv("TZ");
    tzset();
}

void TestDateHelpers::utcOffset_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("offset");

    // POSIX zone strings need no time-zone database; their sign is west-positive.
    const QList<QPair<QByteArray, int>> zones = {
        {"UTC0", 0}, {"JST-9", 540}, {"EST5", -300}, {"IST-5:30", 330}, {"NPT-5:45", 345},
        {"NST3:30", -210}, {"LINT-14", 840}, {"BIT12", -720},
    };
    // Several moments lie close to New Year, where local and UTC dates can differ in day, month
    // and year at once: 23:30 UTC on 31 December is 08:30 on 1 January in JST-9, and the offset
    // must still be 540.
    const QList<QPair<const char *, qint64>> moments = {
        {"midsummer noon", utcSeconds(2026, 6, 15, 12, 0)},
        {"new year's eve late", utcSeconds(2026, 12, 31, 23, 30)},
        {"new year's day early", utcSeconds(2027, 1, 1, 0, 15)},
        {"leap year end", utcSeconds(2024, 12, 31, 20, 0)},
        {"day 1 morning", utcSeconds(2025, 1, 1, 6, 0)},
    };
    for (const auto &[zone, offset] : zones) {
        for (const auto &[name, now] : moments)
            QTest::addRow("%s, %s", zone.constData(), name) << zone << now << offset;
    }
}

void TestDateHelpers::utcOffset()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, now);
    QFETCH(int, offset);
    setZone(zone);
    // The clock outlives this function until cleanup() runs, so the lambda holds a copy of the
    // moment.
    setClockForTesting([now] { return now; });
    QCOMPARE(utcOffsetMinutes(), offset);
}

void TestDateHelpers::todayNumber_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("today");
    QTest::newRow("UTC") << QByteArray("UTC0") << utcSeconds(2026, 3, 7, 10, 0) << 20260307;
    // 20:00 UTC plus 9 hours is 05:00 on 1 January 2027, hence 20270101.
    QTest::newRow("east, already next year") << QByteArray("JST-9") << utcSeconds(2026, 12, 31, 20, 0) << 20270101;
    QTest::newRow("west, still last year") << QByteArray("EST5") << utcSeconds(2027, 1, 1, 2, 0) << 20261231;
}

void TestDateHelpers::todayNumber()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, now);
    QFETCH(int, today);
    setZone(zone);
    setClockForTesting([now] { return now; });
    // The leading :: is needed, as the test method of the same name would hide the function.
    QCOMPARE(::todayNumber(), today);
}

QTEST_GUILESS_MAIN(TestDateHelpers)
#include "tst_datehelpers.moc"
