// The geometry, keys and resizing of the month, fortnight, week and day forms.
#include "calendar/calendargrid_p.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollBar>

namespace {

// dayOfWeek runs from 1 for Monday to 7 for Sunday, so Monday stays put, Thursday goes back 3 days
// and Sunday goes back 6.
QDate mondayOnOrBefore(const QDate &date) { return date.addDays(1 - date.dayOfWeek()); }

// Counts the far edges as inside, unlike QRect::contains: a rectangle 10 wide from x 0 accepts 10
// as well as 9. The dateAt methods use it to tell Saturday's half cell from Sunday's.
bool insideWithEdges(const QRect &r, const QPoint &p)
{
    return p.x() >= r.left() && p.x() <= r.left() + r.width() && p.y() >= r.top()
           && p.y() <= r.top() + r.height();
}

QString formatted(const QDate &date, const char *format)
{
    return QLocale::system().toString(date, QLatin1String(format));
}

} // namespace

// --- month and fortnight ---

MonthCalendarGrid::MonthCalendarGrid(QWidget *parent, int rows, int columns) : CalendarGrid(parent)
{
    // The geometry below reckons with Saturday and Sunday sharing the column of index 5, one above
    // the other.
    rowCount = rows;
    columnCount = columns;
}

// The month is named on its first day and the year on 1 January; other days show just their
// number.
QString MonthCalendarGrid::dayLabel(const QDate &date) const
{
    if (date.day() == 1 && date.month() == 1)
        return formatted(date, "d MMMM yyyy");
    if (date.day() == 1)
        return formatted(date, "d MMMM");
    return formatted(date, "d");
}

// Takes contents coordinates and relies on the base date being a Monday. With columns 100 wide and
// rows 80 high, (530, 170) is column 5 of row 2, so base + 19, a Saturday. At y 210 the point is
// below that Saturday's rectangle, which spans 160 to 200, and the date moves on to Sunday.
QDate MonthCalendarGrid::dateAt(const QPoint &p) const
{
    const int column = int(p.x() / columnWidth());
    const int row = int(std::floor(p.y() / rowHeight()));
    QDate date = baseDate().addDays(column + 7 * qint64(row));
    if (date.dayOfWeek() == 6 && !insideWithEdges(dateRect(date), p))
        date = date.addDays(1);
    return date;
}

// The inverse of dateAt, in contents coordinates. Saturday gets the upper half of its cell and
// Sunday the lower half: with rows 80 high, Saturday starts at the row's top and Sunday 40 below
// it, both 40 high.
QRect MonthCalendarGrid::dateRect(const QDate &date) const
{
    const qint64 d = baseDate().daysTo(date);
    const int weekday = date.dayOfWeek();
    const double rh = rowHeight();
    const double cw = columnWidth();
    const qint64 row = floorDiv(d, 7);
    if (weekday == 7)
        return QRect(int(5 * cw), int(row * rh + rh / 2), int(cw), int(rh / 2));
    return QRect(int((weekday - 1) * cw), int(row * rh), int(cw),
                 weekday == 6 ? int(rh / 2) : int(rh));
}

void MonthCalendarGrid::scrollToDate(const QDate &date, bool realign)
{
    const QDate today = currentDate();
    // The base date is the first day of the scrollable range. Realigning starts that range a year
    // before the current month, which leaves room to scroll both ways.
    if (realign)
        setBaseDate(QDate(today.year(), today.month(), 1).addYears(-1));
    QDate first;
    // The two-row form starts with the week of the date itself, the others with the week of the
    // first of its month.
    if (rows() == 2) {
        first = date;
    } else {
        first = QDate(date.year(), date.month(), 1);
        // A month beginning on a Monday shows the week before it in its first row.
        if (first.dayOfWeek() == 1)
            first = first.addDays(-1);
    }
    first = mondayOnOrBefore(first);
    const QDate last = first.addDays(qint64(columns()) * rows());
    if (first < baseDate())
        setBaseDate(first);
    else if (baseDate().daysTo(last) > 742)
        setBaseDate(last.addDays(-735));
    // Must come after the base date has settled, since the offset is counted in whole weeks from
    // it.
    setContentsPos(0, int(rowHeight() * (baseDate().daysTo(first) / 7)));
}

// Moves as the cells lie on screen, where Sunday is below Saturday. Left from Sunday therefore
// skips Saturday and goes to Friday, right from Saturday goes to Monday, and down goes from
// Saturday to Sunday and then to the next Saturday. An unhandled key returns false and leaves the
// date alone.
bool MonthCalendarGrid::keyStep(int key, QDate &date) const
{
    const int weekday = date.dayOfWeek();
    switch (key) {
    case Qt::Key_Home: date = date.addYears(-1); return true;
    case Qt::Key_End: date = date.addYears(1); return true;
    case Qt::Key_Left: date = date.addDays(weekday == 7 ? -2 : -1); return true;
    case Qt::Key_Up: date = date.addDays(weekday == 6 ? -6 : weekday == 7 ? -1 : -7); return true;
    case Qt::Key_Right: date = date.addDays(weekday == 6 ? 2 : 1); return true;
    case Qt::Key_Down: date = date.addDays(weekday == 6 ? 1 : weekday == 7 ? 6 : 7); return true;
    case Qt::Key_PageUp: date = date.addMonths(-1); return true;
    case Qt::Key_PageDown: date = date.addMonths(1); return true;
    default: return false;
    }
}

void MonthCalendarGrid::resizeViewport(const QSize &oldSize, const QSize &newSize)
{
    const double oldRow = double(oldSize.height()) / rows();
    const double newRow = double(newSize.height()) / rows();
    // Scales the offset so that the same row stays on top: at 300 with rows of 100, growing to
    // rows of 120 gives 360. An old height of 0 has no position to keep and would lead to a
    // division by zero.
    const int y = oldSize.height() <= 0 ? 0 : int(contentsY() * newRow / oldRow);
    // The contents get their new height before the position is set, so that the position is
    // applied to the new range.
    resizeContents(int(newRow * 106));
    setContentsPos(0, y);
    verticalScrollBar()->setSingleStep(qMax(1, int(newRow)));
    verticalScrollBar()->setPageStep(newSize.height());
    emit viewportResized(newSize);
}

QSize MonthCalendarGrid::sizeHint() const
{
    const int w = QFontMetrics(gridFont()).horizontalAdvance(tr("99 September 9999")) + 8;
    const int width = columns() * w;
    // Makes each row three quarters as high as a column is wide. With w = 100, six columns and
    // five rows, the width is 600 and the height 600 / 24 * 5 * 3 = 375, or 75 a row.
    return QSize(width, (width / (4 * columns())) * rows() * 3);
}

// --- week ---

WeekCalendarGrid::WeekCalendarGrid(QWidget *parent) : CalendarGrid(parent)
{
    // A week fills three rows of two: Monday and Tuesday, Wednesday and Thursday, then Friday
    // beside the halved cell of Saturday and Sunday.
    rowCount = 3;
    columnCount = 2;
}

QString WeekCalendarGrid::dayLabel(const QDate &date) const
{
    if (date.day() == 1 && date.month() == 1)
        return formatted(date, "dddd d MMMM yyyy");
    if (date.day() == 1)
        return formatted(date, "dddd d MMMM");
    return formatted(date, "dddd d");
}

QDate WeekCalendarGrid::dateAt(const QPoint &p) const
{
    const qint64 r = qint64(std::floor(p.y() / rowHeight()));
    // Three rows cover six cells but seven days, so one day is added for each full week passed.
    // Row 4 gives 8 + 1 = 9 days after the base, the Wednesday of the second week.
    QDate date = baseDate().addDays(2 * r + floorDiv(2 * r, 6));
    if (p.x() > columnWidth())
        date = date.addDays(1);
    if (date.dayOfWeek() == 6 && !insideWithEdges(dateRect(date), p))
        date = date.addDays(1);
    return date;
}

QRect WeekCalendarGrid::dateRect(const QDate &date) const
{
    const int weekday = date.dayOfWeek();
    const double rh = rowHeight();
    const double cw = columnWidth();
    if (weekday == 7) {
        // Sunday is placed from Saturday's rectangle, so the call goes one level deep and no
        // further.
        const QRect saturday = dateRect(date.addDays(-1));
        return QRect(saturday.left(), saturday.top() + int(rh / 2), int(cw), int(rh / 2));
    }
    const qint64 d = baseDate().daysTo(date);
    // The integer division pairs the weekdays into rows. Thursday gives 3 / 2 = 1, the second row,
    // and 3 % 2 = 1 below, the right column.
    const int y = int(floorDiv(d, 7) * (rows() * rh) + ((weekday - 1) / 2) * rh);
    const int x = int(((weekday - 1) % columns()) * cw);
    return QRect(x, y, int(cw), weekday == 6 ? int(rh / 2) : int(rh));
}

void WeekCalendarGrid::scrollToDate(const QDate &date, bool realign)
{
    if (realign)
        setBaseDate(QDate(date.year(), date.month(), 1).addYears(-1));
    const QDate first = mondayOnOrBefore(date);
    const QDate last = first.addDays(7);
    if (first < baseDate())
        setBaseDate(first);
    else if (baseDate().daysTo(last) > 742)
        setBaseDate(last.addDays(-735));
    const qint64 weeks = baseDate().daysTo(first) / 7;
    setContentsPos(0, int(rowHeight() * 3 * weeks));
}

// Tells layoutDate whether to look for a lane on the day before, and paintDay whether a bar may be
// drawn back over the cell to the left.
bool WeekCalendarGrid::hasLeftNeighbour(const QDate &date) const
{
    return date.dayOfWeek() == 2 || date.dayOfWeek() == 4;
}

// Gives the date in the left column of the same row: Thursday goes back to Wednesday, while
// Saturday and Sunday both lead to Friday.
QDate WeekCalendarGrid::rowStart(const QDate &date) const
{
    const int weekday = date.dayOfWeek();
    if (weekday == 7)
        return date.addDays(-2);
    return date.addDays(-((weekday - 1) % 2));
}

// Must agree with dateAt: row 4 gives 2 * 1 + 7 * 1 = 9 days after the base there and here.
QDate WeekCalendarGrid::rowFirstDate(int row) const
{
    return baseDate().addDays(2 * (row % 3) + 7 * (row / 3));
}

// A step up or down is normally two days, one row. Crossing between Friday and the next Monday
// takes three because the weekend shares a cell, and Saturday and Sunday are one day apart
// vertically.
bool WeekCalendarGrid::keyStep(int key, QDate &date) const
{
    const int weekday = date.dayOfWeek();
    switch (key) {
    case Qt::Key_Home: date = date.addMonths(-1); return true;
    case Qt::Key_End: date = date.addMonths(1); return true;
    case Qt::Key_Left: date = date.addDays(weekday == 7 ? -2 : -1); return true;
    case Qt::Key_Up: date = date.addDays(weekday == 7 ? -1 : weekday == 1 ? -3 : -2); return true;
    case Qt::Key_Right: date = date.addDays(weekday == 6 ? 2 : 1); return true;
    case Qt::Key_Down: date = date.addDays(weekday == 6 ? 1 : weekday == 5 ? 3 : 2); return true;
    case Qt::Key_PageUp: date = date.addDays(-7); return true;
    case Qt::Key_PageDown: date = date.addDays(7); return true;
    default: return false;
    }
}

void WeekCalendarGrid::resizeViewport(const QSize &oldSize, const QSize &newSize)
{
    const int y = oldSize.height() <= 0
                      ? 0
                      : int(contentsY() * double(newSize.height()) / oldSize.height());
    // A viewport shows exactly one week, so the contents are 106 viewport heights and the offset
    // scales with the height alone.
    resizeContents(newSize.height() * 106);
    setContentsPos(0, y);
    verticalScrollBar()->setSingleStep(qMax(1, newSize.height() / 3));
    verticalScrollBar()->setPageStep(newSize.height());
}

QSize WeekCalendarGrid::sizeHint() const
{
    const int w = QFontMetrics(gridFont()).horizontalAdvance(tr("99 September 9999")) + 8;
    const int width = columns() * w;
    return QSize(width, (width / (4 * columns())) * rows() * 3);
}

// --- day ---

DayCalendarGrid::DayCalendarGrid(QWidget *parent) : CalendarGrid(parent)
{
    rowCount = 1;
    columnCount = 1;
}

QString DayCalendarGrid::dayLabel(const QDate &date) const
{
    return formatted(date, "dddd d MMMM yyyy");
}

QDate DayCalendarGrid::dateAt(const QPoint &p) const
{
    // Each day is one viewport high. The minimum of 1 keeps the division valid while the widget
    // has no height.
    const int h = qMax(1, visibleHeight());
    return baseDate().addDays(floorDiv(p.y(), h));
}

QRect DayCalendarGrid::dateRect(const QDate &date) const
{
    const qint64 d = baseDate().daysTo(date);
    return QRect(0, int(d * visibleHeight()), visibleWidth(), visibleHeight());
}

void DayCalendarGrid::scrollToDate(const QDate &date, bool realign)
{
    if (realign)
        setBaseDate(date.addDays(-183));
    if (date < baseDate())
        setBaseDate(date);
    else if (baseDate().daysTo(date) > 365)
        setBaseDate(date.addDays(-183));
    setContentsPos(0, int(baseDate().daysTo(date) * visibleHeight()));
}

QDate DayCalendarGrid::rowFirstDate(int row) const { return baseDate().addDays(row); }

bool DayCalendarGrid::keyStep(int key, QDate &date) const
{
    switch (key) {
    case Qt::Key_Home: date = date.addMonths(-1); return true;
    case Qt::Key_End: date = date.addMonths(1); return true;
    case Qt::Key_Left:
    case Qt::Key_Up: date = date.addDays(-1); return true;
    case Qt::Key_Right:
    case Qt::Key_Down: date = date.addDays(1); return true;
    case Qt::Key_PageUp: date = date.addDays(-7); return true;
    case Qt::Key_PageDown: date = date.addDays(7); return true;
    default: return false;
    }
}

void DayCalendarGrid::resizeViewport(const QSize &oldSize, const QSize &newSize)
{
    // The top of a day stays at the top.
    const int y = oldSize.height() <= 0 ? 0 : (contentsY() / oldSize.height()) * newSize.height();
    resizeContents(newSize.height() * 366);
    setContentsPos(0, y);
    verticalScrollBar()->setSingleStep(qMax(1, newSize.height() / 24));
    verticalScrollBar()->setPageStep(newSize.height());
}

QSize DayCalendarGrid::sizeHint() const
{
    const QFontMetrics metrics(gridFont());
    return QSize(int(metrics.horizontalAdvance(tr("Wednesday 99 September 9999")) * 1.5),
                 (metrics.height() + 3) * 25);
}
