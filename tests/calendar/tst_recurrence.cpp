// Which days an event and its repetitions cover, how the duration ends the repetitions, the
// next instance of a completed repeating task, and the short relative texts.
#include "calendarfixture.h"

#include "calendar/relativetime_p.h"

#include <QTest>

using namespace calendarfixture;

// Tests whose result depends on today set the clock with setNow() before they act. A slot ending
// in _data supplies the rows of the test of the same name, and init() and cleanup() run around
// each row.
class TestRecurrence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init() { cleanSlate(); }
    void cleanup() { cleanSlate(); }

    void occursOn_data();
    void occursOn();
    void longSpansAgreeWithEveryDay_data();
    void longSpansAgreeWithEveryDay();
    void taskRuleCountsFromDueDate();
    void nextTaskInstance();
    void nextTaskInstanceCarriesCount_data();
    void nextTaskInstanceCarriesCount();
    void forcedInstanceCarriesMark();
    void noMatchWithinTenYears();
    void untilEndsTaskInstances();
    void relativeTimeText_data();
    void relativeTimeText();
    void relativeDateText_data();
    void relativeDateText();
};

// Each row stores one event and asks about one date. The last column is the day on which the
// covering occurrence begins; it is left empty, and not compared, where the date is not covered.
void TestRecurrence::occursOn_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("duration");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("covered");
    QTest::addColumn<QString>("occurrenceStart");

    const QString mon = QStringLiteral("2010-03-01 10:00");
    const QString monEnd = QStringLiteral("2010-03-01 11:00");
    // A rule does not reach back: the day before the start is free even with D1.
    QTest::newRow("before the start") << mon << monEnd << false << "D1" << "N" << "2010-02-28" << false << "";
    QTest::newRow("the start itself, no rule") << mon << monEnd << false << "" << "N" << "2010-03-01" << true << "2010-03-01";
    QTest::newRow("no rule, next day") << mon << monEnd << false << "" << "N" << "2010-03-02" << false << "";
    QTest::newRow("daily") << mon << monEnd << false << "D1" << "N" << "2010-03-02" << true << "2010-03-02";
    // Days are counted from the start: 3 March is two days after 1 March and no multiple of 3,
    // while 4 March is three days after.
    QTest::newRow("every third day, off") << mon << monEnd << false << "D3" << "N" << "2010-03-03" << false << "";
    QTest::newRow("every third day, on") << mon << monEnd << false << "D3" << "N" << "2010-03-04" << true << "2010-03-04";
    // An interval of zero, or one that is no number, gives no repetitions. The same holds for an
    // unknown or lower-case rule letter.
    QTest::newRow("D0 never") << mon << monEnd << false << "D0" << "N" << "2010-03-02" << false << "";
    QTest::newRow("Dx counts as 0") << mon << monEnd << false << "Dx" << "N" << "2010-03-02" << false << "";
    QTest::newRow("unknown first character") << mon << monEnd << false << "X1" << "N" << "2010-03-02" << false << "";
    QTest::newRow("lower-case rule") << mon << monEnd << false << "d1" << "N" << "2010-03-02" << false << "";

    // Seven-day blocks from a Wednesday: the Monday five days on is in block 0.
    const QString wed = QStringLiteral("2010-03-03 10:00");
    const QString wedEnd = QStringLiteral("2010-03-03 11:00");
    // The block is the number of days since the start divided by 7, not the calendar week. Day 5
    // is in block 0 and matches, day 12 is in block 1 and does not, day 19 is in block 2 and
    // matches again.
    QTest::newRow("fortnightly Monday +5") << wed << wedEnd << false << "W2D1000000" << "N" << "2010-03-08" << true << "2010-03-08";
    QTest::newRow("fortnightly Monday +12") << wed << wedEnd << false << "W2D1000000" << "N" << "2010-03-15" << false << "";
    QTest::newRow("fortnightly Monday +19") << wed << wedEnd << false << "W2D1000000" << "N" << "2010-03-22" << true << "2010-03-22";
    // A weekly rule needs an interval above zero and seven day digits with at least one set;
    // "W1D101" has only three digits and so matches nothing, though 8 March is a Monday.
    QTest::newRow("weekly without a day") << wed << wedEnd << false << "W1D0000000" << "N" << "2010-03-10" << false << "";
    QTest::newRow("weekly, pattern broken") << wed << wedEnd << false << "W1D101" << "N" << "2010-03-08" << false << "";
    QTest::newRow("W0 never") << wed << wedEnd << false << "W0D1111111" << "N" << "2010-03-04" << false << "";

    const QString the31st = QStringLiteral("2010-01-31 09:00");
    const QString the31stEnd = QStringLiteral("2010-01-31 10:00");
    // A month that lacks the day is passed over, not moved to its last day, so April has no
    // occurrence on the 30th.
    QTest::newRow("31st in March") << the31st << the31stEnd << false << "M1" << "N" << "2010-03-31" << true << "2010-03-31";
    QTest::newRow("31st, no April") << the31st << the31stEnd << false << "M1" << "N" << "2010-04-30" << false << "";
    QTest::newRow("31st in May") << the31st << the31stEnd << false << "M1" << "N" << "2010-05-31" << true << "2010-05-31";
    // With M2 the distance in months from January must be even: July is 6 months on and matches,
    // August is 7 and does not.
    QTest::newRow("every second month, off") << the31st << the31stEnd << false << "M2" << "N" << "2010-08-31" << false << "";
    QTest::newRow("every second month, on") << the31st << the31stEnd << false << "M2" << "N" << "2010-07-31" << true << "2010-07-31";
    QTest::newRow("M0 never") << the31st << the31stEnd << false << "M0" << "N" << "2010-03-31" << false << "";

    // May 2010 begins on a Saturday and ends on Monday the 31st; August 2010 begins on a
    // Sunday.
    const QString jan = QStringLiteral("2010-01-04 09:00");
    const QString janEnd = QStringLiteral("2010-01-04 10:00");
    // The three numbers are ordinal, day kind and interval in months. Ordinals 0 to 3 mean first
    // to fourth and 4 means last; kinds 0 to 6 are Monday to Sunday, 7 is a weekday and 8 a
    // weekend day.
    QTest::newRow("first weekend day, Saturday 1st") << jan << janEnd << false << "O0/8/1" << "N" << "2010-05-01" << true << "2010-05-01";
    QTest::newRow("first weekend day, not Sunday 2nd") << jan << janEnd << false << "O0/8/1" << "N" << "2010-05-02" << false << "";
    QTest::newRow("second weekend day, Sunday 2nd") << jan << janEnd << false << "O1/8/1" << "N" << "2010-05-02" << true << "2010-05-02";
    // Weekend days are counted one by one, not as pairs: in May 2010 they are the 1st, 2nd, 8th
    // and 9th, so ordinal 2 is Saturday the 8th.
    QTest::newRow("third weekend day, Saturday 8th") << jan << janEnd << false << "O2/8/1" << "N" << "2010-05-08" << true << "2010-05-08";
    QTest::newRow("third weekend day, not Sunday 9th") << jan << janEnd << false << "O2/8/1" << "N" << "2010-05-09" << false << "";
    QTest::newRow("first weekday, Monday 3rd") << jan << janEnd << false << "O0/7/1" << "N" << "2010-05-03" << true << "2010-05-03";
    QTest::newRow("second weekday, Tuesday 4th") << jan << janEnd << false << "O1/7/1" << "N" << "2010-05-04" << true << "2010-05-04";
    QTest::newRow("second weekday, not Monday 3rd") << jan << janEnd << false << "O1/7/1" << "N" << "2010-05-03" << false << "";
    // When a month begins on a Sunday, that single day is the first weekend day, and the following
    // Saturday, the 7th, is already the second.
    QTest::newRow("first weekend day, Sunday 1st") << jan << janEnd << false << "O0/8/1" << "N" << "2010-08-01" << true << "2010-08-01";
    QTest::newRow("second weekend day, Saturday 7th") << jan << janEnd << false << "O1/8/1" << "N" << "2010-08-07" << true << "2010-08-07";
    QTest::newRow("second weekend day, not Sunday 8th") << jan << janEnd << false << "O1/8/1" << "N" << "2010-08-08" << false << "";
    // The last weekday is found from the end of the month, whatever its weekday: Monday the 31st
    // wins over Friday the 28th.
    QTest::newRow("last weekday, Monday 31st") << jan << janEnd << false << "O4/7/1" << "N" << "2010-05-31" << true << "2010-05-31";
    QTest::newRow("last weekday, not Friday 28th") << jan << janEnd << false << "O4/7/1" << "N" << "2010-05-28" << false << "";
    QTest::newRow("last weekend day, Sunday 30th") << jan << janEnd << false << "O4/8/1" << "N" << "2010-05-30" << true << "2010-05-30";
    QTest::newRow("last weekend day, not Saturday 29th") << jan << janEnd << false << "O4/8/1" << "N" << "2010-05-29" << false << "";
    // May 2010 has four Fridays, the 7th, 14th, 21st and 28th, so the same date must answer to
    // both "fourth" and "last".
    QTest::newRow("last Friday, the 28th") << jan << janEnd << false << "O4/4/1" << "N" << "2010-05-28" << true << "2010-05-28";
    QTest::newRow("fourth Friday, the 28th") << jan << janEnd << false << "O3/4/1" << "N" << "2010-05-28" << true << "2010-05-28";
    // 1 March is a first Monday too, but only two months after January. April is three months on,
    // and its first Monday is the 5th.
    QTest::newRow("first Monday, every third month, off") << jan << janEnd << false << "O0/0/3" << "N" << "2010-03-01" << false << "";
    QTest::newRow("first Monday, every third month, on") << jan << janEnd << false << "O0/0/3" << "N" << "2010-04-05" << true << "2010-04-05";
    // Monday 3 May is the first Monday of its month, so in the two ordinal rows a bad ordinal that
    // fell back to 0 would match here and be noticed.
    QTest::newRow("day kind 9 never") << jan << janEnd << false << "O0/9/1" << "N" << "2010-05-03" << false << "";
    QTest::newRow("ordinal 5 never") << jan << janEnd << false << "O5/0/1" << "N" << "2010-05-03" << false << "";
    QTest::newRow("ordinal too long to read") << jan << janEnd << false << "O99999999999999999999/0/1" << "N" << "2010-05-03" << false << "";

    // An occurrence spanning days reports the day it begins on.
    const QString allDayStart = QStringLiteral("2010-03-01 00:00");
    const QString allDayEnd = QStringLiteral("2010-03-03 00:00");
    // An all-day event includes its end date, so 1 to 3 March is three days, and a repetition
    // starting on 8 March runs to the 10th.
    QTest::newRow("three-day all-day, own third day") << allDayStart << allDayEnd << true << "W1D1000000" << "N" << "2010-03-03" << true << "2010-03-01";
    QTest::newRow("three-day all-day, repeated start") << allDayStart << allDayEnd << true << "W1D1000000" << "N" << "2010-03-08" << true << "2010-03-08";
    QTest::newRow("three-day all-day, repeated third day") << allDayStart << allDayEnd << true << "W1D1000000" << "N" << "2010-03-10" << true << "2010-03-08";
    QTest::newRow("three-day all-day, day after") << allDayStart << allDayEnd << true << "W1D1000000" << "N" << "2010-03-11" << false << "";
    // This event lasts only 47 hours but touches three calendar days. What counts is the days
    // touched, not the hours divided by 24.
    QTest::newRow("timed over three days, repeated last day") << "2010-03-01 10:00" << "2010-03-03 09:00" << false << "W1D1000000" << "N" << "2010-03-10" << true << "2010-03-08";

    // Ending at midnight, the event covers its first day only, and so does each repetition.
    const QString late = QStringLiteral("2010-03-01 22:00");
    const QString midnight = QStringLiteral("2010-03-02 00:00");
    // The occurrence may not spill onto the day it ends at 00:00, neither for the event itself nor
    // for a repetition.
    QTest::newRow("22:00-00:00, its day") << late << midnight << false << "W1D1000000" << "N" << "2010-03-01" << true << "2010-03-01";
    QTest::newRow("22:00-00:00, not the next day") << late << midnight << false << "W1D1000000" << "N" << "2010-03-02" << false << "";
    QTest::newRow("22:00-00:00, repeated day") << late << midnight << false << "W1D1000000" << "N" << "2010-03-08" << true << "2010-03-08";
    QTest::newRow("22:00-00:00, not the day after a repetition") << late << midnight << false << "W1D1000000" << "N" << "2010-03-09" << false << "";

    // The duration ends the repetitions; the event itself always stays.
    QTest::newRow("A0, the event itself") << mon << monEnd << false << "D1" << "A0" << "2010-03-01" << true << "2010-03-01";
    // A count of zero or below leaves no repetitions, but the row before shows that the event's
    // own day remains.
    QTest::newRow("A0, no repetition") << mon << monEnd << false << "D1" << "A0" << "2010-03-02" << false << "";
    QTest::newRow("A-1, no repetition") << mon << monEnd << false << "D1" << "A-1" << "2010-03-02" << false << "";
    // A start that fits the rule is the first of the count: A1 adds nothing, and A10 from 1 March
    // ends on 10 March.
    QTest::newRow("A1 is the event itself") << mon << monEnd << false << "D1" << "A1" << "2010-03-02" << false << "";
    QTest::newRow("A10, the tenth") << mon << monEnd << false << "D1" << "A10" << "2010-03-10" << true << "2010-03-10";
    QTest::newRow("A10, no eleventh") << mon << monEnd << false << "D1" << "A10" << "2010-03-11" << false << "";
    // A start that does not fit the rule is not counted. The event is on Monday 1 March, and the
    // three Wednesdays are the 3rd, 10th and 17th.
    QTest::newRow("A3 of Wednesdays, the third") << mon << monEnd << false << "W1D0010000" << "A3" << "2010-03-17" << true << "2010-03-17";
    QTest::newRow("A3 of Wednesdays, no fourth") << mon << monEnd << false << "W1D0010000" << "A3" << "2010-03-24" << false << "";
    // Only dates that exist use up the count: 31 January is the first and 31 March the second,
    // February giving none.
    QTest::newRow("A2 of the 31st skips April") << the31st << the31stEnd << false << "M1" << "A2" << "2010-03-31" << true << "2010-03-31";
    QTest::newRow("A2 of the 31st, no third") << the31st << the31stEnd << false << "M1" << "A2" << "2010-05-31" << false << "";
    // 4 January is not a last weekday and does not count; 29 January, 26 February and 31 March are
    // the three.
    QTest::newRow("A3 last weekday, the third") << jan << janEnd << false << "O4/7/1" << "A3" << "2010-03-31" << true << "2010-03-31";
    QTest::newRow("A3 last weekday, no fourth") << jan << janEnd << false << "O4/7/1" << "A3" << "2010-04-30" << false << "";
    // The date is about 142,000 days after the start, well within the count, so a large count must
    // neither overflow nor end the repetitions early.
    QTest::newRow("A million days") << mon << monEnd << false << "D1" << "A1000000" << "2400-01-01" << true << "2400-01-01";
    // The date after B is the last day on which a repetition may begin, and is itself included.
    QTest::newRow("B, the last day") << mon << monEnd << false << "D1" << "B20100305" << "2010-03-05" << true << "2010-03-05";
    QTest::newRow("B, the day after") << mon << monEnd << false << "D1" << "B20100305" << "2010-03-06" << false << "";
    QTest::newRow("B before the start keeps the event") << mon << monEnd << false << "D1" << "B20100101" << "2010-03-01" << true << "2010-03-01";
    // An end date that cannot be read, or that names month 13 and day 40, is treated as no end at
    // all, not as an end already reached.
    QTest::newRow("B unreadable: no limit") << mon << monEnd << false << "D1" << "Bxyz" << "2011-01-01" << true << "2011-01-01";
    QTest::newRow("B impossible date: no limit") << mon << monEnd << false << "D1" << "B20101340" << "2011-01-01" << true << "2011-01-01";
    // The end date limits where a repetition begins, not how far it runs: the one beginning on 8
    // March still covers the 10th.
    QTest::newRow("B ends a spanning repetition's start only") << allDayStart << allDayEnd << true << "W1D1000000" << "B20100308" << "2010-03-10" << true << "2010-03-08";
    QTest::newRow("N no limit") << mon << monEnd << false << "D1" << "N" << "2030-01-01" << true << "2030-01-01";
}

void TestRecurrence::occursOn()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, allDay);
    QFETCH(QString, rule);
    QFETCH(QString, duration);
    QFETCH(QString, date);
    QFETCH(bool, covered);
    QFETCH(QString, occurrenceStart);
    // The Latin-1 temporaries live until the end of this full expression, so the raw pointers are
    // good for the length of the call. Keeping such a pointer in a variable would leave it
    // dangling.
    Event *event = storedEvent(start.toLatin1().constData(), end.toLatin1().constData(),
                               allDay ? EventAllDay : 0, rule, duration);
    QDate found;
    // The found date is compared only for a covered day; a refusal makes no promise about it.
    QCOMPARE(event->occursOn(day(date.toLatin1().constData()), found), covered);
    if (covered)
        QCOMPARE(found, day(occurrenceStart.toLatin1().constData()));
}

// Events lasting decades: the latest repetition start is found without trying each of the
// span's days, and must be the one trying them finds.
void TestRecurrence::longSpansAgreeWithEveryDay_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("duration");
    const QString start = QStringLiteral("1950-01-31 10:00");
    const QString end = QStringLiteral("2010-03-01 11:00");
    // The count is used up on 2 February 1950. That repetition lasts as long as the event, until 3
    // March 2010, so no later date may be covered.
    QTest::newRow("daily, count spent decades ago") << start << end << false << "D1" << "A3";
    QTest::newRow("every 500 days") << start << end << false << "D500" << "N";
    // The last repetition begins on 1982-12-09, 12,000 days after the start, and still covers days
    // until early 2043. The loop therefore meets both covered and free dates.
    QTest::newRow("every 3000 days until a date") << start << end << false << "D3000" << "B19900101";
    QTest::newRow("every third week, two days") << start << end << false << "W3D0100010" << "N";
    QTest::newRow("every 60 weeks") << start << end << false << "W60D1000000" << "A40";
    QTest::newRow("monthly on the 31st") << start << end << false << "M1" << "N";
    QTest::newRow("every 17 months") << start << end << false << "M17" << "A5";
    QTest::newRow("every 30 months, first Wednesday") << start << end << false << "O0/2/30" << "N";
    QTest::newRow("last weekend day, all day") << "1950-01-31 00:00" << "2010-03-01 00:00" << true << "O4/8/2" << "B20000101";
    QTest::newRow("ends at midnight") << start << "2010-03-01 00:00" << false << "D7" << "N";
    QTest::newRow("a rule that never repeats") << start << end << false << "Dx" << "N";
    QTest::newRow("no repetition at all") << start << end << false << "D1" << "A0";
}

void TestRecurrence::longSpansAgreeWithEveryDay()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, allDay);
    QFETCH(QString, rule);
    QFETCH(QString, duration);
    Event *event = storedEvent(start.toLatin1().constData(), end.toLatin1().constData(),
                               allDay ? EventAllDay : 0, rule, duration);
    const QDate first = event->start().date();
    const qint64 days = first.daysTo(event->end().date());
    // The span is counted in calendar days, both ends included. A timed event ending at 00:00 does
    // not touch its end date, so one day is left off; an all-day event keeps it.
    const qint64 span = allDay ? days + 1 : (event->end().time() == QTime(0, 0) ? days : days + 1);
    // A step of 211 days is 30 weeks and one day, so the weekday shifts by one each time and a
    // weekly rule is not tried on the same weekday throughout.
    for (QDate date = event->end().date(); date < QDate(2060, 1, 1); date = date.addDays(211)) {
        QDate expected;
        // Walks back from the date, so the first match is the latest start that still reaches it,
        // the same one occursOn() has to report.
        for (qint64 i = 0; i < span && !expected.isValid(); ++i) {
            if (event->matchesRecurrence(date.addDays(-i)))
                expected = date.addDays(-i);
        }
        // The walk asks only the rule, not the event's own span, so dates up to the event's end
        // cannot be judged by it. In this loop that is only the first date.
        const bool itself = date <= event->end().date();
        QDate found;
        const bool covered = event->occursOn(date, found);
        if (itself)
            continue;
        QCOMPARE(covered, expected.isValid());
        if (covered)
            QCOMPARE(found, expected);
    }
}

// A task's intervals count from its due date, not from when it was made.
void TestRecurrence::taskRuleCountsFromDueDate()
{
    // Due on 5 March, so D7 gives the 12th. Counting from the start on 1 March would give the 8th,
    // which must not match.
    Event *task = storedEvent("2010-03-01 09:00", "2010-03-05 17:00", EventTask, "D7");
    QVERIFY(task->matchesRecurrence(day("2010-03-12")));
    QVERIFY(!task->matchesRecurrence(day("2010-03-08")));
}

void TestRecurrence::nextTaskInstance()
{
    // The clock is set before anything else because the new due date, the new start and the search
    // all depend on it.
    setNow(at("2010-03-10 12:00"));
    Event *task = storedEvent("2010-03-01 09:00", "2010-03-09 15:30", EventTask, "D1");
    task->setSubject(QStringLiteral("Water the plants"));
    task->setReminderText(QStringLiteral("1 hour"));
    task->setPercentComplete(100);
    task->setCategoryId(3);
    task->setPriority(2);
    // Storing and editing the task may have marked the store as changed; clearing it here makes
    // the later isDirty() check speak for the completion alone.
    eventStore().setDirty(false);
    // The spy is created after the setup, so it counts only the signal sent by the completion.
    QSignalSpy refreshed(&calendarNotifier(), &CalendarNotifier::calendarChanged);

    task->completeRecurringTask(false);
    QCOMPARE(eventStore().events().size(), 2);
    Event *next = eventStore().events().last();
    QVERIFY(next->id() != task->id());
    // The task is overdue, so the search begins the day after today and finds 11 March. The due
    // time of 15:30 is kept.
    QCOMPARE(next->end(), at("2010-03-11 15:30"));
    // The copy starts at the moment of completion, not at a shifted form of the old start. Its
    // alarm is worked out anew from the reminder text, one hour before the new due time.
    QCOMPARE(next->start(), at("2010-03-10 12:00"));
    QCOMPARE(next->alarm(), at("2010-03-11 14:30"));
    QCOMPARE(next->percentComplete(), 0);
    QCOMPARE(next->subject(), QStringLiteral("Water the plants"));
    QCOMPARE(next->categoryId(), 3);
    QCOMPARE(next->priority(), 2);
    QCOMPARE(next->recurrence(), QStringLiteral("D1"));
    // The mark goes on the completed task and not on its copy. It is what stops a second tick from
    // making another copy, while the copy can still make its own successor.
    QVERIFY(!next->hasFlag(EventNextMade));
    QVERIFY(task->hasFlag(EventNextMade));
    QVERIFY(eventStore().isDirty());
    QCOMPARE(refreshed.size(), 1);

    // Ticked again without force: nothing more.
    task->completeRecurringTask(false);
    QCOMPARE(eventStore().events().size(), 2);
}

// The second column says whether a copy is made; the third is the duration the copy then carries.
void TestRecurrence::nextTaskInstanceCarriesCount_data()
{
    QTest::addColumn<QString>("duration");
    QTest::addColumn<bool>("made");
    QTest::addColumn<QString>("nextDuration");
    QTest::newRow("N") << "N" << true << "N";
    // Each copy gets a count lower by one, so the chain of tasks ends after as many tasks as the
    // first count says.
    QTest::newRow("A3") << "A3" << true << "A2";
    QTest::newRow("A2") << "A2" << true << "A1";
    QTest::newRow("A1 is the last") << "A1" << false << "";
    QTest::newRow("A0") << "A0" << false << "";
    // An end date is passed on unchanged. The next due day is 11 March, within 20 March but after
    // 10 March, so the following row makes no copy.
    QTest::newRow("B after the next day") << "B20100320" << true << "B20100320";
    QTest::newRow("B today") << "B20100310" << false << "";
}

void TestRecurrence::nextTaskInstanceCarriesCount()
{
    QFETCH(QString, duration);
    QFETCH(bool, made);
    QFETCH(QString, nextDuration);
    setNow(at("2010-03-10 12:00"));
    Event *task = storedEvent("2010-03-01 09:00", "2010-03-09 15:30", EventTask, "D1", duration);
    task->completeRecurringTask(false);
    QCOMPARE(eventStore().events().size(), made ? 2 : 1);
    if (made)
        QCOMPARE(eventStore().events().last()->recurrenceDuration(), nextDuration);
}

// Made with force from a task already marked, the copy carries the mark too.
void TestRecurrence::forcedInstanceCarriesMark()
{
    setNow(at("2010-03-10 12:00"));
    // The rule matches Monday to Friday, so the first match after Friday 12 March is Monday the
    // 15th.
    Event *task = storedEvent("2010-03-01 09:00", "2010-03-12 15:30", EventTask, "W1D1111100");
    task->completeRecurringTask(false);
    QCOMPARE(eventStore().events().size(), 2);
    // Due later than today: the search starts the day after the due date, a Friday.
    QCOMPARE(eventStore().events().last()->end(), at("2010-03-15 15:30"));
    QVERIFY(!eventStore().events().last()->hasFlag(EventNextMade));
    // Without force this call would do nothing, since the first one left the mark on the task.
    task->completeRecurringTask(true);
    QCOMPARE(eventStore().events().size(), 3);
    QVERIFY(eventStore().events().last()->hasFlag(EventNextMade));
    // No reminder text, no alarm.
    QVERIFY(eventStore().events().last()->alarm().isNull());
}

void TestRecurrence::noMatchWithinTenYears()
{
    setNow(at("2010-03-10 12:00"));
    // The rule would next match 4000 days after 9 March 2010, on 2021-02-19, which lies beyond the
    // ten years searched.
    Event *task = storedEvent("2010-03-01 09:00", "2010-03-09 15:30", EventTask, "D4000");
    task->completeRecurringTask(true);
    QCOMPARE(eventStore().events().size(), 1);
    // When no copy is made the task stays unmarked, even with force.
    QVERIFY(!task->hasFlag(EventNextMade));
}

void TestRecurrence::untilEndsTaskInstances()
{
    setNow(at("2010-03-10 12:00"));
    // The limit here is a count, A2: the first task makes a copy with A1, and that copy makes
    // none. The daily rule would still match on 12 March, so only the count stops it.
    Event *task = storedEvent("2010-03-01 09:00", "2010-03-09 15:30", EventTask, "D1",
                              QStringLiteral("A2"));
    task->completeRecurringTask(false);
    QCOMPARE(eventStore().events().size(), 2);
    Event *second = eventStore().events().last();
    QCOMPARE(second->recurrenceDuration(), QStringLiteral("A1"));
    second->completeRecurringTask(false);
    QCOMPARE(eventStore().events().size(), 2);
}

// Ahead, seconds are rounded up to minutes: 30 give 1 and 90 give 2. Behind, they are rounded
// down: 59 give "Now" and 90 give 1.
void TestRecurrence::relativeTimeText_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("equal") << "2010-03-01 10:00" << 0 << "Now";
    QTest::newRow("30 seconds ahead") << "2010-03-01 10:00" << 30 << "1 min";
    QTest::newRow("a minute ahead") << "2010-03-01 10:00" << 60 << "1 min";
    QTest::newRow("90 seconds ahead") << "2010-03-01 10:00" << 90 << "2 mins";
    // Minutes are used up to 119; from two hours on, the hours are cut off, not rounded, so 179
    // minutes is "2 hours".
    QTest::newRow("119 minutes ahead") << "2010-03-01 10:00" << 119 * 60 << "119 mins";
    QTest::newRow("2 hours 59 minutes ahead") << "2010-03-01 10:00" << 179 * 60 << "2 hours";
    QTest::newRow("23:00 to 01:00") << "2010-03-01 23:00" << 7200 << "2 hours";
    // The change from hours to days follows the calendar dates, not the hours. 25 hours from 10:00
    // end on the next date and stay "25 hours"; 26 hours from 23:00 end two dates later and become
    // "2 days".
    QTest::newRow("one day and a bit") << "2010-03-01 10:00" << 86400 + 3600 << "25 hours";
    QTest::newRow("two calendar days") << "2010-03-01 23:00" << 86400 + 7200 << "2 days";
    QTest::newRow("5 seconds ago") << "2010-03-01 10:00" << -5 << "Now";
    QTest::newRow("59 seconds ago") << "2010-03-01 10:00" << -59 << "Now";
    QTest::newRow("a minute ago") << "2010-03-01 10:00" << -60 << "1 min ago";
    QTest::newRow("90 seconds ago") << "2010-03-01 10:00" << -90 << "1 min ago";
    QTest::newRow("150 seconds ago") << "2010-03-01 10:00" << -150 << "2 mins ago";
    QTest::newRow("2 hours 59 minutes ago") << "2010-03-01 13:00" << -179 * 60 << "2 hours ago";
    QTest::newRow("three days ago") << "2010-03-04 10:00" << -3 * 86400 << "3 days ago";
}

void TestRecurrence::relativeTimeText()
{
    QFETCH(QString, from);
    QFETCH(int, seconds);
    QFETCH(QString, text);
    const QDateTime start = at(from.toLatin1().constData());
    // The leading colons are needed: inside the class the plain name would find the test slot and
    // hide the function under test.
    QCOMPARE(::relativeTimeText(start, start.addSecs(seconds)), text);
}

// One day ahead reads "1 day", with no word of its own for tomorrow or yesterday; only zero gives
// "Today".
void TestRecurrence::relativeDateText_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("text");
    QTest::newRow("today") << 0 << "Today";
    QTest::newRow("tomorrow") << 1 << "1 day";
    QTest::newRow("in a week") << 7 << "7 days";
    QTest::newRow("yesterday") << -1 << "1 day ago";
    QTest::newRow("a year ago") << -365 << "365 days ago";
}

void TestRecurrence::relativeDateText()
{
    QFETCH(int, days);
    QFETCH(QString, text);
    const QDate today = day("2010-03-10");
    QCOMPARE(::relativeDateText(today, today.addDays(days)), text);
    // dateFromTodayText() takes today from the clock, so the clock is set to the date passed
    // explicitly above, and both functions must give the same text.
    setNow(at("2010-03-10 12:00"));
    QCOMPARE(dateFromTodayText(today.addDays(days)), text);
}

QTEST_MAIN(TestRecurrence)
#include "tst_recurrence.moc"
