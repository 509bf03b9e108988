// The iCalendar import on the fixture files beside this test: what each file gives the
// calendar, the one message that says what it could not take in, and the repetitions of
// every imported rule against the occurrences libical itself expands from the file.
#include "calendarfixture.h"

#include "calendar/icalendar_p.h"

#include <libical/ical.h>

#include <QTest>

#include <set>

using namespace calendarfixture;

namespace {

// The directory macro joins the path by literal concatenation, so the build must define it as a
// quoted string. Fixtures are read from the source tree.
QString fixturePath(const QString &name)
{
    return QStringLiteral(SORVELLE_SOURCE_DIR "/tests/calendar/icalendar/") + name;
}

// Uses the event's own wall date and time and drops the seconds, so two times that differ only in
// seconds give the same text.
QString wallClock(const EventTime &time)
{
    return time.wallDate.toString(Qt::ISODate) + QLatin1Char(' ')
        + time.wallTime.toString(QStringLiteral("hh:mm"));
}

// What the calendar holds of one imported entry, as one comparable text.
QString entry(const Event *event)
{
    // The flags go in as one decimal number and an empty rule leaves two bars side by side, as in
    // "Retro|0|2024-03-06 10:00|2024-03-06 10:45||N".
    return QStringList{event->subject(), QString::number(event->flags()),
                       wallClock(event->startField()), wallClock(event->endField()),
                       event->recurrence(), event->recurrenceDuration()}
        .join(QLatin1Char('|'));
}

// Returns the first match in store order, or null. Repeating entries of one fixture therefore need
// distinct subjects, or two of them would be checked against the same event.
Event *eventWithSubject(const QString &subject)
{
    for (Event *event : std::as_const(eventStore().events())) {
        if (event->subject() == subject)
            return event;
    }
    return nullptr;
}

// Occurrences are compared over thirty years from each start.
constexpr int windowYears = 30;

using Dates = std::set<QDate>;

// Time of day and zone are dropped. A null icaltimetype has zeros here and gives an invalid QDate.
QDate dateOf(const icaltimetype &time)
{
    return QDate(time.year, time.month, time.day);
}

// The start dates of the event's occurrences as libical expands its RRULE.
Dates libicalOccurrences(icalcomponent *event)
{
    // The event must have an RRULE, which repeatingEntries() ensures for its results. Only that
    // rule is expanded, so EXDATE dates stay in the set.
    Dates dates;
    const icaltimetype start = icalcomponent_get_dtstart(event);
    // The last day is part of the window. From 2000-02-29 it is 2030-02-28, since QDate falls back
    // to the last day of a shorter month.
    const QDate last = dateOf(start).addYears(windowYears);
    icalproperty *rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    icalrecur_iterator *iterator = icalrecur_iterator_new(icalproperty_get_rrule(rule), start);
    // A null time marks the end of a rule with COUNT or UNTIL; the window ends the others. The
    // null test is needed besides the date test, because an invalid QDate sorts before valid ones
    // and would pass it.
    for (icaltimetype next = icalrecur_iterator_next(iterator);
         !icaltime_is_null_time(next) && dateOf(next) <= last;
         next = icalrecur_iterator_next(iterator))
        dates.insert(dateOf(next));
    icalrecur_iterator_free(iterator);
    return dates;
}

Dates exceptionDates(icalcomponent *event)
{
    Dates dates;
    // libical keeps the position of this walk inside the component, so the loop body must not
    // start another property walk on the same event.
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY))
        dates.insert(dateOf(icalproperty_get_exdate(p)));
    return dates;
}

// The start dates of the calendar's occurrences of the event over the same window.
Dates calendarOccurrences(const Event *event)
{
    Dates dates;
    const QDate first = event->startField().wallDate;
    const QDate last = first.addYears(windowYears);
    // Asks about each day of the window in turn, about eleven thousand of them. The first day is
    // put in without asking the rule, because the event itself stays whatever its rule or duration
    // says.
    for (QDate date = first; date <= last; date = date.addDays(1)) {
        if (date == first || event->matchesRecurrence(date))
            dates.insert(date);
    }
    return dates;
}

// Every repeating entry of the file that is no repetition of another, at any depth.
void repeatingEntries(icalcomponent *component, QList<icalcomponent *> &found)
{
    // The recursion walks the child's own position, so this loop's place in the parent is kept.
    // The pointers collected still belong to the tree and are valid only until its root is freed.
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(child);
        // The kind test also keeps out the RRULEs in the STANDARD and DAYLIGHT parts of time zone
        // definitions. An entry with a RECURRENCE-ID replaces one repetition of another entry.
        if ((kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT)
            && icalcomponent_get_first_property(child, ICAL_RRULE_PROPERTY)
            && !icalcomponent_get_first_property(child, ICAL_RECURRENCEID_PROPERTY))
            found << child;
        repeatingEntries(child, found);
    }
}

// The set is ordered, so the dates come out chronologically and two lists in a failure message can
// be compared by eye.
QString dateList(const Dates &dates)
{
    QStringList list;
    for (const QDate &date : dates)
        list << date.toString(Qt::ISODate);
    return list.join(QLatin1Char(' '));
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so the import of one file does not leave
// entries for the next. One test compares against texts written by hand, the other against
// libical's own expansion.
class TestICalendarFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init() { cleanSlate(); }
    void cleanup() { cleanSlate(); }

    void importedFiles_data();
    void importedFiles();
    void occurrencesAsLibicalExpands_data();
    void occurrencesAsLibicalExpands();
};

// Entries are expected in store order, and an empty report means that no message at all may
// appear.
void TestICalendarFiles::importedFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("report");
    // Yearly rules are held as months: M12 is every twelfth month, M24 with A4 gives 2011, 2013,
    // 2015 and 2017. O3/3/12 is the fourth Thursday (ordinals and weekdays count from 0, Monday
    // first), and O4/6/12 the last Sunday.
    QTest::newRow("yearly rules")
        << "yearly.ics"
        << QStringList{"Wedding anniversary|1|1998-06-14 00:00|1998-06-14 00:00|M12|N",
                       "Thanksgiving|1|2010-11-25 00:00|2010-11-25 00:00|O3/3/12|N",
                       "Lease review|0|2011-03-31 14:00|2011-03-31 15:00|M24|A4",
                       // UNTIL at midnight UTC, before the walk's 09:00: the day before ends it.
                       "Midsummer walk|0|2012-06-24 09:00|2012-06-24 10:00|O4/6/12|B20191231"}
        << "";
    // Years without the day are passed over and not counted, so A4 from 2004 ends in 2016.
    QTest::newRow("a leap-day yearly rule")
        << "leap-day.ics"
        << QStringList{"Leap day birthday|1|2000-02-29 00:00|2000-02-29 00:00|M12|N",
                       "Leap lunch|0|2004-02-29 12:00|2004-02-29 13:00|M12|A4"}
        << "";
    // The seven digits after D stand for Monday to Sunday: 1001000 is Monday and Thursday.
    QTest::newRow("UNTIL in the year 9999 is no end")
        << "until-9999.ics"
        << QStringList{"Stand-up|0|2024-03-04 09:30|2024-03-04 10:00|W1D1001000|N",
                       "Journal|1|2024-03-01 00:00|2024-03-01 00:00|D3|N"}
        << "";
    // The end of an all-day entry is the last day it covers, so Conference lasts three days.
    QTest::newRow("DTEND wins over DURATION")
        << "dtend-and-duration.ics"
        << QStringList{"Planning|0|2024-03-05 10:00|2024-03-05 11:30||N",
                       "Retro|0|2024-03-06 10:00|2024-03-06 10:45||N",
                       "Conference|1|2024-03-10 00:00|2024-03-12 00:00||N"}
        << "";
    // The order is not by date: Wrapped breakfast of 3 April comes after Deep task of 5 April.
    QTest::newRow("calendars nested in calendars")
        << "nested.ics"
        << QStringList{"Outer breakfast|0|2024-04-01 08:00|2024-04-01 08:00||N",
                       "Inner breakfast|0|2024-04-02 08:00|2024-04-02 08:00||N",
                       "Deep task|3|2024-04-05 00:00|2024-04-05 00:00||N",
                       "Wrapped breakfast|0|2024-04-03 08:00|2024-04-03 08:00||N"}
        << "";
    // One bad event does not stop the import. The first line counts only the entries taken in;
    // each reason then has its own line with the subject in brackets.
    QTest::newRow("three events of four cannot be placed")
        << "february-30.ics"
        << QStringList{"Leap day meeting|0|2024-02-29 10:00|2024-02-29 11:00||N"}
        << "Events and tasks imported from \"february-30.ics\": 1.\n"
           "1 event skipped: the date 2024-02-30 does not exist (Board meeting)\n"
           "1 event skipped: the time 25:00:00 does not exist (Late party)\n"
           "1 event skipped: the year 3001 is outside the calendar's range (Far future)";
    // The event with the unknown zone is kept and counted, so a report can appear though nothing
    // was skipped.
    QTest::newRow("a zone of the file and an unknown one")
        << "unknown-tzid.ics"
        << QStringList{"Call with the office|0|2024-03-05 09:00|2024-03-05 10:00||N",
                       "Call with nowhere|0|2024-03-06 12:00|2024-03-06 13:00||N"}
        << "Events and tasks imported from \"unknown-tzid.ics\": 2.\n"
           "1 event read in local time: the time zone Nowhere Standard Time is unknown (Call with nowhere)";
    // The cancelled repetition makes no entry, so four lines of remarks go with a count of 3.
    QTest::newRow("exceptions are told")
        << "exdate.ics"
        << QStringList{"Weekly review|0|2024-03-04 14:00|2024-03-04 15:00|W1D1000000|A6",
                       "Weekly review (moved)|0|2024-03-26 16:00|2024-03-26 17:00||N",
                       "Dentist|0|2024-03-05 09:00|2024-03-05 09:00||N"}
        << "Events and tasks imported from \"exdate.ics\": 3.\n"
           "1 event shows on dates it excludes: the calendar keeps no exceptions (Weekly review)\n"
           "1 event kept without its extra dates: the calendar keeps no exceptions (Dentist)\n"
           "1 moved repetition imported as an entry of its own: the calendar keeps no exceptions, "
           "so it also shows at its first time (Weekly review (moved))\n"
           "1 cancelled repetition still shows: the calendar keeps no exceptions (Weekly review (cancelled))";
    // The two impossible dates get a line each because the line names the date. Tick is kept with
    // an empty rule, the case that occurrencesAsLibicalExpands() passes over.
    QTest::newRow("impossible dates, an unknown zone and exceptions at once")
        << "mixed.ics"
        << QStringList{"Sprint start|0|2024-03-10 10:00|2024-03-10 10:00|W2D0000001|N",
                       "Atlantis call|0|2024-03-11 10:00|2024-03-11 10:00||N",
                       "Tick|0|2024-03-12 10:00|2024-03-12 10:00||N"}
        << "Events and tasks imported from \"mixed.ics\": 3.\n"
           "1 event skipped: the date 2024-02-30 does not exist (Board meeting)\n"
           "1 event skipped: the date 2023-02-29 does not exist (Budget)\n"
           "1 event shows on dates it excludes: the calendar keeps no exceptions (Sprint start)\n"
           "1 event read in local time: the time zone Atlantis/Capital is unknown (Atlantis call)\n"
           "1 event kept without repeating: the calendar cannot state its rule (Tick)";
}

void TestICalendarFiles::importedFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, entries);
    QFETCH(QString, report);
    importCalendarFile(fixturePath(file));
    QStringList imported;
    for (const Event *event : std::as_const(eventStore().events()))
        imported << entry(event);
    QCOMPARE(imported, entries);
    // Comparing whole lists also fails on a second message; a report of several lines is still one
    // element.
    QCOMPARE(reportTexts(), report.isEmpty() ? QStringList() : QStringList{report});
}

void TestICalendarFiles::occurrencesAsLibicalExpands_data()
{
    QTest::addColumn<QString>("file");
    // Only files whose expected entries include a rule are listed, since the test requires at
    // least one comparison.
    for (const char *file : {"yearly.ics", "leap-day.ics", "until-9999.ics", "exdate.ics", "mixed.ics"})
        QTest::newRow(file) << QString::fromLatin1(file);
}

// Each repeating entry the calendar took in repeats on the days libical expands from the
// file's RRULE. The calendar holds no exceptions: it shows the EXDATEs too (and says so).
void TestICalendarFiles::occurrencesAsLibicalExpands()
{
    QFETCH(QString, file);
    importCalendarFile(fixturePath(file));
    const QByteArray text = fileBytes(fixturePath(file));
    // The file is parsed a second time, apart from the import, so that the expected dates do not
    // depend on the calendar's reading of it.
    icalcomponent *root = icalparser_parse_string(text.constData());
    QVERIFY(root);
    QList<icalcomponent *> entries;
    repeatingEntries(root, entries);
    QVERIFY(!entries.isEmpty());
    int compared = 0;
    for (icalcomponent *component : std::as_const(entries)) {
        const QString subject = QString::fromUtf8(icalcomponent_get_summary(component));
        const Event *event = eventWithSubject(subject);
        // A repeating entry that the import skips would fail here, so the listed files may have
        // only repeating entries that can be placed.
        QVERIFY2(event, qPrintable(subject));
        if (event->recurrence().isEmpty())
            continue; // a rule the calendar cannot state, told by the report
        const Dates ours = calendarOccurrences(event);
        const Dates expected = libicalOccurrences(component);
        QVERIFY2(ours == expected, qPrintable(subject + QLatin1String(": ") + dateList(ours)
                                               + QLatin1String(" against libical's ")
                                               + dateList(expected)));
        // Each excluded date must be one the rule really produces inside the window, otherwise the
        // fixture would prove nothing about exceptions.
        for (const QDate &date : exceptionDates(component))
            QVERIFY2(ours.count(date), qPrintable(subject + QLatin1Char(' ') + date.toString(Qt::ISODate)));
        ++compared;
    }
    // Without this, a file whose rules were all dropped at import would pass with nothing
    // compared.
    QVERIFY(compared > 0);
    // Frees the whole tree, including the components that entries points to, so it has to come
    // after the loop.
    icalcomponent_free(root);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// below it.
QTEST_MAIN(TestICalendarFiles)
#include "tst_icalendarfiles.moc"
