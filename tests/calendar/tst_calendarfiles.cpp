// "Events", "EventCategories" and "EventLocations": golden bytes, round trips, the backup
// chain, failed writes, damaged files, daylight saving, and a save killed half-way.
#include "calendarfixture.h"

#include "calendar/calendarfiles_p.h"
#include "calendar/eventlist_p.h"
#include "toolkit/util/safewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace calendarfixture;

namespace {

// killedWhileSavingLeavesOldFile() starts this same program again with this argument, and main()
// then runs saveAndDie() in place of the tests.
const char childArgument[] = "--save-calendar-and-die-before-rename";

// The child: loads the calendar, changes it and is killed the moment the new "Events~" is
// complete, as a power cut or SIGKILL would stop the program between the two steps.
int saveAndDie()
{
    // The child never reaches initTestCase(), so it sets the zone and the configuration directory
    // itself; the rest of its environment comes from the parent.
    useTimeZone("UTC");
    resetConfigDirectoryForTesting();
    // The codes 2 and 3 are normal exits. The parent expects a death by signal, so a failed load
    // and a save that ran through both fail the test.
    if (!loadCalendar())
        return 2;
    eventStore().events().first()->setSubject(QStringLiteral("changed"));
    // SIGKILL cannot be caught, so no destructor or exit handler gets to tidy up or finish the
    // rename.
    setBeforeRenameHookForTesting([](const QString &) { std::raise(SIGKILL); });
    saveEvents();
    return 3;
}

// The first line is the last id given out, each record runs from "event" to "endevent", and a
// final "end" marks the file as whole. TAB, LF and backslash are escaped so that a value stays on
// its line. The meeting shows which lines are written even at 0 (flags, completed, priority,
// category) and which are left out when unset, such as subject, alarm and text.
const QByteArray goldenEvents =
    "7\n"
    "event 5\nflags 3\ncompleted 50\npriority 2\ncategory 3\n"
    "start 20100301 0900\nend 20100305 1730\nalarm 20100304 1730\n"
    "subject Tax\\treturn \\\\ form\nlocation Office\nrecur D1\nreminder 1 day\n"
    "recurduration A3\ntext line one\\nline two\nendevent\n"
    "event 7\nflags 0\ncompleted 0\npriority 0\ncategory 0\n"
    "start 20100302 1000\nend 20100302 1100\nendevent\n"
    "end\n";

// Builds in memory what goldenEvents describes, so both have to be changed together. The pointers
// are not kept: an event or category enters its store when it is made, and forgetCalendar()
// deletes it from there.
void makeGoldenEvents()
{
    new EventCategory(3, QStringLiteral("Work"), QColor(Qt::white));
    // The last id is the first line of the file, hence 7, the larger of the two ids below.
    eventStore().setLastId(7);
    auto *task = new Event(5, EventAllDay | EventTask);
    task->setStartField(EventTime::fromWallClock(QDate(2010, 3, 1), QTime(9, 0)));
    task->setEndField(EventTime::fromWallClock(QDate(2010, 3, 5), QTime(17, 30)));
    task->setPercentComplete(50);
    task->setPriority(2);
    task->setCategoryId(3);
    task->setSubject(QStringLiteral("Tax\treturn \\ form"));
    task->setLocation(QStringLiteral("Office"));
    task->setRecurrence(QStringLiteral("D1"));
    task->setReminderText(QStringLiteral("1 day"));
    // The alarm is counted back from the end, so end and reminder text have to be set before: one
    // day before 5 March 17:30 gives "alarm 20100304 1730".
    task->setReminder(task->end(), task->reminder());
    task->setRecurrenceDuration(QStringLiteral("A3"));
    task->setText(QStringLiteral("line one\nline two"));
    auto *meeting = new Event(7, 0);
    meeting->setStartField(EventTime::fromWallClock(QDate(2010, 3, 2), QTime(10, 0)));
    meeting->setEndField(EventTime::fromWallClock(QDate(2010, 3, 2), QTime(11, 0)));
}

// The ids come in the order of the store, so a comparison with this list checks the order of the
// events as well as their presence.
QList<quint32> eventIds()
{
    QList<quint32> ids;
    for (const Event *event : std::as_const(eventStore().events()))
        ids << event->id();
    return ids;
}

// The "~" name taken by a directory: nothing can be staged there, whoever runs the test.
void blockStaging(const QString &name)
{
    QVERIFY(QDir().mkpath(configFile(name + QLatin1Char('~'))));
}

} // namespace

// The cases put files in place or fill the stores, go through loadCalendar() or one of the save
// functions, and compare stores, bytes on disk and reported texts. Stores, files, zone and clock
// belong to the whole process, so init() and cleanup() both reset them and no case depends on the
// one before.
class TestCalendarFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init() { cleanSlate(); }
    void cleanup()
    {
        // A case may leave a directory under a "~" name, which the QFile::remove() in cleanSlate()
        // cannot delete. Done here, it goes even when the case stops at a failed check.
        QDir(configFile(QStringLiteral("Events~"))).removeRecursively();
        QDir(configFile(QStringLiteral("EventCategories~"))).removeRecursively();
        // daylightSavingGapRoundTrip() changes the zone and may stop early, so the zone is put
        // back here and not in the case.
        useTimeZone("UTC");
        cleanSlate();
    }

    void goldenEventsFile();
    void goldenCategoriesFile();
    void roundTripIsByteExact();
    void nothingOnDisk();
    void defaultsAreNotSaved();
    void missingEndFallsBackToBackup();
    void missingEndWithoutBackupKeepsWhatWasRead();
    void missingMainFileReadsBackup();
    void goodReadRefreshesBackup();
    void failedWriteKeepsOldFileAndFlag_data();
    void failedWriteKeepsOldFileAndFlag();
    void unreadableFileStopsStartUp();
    void recordLines_data();
    void recordLines();
    void idsNeverRepeat_data();
    void idsNeverRepeat();
    void categoryFields_data();
    void categoryFields();
    void locations();
    void loadReplacesEventsWithOneNotice();
    void daylightSavingGapRoundTrip();
    void killedWhileSavingLeavesOldFile();
};

void TestCalendarFiles::goldenEventsFile()
{
    makeGoldenEvents();
    // The text is compared before anything is written, which tells a wrong format from a failed
    // write.
    QCOMPARE(eventsFileText(eventStore().lastId(), eventStore().events()).toUtf8(), goldenEvents);
    QVERIFY(saveEvents());
    QVERIFY(!eventStore().isDirty());
    QCOMPARE(fileBytes(configFile(QStringLiteral("Events"))), goldenEvents);
    // The staged file has been renamed to "Events", so nothing may remain under the "~" name.
    QVERIFY(!QFile::exists(configFile(QStringLiteral("Events~"))));
}

void TestCalendarFiles::goldenCategoriesFile()
{
    eventCategoryStore().setLastId(9);
    new EventCategory(1, QStringLiteral("Birthday"), QColor(Qt::white));
    new EventCategory(9, QStringLiteral("Tab\there"), QColor(0x12, 0x34, 0x56));
    // Set by hand, so that the check at the end proves that the save clears the flag.
    eventCategoryStore().setDirty(true);
    QVERIFY(saveEventCategories());
    // The colour is the decimal ARGB value with full alpha: 0xFF123456 is 4279383126, and white,
    // 0xFFFFFFFF, is 4294967295. TAB separates the fields, so the one in the name is escaped.
    QCOMPARE(fileBytes(configFile(QStringLiteral("EventCategories"))),
             QByteArray("9\nI1\tLBirthday\tC4294967295\nI9\tLTab\\there\tC4279383126\nend\n"));
    QVERIFY(!eventCategoryStore().isDirty());
}

void TestCalendarFiles::roundTripIsByteExact()
{
    // Category 3 has to be on disk too, because an event whose category is unknown is read with
    // category 0 and would not be written back the same.
    putFile(configFile(QStringLiteral("EventCategories")), "4\nI3\tLWork\tC4294967295\nend\n");
    putFile(configFile(QStringLiteral("Events")), goldenEvents);
    QVERIFY(loadCalendar());
    QCOMPARE(eventIds(), (QList<quint32>{5, 7}));
    const Event *task = eventStore().events().first();
    QCOMPARE(task->subject(), QStringLiteral("Tax\treturn \\ form"));
    QCOMPARE(task->text(), QStringLiteral("line one\nline two"));
    QCOMPARE(task->alarm(), at("2010-03-04 17:30"));
    QCOMPARE(task->categoryId(), 3);
    // The meeting has no alarm, so the next one is that of the task.
    QCOMPARE(eventStore().nextAlarm(), at("2010-03-04 17:30"));
    // Loading made the events anew: the next pass writes the file again, unchanged.
    QVERIFY(eventStore().isDirty());
    QVERIFY(saveCalendar());
    QCOMPARE(fileBytes(configFile(QStringLiteral("Events"))), goldenEvents);
    QCOMPARE(fileBytes(configFile(QStringLiteral("Events.backup"))), goldenEvents);
}

void TestCalendarFiles::nothingOnDisk()
{
    // Missing files are no failure: the load succeeds with no events, no locations and four
    // default categories.
    QVERIFY(loadCalendar());
    QVERIFY(eventStore().events().isEmpty());
    QVERIFY(recentLocationStore().locations().isEmpty());
    QStringList names;
    QList<quint32> ids;
    for (const EventCategory *category : std::as_const(eventCategoryStore().categories())) {
        names << category->name();
        ids << category->id();
        QCOMPARE(category->colour(), QColor(Qt::white));
    }
    QCOMPARE(ids, (QList<quint32>{1, 2, 3, 4}));
    QCOMPARE(names, (QStringList{"Birthday", "Personal", "Work", "Meeting"}));
}

void TestCalendarFiles::defaultsAreNotSaved()
{
    QVERIFY(loadCalendar());
    // The default categories exist in memory but do not count as a change. If they did, a first
    // start would write files for a calendar nobody has touched.
    QVERIFY(!eventCategoryStore().isDirty());
    QVERIFY(!eventStore().isDirty());
    QVERIFY(!recentLocationStore().isDirty());
    QVERIFY(saveCalendar());
    for (const char *name : {"Events", "EventCategories", "EventLocations"})
        QVERIFY2(!QFile::exists(configFile(QLatin1String(name))), name);
}

void TestCalendarFiles::missingEndFallsBackToBackup()
{
    // Neither main file has the closing "end", so both count as cut off. Their ids and names
    // differ from those in the backups, which shows which file was read.
    putFile(configFile(QStringLiteral("Events")), "9\nevent 9\nflags 0\nstart 20100101 1000\nendevent\n");
    putFile(configFile(QStringLiteral("Events.backup")), "3\nevent 3\nstart 20100101 0900\nendevent\nend\n");
    putFile(configFile(QStringLiteral("EventCategories")), "6\nI6\tLCut\tC0\n");
    putFile(configFile(QStringLiteral("EventCategories.backup")), "5\nI5\tLKept\tC0\nend\n");
    QVERIFY(loadCalendar());
    // The backup replaces the cut file and is not merged with it: event 9 was complete in itself
    // but is gone.
    QCOMPARE(eventIds(), QList<quint32>{3});
    QVERIFY(eventCategory(QStringLiteral("Kept")));
    QVERIFY(!eventCategory(QStringLiteral("Cut")));
    // The file names only category 5, yet category 1 is there: the defaults are added to what was
    // read.
    QVERIFY(eventCategory(1));
    // The main file is written again at the first pass; the backup stays as it was.
    QVERIFY(saveCalendar());
    QVERIFY(fileBytes(configFile(QStringLiteral("Events"))).endsWith("end\n"));
    // The cut file must not be copied over the backup, which was the one whole copy until this
    // save.
    QCOMPARE(fileBytes(configFile(QStringLiteral("Events.backup"))),
             QByteArray("3\nevent 3\nstart 20100101 0900\nendevent\nend\n"));
}

void TestCalendarFiles::missingEndWithoutBackupKeepsWhatWasRead()
{
    // The last record has neither "endevent" nor a line end, the worst place for a cut.
    putFile(configFile(QStringLiteral("Events")),
            "9\nevent 8\nstart 20100101 1000\nendevent\nevent 9\nsubject cut off");
    QVERIFY(loadCalendar());
    QCOMPARE(eventIds(), (QList<quint32>{8, 9}));
    // With no backup to turn to, even the unfinished record is kept with the fields read so far.
    QCOMPARE(eventStore().events().last()->subject(), QStringLiteral("cut off"));
    // A file without its "end" never becomes the backup.
    QVERIFY(!QFile::exists(configFile(QStringLiteral("Events.backup"))));
}

void TestCalendarFiles::missingMainFileReadsBackup()
{
    putFile(configFile(QStringLiteral("Events.backup")), "3\nevent 3\nstart 20100101 0900\nendevent\nend\n");
    QVERIFY(loadCalendar());
    QCOMPARE(eventIds(), QList<quint32>{3});
}

void TestCalendarFiles::goodReadRefreshesBackup()
{
    putFile(configFile(QStringLiteral("EventCategories")), "5\nI5\tLNew\tC0\nend\n");
    putFile(configFile(QStringLiteral("EventCategories.backup")), "2\nend\n");
    QVERIFY(loadCalendar());
    // The load itself copies a whole main file over the backup; no save has run at this point.
    QCOMPARE(fileBytes(configFile(QStringLiteral("EventCategories.backup"))),
             QByteArray("5\nI5\tLNew\tC0\nend\n"));
}

void TestCalendarFiles::failedWriteKeepsOldFileAndFlag_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("Events, staging blocked") << "Events" << "Unable to write events" << false;
    QTest::newRow("Events, disk full") << "Events" << "Unable to write events" << true;
    QTest::newRow("EventCategories, staging blocked")
        << "EventCategories" << "Unable to write event categories file" << false;
    QTest::newRow("EventCategories, disk full")
        << "EventCategories" << "Unable to write event categories file" << true;
    // The "%1" stands for the path of the file, which the test fills in before it compares.
    QTest::newRow("EventLocations, disk full")
        << "EventLocations" << "Unable to write file '%1'" << true;
}

// Runs one save under a fault and checks four things: it reports failure, it leaves the dirty flag
// set, the old file keeps its bytes, and the next save succeeds once the fault is gone.
void TestCalendarFiles::failedWriteKeepsOldFileAndFlag()
{
    QFETCH(QString, file);
    QFETCH(QString, warning);
    QFETCH(bool, diskFull);
    QByteArray old;
    if (file == QLatin1String("Events"))
        old = "1\nevent 1\nendevent\nend\n";
    else if (file == QLatin1String("EventCategories"))
        old = "1\nI1\tLOld\tC0\nend\n";
    else
        old = "Old room";
    putFile(configFile(file), old);
    QVERIFY(loadCalendar());
    // The additions mark all three stores as changed and make each new file far longer than the 64
    // bytes allowed below.
    for (int i = 0; i < 20; ++i) {
        new Event(0, 0);
        new EventCategory(0, QStringLiteral("Added %1").arg(i), QColor(Qt::red));
        addRecentLocation(QStringLiteral("A location of some length %1").arg(i));
    }
    bool saved = true;
    {
        // The limit holds for the whole process, so it ends with this block, before the checks and
        // the second save write anything.
        std::unique_ptr<FileSizeLimit> limit;
        if (diskFull)
            limit = std::make_unique<FileSizeLimit>(64);
        else
            blockStaging(file);
        if (file == QLatin1String("Events"))
            saved = saveEvents();
        else if (file == QLatin1String("EventCategories"))
            saved = saveEventCategories();
        else
            saved = saveEventLocations();
    }
    QVERIFY(!saved);
    // arg() returns the two warnings without "%1" unchanged, so one line serves all rows.
    QVERIFY(reportTexts().contains(warning.arg(configFile(file))));
    if (file == QLatin1String("Events"))
        QVERIFY(eventStore().isDirty());
    else if (file == QLatin1String("EventCategories"))
        QVERIFY(eventCategoryStore().isDirty());
    else
        QVERIFY(recentLocationStore().isDirty());
    // The new text goes to the "~" name first, so a write that fails there never touches the old
    // file.
    QCOMPARE(fileBytes(configFile(file)), old);
    // The fault gone, the next pass writes.
    QDir(configFile(file + QLatin1Char('~'))).removeRecursively();
    // Works only because the failed save left the flag set; a cleared flag would have lost the
    // change here.
    QVERIFY(saveCalendar());
    QVERIFY(fileBytes(configFile(file)) != old);
}

void TestCalendarFiles::unreadableFileStopsStartUp()
{
    // A directory in the file's place exists and cannot be read as a file.
    QVERIFY(QDir().mkpath(configFile(QStringLiteral("Events"))));
    // Unlike a missing file, one that exists but cannot be read makes the load fail and does not
    // pass for an empty calendar.
    QVERIFY(!loadCalendar());
    QVERIFY(reportTexts().contains(QStringLiteral("Unable to read events")));
    // Removed here because cleanup() clears directories only under the "~" names, and
    // QFile::remove() does not delete one.
    QDir(configFile(QStringLiteral("Events"))).removeRecursively();
}

void TestCalendarFiles::recordLines_data()
{
    QTest::addColumn<QByteArray>("record");
    // An empty start or end stands for an invalid QDateTime.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<int>("category");
    QTest::newRow("group and artno ignored")
        << QByteArray("group 12\nartno 99\nstart 20100101 0900\nend 20100101 1000\nsubject x\n")
        << "2010-01-01 09:00" << "2010-01-01 10:00" << "x" << 0;
    QTest::newRow("missing end is the start")
        << QByteArray("start 20100101 0900\n") << "2010-01-01 09:00" << "2010-01-01 09:00" << "" << 0;
    // An end that is missing, earlier than the start or not in the form "yyyyMMdd hhmm" is
    // replaced by the start, so an event never ends before it begins.
    QTest::newRow("end before start is the start")
        << QByteArray("start 20100101 0900\nend 20091231 0900\n") << "2010-01-01 09:00"
        << "2010-01-01 09:00" << "" << 0;
    QTest::newRow("malformed end is the start")
        << QByteArray("start 20100101 0900\nend 2010-01-01 10:00\n") << "2010-01-01 09:00"
        << "2010-01-01 09:00" << "" << 0;
    // Month 13 here and hour 25 in the next row make the whole moment invalid; nothing is rolled
    // over into the next year or day.
    QTest::newRow("impossible date") << QByteArray("start 20101301 0900\n") << "" << "" << "" << 0;
    QTest::newRow("impossible time") << QByteArray("start 20100101 2500\n") << "" << "" << "" << 0;
    QTest::newRow("time found within the rest")
        << QByteArray("start at 20100101 0930 or so\n") << "2010-01-01 09:30" << "2010-01-01 09:30"
        << "" << 0;
    QTest::newRow("unknown category is none")
        << QByteArray("start 20100101 0900\ncategory 42\n") << "2010-01-01 09:00"
        << "2010-01-01 09:00" << "" << 0;
    // No category file is written for these rows, so category 2 is one of the defaults the load
    // adds.
    QTest::newRow("known category")
        << QByteArray("start 20100101 0900\ncategory 2\n") << "2010-01-01 09:00"
        << "2010-01-01 09:00" << "" << 2;
    QTest::newRow("CR LF lines")
        << QByteArray("start 20100101 0900\r\nsubject with CR\r\n") << "2010-01-01 09:00"
        << "2010-01-01 09:00" << "with CR" << 0;
    // An unknown line is skipped, and an unknown escape loses only its backslash: "\s" gives "s"
    // and "\q" gives "q".
    QTest::newRow("unknown lines and escapes")
        << QByteArray("colour red\nsubject a\\sb\\qc\n") << "" << "" << "asbqc" << 0;
}

void TestCalendarFiles::recordLines()
{
    QFETCH(QByteArray, record);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, subject);
    QFETCH(int, category);
    // The record is wrapped in a whole file with "end", so no row falls back to a backup.
    putFile(configFile(QStringLiteral("Events")), "1\nevent 1\n" + record + "endevent\nend\n");
    QVERIFY(loadCalendar());
    QCOMPARE(eventStore().events().size(), 1);
    const Event *event = eventStore().events().first();
    QCOMPARE(event->start(), start.isEmpty() ? QDateTime() : at(start.toLatin1().constData()));
    QCOMPARE(event->end(), end.isEmpty() ? QDateTime() : at(end.toLatin1().constData()));
    QCOMPARE(event->subject(), subject);
    QCOMPARE(event->categoryId(), category);
}

void TestCalendarFiles::idsNeverRepeat_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<quint32>>("ids");
    QTest::addColumn<quint32>("last");
    // The first "endevent" closes event 2, and the lines after it form a record without an "event"
    // line. It gets the next id after the 4 of the first line, which is 5.
    QTest::newRow("record without an id") << QByteArray("4\nevent 2\nendevent\nsubject x\nendevent\nend\n")
                                          << QList<quint32>{2, 5} << quint32(5);
    QTest::newRow("id 0") << QByteArray("4\nevent 0\nendevent\nend\n") << QList<quint32>{5} << quint32(5);
    // A damaged first line: new ids still start above every id read.
    QTest::newRow("first line below the ids") << QByteArray("3\nevent 41\nendevent\nevent 0\nendevent\nend\n")
                                              << QList<quint32>{41, 42} << quint32(42);
    // "x" gives no number, so the last id comes from the largest id read, 7.
    QTest::newRow("first line unreadable") << QByteArray("x\nevent 7\nendevent\nend\n")
                                           << QList<quint32>{7} << quint32(7);
}

void TestCalendarFiles::idsNeverRepeat()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<quint32>, ids);
    QFETCH(quint32, last);
    putFile(configFile(QStringLiteral("Events")), file);
    QVERIFY(loadCalendar());
    QCOMPARE(eventIds(), ids);
    QCOMPARE(eventStore().lastId(), last);
    auto *fresh = new Event(0, 0);
    // The id given to a new event continues from the corrected last id, for example 43 after 42,
    // and so cannot meet one from the file.
    QCOMPARE(fresh->id(), last + 1);
}

void TestCalendarFiles::categoryFields_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("fields in another order") << QByteArray("C16711680\tLRed\tI7") << quint32(7) << "Red" << QColor(255, 0, 0);
    QTest::newRow("alpha ignored") << QByteArray("I7\tLRed\tC16711680") << quint32(7) << "Red" << QColor(255, 0, 0);
    QTest::newRow("missing colour is black") << QByteArray("I7\tLPlain") << quint32(7) << "Plain" << QColor(Qt::black);
    // 4294901760 is 0xFFFF0000, the same red with full alpha, and yields the same colour as the
    // rows above.
    QTest::newRow("unknown fields ignored") << QByteArray("I7\tX1\tLRed\tC4294901760") << quint32(7) << "Red" << QColor(255, 0, 0);
    QTest::newRow("escaped TAB") << QByteArray("I7\tLa\\tb\tC0") << quint32(7) << "a\tb" << QColor(Qt::black);
}

void TestCalendarFiles::categoryFields()
{
    QFETCH(QByteArray, line);
    QFETCH(quint32, id);
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    // The first line says 2, below the id 7 in the row, and the second record has id 0, which
    // drops it.
    putFile(configFile(QStringLiteral("EventCategories")), "2\n" + line + "\nI0\tLNoId\nend\n");
    QVERIFY(loadCalendar());
    const EventCategory *category = eventCategory(int(id));
    QVERIFY(category);
    QCOMPARE(category->name(), name);
    QCOMPARE(category->colour(), colour);
    QVERIFY(!eventCategory(QStringLiteral("NoId")));
    // Raised to the largest id read; the next new category follows it.
    QCOMPARE(eventCategoryStore().lastId(), id);
    auto *made = new EventCategory(0, QStringLiteral("Next"), QColor(Qt::white));
    QCOMPARE(made->id(), id + 1);
}

void TestCalendarFiles::locations()
{
    // Twelve is more than the ten that remain after an addition, and the empty lines between the
    // rooms must not become entries.
    QByteArray twelve;
    for (int i = 1; i <= 12; ++i)
        twelve += "Room " + QByteArray::number(i) + "\n\n";
    putFile(configFile(QStringLiteral("EventLocations")), twelve);
    QVERIFY(loadCalendar());
    QCOMPARE(recentLocationStore().locations().size(), 12);
    QVERIFY(!recentLocationStore().isDirty());
    addRecentLocation(QStringLiteral("Room 5"));
    // A location already in the list changes nothing: no new entry, no trimming and no dirty flag.
    QCOMPARE(recentLocationStore().locations().size(), 12);
    QVERIFY(!recentLocationStore().isDirty());
    addRecentLocation(QStringLiteral("Garden"));
    // A new location goes to the front and the list is then cut to ten: "Garden" and Room 1 to 9,
    // so Room 10 to 12 drop out. Loading alone does not trim.
    QCOMPARE(recentLocationStore().locations().size(), 10);
    QCOMPARE(recentLocationStore().locations().first(), QStringLiteral("Garden"));
    QCOMPARE(recentLocationStore().locations().last(), QStringLiteral("Room 9"));
    QVERIFY(saveCalendar());
    // LF stands between the entries and not after the last one.
    QByteArray expected = "Garden";
    for (int i = 1; i <= 9; ++i)
        expected += "\nRoom " + QByteArray::number(i);
    QCOMPARE(fileBytes(configFile(QStringLiteral("EventLocations"))), expected);
    QVERIFY(!recentLocationStore().isDirty());
}

// A load replaces every event; the views hear of it once, not once per event.
void TestCalendarFiles::loadReplacesEventsWithOneNotice()
{
    for (int i = 0; i < 50; ++i)
        storedEvent("2010-03-01 10:00", "2010-03-01 11:00");
    putFile(configFile(QStringLiteral("Events")), goldenEvents);
    // The spies are made after the fifty events, so they see only what the load causes.
    QSignalSpy refreshed(&calendarNotifier(), &CalendarNotifier::calendarChanged);
    QSignalSpy destroyed(&calendarNotifier(), &CalendarNotifier::eventDestroyed);
    QVERIFY(loadCalendar());
    QCOMPARE(destroyed.size(), 50);
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(eventStore().events().size(), 2);
}

void TestCalendarFiles::daylightSavingGapRoundTrip()
{
    // On 28 March 2010 clocks in Berlin went from 02:00 straight to 03:00, so the start at 02:30
    // and the alarm at 02:15 do not exist that day. Each appears an hour later, at 03:30 and
    // 03:15.
    useTimeZone("Europe/Berlin");
    const QByteArray file = "1\nevent 1\nflags 0\ncompleted 0\npriority 0\ncategory 0\n"
                            "start 20100328 0230\nend 20100328 0330\nalarm 20100328 0215\n"
                            "recur D1\nrecurduration N\nendevent\nend\n";
    putFile(configFile(QStringLiteral("Events")), file);
    QVERIFY(loadCalendar());
    const Event *event = eventStore().events().first();
    // Shown and compared at the moved time; the repetitions keep the wall clock.
    QCOMPARE(event->start().time(), QTime(3, 30));
    QCOMPARE(event->start().date(), QDate(2010, 3, 28));
    QCOMPARE(event->occurrenceStart(QDate(2010, 3, 29)).time(), QTime(2, 30));
    QCOMPARE(event->alarm().time(), QTime(3, 15));
    EventList list(QDate(2010, 3, 28));
    list.setAutoDelete(true);
    // The event is still found on the day of the gap, though its start had to be moved.
    QCOMPARE(list.size(), 1);
    QVERIFY(saveCalendar());
    // The file keeps the wall clock as it was read. Writing the moved time would turn 0230 into
    // 0330 and shift the later repetitions with it.
    QCOMPARE(fileBytes(configFile(QStringLiteral("Events"))), file);
}

void TestCalendarFiles::killedWhileSavingLeavesOldFile()
{
    putFile(configFile(QStringLiteral("Events")), goldenEvents);
    QProcess child;
    // This includes what the test has set with qputenv(), so the child finds the same
    // configuration directory and the golden file in it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childArgument)});
    QVERIFY(child.waitForFinished(60000));
    // Only a death by signal counts as CrashExit, so this also proves that the child got as far as
    // the hook.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(fileBytes(configFile(QStringLiteral("Events"))), goldenEvents);
    // The staged file was whole; only the rename was missing.
    QVERIFY(fileBytes(configFile(QStringLiteral("Events~"))).contains("subject changed\n"));
    // A staged file left behind is not read: the load takes the old "Events" with its old subject.
    QVERIFY(loadCalendar());
    QCOMPARE(eventStore().events().first()->subject(), QStringLiteral("Tax\treturn \\ form"));
    QFile::remove(configFile(QStringLiteral("Events~")));
}

int main(int argc, char *argv[])
{
    // Looked at before QTest::qExec(), which would reject the argument as an unknown option.
    if (argc == 2 && qstrcmp(argv[1], childArgument) == 0) {
        // The child shows nothing and needs no display, so a QCoreApplication is enough for it.
        QCoreApplication app(argc, argv);
        return saveAndDie();
    }
    QApplication app(argc, argv);
    TestCalendarFiles test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_calendarfiles.moc"
