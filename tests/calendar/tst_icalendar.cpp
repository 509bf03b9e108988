// "Import File" and "Export File" as iCalendar: a calendar that round-trips, the properties
// written, rules read and dropped, a failed export, and hostile files.
#include "calendarfixture.h"

#include "calendar/icalendar_p.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace calendarfixture;

namespace {

// The fields an export and a re-import must carry, as one comparable text.
QString summary(const Event *event)
{
    // The order of these fields is the format of the expected strings in importedEvents_data.
    // "1|2010-03-01|00:00|2010-03-01|00:00||||0|0|0||N" is an all-day event with empty subject,
    // location and text, zeros for category, priority and percent, an empty rule and the duration
    // N. The id is left out because an import gives new ones.
    return QStringList{QString::number(event->flags()),
                       event->startField().wallDate.toString(Qt::ISODate),
                       event->startField().wallTime.toString(QStringLiteral("hh:mm")),
                       event->endField().wallDate.toString(Qt::ISODate),
                       event->endField().wallTime.toString(QStringLiteral("hh:mm")),
                       event->subject(),
                       event->location(),
                       event->text(),
                       QString::number(event->categoryId()),
                       QString::number(event->priority()),
                       QString::number(event->percentComplete()),
                       event->recurrence(),
                       event->recurrenceDuration()}
        .join(QLatin1Char('|'));
}

// The texts come in the order of the store, so comparing two of these lists also checks that an
// import keeps the order of the events.
QStringList summaries()
{
    QStringList list;
    for (const Event *event : std::as_const(eventStore().events()))
        list << summary(event);
    return list;
}

// Three events and two tasks, chosen so that all-day and timed entries, escaped texts and four
// kinds of rule are each written at least once. roundTrip counts the components and
// exportedProperties looks for their lines, so a change here must be followed in both.
void makeFixtureCalendar()
{
    // 2010-03-01 is a Monday. The seven digits after D are the weekdays from Monday on, so
    // W2D1010100 is every second week on Monday, Wednesday and Friday, and A10 ends it after ten
    // occurrences: INTERVAL=2;BYDAY=MO,WE,FR and COUNT=10 in the file.
    Event *meeting = storedEvent("2010-03-01 10:00", "2010-03-01 11:30", 0,
                                 QStringLiteral("W2D1010100"), QStringLiteral("A10"));
    // Comma, semicolon and backslash must be escaped in an iCalendar text value, while the
    // quotation marks go out as they are.
    meeting->setSubject(QStringLiteral("Team, weekly; \"big\" \\ meeting"));
    meeting->setLocation(QStringLiteral("Room 4"));
    meeting->setText(QStringLiteral("Agenda:\n1. Überblick\n2. Rest"));
    meeting->setCategoryId(2);
    // The stored end is the last day itself, but DTEND of an all-day event names the day after it:
    // 14 July is written as 20100715 and must come back as 14 July.
    Event *holiday = storedEvent("2010-07-01 00:00", "2010-07-14 00:00", EventAllDay,
                                 QStringLiteral("M12"), QStringLiteral("B20150701"));
    holiday->setSubject(QStringLiteral("Summer"));
    holiday->setCategoryId(5);
    // In O4/7/1 the 4 picks the last match in the month, 7 means a weekday and 1 is the interval
    // in months. iCalendar has no single word for this, so it goes out as the five weekdays with
    // BYSETPOS=-1.
    Event *task = storedEvent("2010-03-02 09:00", "2010-03-05 17:00", EventTask,
                              QStringLiteral("O4/7/1"));
    task->setSubject(QStringLiteral("Report"));
    // The scales run in opposite directions: the priorities 3 and 1 of the two tasks go out as
    // PRIORITY:1 and PRIORITY:9, and the import row below reads PRIORITY:5 as 2.
    task->setPriority(3);
    task->setPercentComplete(40);
    // The due date of an all-day task is written as the day itself, 20100309, without the extra
    // day that an all-day event gets in its DTEND.
    Event *allDayTask = storedEvent("2010-03-02 00:00", "2010-03-09 00:00", EventTask | EventAllDay,
                                    QStringLiteral("D3"));
    allDayTask->setPriority(1);
    storedEvent("2010-12-31 23:00", "2011-01-01 00:00");
}

// The import messages quote the file's name, so the expected reports holding "calendar.ics" depend
// on this one.
QString exportPath(QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("calendar.ics"));
}

} // namespace

// Qt Test runs init and cleanup around each test function and, for the functions with a _data
// partner, around each of its rows. No row therefore sees the events or messages of the one
// before.
class TestICalendar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    // The clock stands at a fixed minute, which makes DTSTAMP predictable and dates the tasks that
    // come without dates. Imported category names are matched against these two, hence the ids 2
    // and 5 in the expected texts; the comma in the second name is there for the row that tests
    // it.
    void init()
    {
        cleanSlate();
        setNow(at("2010-03-10 12:00"));
        new EventCategory(2, QStringLiteral("Work"), QColor(Qt::white));
        new EventCategory(5, QStringLiteral("Holidays, family"), QColor(Qt::white));
    }
    // Qt Test calls this after a failed test too, so the zone set by zonedTimesBecomeLocal cannot
    // leak into a later test that counts on UTC.
    void cleanup()
    {
        useTimeZone("UTC");
        cleanSlate();
    }

    void roundTrip();
    void exportedProperties();
    void failedExportKeepsOldFile();
    void yearsLibicalCannotWrite();
    void controlCharactersInTexts_data();
    void controlCharactersInTexts();
    void importedEvents_data();
    void importedEvents();
    void importedRules_data();
    void importedRules();
    void unreadableFiles_data();
    void unreadableFiles();
    void deepNestingIsSafe();
    void zonedTimesBecomeLocal();
};

void TestICalendar::roundTrip()
{
    makeFixtureCalendar();
    const QStringList before = summaries();
    QTemporaryDir dir;
    exportCalendarFile(exportPath(dir));
    QVERIFY(reportTexts().isEmpty());
    const QByteArray first = fileBytes(exportPath(dir));
    // With the store emptied first, the summaries compared below can only stem from the file.
    deleteAllEvents();
    importCalendarFile(exportPath(dir));
    QVERIFY(reportTexts().isEmpty());
    QCOMPARE(summaries(), before);
    // Exported again, the file is the same but for the new ids in the UIDs.
    exportCalendarFile(exportPath(dir));
    QByteArray second = fileBytes(exportPath(dir));
    QCOMPARE(second.count("BEGIN:VEVENT"), 3);
    QCOMPARE(second.count("BEGIN:VTODO"), 2);
    // Everything but the UID lines must match byte for byte, including the order of the components
    // and their properties. DTSTAMP may stay in the comparison because the clock does not move
    // between the two exports.
    const auto withoutUids = [](QByteArray text) {
        QList<QByteArray> lines = text.split('\n');
        lines.removeIf([](const QByteArray &line) { return line.startsWith("UID:"); });
        return lines;
    };
    QCOMPARE(withoutUids(second), withoutUids(first));
}

void TestICalendar::exportedProperties()
{
    makeFixtureCalendar();
    const QByteArray text = eventsToICalendar(eventStore().events());
    // Each expected text is searched with its CR LF, so a value that merely begins like it does
    // not pass: PRIORITY:1 would not be found in PRIORITY:10.
    for (const char *line : {"VERSION:2.0", "DTSTART:20100301T100000", "DTEND:20100301T113000",
                             "RRULE:FREQ=WEEKLY;COUNT=10;INTERVAL=2;BYDAY=MO,WE,FR",
                             "SUMMARY:Team\\, weekly\\; \"big\" \\\\ meeting", "LOCATION:Room 4",
                             "CATEGORIES:Work", "DTSTART;VALUE=DATE:20100701",
                             "DTEND;VALUE=DATE:20100715", "RRULE:FREQ=YEARLY;UNTIL=20150701;BYMONTHDAY=1;BYMONTH=7",
                             "DUE:20100305T170000", "PRIORITY:1", "PERCENT-COMPLETE:40",
                             "RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
                             "DUE;VALUE=DATE:20100309", "PRIORITY:9", "DTSTAMP:20100310T120000Z"}) {
        QVERIFY2(text.contains(QByteArray(line) + "\r\n"), line);
    }
    QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
    // Floating times: no zone, no UTC mark on the event's own times.
    QVERIFY(!text.contains("TZID"));
    QVERIFY(!text.contains("DTSTART:20100301T100000Z"));
}

// Three exports fail in different ways and each must add exactly one message. The messages add up
// over the test, which is why the expected number grows from one to three.
void TestICalendar::failedExportKeepsOldFile()
{
    makeFixtureCalendar();
    QTemporaryDir dir;
    const QString path = exportPath(dir);
    putFile(path, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    // The file's place is a directory's child that cannot be staged beside: a path under a
    // missing directory fails before any byte is written.
    const QString impossible = dir.filePath(QStringLiteral("missing/calendar.ics"));
    exportCalendarFile(impossible);
    QCOMPARE(reportTexts(), QStringList{"Unable to write file"});
    QVERIFY(!QFile::exists(impossible));
    // A directory in the target's place: the old entry stays as it was.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("taken.ics"))));
    exportCalendarFile(dir.filePath(QStringLiteral("taken.ics")));
    QCOMPARE(reportTexts().size(), 2);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("taken.ics"))).isDir());
    QCOMPARE(fileBytes(path), QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
    // The disk full half-way: the old file stays whole.
    {
        // The fixture calendar takes more than 200 bytes, so writing breaks off part of the way.
        // The braces end the limit with the block; the good export at the end of the test would
        // fail under it.
        FileSizeLimit limit(200);
        exportCalendarFile(path);
    }
    QCOMPARE(reportTexts().size(), 3);
    QCOMPARE(fileBytes(path), QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
    // Only the one regular file may be listed, so a partly written file left under another visible
    // name would show here. The directory taken.ics is not counted by QDir::Files.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"calendar.ics"});
    // A good export replaces the file whole.
    exportCalendarFile(path);
    // The old content had no events, so finding one shows that the export took its place.
    QVERIFY(fileBytes(path).contains("BEGIN:VEVENT"));
}

// libical writes a date after the year 3000 as zeros: such events stay out of the file
// rather than come back as the year 0.
void TestICalendar::yearsLibicalCannotWrite()
{
    storedEvent("2010-03-01 10:00", "2010-03-01 11:00")->setSubject(QStringLiteral("kept"));
    // The first of the events to be left out starts too late, the next one only ends too late.
    // Either date alone is enough to keep an event out of the file.
    storedEvent("3001-01-01 10:00", "3001-01-01 11:00");
    storedEvent("2999-12-30 10:00", "3001-01-01 11:00");
    // The day itself could still be written, but the DTEND of an all-day event is the day after,
    // 3001-01-01. That makes 3000-12-30, whose DTEND is 3000-12-31, the last day an all-day event
    // can have in the file.
    storedEvent("3000-12-31 00:00", "3000-12-31 00:00", EventAllDay);
    storedEvent("3000-12-30 00:00", "3000-12-30 00:00", EventAllDay)->setSubject(QStringLiteral("last day"));
    const QByteArray text = eventsToICalendar(eventStore().events());
    QVERIFY(!text.contains("00000000"));
    bool ok = false;
    const QList<EventRecord> records = eventsFromICalendar(text, &ok);
    QVERIFY(ok);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).subject, QStringLiteral("kept"));
    QCOMPARE(records.at(1).subject, QStringLiteral("last day"));
    QCOMPARE(records.at(1).start.wallDate, QDate(3000, 12, 30));
}

// A text value may hold no line break of its own nor control characters: a CR written raw
// would start a property of its own in another reader.
void TestICalendar::controlCharactersInTexts_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("CR before a property") << QStringLiteral("a\rLOCATION:evil") << QStringLiteral("a\nLOCATION:evil");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
    QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    QTest::newRow("tab kept") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    QTest::newRow("backspace after CR") << QStringLiteral("a\r\bCATEGORIES:x") << QStringLiteral("a\nCATEGORIES:x");
    // The DEL is added as a QChar because a hexadecimal escape in a literal takes in all hex
    // digits that follow: \x7f directly before the letter c would be read as one longer number.
    QTest::newRow("NUL and DEL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") + QChar(0x7f) + QStringLiteral("c") << QStringLiteral("abc");
    QTest::newRow("escape sequence") << QStringLiteral("\x1b[31mred") << QStringLiteral("[31mred");
}

void TestICalendar::controlCharactersInTexts()
{
    QFETCH(QString, subject);
    QFETCH(QString, readBack);
    Event *event = storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
    event->setSubject(subject);
    event->setLocation(QStringLiteral("room"));
    const QByteArray text = eventsToICalendar(eventStore().events());
    // The test sets no category, so a line starting with CATEGORIES could only have come out of
    // the subject. Reading the text back then shows that the location is still the event's own.
    for (const QByteArray &line : text.split('\n'))
        QVERIFY2(!line.startsWith("LOCATION:evil") && !line.startsWith("CATEGORIES"), line.constData());
    bool ok = false;
    const QList<EventRecord> records = eventsFromICalendar(text, &ok);
    QVERIFY(ok);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).subject, readBack);
    QCOMPARE(records.at(0).location, QStringLiteral("room"));
}

// Each row holds one bare component, which importedEvents wraps in a calendar. The expected text
// has the field order of summary, where the first number is the flags: 1 for all-day, 2 for a
// task, 3 for both.
void TestICalendar::importedEvents_data()
{
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<QString>("expected");
    // The one message after the import; empty when everything came in as it stands.
    QTest::addColumn<QString>("report");
    const QByteArray head = "BEGIN:VEVENT\r\nUID:x\r\n";
    QTest::newRow("timed event") << head + "DTSTART:20100301T100000\r\nDTEND:20100301T110000\r\nSUMMARY:A\r\nEND:VEVENT\r\n"
                                 << "0|2010-03-01|10:00|2010-03-01|11:00|A|||0|0|0||N" << "";
    QTest::newRow("duration instead of end") << head + "DTSTART:20100301T100000\r\nDURATION:PT90M\r\nEND:VEVENT\r\n"
                                             << "0|2010-03-01|10:00|2010-03-01|11:30||||0|0|0||N" << "";
    QTest::newRow("no end") << head + "DTSTART:20100301T100000\r\nEND:VEVENT\r\n"
                            << "0|2010-03-01|10:00|2010-03-01|10:00||||0|0|0||N" << "";
    // Without a DTEND an all-day event lasts its one day, and since the stored end is the last
    // day, start and end are equal.
    QTest::newRow("one all-day date") << head + "DTSTART;VALUE=DATE:20100301\r\nEND:VEVENT\r\n"
                                      << "1|2010-03-01|00:00|2010-03-01|00:00||||0|0|0||N" << "";
    // Seconds are cut off, not rounded: 10:00:59 becomes 10:00.
    QTest::newRow("seconds dropped") << head + "DTSTART:20100301T100059\r\nDTEND:20100301T110030\r\nEND:VEVENT\r\n"
                                     << "0|2010-03-01|10:00|2010-03-01|11:00||||0|0|0||N" << "";
    QTest::newRow("unknown category") << head + "DTSTART:20100301T100000\r\nCATEGORIES:Other\r\nEND:VEVENT\r\n"
                                      << "0|2010-03-01|10:00|2010-03-01|10:00||||0|0|0||N" << "";
    // An event holds one category, so the names in the list are tried until one is known; Other is
    // passed over and Work gives the id 2.
    QTest::newRow("second category known") << head + "DTSTART:20100301T100000\r\nCATEGORIES:Other,Work\r\nEND:VEVENT\r\n"
                                           << "0|2010-03-01|10:00|2010-03-01|10:00||||2|0|0||N" << "";
    // By the standard an unescaped comma separates two categories. Here the value as a whole is
    // the name of a known category, and that has to win over the split names.
    QTest::newRow("category with a comma") << head + "DTSTART:20100301T100000\r\nCATEGORIES:Holidays, family\r\nEND:VEVENT\r\n"
                                           << "0|2010-03-01|10:00|2010-03-01|10:00||||5|0|0||N" << "";
    QTest::newRow("priority medium") << head + "DTSTART:20100301T100000\r\nPRIORITY:5\r\nEND:VEVENT\r\n"
                                     << "0|2010-03-01|10:00|2010-03-01|10:00||||0|2|0||N" << "";
    // iCalendar priorities run from 0 to 9. A number beyond that counts as no priority, without a
    // message.
    QTest::newRow("priority out of range") << head + "DTSTART:20100301T100000\r\nPRIORITY:12\r\nEND:VEVENT\r\n"
                                           << "0|2010-03-01|10:00|2010-03-01|10:00||||0|0|0||N" << "";
    // A task must have dates in the calendar, so it gets the current minute for both. The
    // percentage is limited to 100 rather than dropped.
    QTest::newRow("task without dates") << QByteArray("BEGIN:VTODO\r\nSUMMARY:Later\r\nPERCENT-COMPLETE:250\r\nEND:VTODO\r\n")
                                        << "2|2010-03-10|12:00|2010-03-10|12:00|Later|||0|0|100||N" << "";
    QTest::newRow("task with a start and a duration")
        << QByteArray("BEGIN:VTODO\r\nDTSTART:20100320T090000\r\nDURATION:PT2H\r\nEND:VTODO\r\n")
        << "2|2010-03-20|09:00|2010-03-20|11:00||||0|0|0||N" << "";
    // A task with only a due date starts on that date as well. The date has no time, so the
    // all-day flag joins the task flag and makes 3.
    QTest::newRow("task due only") << QByteArray("BEGIN:VTODO\r\nDUE;VALUE=DATE:20100320\r\nEND:VTODO\r\n")
                                   << "3|2010-03-20|00:00|2010-03-20|00:00||||0|0|0||N" << "";
    // Neither date can be read: dated now like a task without dates, not a day from midnight.
    QTest::newRow("task with unreadable dates") << QByteArray("BEGIN:VTODO\r\nDTSTART;VALUE=DATE:30010101\r\nDUE;VALUE=DATE:20101399\r\nEND:VTODO\r\n")
                                                << "2|2010-03-10|12:00|2010-03-10|12:00||||0|0|0||N"
                                                << "Events and tasks imported from \"calendar.ics\": 1.\n"
                                                   "1 task kept without its due time: the date 2010-13-99 does not exist (DUE;VALUE=DATE:20101399)\n"
                                                   "1 task kept without its start: the year 3001 is outside the calendar's range (DTSTART;VALUE=DATE:30010101)";
    // A line break followed by a space only folds a long line and is removed with that space, so
    // "tw" and "o" join to "two". The escaped \n is a real line break in the text, and the escaped
    // comma a plain one.
    QTest::newRow("folded and escaped text") << head + "DTSTART:20100301T100000\r\nDESCRIPTION:one\\ntw\r\n o\\, three\r\nEND:VEVENT\r\n"
                                             << "0|2010-03-01|10:00|2010-03-01|10:00|||one\ntwo, three|0|0|0||N" << "";
    // Invalid, but common: the writers mean the end.
    QTest::newRow("end and duration both") << head + "DTSTART:20100301T100000\r\nDURATION:PT3H\r\nDTEND:20100301T110000\r\nEND:VEVENT\r\n"
                                           << "0|2010-03-01|10:00|2010-03-01|11:00||||0|0|0||N" << "";
    // Only the unreadable end is given up: the event falls back to ending at its start, and the
    // report names it by its subject.
    QTest::newRow("an end that does not exist") << head + "DTSTART:20100301T100000\r\nDTEND:20100301T250000\r\nSUMMARY:Late\r\nEND:VEVENT\r\n"
                                                << "0|2010-03-01|10:00|2010-03-01|10:00|Late|||0|0|0||N"
                                                << "Events and tasks imported from \"calendar.ics\": 1.\n"
                                                   "1 event kept without its end: the time 25:00:00 does not exist (Late)";
    QTest::newRow("unknown zone read as local time") << head + "DTSTART;TZID=Mars/Olympus:20100301T100000\r\nSUMMARY:Far\r\nEND:VEVENT\r\n"
                                                     << "0|2010-03-01|10:00|2010-03-01|10:00|Far|||0|0|0||N"
                                                     << "Events and tasks imported from \"calendar.ics\": 1.\n"
                                                        "1 event read in local time: the time zone Mars/Olympus is unknown (Far)";
    QTest::newRow("LF line ends") << QByteArray("BEGIN:VEVENT\nDTSTART:20100301T100000\nSUMMARY:lf\nEND:VEVENT\n")
                                  << "0|2010-03-01|10:00|2010-03-01|10:00|lf|||0|0|0||N" << "";
}

void TestICalendar::importedEvents()
{
    QFETCH(QByteArray, component);
    QFETCH(QString, expected);
    QFETCH(QString, report);
    QTemporaryDir dir;
    putFile(exportPath(dir), "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + component + "END:VCALENDAR\r\n");
    // The spy has to be connected before the import to see the signal. One import must notify
    // once, however it went about storing the event.
    QSignalSpy refreshed(&calendarNotifier(), &CalendarNotifier::calendarChanged);
    importCalendarFile(exportPath(dir));
    QCOMPARE(reportTexts(), report.isEmpty() ? QStringList() : QStringList{report});
    QCOMPARE(summaries(), QStringList{expected});
    QCOMPARE(refreshed.size(), 1);
    // The imported event must have received an id of its own, and the store must know that it has
    // changes to save.
    QVERIFY(eventStore().events().first()->id() != 0);
    QVERIFY(eventStore().isDirty());
}

// The rule column uses the calendar's notation: D and M are followed by an interval in days or
// months, W by weeks and weekday digits, O by position, kind of day and months. An empty rule
// means that the import must drop it. The durations are N for no end, A for a count and B for a
// last day.
void TestICalendar::importedRules_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("rrule");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("duration");
    // 2010-03-03 is a Wednesday.
    QTest::newRow("daily") << "20100303T100000" << "FREQ=DAILY;INTERVAL=3" << "D3" << "N";
    QTest::newRow("daily on weekdays") << "20100303T100000" << "FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR" << "W1D1111100" << "N";
    QTest::newRow("weekly on the start's day") << "20100303T100000" << "FREQ=WEEKLY" << "W1D0010000" << "N";
    // The calendar counts the weeks from the start. With WKST=WE the file does the same, so Monday
    // 8 March still belongs to the first week and the rule can be kept.
    QTest::newRow("fortnightly, weeks from the start") << "20100303T100000" << "FREQ=WEEKLY;INTERVAL=2;BYDAY=WE,FR,MO;WKST=WE" << "W2D1010100" << "N";
    QTest::newRow("fortnightly, later days of a Monday week") << "20100303T100000" << "FREQ=WEEKLY;INTERVAL=2;BYDAY=WE,SU" << "W2D0010001" << "N";
    // Weeks begin on Monday here, so Monday 1 March lies before the start and the next Monday due
    // is 15 March. Counted from the start it would be 8 March, so the calendar cannot state this
    // rule.
    QTest::newRow("fortnightly, a day before the start in its week") << "20100303T100000" << "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE" << "" << "N";
    QTest::newRow("monthly") << "20100303T100000" << "FREQ=MONTHLY;COUNT=4" << "M1" << "A4";
    QTest::newRow("monthly by the start's day") << "20100303T100000" << "FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=3" << "M2" << "N";
    QTest::newRow("monthly by another day") << "20100303T100000" << "FREQ=MONTHLY;BYMONTHDAY=15" << "" << "N";
    QTest::newRow("first Wednesday") << "20100303T100000" << "FREQ=MONTHLY;BYDAY=1WE" << "O0/2/1" << "N";
    QTest::newRow("last Friday") << "20100303T100000" << "FREQ=MONTHLY;INTERVAL=3;BYDAY=-1FR" << "O4/4/3" << "N";
    QTest::newRow("second to last Friday") << "20100303T100000" << "FREQ=MONTHLY;BYDAY=-2FR" << "" << "N";
    QTest::newRow("last weekday") << "20100303T100000" << "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1" << "O4/7/1" << "N";
    QTest::newRow("second weekend day") << "20100303T100000" << "FREQ=MONTHLY;BYDAY=SA,SU;BYSETPOS=2" << "O1/8/1" << "N";
    QTest::newRow("yearly") << "20100303T100000" << "FREQ=YEARLY" << "M12" << "N";
    // Years are stored as months: an interval of 2 gives M24. In the same way every third year
    // becomes the 36 in O4/4/36.
    QTest::newRow("every second year, five times") << "20100303T100000" << "FREQ=YEARLY;INTERVAL=2;COUNT=5" << "M24" << "A5";
    QTest::newRow("yearly by the start's month and day") << "20100303T100000" << "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=3" << "M12" << "N";
    QTest::newRow("yearly in another month") << "20100303T100000" << "FREQ=YEARLY;BYMONTH=4" << "" << "N";
    QTest::newRow("yearly in two months") << "20100303T100000" << "FREQ=YEARLY;BYMONTH=3,9" << "" << "N";
    // RFC 5545 reads it as that day of every month, libical as once a year.
    QTest::newRow("yearly by a day of the month alone") << "20100303T100000" << "FREQ=YEARLY;BYMONTHDAY=3" << "" << "N";
    QTest::newRow("yearly on the first Wednesday of March") << "20100303T100000" << "FREQ=YEARLY;BYMONTH=3;BYDAY=1WE" << "O0/2/12" << "N";
    QTest::newRow("every third year on the last Friday of March") << "20100303T100000" << "FREQ=YEARLY;INTERVAL=3;BYMONTH=3;BYDAY=-1FR" << "O4/4/36" << "N";
    QTest::newRow("yearly on a Wednesday counted in the year") << "20100303T100000" << "FREQ=YEARLY;BYDAY=1WE" << "" << "N";
    QTest::newRow("yearly by set position") << "20100303T100000" << "FREQ=YEARLY;BYMONTH=3;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1" << "" << "N";
    // Position 4 already means the last one, and March does not have a fifth Wednesday each year,
    // so there is no position to store.
    QTest::newRow("yearly on the fifth Wednesday") << "20100303T100000" << "FREQ=YEARLY;BYMONTH=3;BYDAY=5WE" << "" << "N";
    QTest::newRow("hourly") << "20100303T100000" << "FREQ=HOURLY" << "" << "N";
    QTest::newRow("by month") << "20100303T100000" << "FREQ=MONTHLY;BYMONTH=3" << "" << "N";
    QTest::newRow("until a date") << "20100303T100000" << "FREQ=DAILY;UNTIL=20100310" << "D1" << "B20100310";
    // The calendar ends a rule with a whole day. On 10 March the occurrence at 10:00 comes after
    // the limit of 09:00, so the last day has to be 9 March.
    QTest::newRow("until before the day's time") << "20100303T100000" << "FREQ=DAILY;UNTIL=20100310T090000" << "D1" << "B20100309";
    QTest::newRow("until in UTC") << "20100303T100000" << "FREQ=DAILY;UNTIL=20100310T235959Z" << "D1" << "B20100310";
    QTest::newRow("until the year 9999: no end") << "20100303T100000" << "FREQ=WEEKLY;UNTIL=99991231T235959Z" << "W1D0010000" << "N";
    QTest::newRow("until the year 3001: no end") << "20100303T100000" << "FREQ=DAILY;UNTIL=30010101" << "D1" << "N";
    QTest::newRow("until the last day of 3000") << "20100303T100000" << "FREQ=DAILY;UNTIL=30001231" << "D1" << "B30001231";
    // The whole rule goes, not just its limit, as an event meant to end would otherwise repeat
    // without end.
    QTest::newRow("until a day that does not exist") << "20100303T100000" << "FREQ=DAILY;UNTIL=20100230" << "" << "N";
    QTest::newRow("secondly") << "20100303T100000" << "FREQ=SECONDLY" << "" << "N";
    QTest::newRow("malformed rule") << "20100303T100000" << "FREQ=SOMETIMES" << "" << "N";
}

void TestICalendar::importedRules()
{
    QFETCH(QString, start);
    QFETCH(QString, rrule);
    QFETCH(QString, rule);
    QFETCH(QString, duration);
    QTemporaryDir dir;
    putFile(exportPath(dir), "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:" + start.toLatin1()
                                 + "\r\nRRULE:" + rrule.toLatin1() + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    importCalendarFile(exportPath(dir));
    // A rule the calendar cannot state is dropped, and said so; the event stays.
    QCOMPARE(eventStore().events().size(), 1);
    QCOMPARE(eventStore().events().first()->recurrence(), rule);
    QCOMPARE(eventStore().events().first()->recurrenceDuration(), duration);
    if (!rule.isEmpty()) {
        QCOMPARE(reportTexts(), QStringList());
        return;
    }
    // libical may order the rule's parts anew; the line is cut where it grows long.
    const QString dropped = rrule.startsWith(QLatin1String("FREQ=SOMETIMES"))
        ? QStringLiteral("1 damaged line left out (")
        : QStringLiteral("1 event kept without repeating: the calendar cannot state its rule (RRULE:FREQ=");
    // A malformed rule is already lost as a damaged line, while a readable one is reported as a
    // rule that cannot be stated. Only the beginning of the message is compared, up to where the
    // rule's own text starts.
    QCOMPARE(reportTexts().size(), 1);
    QVERIFY2(reportTexts().first().startsWith(
                 QStringLiteral("Events and tasks imported from \"calendar.ics\": 1.\n") + dropped),
             qPrintable(reportTexts().first()));
}

// Three outcomes are told apart: content that is no complete calendar, a calendar without events
// or tasks, and one whose only event had to be skipped, with the reason. The brackets name the
// event by its subject or, lacking one, by the offending line.
void TestICalendar::unreadableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("complaint");
    const QString unreadable = QStringLiteral("Unable to read file");
    const QString nothing = QStringLiteral("Nothing was imported from \"calendar.ics\".\n");
    QTest::newRow("not a calendar") << QByteArray("From: someone\r\n\r\nhello\r\n") << unreadable;
    QTest::newRow("empty") << QByteArray() << unreadable;
    // The length is given because the data begins with a zero byte, which would end the string at
    // once.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe", 4) << unreadable;
    QTest::newRow("calendar without events") << QByteArray("BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")
                                             << "\"calendar.ics\" holds no events or tasks.";
    QTest::newRow("event without start") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                                         << nothing + "1 event skipped: it has no start (x)";
    QTest::newRow("cut short") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:2010") << unreadable;
    // libical reads it but would write it back as 00000000T000000.
    QTest::newRow("start after the year 3000") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:30010602T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                                               << nothing + "1 event skipped: the year 3001 is outside the calendar's range (DTSTART:30010602T100000)";
    // Date and time are both impossible, but the date is judged first and is the only one
    // reported.
    QTest::newRow("impossible date") << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20101399T250000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                                     << nothing + "1 event skipped: the date 2010-13-99 does not exist (DTSTART:20101399T250000)";
}

void TestICalendar::unreadableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, complaint);
    QTemporaryDir dir;
    putFile(exportPath(dir), content);
    importCalendarFile(exportPath(dir));
    QCOMPARE(reportTexts(), QStringList{complaint});
    QVERIFY(eventStore().events().isEmpty());
    // A path without a file adds a message of its own after the one from the row, so only the last
    // is compared.
    importCalendarFile(dir.filePath(QStringLiteral("missing.ics")));
    QCOMPARE(reportTexts().last(), QStringLiteral("Unable to read file"));
}

// Components nested a hundred thousand deep: libical would free them by recursion.
void TestICalendar::deepNestingIsSafe()
{
    QByteArray text = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 100000; ++i)
        text += "BEGIN:VEVENT\r\n";
    text += "DTSTART:20100301T100000\r\n";
    for (int i = 0; i < 100000; ++i)
        text += "END:VEVENT\r\n";
    text += "END:VCALENDAR\r\n";
    bool ok = false;
    const QList<EventRecord> records = eventsFromICalendar(text, &ok);
    QVERIFY(ok);
    // Whether the innermost event survives is left open; what counts is that the call returns,
    // reports success and does not multiply the event.
    QVERIFY(records.size() <= 1);
}

void TestICalendar::zonedTimesBecomeLocal()
{
    // The zone must be set before the text is read, since that is when times in UTC or a named
    // zone are converted. Four events go in and three come out, as 23:30 UTC on the last day of
    // 3000 is 00:30 of the next year in Berlin.
    useTimeZone("Europe/Berlin");
    const QByteArray text =
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20100301T090000Z\r\nDTEND:20100301T100000Z\r\n"
        "END:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART;TZID=America/New_York:20100301T090000\r\n"
        "END:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART:20100328T023000\r\nEND:VEVENT\r\n"
        // Local time moves it into the year 3001, which an export could not write again.
        "BEGIN:VEVENT\r\nDTSTART:30001231T233000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const QList<EventRecord> records = eventsFromICalendar(text);
    QCOMPARE(records.size(), 3);
    QCOMPARE(records.at(0).start.wallTime, QTime(10, 0));
    QCOMPARE(records.at(0).end.wallTime, QTime(11, 0));
    // New York is still on winter time on 1 March, so 09:00 there is 14:00 UTC and 15:00 in
    // Berlin.
    QCOMPARE(records.at(1).start.wallTime, QTime(15, 0));
    // A floating time in the gap keeps its wall clock and shows moved.
    QCOMPARE(records.at(2).start.wallTime, QTime(2, 30));
    // On 28 March 2010 Berlin's clocks jump from 02:00 to 03:00. The wall time stays 02:30 as
    // written, while the moment computed from it falls an hour later on the clock.
    QCOMPARE(records.at(2).start.moment.time(), QTime(3, 30));
}

// The test class is defined in this source file and not in a header, so the meta-object code for
// its slots has to be included below it.
QTEST_MAIN(TestICalendar)
#include "tst_icalendar.moc"
