// The calendar's working times as "CalendarWorkTimes" holds them.
#include "toolkit/options/worktimes.h"

#include <QTest>

// Lets a whole week travel through the data table, whose columns are fetched back by type.
Q_DECLARE_METATYPE(WorkWeek)

namespace {

// Builds a week from day numbers and start and end pairs. Day 0 is Monday and 6 is Sunday; days
// not named stay days off. Times are hours * 100 + minutes, so 1700 is 17:00.
WorkWeek week(std::initializer_list<std::pair<int, std::pair<int, int>>> days)
{
    WorkWeek result;
    for (const auto &[day, times] : days)
        result[day] = {true, times.first, times.second};
    return result;
}

} // namespace

class TestConfigDialogWorkTimes : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void format_data();
    void format();
    void timeOfDay_data();
    void timeOfDay();
};

void TestConfigDialogWorkTimes::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<WorkWeek>("expected");

    const WorkWeek weekdays = week({{0, {900, 1700}}, {1, {900, 1700}}, {2, {900, 1700}},
                                    {3, {900, 1700}}, {4, {900, 1700}}});
    QTest::newRow("default") << QStringLiteral("900-1700;900-1700;900-1700;900-1700;900-1700") << weekdays;
    // The writer always puts out seven parts, so the short default gains two empty ones for
    // Saturday and Sunday and must still mean the same week.
    QTest::newRow("default written back") << QStringLiteral("900-1700;900-1700;900-1700;900-1700;900-1700;;")
                                          << weekdays;
    QTest::newRow("empty") << QString() << WorkWeek();
    QTest::newRow("only separators") << QStringLiteral(";;;;;;") << WorkWeek();
    QTest::newRow("one day") << QStringLiteral("805-1200") << week({{0, {805, 1200}}});
    // 0 is a proper start, midnight, so a day off has to be told by its flag and not by a start of
    // 0.
    QTest::newRow("midnight start") << QStringLiteral("0-30") << week({{0, {0, 30}}});
    QTest::newRow("Sunday only") << QStringLiteral(";;;;;;1000-1400") << week({{6, {1000, 1400}}});
    // Seven separators put the times into an eighth part, beyond the last day of the week.
    QTest::newRow("eighth part ignored") << QStringLiteral(";;;;;;;900-1700") << WorkWeek();
    // A part needs two numbers to count. Here the piece after the dash is empty, which leaves one,
    // so the day stays off.
    QTest::newRow("trailing dash") << QStringLiteral("900-") << WorkWeek();
    QTest::newRow("leading dash") << QStringLiteral("-900") << WorkWeek();
    QTest::newRow("one number") << QStringLiteral("900") << WorkWeek();
    QTest::newRow("three numbers") << QStringLiteral("1-2-3") << WorkWeek();
    // Empty pieces between dashes are dropped before counting, which leaves the two numbers 900
    // and 1700.
    QTest::newRow("doubled dash") << QStringLiteral("900--1700") << week({{0, {900, 1700}}});
    // A piece that is no number does not void the day but becomes 0, so the second day runs from
    // 900 to 0, with its end before its start.
    QTest::newRow("not a number counts as 0") << QStringLiteral("nine-1700;900-x")
                                              << week({{0, {0, 1700}}, {1, {900, 0}}});
    // 99999999999 lies above 2147483647, the largest int, and is treated like text that is no
    // number.
    QTest::newRow("number too large counts as 0") << QStringLiteral("99999999999-1700")
                                                  << week({{0, {0, 1700}}});
}

void TestConfigDialogWorkTimes::parse()
{
    QFETCH(QString, text);
    QFETCH(WorkWeek, expected);

    const WorkWeek parsed = parseWorkTimes(text);
    for (int day = 0; day < 7; ++day) {
        QCOMPARE(parsed[day].working, expected[day].working);
        // On a day off the two times carry no meaning for this check, so only the flag is
        // compared.
        if (expected[day].working) {
            QCOMPARE(parsed[day].start, expected[day].start);
            QCOMPARE(parsed[day].end, expected[day].end);
        }
    }
    // What is written reads back as the same week.
    QVERIFY(parseWorkTimes(formatWorkTimes(parsed)) == parsed);
}

void TestConfigDialogWorkTimes::format_data()
{
    QTest::addColumn<WorkWeek>("week");
    QTest::addColumn<QString>("expected");

    // Seven empty parts need six separators between them.
    QTest::newRow("no working time") << WorkWeek() << QStringLiteral(";;;;;;");
    QTest::newRow("weekdays") << week({{0, {900, 1700}}, {1, {900, 1700}}, {2, {900, 1700}},
                                       {3, {900, 1700}}, {4, {900, 1700}}})
                              << QStringLiteral("900-1700;900-1700;900-1700;900-1700;900-1700;;");
    // The numbers are written without padding: 0-5 is midnight to five past, not 0000-0005.
    QTest::newRow("no leading zeros") << week({{0, {805, 1200}}, {6, {0, 5}}})
                                      << QStringLiteral("805-1200;;;;;;0-5");
}

void TestConfigDialogWorkTimes::format()
{
    QFETCH(WorkWeek, week);
    QFETCH(QString, expected);
    QCOMPARE(formatWorkTimes(week), expected);
}

void TestConfigDialogWorkTimes::timeOfDay_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("writtenBack");

    // 805 / 100 gives the hour 8 and 805 % 100 the minute 5; writing back reverses it as 8 * 100 +
    // 5.
    QTest::newRow("805") << 805 << QTime(8, 5) << 805;
    QTest::newRow("1730") << 1730 << QTime(17, 30) << 1730;
    QTest::newRow("0") << 0 << QTime(0, 0) << 0;
    QTest::newRow("2359") << 2359 << QTime(23, 59) << 2359;
    // An hour of 24 cannot be held as a time of day, so it falls back to midnight and is written
    // back as 0.
    QTest::newRow("2400 is no time of day") << 2400 << QTime(0, 0) << 0;
    // 75 minutes are not carried over into 13:15; the whole number falls back to midnight.
    QTest::newRow("75 minutes") << 1275 << QTime(0, 0) << 0;
}

void TestConfigDialogWorkTimes::timeOfDay()
{
    QFETCH(int, number);
    QFETCH(QTime, time);
    QFETCH(int, writtenBack);

    // QTime(0, 0) differs from a null QTime, so an impossible number must give a real midnight and
    // not an invalid time.
    QCOMPARE(workTimeToTime(number), time);
    QCOMPARE(timeToWorkTime(workTimeToTime(number)), writtenBack);
}

QTEST_GUILESS_MAIN(TestConfigDialogWorkTimes)
#include "tst_configdialogworktimes.moc"
