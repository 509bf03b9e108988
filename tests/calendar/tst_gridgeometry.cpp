/*
 * Checks the geometry of the month, fortnight, week and day grids, each of which scrolls over a
 * long strip of dates starting at a base date. Most tests are table driven: a row names a form,
 * makeGrid() builds it, the viewport is given an exact size and goToDate() places it. The tests
 * then compare the current date, the date at the top of the view and the base, which must stay
 * consistent through keys, clicks, wheel turns, jumps and resizing. The clock is set before each
 * grid is built, so results do not depend on the real date.
 */
#include "viewfixture.h"

#include "calendar/calendargrid_p.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace calendarfixture;
using namespace viewfixture;

namespace {

// Travels through the test tables as an int, hence the casts in the rows and the int parameter of
// makeGrid().
enum Form { Month, Fortnight, Week, Day };

// The fortnight is the month grid with two weeks in view in place of six. Values other than the
// first three give the day grid.
std::unique_ptr<CalendarGrid> makeGrid(int form)
{
    switch (form) {
    case Month: return std::make_unique<MonthCalendarGrid>(nullptr, 6, 6);
    case Fortnight: return std::make_unique<MonthCalendarGrid>(nullptr, 2, 6);
    case Week: return std::make_unique<WeekCalendarGrid>(nullptr);
    default: return std::make_unique<DayCalendarGrid>(nullptr);
    }
}

} // namespace

// Where the four grids put their dates, how they scroll and how keys, clicks and the wheel
// move the current date and the base of the strip.
class TestGridGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void scrollToDateTopRow_data();
    void scrollToDateTopRow();
    void dateRectAndDateAtAgree_data();
    void dateRectAndDateAtAgree();
    void weekendHalves_data();
    void weekendHalves();
    void keys_data();
    void keys();
    void farDateMovesBase();
    void dayPageDownKeepsCurrentInView();
    void wheelPastTheEndMovesBase_data();
    void wheelPastTheEndMovesBase();
    void fineWheelAddsUp();
    void resizeKeepsTopDate_data();
    void resizeKeepsTopDate();
    void rangeSignal_data();
    void rangeSignal();
};

void TestGridGeometry::initTestCase()
{
    startTestProcess();
    useFixedFont();
}

void TestGridGeometry::init()
{
    cleanSlate();
}

// A month view starts on the Monday before the first of the month, and a first that is itself a
// Monday gets a whole extra week above it. So 1 September 2010, a Wednesday, gives 30 August,
// while 1 September 2014 gives 25 August. The fortnight and week start on the Monday of the
// target's own week, and the day form on the target itself.
void TestGridGeometry::scrollToDateTopRow_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QDate>("target");
    QTest::addColumn<QDate>("top");
    // 1 September 2014 is a Monday: the week before it stands in the first row.
    QTest::newRow("month, month begins on Monday") << int(Month) << QSize(700, 600) << day("2014-09-15") << day("2014-08-25");
    QTest::newRow("month, small") << int(Month) << QSize(300, 250) << day("2014-09-15") << day("2014-08-25");
    // 1 September 2010 is a Wednesday.
    QTest::newRow("month, month begins on Wednesday") << int(Month) << QSize(700, 600) << day("2010-09-15") << day("2010-08-30");
    QTest::newRow("month, month begins on Sunday") << int(Month) << QSize(700, 600) << day("2010-08-20") << day("2010-07-26");
    QTest::newRow("fortnight, Thursday") << int(Fortnight) << QSize(700, 400) << day("2010-09-16") << day("2010-09-13");
    QTest::newRow("week, Sunday") << int(Week) << QSize(600, 600) << day("2010-09-19") << day("2010-09-13");
    QTest::newRow("week, Monday") << int(Week) << QSize(601, 599) << day("2010-09-13") << day("2010-09-13");
    QTest::newRow("day") << int(Day) << QSize(500, 700) << day("2010-09-16") << day("2010-09-16");
    // An odd height does not divide evenly into rows or pages, so rounding errors in the scroll
    // position would show up as a wrong top date.
    QTest::newRow("day, odd height") << int(Day) << QSize(500, 431) << day("2011-01-01") << day("2011-01-01");
}

void TestGridGeometry::scrollToDateTopRow()
{
    QFETCH(int, form);
    QFETCH(QSize, size);
    QFETCH(QDate, target);
    QFETCH(QDate, top);
    setNow(QDateTime(target, QTime(12, 0)));
    auto grid = makeGrid(form);
    sizeViewport(grid.get(), size);
    grid->goToDate(target, true);
    // After a jump the strip starts on a Monday in all four forms, the day form included.
    QCOMPARE(grid->baseDate().dayOfWeek(), 1);
    QCOMPARE(topDate(grid.get()), top);
    QCOMPARE(grid->currentDate(), target);
}

void TestGridGeometry::dateRectAndDateAtAgree_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QSize>("size");
    QTest::newRow("month 700x600") << int(Month) << QSize(700, 600);
    QTest::newRow("month 333x217") << int(Month) << QSize(333, 217);
    QTest::newRow("fortnight 640x300") << int(Fortnight) << QSize(640, 300);
    QTest::newRow("week 600x600") << int(Week) << QSize(600, 600);
    QTest::newRow("week 457x311") << int(Week) << QSize(457, 311);
    QTest::newRow("day 500x480") << int(Day) << QSize(500, 480);
}

// Every day's rectangle holds its own date, Saturday and Sunday halves included, and the
// rectangles of a week do not overlap.
void TestGridGeometry::dateRectAndDateAtAgree()
{
    QFETCH(int, form);
    QFETCH(QSize, size);
    setNow(at("2010-05-12 10:00"));
    auto grid = makeGrid(form);
    sizeViewport(grid.get(), size);
    grid->goToDate(day("2010-05-12"), true);
    // Twenty weeks past the base and still a Monday, so the loop covers three whole weeks well
    // inside the strip. These dates need not be in view, since dateRect() and dateAt() both work
    // in contents coordinates.
    const QDate first = grid->baseDate().addDays(7 * 20);
    QList<QRect> week;
    for (QDate date = first; date < first.addDays(21); date = date.addDays(1)) {
        const QRect r = grid->dateRect(date);
        QVERIFY2(r.width() > 0 && r.height() > 0, qPrintable(date.toString()));
        QCOMPARE(grid->dateAt(r.center()), date);
        // A point just inside the corner catches rounding that differs between the two functions,
        // which the centre would hide at sizes such as 333x217.
        QCOMPARE(grid->dateAt(r.topLeft() + QPoint(1, 1)), date);
        // Rectangles may share an edge, so each is shrunk by a pixel before the test. Only days of
        // the same week are compared, as the list is emptied after each Sunday.
        for (const QRect &other : std::as_const(week))
            QVERIFY2(!r.adjusted(0, 0, -1, -1).intersects(other.adjusted(0, 0, -1, -1)),
                     qPrintable(date.toString()));
        week.append(r);
        if (date.dayOfWeek() == 7)
            week.clear();
    }
}

void TestGridGeometry::weekendHalves_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<double>("fraction"); // of the Saturday/Sunday cell's height
    QTest::addColumn<int>("weekday");
    QTest::newRow("month, upper half") << int(Month) << 0.25 << 6;
    QTest::newRow("month, lower half") << int(Month) << 0.75 << 7;
    QTest::newRow("fortnight, lower half") << int(Fortnight) << 0.9 << 7;
    QTest::newRow("week, upper half") << int(Week) << 0.2 << 6;
    QTest::newRow("week, lower half") << int(Week) << 0.8 << 7;
}

// A click in the shared column selects Saturday above the middle and Sunday below it.
void TestGridGeometry::weekendHalves()
{
    QFETCH(int, form);
    QFETCH(double, fraction);
    QFETCH(int, weekday);
    setNow(at("2010-05-12 10:00"));
    auto grid = makeGrid(form);
    sizeViewport(grid.get(), QSize(600, 600));
    grid->show();
    grid->goToDate(day("2010-05-12"), true);
    // Saturday's rectangle is only the upper half of the shared cell, so the fraction is doubled
    // before it is applied. A fraction of 0.25 lands half way down Saturday, and 0.75 lands one
    // and a half Saturday heights below the top, in the middle of Sunday.
    const QRect saturday = grid->dateRect(day("2010-05-15"));
    const QPoint contents(saturday.center().x(),
                          saturday.top() + int(fraction * 2 * saturday.height()));
    const QPoint viewportPos = contents - QPoint(grid->contentsX(), grid->contentsY());
    // Created after goToDate(), so that only the signal caused by the click is counted.
    QSignalSpy selection(grid.get(), &CalendarGrid::selectionChanged);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, viewportPos);
    QCOMPARE(selection.count(), 1);
    QCOMPARE(grid->currentDate().dayOfWeek(), weekday);
    // ISO weeks run from Monday to Sunday, so Saturday the 15th and Sunday the 16th share a
    // number. A click that slipped into a neighbouring row would give another one.
    QCOMPARE(grid->currentDate().weekNumber(), day("2010-05-15").weekNumber());
}

// In the month forms Saturday stands above Sunday in one column. Up from Saturday the 14th
// therefore reaches Sunday the 8th, the lower half of the cell above, and Down from the 8th
// reaches the 14th. Left and Right leave the weekend as a whole: Left from Sunday goes to Friday
// and Right from Saturday goes to Monday.
void TestGridGeometry::keys_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QDate>("to");
    // August 2010: Saturday 14, Sunday 8.
    QTest::newRow("month Up from Saturday") << int(Month) << day("2010-08-14") << int(Qt::Key_Up) << day("2010-08-08");
    QTest::newRow("month Down from Sunday") << int(Month) << day("2010-08-08") << int(Qt::Key_Down) << day("2010-08-14");
    QTest::newRow("month Up from Sunday") << int(Month) << day("2010-08-08") << int(Qt::Key_Up) << day("2010-08-07");
    QTest::newRow("month Down from Saturday") << int(Month) << day("2010-08-14") << int(Qt::Key_Down) << day("2010-08-15");
    QTest::newRow("month Up from Wednesday") << int(Month) << day("2010-08-11") << int(Qt::Key_Up) << day("2010-08-04");
    QTest::newRow("month Left from Sunday") << int(Month) << day("2010-08-08") << int(Qt::Key_Left) << day("2010-08-06");
    QTest::newRow("month Right from Saturday") << int(Month) << day("2010-08-14") << int(Qt::Key_Right) << day("2010-08-16");
    QTest::newRow("month Right from Sunday") << int(Month) << day("2010-08-08") << int(Qt::Key_Right) << day("2010-08-09");
    // Page Up and Page Down move a month and Home and End a year. A day the target month lacks
    // becomes its last day, so 31 January goes to 28 February.
    QTest::newRow("month Page Down from 31 January") << int(Month) << day("2010-01-31") << int(Qt::Key_PageDown) << day("2010-02-28");
    QTest::newRow("month Page Up") << int(Month) << day("2010-03-31") << int(Qt::Key_PageUp) << day("2010-02-28");
    QTest::newRow("month Home, leap day") << int(Month) << day("2012-02-29") << int(Qt::Key_Home) << day("2011-02-28");
    QTest::newRow("month End") << int(Month) << day("2010-08-08") << int(Qt::Key_End) << day("2011-08-08");
    QTest::newRow("fortnight Down from Sunday") << int(Fortnight) << day("2010-08-08") << int(Qt::Key_Down) << day("2010-08-14");
    // The week form has two dates to a row: Monday and Tuesday, Wednesday and Thursday, then
    // Friday beside the weekend. Down therefore usually adds two days, as from Tuesday the 10th to
    // the 12th, but from Friday the 13th it goes on to Monday the 16th at the top of the next
    // week.
    QTest::newRow("week Down from Friday") << int(Week) << day("2010-08-13") << int(Qt::Key_Down) << day("2010-08-16");
    QTest::newRow("week Up from Monday") << int(Week) << day("2010-08-16") << int(Qt::Key_Up) << day("2010-08-13");
    QTest::newRow("week Up from Sunday") << int(Week) << day("2010-08-15") << int(Qt::Key_Up) << day("2010-08-14");
    QTest::newRow("week Down from Saturday") << int(Week) << day("2010-08-14") << int(Qt::Key_Down) << day("2010-08-15");
    QTest::newRow("week Down from Tuesday") << int(Week) << day("2010-08-10") << int(Qt::Key_Down) << day("2010-08-12");
    QTest::newRow("week Left from Sunday") << int(Week) << day("2010-08-15") << int(Qt::Key_Left) << day("2010-08-13");
    // In the week and day forms a page key moves seven days, and Home and End move one month
    // instead of a year, again stopping at the month's last day.
    QTest::newRow("week Page Down") << int(Week) << day("2010-08-15") << int(Qt::Key_PageDown) << day("2010-08-22");
    QTest::newRow("week Home") << int(Week) << day("2010-03-31") << int(Qt::Key_Home) << day("2010-02-28");
    QTest::newRow("day Up") << int(Day) << day("2010-08-01") << int(Qt::Key_Up) << day("2010-07-31");
    QTest::newRow("day Right") << int(Day) << day("2010-08-14") << int(Qt::Key_Right) << day("2010-08-15");
    QTest::newRow("day Page Up") << int(Day) << day("2010-08-14") << int(Qt::Key_PageUp) << day("2010-08-07");
    QTest::newRow("day End") << int(Day) << day("2010-01-31") << int(Qt::Key_End) << day("2010-02-28");
}

void TestGridGeometry::keys()
{
    QFETCH(int, form);
    QFETCH(QDate, from);
    QFETCH(int, key);
    QFETCH(QDate, to);
    setNow(QDateTime(from, QTime(9, 0)));
    auto grid = makeGrid(form);
    sizeViewport(grid.get(), QSize(600, 600));
    grid->goToDate(from, true);
    // Starts counting after the initial jump. One key press must announce the new date exactly
    // once, even if the view has to scroll to follow it.
    QSignalSpy current(grid.get(), &CalendarGrid::currentChanged);
    QTest::keyClick(grid.get(), Qt::Key(key));
    QCOMPARE(grid->currentDate(), to);
    QCOMPARE(current.count(), 1);
    // The new current date is in view.
    const QRect r = grid->dateRect(to);
    // Only the top edge of the new date has to be in view, and it may lie one pixel above the
    // visible part.
    QVERIFY(r.top() >= grid->contentsY() - 1);
    QVERIFY(r.top() < grid->contentsY() + grid->visibleHeight());
}

// Far from the base the base follows, so that the target's window ends at most 742 days
// after it and its first week is still the top row.
void TestGridGeometry::farDateMovesBase()
{
    setNow(at("2010-05-12 10:00"));
    MonthCalendarGrid grid(nullptr, 6, 6);
    sizeViewport(&grid, QSize(700, 600));
    grid.goToDate(day("2010-05-12"), true);
    const QDate target = grid.baseDate().addDays(800);
    grid.goToDate(target, false);
    const QDate first = QDate(target.year(), target.month(), 1);
    // Works out the expected top row independently of the grid. For a first on a Wednesday (day 3)
    // it goes back two days; for a first on a Monday it goes back seven.
    const QDate window = first.addDays(1 - first.dayOfWeek() - (first.dayOfWeek() == 1 ? 7 : 0));
    QVERIFY(grid.baseDate().daysTo(window.addDays(36)) <= 742);
    QCOMPARE(topDate(&grid), window);
    // And back far before it.
    grid.goToDate(day("2001-03-07"), false);
    // 1 March 2001 is a Thursday, so the Monday of that week, 26 February, leads.
    QCOMPARE(topDate(&grid), day("2001-02-26"));
}

void TestGridGeometry::dayPageDownKeepsCurrentInView()
{
    setNow(at("2010-05-12 10:00"));
    DayCalendarGrid grid(nullptr);
    sizeViewport(&grid, QSize(400, 480));
    grid.goToDate(day("2010-05-12"), true);
    // Sixty presses of seven days each make the 420 days checked at the end. Comparing after each
    // press catches a page that drifts from the current date at any point on the way.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(&grid, Qt::Key_PageDown);
        QCOMPARE(topDate(&grid), grid.currentDate());
    }
    QCOMPARE(grid.currentDate(), day("2010-05-12").addDays(420));
}

void TestGridGeometry::wheelPastTheEndMovesBase_data()
{
    QTest::addColumn<int>("form");
    // Days by which the base moves when the wheel turns past either end. The forms laid out in
    // weeks move by a whole week, so their rows keep starting on the same weekday.
    QTest::addColumn<int>("shift");
    QTest::newRow("month") << int(Month) << 7;
    QTest::newRow("week") << int(Week) << 7;
    QTest::newRow("day") << int(Day) << 1;
}

// One notch towards the user at the bottom of the content scrolls no further but moves the
// base on, so the dates shown advance; away from the user at the top it moves back.
void TestGridGeometry::wheelPastTheEndMovesBase()
{
    QFETCH(int, form);
    QFETCH(int, shift);
    setNow(at("2010-05-12 10:00"));
    auto grid = makeGrid(form);
    sizeViewport(grid.get(), QSize(600, 480));
    grid->goToDate(day("2010-05-12"), true);
    // Asks for more than the largest scroll position; the scroll bar limits it to the bottom. The
    // base and top date are read only afterwards, as the starting point for the comparison.
    grid->setContentsPos(0, grid->contentsHeight());
    const QDate base = grid->baseDate();
    const QDate top = topDate(grid.get());
    // Sends one wheel event with an angle delta and no pixel delta. Qt counts 120 units to a
    // notch, negative towards the user.
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(10, 10), grid->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid->viewport(), &event);
    };
    wheel(-120);
    QCOMPARE(grid->baseDate(), base.addDays(shift));
    QCOMPARE(topDate(grid.get()), top.addDays(shift));

    grid->setContentsPos(0, 0);
    const QDate baseAtTop = grid->baseDate();
    wheel(120);
    QCOMPARE(grid->baseDate(), baseAtTop.addDays(-shift));
    // At scroll position 0 the top date is the base itself, so both must have gone back by the
    // same number of days.
    QCOMPARE(topDate(grid.get()), baseAtTop.addDays(-shift));

    // In the middle a notch is a page and the base stays.
    grid->setContentsPos(0, grid->visibleHeight() * 10);
    const QDate middleBase = grid->baseDate();
    const int y = grid->contentsY();
    wheel(-120);
    QCOMPARE(grid->baseDate(), middleBase);
    QCOMPARE(grid->contentsY(), y + grid->visibleHeight());
}

void TestGridGeometry::fineWheelAddsUp()
{
    setNow(at("2010-05-12 10:00"));
    DayCalendarGrid grid(nullptr);
    sizeViewport(&grid, QSize(400, 480));
    grid.goToDate(day("2010-05-12"), true);
    const int y = grid.contentsY();
    for (int i = 0; i < 3; ++i) {
        // Three events of -40 add up to one notch of -120. The first two must be remembered
        // without scrolling, and the third moves the view by one page, here the 480 pixels of the
        // viewport.
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -40), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(grid.viewport(), &event);
        QCOMPARE(grid.contentsY(), i < 2 ? y : y + 480);
    }
}

void TestGridGeometry::resizeKeepsTopDate_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::newRow("month grows") << int(Month) << QSize(600, 480) << QSize(900, 731);
    QTest::newRow("month shrinks") << int(Month) << QSize(600, 480) << QSize(301, 207);
    QTest::newRow("fortnight") << int(Fortnight) << QSize(600, 300) << QSize(640, 413);
    QTest::newRow("week") << int(Week) << QSize(600, 600) << QSize(500, 377);
    QTest::newRow("day") << int(Day) << QSize(400, 480) << QSize(400, 611);
}

void TestGridGeometry::resizeKeepsTopDate()
{
    QFETCH(int, form);
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    setNow(at("2010-05-12 10:00"));
    auto grid = makeGrid(form);
    sizeViewport(grid.get(), from);
    grid->goToDate(day("2010-11-17"), true);
    // Read before the resize. A new size changes the height of the rows, so the grid has to work
    // out a new scroll position to keep the same date on top, and must not move the base to get
    // there.
    const QDate base = grid->baseDate();
    const QDate top = topDate(grid.get());
    sizeViewport(grid.get(), to);
    // Confirms that the viewport really got the requested size, without which the comparisons
    // below would prove little.
    QCOMPARE(grid->viewport()->size(), to);
    QCOMPARE(grid->baseDate(), base);
    QCOMPARE(topDate(grid.get()), top);
    // A page of the scroll bar has to follow the new viewport height.
    QCOMPARE(grid->verticalScrollBar()->pageStep(), to.height());
}

// The signal carries the first and last date in view, both included. Six weeks from 22 February
// end on 4 April, 41 days later; a fortnight from 13 September ends on the 26th.
void TestGridGeometry::rangeSignal_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QDate>("target");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // 1 March 2010 is a Monday, so the week before it leads.
    QTest::newRow("month of March 2010") << int(Month) << day("2010-03-10") << day("2010-02-22") << day("2010-04-04");
    QTest::newRow("month of September 2010") << int(Month) << day("2010-09-15") << day("2010-08-30") << day("2010-10-10");
    QTest::newRow("fortnight") << int(Fortnight) << day("2010-09-15") << day("2010-09-13") << day("2010-09-26");
    QTest::newRow("week") << int(Week) << day("2010-09-15") << day("2010-09-13") << day("2010-09-19");
    QTest::newRow("day") << int(Day) << day("2010-09-15") << day("2010-09-15") << day("2010-09-15");
}

void TestGridGeometry::rangeSignal()
{
    QFETCH(int, form);
    QFETCH(QDate, target);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    setNow(QDateTime(target, QTime(10, 0)));
    auto grid = makeGrid(form);
    sizeViewport(grid.get(), QSize(700, 600));
    QSignalSpy range(grid.get(), &CalendarGrid::rangeChanged);
    grid->goToDate(target, true);
    QVERIFY(!range.isEmpty());
    // A jump may emit the signal more than once on its way, so only the last emission is compared.
    QCOMPARE(range.last().at(0).toDate(), first);
    QCOMPARE(range.last().at(1).toDate(), last);
}

QTEST_MAIN(TestGridGeometry)
#include "tst_gridgeometry.moc"
