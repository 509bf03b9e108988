/*
 * Checks how month, week and day grids arrange a date's entries, which text they choose for a
 * given width, and what ends up on screen. The arrangement tests lay out single dates without
 * painting, while the pixel tests grab the viewport into an image and compare colours at points
 * worked out from the grid's own metrics. Painting also fills the hit list, and the last tests
 * make sure that it is emptied by a refresh and that entries outside their cell cannot be clicked.
 * Events and contacts are removed after each test, when the test's own grids are already gone.
 */
#include "viewfixture.h"

#include "scriptedprompts.h"

#include "calendar/calendargrid_p.h"
#include "calendar/eventeditor_p.h"
#include "calendar/eventlist_p.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace calendarfixture;
using namespace viewfixture;

namespace {

// Both dates are included: the end is midnight at the start of the last day, and that day still
// shows the event. The same date twice gives a one-day event.
Event *allDay(const char *first, const char *last, const QString &subject)
{
    // The joined byte arrays are temporaries that live until the end of this statement, so the
    // pointers are good for the length of the call only.
    Event *event = storedEvent((QByteArray(first) + " 00:00").constData(),
                               (QByteArray(last) + " 00:00").constData(), EventAllDay);
    event->setSubject(subject);
    return event;
}

Event *timed(const char *start, const char *end, const QString &subject,
             const QString &rule = QString())
{
    Event *event = storedEvent(start, end, 0, rule);
    event->setSubject(subject);
    return event;
}

QString laneSubject(const CalendarGrid &grid, const QDate &date, int lane)
{
    // A lane can be empty below an occupied one, and "-" keeps such a gap visible in the joined
    // text. Birthdays are reported by a fixed word, not by their subject.
    EventOccurrence *entry = grid.laneEntry(date, lane);
    if (!entry)
        return QStringLiteral("-");
    if (entry->event->contact())
        return QStringLiteral("birthday");
    return entry->event->subject();
}

QString lanesOf(const CalendarGrid &grid, const QDate &date)
{
    QStringList subjects;
    // The top lane is the highest one in use and is included. A date without entries has to report
    // a value below zero, otherwise the "nothing" row would give "-" and not an empty text.
    for (int lane = 0; lane <= grid.topLaneOf(date); ++lane)
        subjects.append(laneSubject(grid, date, lane));
    return subjects.join(QLatin1Char(','));
}

QColor pixel(const QImage &image, const QPoint &viewportPos)
{
    // This drops the alpha channel, so the expected colours have to be opaque for the comparison
    // to succeed.
    return QColor(image.pixel(viewportPos));
}

QString widthOf(const CalendarGrid &grid, const QString &text)
{
    // Measured with the grid's own font, so a rectangle of this width is an exact fit for the
    // text. The number is returned as text and callers convert it back.
    return QString::number(QFontMetrics(grid.gridFont()).horizontalAdvance(text));
}

} // namespace

// Which entries a date shows in which lane, their texts at set widths, and the painting of
// cells and of the day page, with the hit list that clicks use.
class TestGridPainting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lanes_data();
    void lanes();
    void barKeepsItsLaneAcrossDays_data();
    void barKeepsItsLaneAcrossDays();
    void barsAlignAcrossCells();
    void occurrenceText_data();
    void occurrenceText();
    void birthdayText_data();
    void birthdayText();
    void todayFramedRed();
    void dayColumns_data();
    void dayColumns();
    void dayBoxes_data();
    void dayBoxes();
    void workingHoursBand_data();
    void workingHoursBand();
    void refreshLeavesNothingToHit();
    void refreshClearsBirthdaySelection();
    void clickBelowACellSelectsNothing();
};

void TestGridPainting::initTestCase()
{
    startTestProcess();
    useFixedFont();
}

void TestGridPainting::init()
{
    cleanSlate();
    setNow(at("2010-05-12 10:00"));
}

void TestGridPainting::cleanup()
{
    deleteAllContacts();
    forgetCalendar();
}

// Lanes are filled with all-day events first, then birthdays, then timed entries, whatever the
// order in which they were stored. In the "no birthday" row the meeting is stored first, yet Fair
// gets lane 0.
void TestGridPainting::lanes_data()
{
    QTest::addColumn<QStringList>("events"); // "a:subject" all-day on 2010-05-03, "t:subject" 09:00
    QTest::addColumn<bool>("birthday");
    QTest::addColumn<QString>("lanes");
    QTest::newRow("two all-day, birthday, meeting") << QStringList{"a:Fair", "a:Trip", "t:Meeting"} << true << "Fair,Trip,birthday,Meeting";
    QTest::newRow("only a birthday") << QStringList{} << true << "birthday";
    QTest::newRow("all-day and birthday") << QStringList{"a:Fair"} << true << "Fair,birthday";
    QTest::newRow("meeting and birthday") << QStringList{"t:Meeting"} << true << "birthday,Meeting";
    QTest::newRow("no birthday") << QStringList{"t:Meeting", "a:Fair"} << false << "Fair,Meeting";
    QTest::newRow("nothing") << QStringList{} << false << "";
}

void TestGridPainting::lanes()
{
    QFETCH(QStringList, events);
    QFETCH(bool, birthday);
    QFETCH(QString, lanes);
    for (const QString &spec : std::as_const(events)) {
        if (spec.startsWith(QLatin1String("a:")))
            allDay("2010-05-03", "2010-05-03", spec.mid(2));
        else
            timed("2010-05-03 09:00", "2010-05-03 10:00", spec.mid(2));
    }
    if (birthday)
        birthdayContact(QStringLiteral("Ann Example"), day("1980-05-03"));
    MonthCalendarGrid grid(nullptr, 6, 6);
    // Laying out the date is enough to read its lanes; the grid is never shown or painted here.
    grid.layoutDate(day("2010-05-03"));
    QCOMPARE(lanesOf(grid, day("2010-05-03")), lanes);
}

void TestGridPainting::barKeepsItsLaneAcrossDays_data()
{
    QTest::addColumn<int>("form"); // 0 month, 1 week
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("expected"); // the bar's lane on each day from first
    // Wednesday 12 to Friday 14 May 2010, with a one-day event taking lane 0 on Wednesday.
    QTest::newRow("month, Wednesday to Friday") << 0 << "2010-05-12" << "2010-05-14" << QStringList{"1", "1", "1"};
    // Friday to Monday: Saturday follows Friday, Sunday and Monday start again.
    QTest::newRow("month, Friday to Monday") << 0 << "2010-05-14" << "2010-05-17" << QStringList{"1", "1", "0", "0"};
    // In the week form only Tuesday and Thursday follow their left neighbour.
    QTest::newRow("week, Wednesday to Friday") << 1 << "2010-05-12" << "2010-05-14" << QStringList{"1", "1", "0"};
}

void TestGridPainting::barKeepsItsLaneAcrossDays()
{
    QFETCH(int, form);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QStringList, expected);
    // Stored first, so it takes lane 0 on the first day and pushes the bar to lane 1. On the later
    // days the bar is alone and would fit in lane 0; it stays in lane 1 only where the cell joins
    // its left neighbour, so that the painted bar runs on at one height.
    allDay(qPrintable(first), qPrintable(first), QStringLiteral("Short"));
    Event *bar = allDay(qPrintable(first), qPrintable(last), QStringLiteral("Bar"));
    std::unique_ptr<CalendarGrid> grid;
    if (form == 0)
        grid = std::make_unique<MonthCalendarGrid>(nullptr, 6, 6);
    else
        grid = std::make_unique<WeekCalendarGrid>(nullptr);
    const QDate start = QDate::fromString(first, Qt::ISODate);
    QStringList lanes;
    for (int i = 0; i < expected.size(); ++i) {
        const QDate date = start.addDays(i);
        grid->layoutDate(date);
        // Stays -1 if the bar is missing on that date, which matches none of the expected lanes.
        int found = -1;
        for (int lane = 0; lane <= grid->topLaneOf(date); ++lane)
            if (grid->laneEntry(date, lane) && grid->laneEntry(date, lane)->event == bar)
                found = lane;
        lanes.append(QString::number(found));
    }
    QCOMPARE(lanes, expected);
}

// The Wednesday-to-Friday bar is painted across the gaps between its cells, while the gap
// beside a one-day entry shows the grid colour; the Friday-to-Monday bar breaks before Sunday.
void TestGridPainting::barsAlignAcrossCells()
{
    setNow(at("2010-04-20 10:00")); // today's red frame elsewhere
    auto *green = new EventCategory(5, QStringLiteral("Green"), QColor(0, 160, 0));
    // Covers the 12th to the 14th. The gaps before the 13th and 14th must be green, and those
    // before the 12th and after the last day must not.
    Event *bar = allDay("2010-05-12", "2010-05-14", QStringLiteral("Bar"));
    bar->setCategoryId(int(green->id()));
    Event *weekend = allDay("2010-05-21", "2010-05-24", QStringLiteral("Weekend"));
    weekend->setCategoryId(int(green->id()));
    allDay("2010-05-18", "2010-05-18", QStringLiteral("Single"))->setCategoryId(int(green->id()));
    MonthCalendarGrid grid(nullptr, 6, 6);
    sizeViewport(&grid, QSize(840, 720));
    grid.goToDate(day("2010-05-12"), true);
    const QImage image = grid.viewport()->grab().toImage();
    const QPoint offset(grid.contentsX(), grid.contentsY());
    // The top of the first lane's bar, above its text.
    const int lane0 = grid.lineHeight() + 4 + 2;
    // The left edge of a date's rectangle is the line between it and the cell before it. The point
    // is taken at the height of the first lane and converted to viewport coordinates to match the
    // image.
    const auto gapBefore = [&](const char *date) {
        const QRect cell = grid.dateRect(day(date));
        return QPoint(cell.left(), cell.top() + lane0) - offset;
    };
    // Taken through rgb() so that it has the same opaque form as the colours pixel() returns.
    const QColor gridColour(grid.palette().color(QPalette::Mid).rgb());
    QCOMPARE(pixel(image, gapBefore("2010-05-13")), QColor(0, 160, 0));
    QCOMPARE(pixel(image, gapBefore("2010-05-14")), QColor(0, 160, 0));
    QCOMPARE(pixel(image, gapBefore("2010-05-12")), gridColour);
    QCOMPARE(pixel(image, gapBefore("2010-05-15")), gridColour);
    // The 18th holds a one-day event in the same colour, so this shows that a bar which ends there
    // does not spill into the gap.
    QCOMPARE(pixel(image, gapBefore("2010-05-19")), gridColour);
    // Saturday joins Friday; Monday starts a new bar.
    QCOMPARE(pixel(image, gapBefore("2010-05-22")), QColor(0, 160, 0));
    // The weekend bar goes on here, but in the first column of the next row, so its left edge is
    // that of a new piece.
    QCOMPARE(pixel(image, gapBefore("2010-05-24")), gridColour);
    // The hit items keep to their own cells.
    for (const CalendarHitItem &item : grid.hitList())
        QVERIFY(grid.dateRect(item.date).adjusted(0, 0, 1, 1).contains(item.rect.topLeft()));
}

// As the width shrinks, the text loses the location first, then the end time, and then the end of
// the subject is cut and gets three dots. If not even the dots fit, as at 3 pixels, "09:30
// Meeting" comes back uncut. The last column is the full text, which does not depend on the width.
void TestGridPainting::occurrenceText_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("cellDate");
    QTest::addColumn<QString>("widthText"); // the rectangle is as wide as this text
    QTest::addColumn<int>("extra");         // plus this many pixels
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("full");
    QTest::newRow("wide") << "2010-05-03 09:30" << "2010-05-03 10:15" << "" << "2010-05-03"
                          << "09:30-10:15 Meeting" << 0 << "09:30-10:15 Meeting" << "09:30-10:15 Meeting";
    QTest::newRow("narrow") << "2010-05-03 09:30" << "2010-05-03 10:15" << "" << "2010-05-03"
                            << "09:30 Meeting" << 0 << "09:30 Meeting" << "09:30-10:15 Meeting";
    QTest::newRow("cut short") << "2010-05-03 09:30" << "2010-05-03 10:15" << "" << "2010-05-03"
                               << "09:30 Me..." << 0 << "09:30 Me..." << "09:30-10:15 Meeting";
    QTest::newRow("too narrow for dots") << "2010-05-03 09:30" << "2010-05-03 10:15" << "" << "2010-05-03"
                                         << "" << 3 << "09:30 Meeting" << "09:30-10:15 Meeting";
    QTest::newRow("with location") << "2010-05-03 09:30" << "2010-05-03 10:15" << "Room 4" << "2010-05-03"
                                   << "09:30-10:15 Meeting (Room 4)" << 0 << "09:30-10:15 Meeting (Room 4)" << "09:30-10:15 Meeting (Room 4)";
    QTest::newRow("location left out") << "2010-05-03 09:30" << "2010-05-03 10:15" << "Room 4" << "2010-05-03"
                                       << "09:30-10:15 Meeting" << 0 << "09:30-10:15 Meeting" << "09:30-10:15 Meeting (Room 4)";
    // Each day shows only its own part, cut at midnight: 22:00-00:00 on the 3rd and 00:00-02:00 on
    // the 4th. The full text is cut in the same way.
    QTest::newRow("overnight, first day") << "2010-05-03 22:00" << "2010-05-04 02:00" << "" << "2010-05-03"
                                          << "22:00-00:00 Meeting" << 0 << "22:00-00:00 Meeting" << "22:00-00:00 Meeting";
    QTest::newRow("overnight, second day") << "2010-05-03 22:00" << "2010-05-04 02:00" << "" << "2010-05-04"
                                           << "00:00-02:00 Meeting" << 0 << "00:00-02:00 Meeting" << "00:00-02:00 Meeting";
    // Equal start and end are shown as one time. The 50 spare pixels prove that this is not for
    // lack of room.
    QTest::newRow("no length") << "2010-05-03 09:30" << "2010-05-03 09:30" << "" << "2010-05-03"
                               << "09:30-09:30 Meeting" << 50 << "09:30 Meeting" << "09:30 Meeting";
}

void TestGridPainting::occurrenceText()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, location);
    QFETCH(QString, cellDate);
    QFETCH(QString, widthText);
    QFETCH(int, extra);
    QFETCH(QString, expected);
    QFETCH(QString, full);
    Event *event = timed(qPrintable(start), qPrintable(end), QStringLiteral("Meeting"));
    event->setLocation(location);
    MonthCalendarGrid grid(nullptr, 6, 6);
    // Always built for the event's starting date, while the date passed to occurrenceText() is the
    // cell's. The two differ in the second overnight row.
    EventOccurrence entry(event, event->start().date());
    // With no extra pixels the width equals that of the text exactly, so a text that just fits
    // must be accepted as it is.
    const int width = widthOf(grid, widthText).toInt() + extra;
    const QRect rect(0, 0, width, 20);
    const QDate date = QDate::fromString(cellDate, Qt::ISODate);
    QCOMPARE(grid.occurrenceText(&entry, date, rect, false), expected);
    QCOMPARE(grid.occurrenceText(&entry, date, rect, true), full);
}

void TestGridPainting::birthdayText_data()
{
    QTest::addColumn<QString>("widthText");
    QTest::addColumn<QString>("expected");
    // The age is worked out for the date shown: born in 1980, shown in 2010, so 30. One character
    // short of room, the whole age is left out and no half of it is shown.
    QTest::newRow("wide") << "Ann Example (30)" << "Ann Example (30)";
    QTest::newRow("narrow") << "Ann Example (3" << "Ann Example";
}

void TestGridPainting::birthdayText()
{
    QFETCH(QString, widthText);
    QFETCH(QString, expected);
    birthdayContact(QStringLiteral("Ann Example"), day("1980-05-03"));
    MonthCalendarGrid grid(nullptr, 6, 6);
    grid.layoutDate(day("2010-05-03"));
    // The birthday is the only entry of its date, so it has to be in lane 0.
    EventOccurrence *entry = grid.laneEntry(day("2010-05-03"), 0);
    QVERIFY(entry && entry->event->contact());
    const QRect rect(0, 0, widthOf(grid, widthText).toInt(), 20);
    QCOMPARE(grid.occurrenceText(entry, day("2010-05-03"), rect, false), expected);
}

void TestGridPainting::todayFramedRed()
{
    MonthCalendarGrid grid(nullptr, 6, 6);
    sizeViewport(&grid, QSize(700, 600));
    // Makes another date current, so the red frame can only come from the clock's date, the 12th.
    grid.goToDate(day("2010-05-20"), true);
    const QImage image = grid.viewport()->grab().toImage();
    const QPoint offset(grid.contentsX(), grid.contentsY());
    const QRect today = grid.dateRect(day("2010-05-12"));
    QCOMPARE(pixel(image, today.topLeft() - offset), QColor("red"));
    // The frame runs one pixel outside the rectangle on the right and at the bottom, which is why
    // the corner is moved by one.
    QCOMPARE(pixel(image, today.bottomRight() + QPoint(1, 1) - offset), QColor("red"));
    const QRect other = grid.dateRect(day("2010-05-25"));
    QVERIFY(pixel(image, other.topLeft() - offset) != QColor("red"));

    DayCalendarGrid page(nullptr);
    sizeViewport(&page, QSize(400, 480));
    page.goToDate(day("2010-05-12"), true);
    const QImage dayImage = page.viewport()->grab().toImage();
    // A point on the left edge of the page, part way down. The page of the 13th is read at the
    // same place and must not be red.
    QCOMPARE(dayImage.pixelColor(0, 100), QColor("red"));
    page.goToDate(day("2010-05-13"), true);
    QVERIFY(page.viewport()->grab().toImage().pixelColor(0, 100) != QColor("red"));
}

// An entry goes into the first column that is free at its start. In "third after the first" the
// 10:15 entry returns to column 0, because the 09:00 entry ended at 10:00, and the day needs only
// two columns. An entry that starts just when another ends does not overlap it.
void TestGridPainting::dayColumns_data()
{
    QTest::addColumn<QStringList>("spans"); // "hh:mm-hh:mm" on 2010-05-12
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<int>("count");
    QTest::newRow("apart") << QStringList{"09:00-10:00", "11:00-12:00"} << QList<int>{0, 0} << 1;
    QTest::newRow("two overlapping") << QStringList{"09:00-11:00", "10:00-12:00"} << QList<int>{0, 1} << 2;
    QTest::newRow("third after the first") << QStringList{"09:00-10:00", "09:30-11:00", "10:15-10:45"} << QList<int>{0, 1, 0} << 2;
    QTest::newRow("three at once") << QStringList{"09:00-12:00", "10:00-11:00", "10:30-11:30"} << QList<int>{0, 1, 2} << 3;
    QTest::newRow("touching") << QStringList{"09:00-10:00", "10:00-11:00"} << QList<int>{0, 0} << 1;
}

void TestGridPainting::dayColumns()
{
    QFETCH(QStringList, spans);
    QFETCH(QList<int>, columns);
    QFETCH(int, count);
    for (const QString &span : std::as_const(spans)) {
        // Splits "09:00-10:00" by position: five characters for the start, then everything after
        // the dash.
        const QByteArray start = "2010-05-12 " + span.left(5).toLatin1();
        const QByteArray end = "2010-05-12 " + span.mid(6).toLatin1();
        timed(start.constData(), end.constData(), span);
    }
    DayCalendarGrid grid(nullptr);
    grid.layoutDate(day("2010-05-12"));
    int used = 0;
    // Returns the entries paired with their columns and sets used to the number of columns the day
    // needs. The comparison relies on the pairs coming in order of start, as the spans are listed.
    const auto placed = grid.timedColumns(day("2010-05-12"), used);
    QList<int> got;
    for (const auto &pair : placed)
        got.append(pair.second);
    QCOMPARE(got, columns);
    QCOMPARE(used, count);
}

// Slots are quarter hours counted from midnight, so 10:00 is slot 40 and midnight at the end of
// the day is 96. Both ends are rounded down: 10:20 to 11:50 covers slots 41 to 47. A box is at
// least one slot high, so five minutes from 10:00 still reach 41.
void TestGridPainting::dayBoxes_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("fromSlot");
    QTest::addColumn<int>("toSlot");
    QTest::newRow("five minutes") << "2010-05-12 10:00" << "2010-05-12 10:05" << "" << "2010-05-12" << 40 << 41;
    QTest::newRow("quarter boundaries") << "2010-05-12 10:20" << "2010-05-12 11:50" << "" << "2010-05-12" << 41 << 47;
    // The page lies 18 weeks after the first date, and the repeated entry must fill the same slots
    // as the original would.
    QTest::newRow("weekly, months later") << "2010-01-06 10:00" << "2010-01-06 11:00" << "W1D0010000" << "2010-05-12" << 40 << 44;
    QTest::newRow("overnight, first day") << "2010-05-12 22:00" << "2010-05-13 02:00" << "" << "2010-05-12" << 88 << 96;
    QTest::newRow("overnight, second day") << "2010-05-11 22:00" << "2010-05-12 02:00" << "" << "2010-05-12" << 0 << 8;
}

// A timed entry's box spans its quarter-hour slots of the hour area.
void TestGridPainting::dayBoxes()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, rule);
    QFETCH(QString, page);
    QFETCH(int, fromSlot);
    QFETCH(int, toSlot);
    timed(qPrintable(start), qPrintable(end), QStringLiteral("Box"), rule);
    DayCalendarGrid grid(nullptr);
    sizeViewport(&grid, QSize(400, 962));
    const QDate date = QDate::fromString(page, Qt::ISODate);
    grid.goToDate(date, true);
    grid.viewport()->grab();
    QList<QRect> boxes;
    // The hit list can hold entries of other dates too, so only those of the tested page are
    // counted.
    for (const CalendarHitItem &item : grid.hitList())
        if (item.date == date)
            boxes.append(item.rect);
    QCOMPARE(boxes.size(), 1);
    const QRect box = boxes.first();
    const QRect pageRect = grid.dateRect(date);
    // The hour area starts below the label strip.
    const int top = pageRect.top() + 1 + grid.lineHeight() + 2;
    // Kept as a fraction and rounded only after multiplying. A whole number of pixels per slot
    // would add up its error over 96 slots and miss the painted edges late in the day.
    const double slot = (pageRect.height() - 2 - grid.lineHeight() - 2) / 96.0;
    QCOMPARE(box.top(), top + int(slot * fromSlot));
    // The bottom pixel row of the box is the line on which the end slot starts, hence the height
    // less one.
    QCOMPARE(box.top() + box.height() - 1, top + int(slot * toSlot));
}

void TestGridPainting::workingHoursBand_data()
{
    QTest::addColumn<QString>("workTimes");
    QTest::addColumn<QString>("page");
    QTest::addColumn<double>("hour");
    QTest::addColumn<bool>("band");
    // One field per weekday from Monday, separated by semicolons, with times written without a
    // colon: 8:00 to 12:30 here. The other weekdays are left without hours, so Tuesday and Friday
    // show no band.
    const QString mondayOnly = QStringLiteral("800-1230;;;;");
    QTest::newRow("Monday 08:15") << mondayOnly << "2010-05-10" << 8.25 << true;
    QTest::newRow("Monday 12:15") << mondayOnly << "2010-05-10" << 12.25 << true;
    QTest::newRow("Monday 07:45") << mondayOnly << "2010-05-10" << 7.75 << false;
    QTest::newRow("Monday 12:45") << mondayOnly << "2010-05-10" << 12.75 << false;
    QTest::newRow("Tuesday 10:00") << mondayOnly << "2010-05-11" << 10.25 << false;
    QTest::newRow("Friday 10:00") << mondayOnly << "2010-05-14" << 10.25 << false;
    QTest::newRow("default, Wednesday 10:30") << QString() << "2010-05-12" << 10.5 << true;
    QTest::newRow("default, Wednesday 17:30") << QString() << "2010-05-12" << 17.5 << false;
    // Gives hours for all seven days, yet Saturday must stay without a band.
    QTest::newRow("Saturday never") << "800-1700;800-1700;800-1700;800-1700;800-1700;800-1700;800-1700" << "2010-05-15" << 10.5 << false;
}

void TestGridPainting::workingHoursBand()
{
    QFETCH(QString, workTimes);
    QFETCH(QString, page);
    QFETCH(double, hour);
    QFETCH(bool, band);
    // A null text means the row tests the default hours, so the setting is left as it is.
    if (!workTimes.isNull())
        Config::setString(ConfigKey::CalendarWorkTimes, workTimes);
    DayCalendarGrid grid(nullptr);
    sizeViewport(&grid, QSize(400, 962));
    const QDate date = QDate::fromString(page, Qt::ISODate);
    grid.goToDate(date, true);
    const QImage image = grid.viewport()->grab().toImage();
    // The image shows the viewport and the page fills it, so no page offset is added, unlike in
    // dayBoxes().
    const int top = 1 + grid.lineHeight() + 2;
    const double hourHeight = (grid.visibleHeight() - 2 - grid.lineHeight() - 2) / 24.0;
    // Sits 40 pixels to the right of the hour scale, clear of its labels. The hour is a decimal
    // number: 8.25 is a quarter past eight.
    const QPoint probe(grid.scaleWidth() + 40, top + int(hourHeight * hour));
    QCOMPARE(image.pixelColor(probe), QColor(band ? "#ffff80" : "#d0d070"));
}

// Between a refresh and the next paint the hit list must not lead to the freed entries:
// clicks, double clicks, the context menu and tooltips find nothing.
void TestGridPainting::refreshLeavesNothingToHit()
{
    ScriptedPrompts prompts;
    birthdayContact(QStringLiteral("Ann Example"), day("1980-05-12"));
    Event *meeting = timed("2010-05-12 09:00", "2010-05-12 10:00", QStringLiteral("Meeting"));
    MonthCalendarGrid grid(nullptr, 6, 6);
    sizeViewport(&grid, QSize(840, 720));
    grid.show();
    grid.goToDate(day("2010-05-12"), true);
    grid.viewport()->grab();
    QCOMPARE(grid.hitList().size(), 2);
    // The meeting comes last because birthdays are placed before timed entries. Its position is
    // worked out now, as the list will be empty once the event is deleted.
    const QPoint inMeeting = grid.hitList().last().rect.center()
                             - QPoint(grid.contentsX(), grid.contentsY());
    QVERIFY(grid.occurrenceAt(grid.hitList().last().rect.center()));

    delete meeting; // refreshes every view
    // The list has to be emptied by the refresh itself and not by the next paint, since input can
    // arrive in between.
    QVERIFY(grid.hitList().isEmpty());

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, inMeeting);
    QVERIFY(!grid.selectedEvent());
    const int editors = int(EventEditor::openEditors().size());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, inMeeting);
    // The point now counts as free space of the cell, so the double click opens one more editor,
    // for a new event.
    QCOMPARE(int(EventEditor::openEditors().size()), editors + 1);
    QVERIFY(!EventEditor::openEditors().last()->findChild<QObject *>(QStringLiteral("no-such")));
    // The test's cleanup does not close event editors, so this one is deleted here.
    delete EventEditor::openEditors().last();

    prompts.menu(QString());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, inMeeting, grid.viewport()->mapToGlobal(inMeeting));
    QCoreApplication::sendEvent(grid.viewport(), &menu);
    QVERIFY(!grid.selectedEvent());

    // The birthday still exists, so a paint since the deletion may have filled the list again.
    // Another refresh empties it before the tooltip is asked for.
    grid.refresh();
    QHelpEvent help(QEvent::ToolTip, inMeeting, grid.viewport()->mapToGlobal(inMeeting));
    QCoreApplication::sendEvent(grid.viewport(), &help);
    QVERIFY(!QToolTip::isVisible());
    QCOMPARE(prompts.unscripted(), 0);
}

void TestGridPainting::refreshClearsBirthdaySelection()
{
    birthdayContact(QStringLiteral("Ann Example"), day("1980-05-12"));
    MonthCalendarGrid grid(nullptr, 6, 6);
    sizeViewport(&grid, QSize(840, 720));
    grid.show();
    grid.goToDate(day("2010-05-12"), true);
    grid.viewport()->grab();
    QCOMPARE(grid.hitList().size(), 1);
    const QPoint pos = grid.hitList().first().rect.center() - QPoint(grid.contentsX(), grid.contentsY());
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, pos);
    QVERIFY(grid.selectedEvent() && grid.selectedEvent()->contact());
    // Deleting the selected birthday does nothing.
    grid.deleteSelected();
    // The grid keeps the birthday selected, as nothing was deleted. The selection goes only with
    // the refresh that follows, and without waiting for a paint.
    QVERIFY(grid.selectedEvent());
    grid.refresh();
    QVERIFY(!grid.selectedEvent());
}

// Entries below the bottom of a cell are painted into the clipped area and never hit.
void TestGridPainting::clickBelowACellSelectsNothing()
{
    // Twelve entries at the same time need twelve lanes, while 360 pixels shared by six weeks
    // leave about 60 for each cell, so the lower lanes fall outside it.
    for (int i = 0; i < 12; ++i)
        timed("2010-05-12 09:00", "2010-05-12 10:00", QStringLiteral("M%1").arg(i));
    MonthCalendarGrid grid(nullptr, 6, 6);
    sizeViewport(&grid, QSize(700, 360));
    grid.show();
    grid.goToDate(day("2010-05-12"), true);
    grid.viewport()->grab();
    const QRect cell = grid.dateRect(day("2010-05-12"));
    int outside = 0;
    for (const CalendarHitItem &item : grid.hitList()) {
        // Counts only entries that start below the cell's last row of pixels; one that is cut by
        // the edge is not tested here.
        if (item.date == day("2010-05-12") && item.rect.top() > cell.bottom()) {
            ++outside;
            // The entry is in the hit list, but its centre lies outside its own cell, so looking
            // up that point must give nothing.
            QVERIFY(!grid.occurrenceAt(item.rect.center()));
        }
    }
    // Without an entry outside the cell the loop would check nothing and the test would pass for
    // the wrong reason.
    QVERIFY(outside > 0);
}

QTEST_MAIN(TestGridPainting)
#include "tst_gridpainting.moc"
