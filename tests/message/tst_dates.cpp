/*
 * Checks reading dates from mail headers, writing them in several forms, and finding the sent and
 * received dates of a message. Times are seconds since 1970 in UTC, and 0 stands for no date. The
 * set-up fixes the time zone and the clock, which makes the expected numbers independent of the
 * machine and the day. Many rows write one moment in different ways and expect the same number,
 * base.
 */
#include "message/dates.h"
#include "message/message.h"
#include "toolkit/util/clock.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

// 2010-12-14 05:15:28 UTC and 05:15:00 UTC.
static const qint64 base = 1292303728;
// Equals base less 28 seconds, for the rows whose text gives no seconds.
static const qint64 baseMinute = 1292303700;

class TestDates : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // An empty function takes the fake clock away again after the last test.
    void cleanupTestCase() { setClockForTesting({}); }
    void parse_data();
    void parse();
    void shortYears_data();
    void shortYears();
    void commonFormAsGeneral_data();
    void commonFormAsGeneral();
    void garbage_data();
    void garbage();
    void rfc822();
    void asctime();
    void display();
    void messageDates_data();
    void messageDates();
};

void TestDates::initTestCase()
{
    // Texts without a zone are read as local time, so the zone is set to UTC first. tzset() makes
    // the C library take up the changed variable.
    qputenv("TZ", "UTC");
    tzset();
    // 2026-06-01 12:00:00 UTC.
    setClockForTesting([] { return qint64(1780315200); });
}

void TestDates::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("time");

    QTest::newRow("rfc 822 +0000") << "Tue, 14 Dec 2010 05:15:28 +0000" << base;
    QTest::newRow("GMT") << "14 Dec 2010 05:15:28 GMT" << base;
    QTest::newRow("missing weekday") << "14 Dec 2010 05:15:28 +0000" << base;
    // A zone west of Greenwich is behind UTC, so the offset is added: 05:15:28 there is 10:15:28
    // UTC, which is base plus 18000.
    QTest::newRow("-0500 is 5 hours later") << "Tue, 14 Dec 2010 05:15:28 -0500" << base + 5 * 3600;
    QTest::newRow("EST like -0500") << "14 Dec 2010 00:15:28 EST" << base;
    QTest::newRow("EDT") << "14 Dec 2010 01:15:28 EDT" << base;
    // The six hours carry the time past midnight: 23:15:28 on the 13th becomes 05:15:28 on the
    // 14th.
    QTest::newRow("CST") << "13 Dec 2010 23:15:28 CST" << base;
    QTest::newRow("CDT") << "14 Dec 2010 00:15:28 cdt" << base;
    QTest::newRow("MST") << "13 Dec 2010 22:15:28 MST" << base;
    QTest::newRow("MDT") << "13 Dec 2010 23:15:28 MDT" << base;
    QTest::newRow("PST") << "13 Dec 2010 21:15:28 PST" << base;
    QTest::newRow("PDT") << "13 Dec 2010 22:15:28 PDT" << base;
    QTest::newRow("BST") << "14 Dec 2010 06:15:28 BST" << base;
    // Taking the EST in the comment as the zone would put the result five hours later.
    QTest::newRow("numeric zone wins over name") << "14 Dec 2010 05:15:28 +0000 (EST)" << base;
    // Zone names have to match as whole words. Finding EST inside CEST would add five hours; the
    // name is instead passed over and the time read without an offset.
    QTest::newRow("CEST is not EST") << "14 Dec 2010 05:15:28 CEST" << base;
    QTest::newRow("+0530") << "14 Dec 2010 10:45:28 +0530" << base;
    // One or two digits after the sign are hours, so 10:15:28 less 5 gives base. Read as minutes,
    // like the end of a four-digit zone, they would not.
    QTest::newRow("+5") << "14 Dec 2010 10:15:28 +5" << base;
    QTest::newRow("+05") << "14 Dec 2010 10:15:28 +05" << base;
    QTest::newRow("year first") << "2010-12-14 05:15" << baseMinute;
    // With slashes the month comes first, unless that number cannot be a month, as with the 14 in
    // the next row.
    QTest::newRow("month first") << "12/14/2010 05:15" << baseMinute;
    QTest::newRow("day first since 14 is no month") << "14/12/2010 05:15" << baseMinute;
    QTest::newRow("dotted") << "14.12.2010 05:15" << baseMinute;
    QTest::newRow("day-name-year with hyphens") << "14-Dec-2010 05:15" << baseMinute;
    QTest::newRow("ordinal") << "14th December 2010 05:15" << baseMinute;
    QTest::newRow("no seconds") << "Tue, 14 Dec 2010 05:15 +0000" << baseMinute;
    QTest::newRow("unknown month is January") << "1 Foo 2010 10:00" << qint64(1262340000);
    QTest::newRow("two-digit year 10") << "14 Dec 10 05:15" << baseMinute;
    QTest::newRow("two-digit year 99") << "14 Dec 99 05:15" << qint64(945148500);
    QTest::newRow("four-digit 1965 stays") << "14 Dec 1965 05:15" << qint64(-127766700);
    QTest::newRow("1:30 pm") << "14 Dec 2010 1:30 pm" << qint64(1292333400);
    // Noon is the exception to adding twelve hours: 12:30 pm stays 12:30, while 1:30 pm becomes
    // 13:30. For am, 12:30 turns into 00:30.
    QTest::newRow("12:30 pm stays") << "14 Dec 2010 12:30 pm" << qint64(1292329800);
    QTest::newRow("12:30 am is just after midnight") << "14 Dec 2010 12:30 am" << qint64(1292286600);
    QTest::newRow("pm glued to time") << "14 Dec 2010 1:30pm" << qint64(1292333400);
    // The letters pm count only directly after the time. Here they begin another word, so the hour
    // stays 1.
    QTest::newRow("pm elsewhere ignored") << "14 Dec 2010 1:30 (sent by pmail)" << qint64(1292290200);
    // Values out of range carry over and are not rejected: 05:14 plus 88 seconds is 05:15:28. In
    // the next row, 32 December becomes 1 January 2011.
    QTest::newRow("seconds roll over") << "14 Dec 2010 05:14:88 +0000" << base;
    QTest::newRow("day past month end rolls over") << "32 Dec 2010 00:00 +0000" << qint64(1293840000);
    QTest::newRow("folded and odd blanks") << "  Tue,\n 14   Dec 2010\t05:15:28   +0000 " << base;
}

void TestDates::parse()
{
    QFETCH(QString, text);
    QFETCH(qint64, time);
    QCOMPARE(parseDate(text), time);
}

// Short years follow fixed rules: 00 and 49 fall in the 2000s, 56, 68 and 99 in the 1900s, and a
// three-digit year counts from 1900, so 104 is 2004.
void TestDates::shortYears_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("time");

    // 9 February of each year, 10:00 UTC.
    QTest::newRow("56 is 1956") << "9 Feb 56 10:00 +0000" << qint64(-438444000);
    QTest::newRow("68 is 1968") << "Fri, 9 Feb 68 10:00:00 GMT" << qint64(-59752800);
    QTest::newRow("99 is 1999") << "9 Feb 99 10:00 +0000" << qint64(918554400);
    QTest::newRow("00 is 2000") << "9 Feb 00 10:00 +0000" << qint64(950090400);
    QTest::newRow("49 is 2049") << "9 Feb 49 10:00 +0000" << qint64(2496477600);
    QTest::newRow("104 is 2004") << "9 Feb 104 10:00 +0000" << qint64(1076320800);
    QTest::newRow("1965 as written") << "9 Feb 1965 10:00 +0000" << qint64(-154360800);
    // Month first, so this is 9 February and not 2 September, giving the same time as the first
    // row.
    QTest::newRow("month first, 56") << "2/9/56 10:00" << qint64(-438444000);
    QTest::newRow("month first, one digit") << "2/9/5 10:00" << qint64(1107943200);
    QTest::newRow("month first, 104") << "2/9/104 10:00" << qint64(1076320800);
    QTest::newRow("day-name-year, 68") << "9-Feb-68 10:00" << qint64(-59752800);
}

void TestDates::shortYears()
{
    // The reading is the same whatever the clock says.
    QFETCH(QString, text);
    QFETCH(qint64, time);
    QCOMPARE(parseDate(text), time);
    // 2056-06-01 12:00:00 UTC, thirty years on.
    setClockForTesting([] { return qint64(2727086400); });
    const qint64 later = parseDate(text);
    // The clock is set back before comparing, because a failing QCOMPARE leaves the function and
    // the later tests would run in 2056.
    setClockForTesting([] { return qint64(1780315200); });
    QCOMPARE(later, time);
}

// No expected time is given, as the test works out its own reference. The rows mix the usual mail
// form with near misses, such as a zone of five digits or a text cut short, where a reader made
// for that form could differ from the general one.
void TestDates::commonFormAsGeneral_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("weekday and seconds") << "Tue, 14 Dec 2010 05:15:28 +0000";
    QTest::newRow("no weekday") << "14 Dec 2010 05:15:28 +0000";
    QTest::newRow("one-digit day") << "Sat, 4 Dec 2010 05:15:28 +0000";
    QTest::newRow("capitals, no seconds, west") << "TUE, 14 DEC 2010 05:15 -0130";
    QTest::newRow("day 00, far east") << "Sun, 00 Jan 2011 23:59:59 +1400";
    QTest::newRow("no such day") << "Mon, 31 Feb 2010 12:00:00 +0000";
    QTest::newRow("comment after the zone") << "Tue, 14 Dec 2010 05:15:28 +0000 (UTC)";
    QTest::newRow("five-digit zone") << "Tue, 14 Dec 2010 05:15:28 +00000";
    QTest::newRow("zone glued to a word") << "Tue, 14 Dec 2010 05:15:28 +0000pm";
    QTest::newRow("long month name") << "Tue, 14 Sept 2010 05:15:28 +0000";
    QTest::newRow("unknown month") << "Tue, 14 Foo 2010 05:15:28 +0000";
    QTest::newRow("named zone") << "Tue, 14 Dec 2010 05:15:28 EST";
    QTest::newRow("one-digit hour") << "Tue, 14 Dec 2010 5:15:28 +0000";
    QTest::newRow("two-digit year") << "Tue, 14 Dec 10 05:15:28 +0000";
    QTest::newRow("year 0000") << "Tue, 14 Dec 0000 05:15 +0000";
    QTest::newRow("three-digit day") << "Tue, 114 Dec 2010 05:15:28 +0000";
    QTest::newRow("digits for a weekday") << "123, 14 Dec 2010 05:15:28 +0000";
    QTest::newRow("cut in the zone") << "Tue, 14 Dec 2010 05:15:28 +00";
    QTest::newRow("cut after the month") << "Tue, 14 Dec";
    QTest::newRow("cut after the time") << "Tue, 14 Dec 2010 05:15:28";
}

// The usual form reads as the general reading has it: the same text with its blanks
// doubled (which the general reading folds away) is the reference.
void TestDates::commonFormAsGeneral()
{
    QFETCH(QString, text);
    QString spread = text;
    spread.replace(QLatin1Char(' '), QStringLiteral("  "));
    // Both sides call parseDate(), so this shows that the two readings agree, not that the time is
    // right; parse_data() fixes the actual times.
    QCOMPARE(parseDate(text), parseDate(QLatin1Char(' ') + spread));
}

// Both a date and a time of day are needed: either one alone gives 0, just as plain words do.
void TestDates::garbage_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("no time") << "14 Dec 2010";
    QTest::newRow("no date") << "05:15:28 +0000";
    QTest::newRow("words") << "yesterday at noon";
    QTest::newRow("punctuation") << ":::---///...";
    QTest::newRow("year 0000") << "14 Dec 0000 05:15"; // Qt has no year 0
}

void TestDates::garbage()
{
    QFETCH(QString, text);
    QCOMPARE(parseDate(text), qint64(0));
}

void TestDates::rfc822()
{
    const QDateTime local(QDate(2009, 1, 5), QTime(10, 3, 7));
    // The day is written without a leading zero, and the offset is +0000 because the set-up made
    // local time UTC.
    QCOMPARE(rfc822Date(local), QStringLiteral("Mon, 5 Jan 2009 10:03:07 +0000"));
    QCOMPARE(parseDate(rfc822Date(local)), local.toSecsSinceEpoch());
    // The current time comes from the fake clock, so this breaks if a test leaves another clock
    // behind.
    QCOMPARE(rfc822DateNow(), QStringLiteral("Mon, 1 Jun 2026 12:00:00 +0000"));
    // An invalid date gives an empty string, not a header with made-up numbers.
    QCOMPARE(rfc822Date(QDateTime()), QString());
}

void TestDates::asctime()
{
    // This form pads the day to 05, where rfc822Date() writes 5 for the same date.
    QCOMPARE(asctimeDate(QDateTime(QDate(2009, 1, 5), QTime(10, 3, 7))), QStringLiteral("Mon Jan 05 10:03:07 2009"));
    QCOMPARE(asctimeDate(QDateTime(QDate(2010, 12, 14), QTime(23, 59, 0))), QStringLiteral("Tue Dec 14 23:59:00 2010"));
}

void TestDates::display()
{
    QCOMPARE(formatDisplayDate(qint64(0)), QString());
    // Only the year and time are compared, which leaves the rest of the display form open.
    QVERIFY(formatDisplayDate(base).contains(QStringLiteral("2010 05:15")));
    // An undated message (time 0) shows no date in any form.
    QCOMPARE(formatLongDate(0), QString());
    QCOMPARE(formatDisplayDate(QDateTime::fromSecsSinceEpoch(0)), QString());
    QCOMPARE(formatDisplayDate(QDateTime()), QString());
    QVERIFY(formatLongDate(base).contains(QStringLiteral("2010 05:15")));
}

void TestDates::messageDates_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("date");
    QTest::addColumn<qint64>("received");
    // Whether the received date is the sent one, for want of a Received date.
    QTest::addColumn<bool>("fallsBack");

    // The received date is what follows the semicolon, here on a folded second line and with a
    // comment after the zone. The two headers are an hour apart so that a mix-up shows.
    QTest::newRow("received with trailing comment")
        << QByteArray("Received: from a (helo x) by b (y) with SMTP;\n Tue, 14 Dec 2010 05:15:28 +0000 (UTC)\n"
                      "Date: Tue, 14 Dec 2010 04:15:28 +0000\n\n")
        << base - 3600 << base << false;
    // The topmost Received header is used although the second has a readable date as well. Without
    // a Date header the sent date is 0.
    QTest::newRow("first Received counts")
        << QByteArray("Received: by b; Tue, 14 Dec 2010 05:15:28 +0000\nReceived: by c; 1 Jan 2000 00:00 +0000\n\n")
        << qint64(0) << base << false;
    QTest::newRow("received without semicolon falls back to Date")
        << QByteArray("Received: from a by b\nDate: Tue, 14 Dec 2010 05:15:28 +0000\n\n") << base << base << true;
    QTest::newRow("no Received") << QByteArray("Date: Tue, 14 Dec 2010 05:15:28 +0000\n\n") << base << base << true;
    // The semicolon shows that a date was meant, so an unreadable one gives 0. It does not fall
    // back to Date as a header without a semicolon does.
    QTest::newRow("unreadable Received date")
        << QByteArray("Received: by b; soon\nDate: Tue, 14 Dec 2010 05:15:28 +0000\n\n") << base << qint64(0) << false;
    QTest::newRow("Resent-Date fallback") << QByteArray("Resent-Date: 14 Dec 2010 05:15:28 GMT\n\n") << base << base << true;
}

void TestDates::messageDates()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, date);
    QFETCH(qint64, received);
    const Message message(bytes);
    QCOMPARE(message.date(), date);
    QCOMPARE(message.receivedDate(), received);
    // Given the sent date, the Date header is not read again: the fallback is what it was given.
    QFETCH(bool, fallsBack);
    // A number found in none of the headers, so getting it back proves that the fallback was the
    // argument.
    const qint64 given = 1234567;
    QCOMPARE(message.receivedDate(given), fallsBack ? given : received);
    // Passing the sent date must give the same answer as passing nothing; the argument just spares
    // a second reading.
    QCOMPARE(message.receivedDate(message.date()), received);
}

QTEST_GUILESS_MAIN(TestDates)
#include "tst_dates.moc"
