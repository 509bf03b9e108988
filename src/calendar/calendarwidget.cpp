/*
 * Builds the calendar views: picker and task pad form a side column, and the month, week and day
 * classes put their grid beside it and hand it to attachGrid. Dates travel both ways: a click in
 * the picker moves the grid, and a new range in the grid moves the picker to its middle. The
 * grid's signals are passed on as the view's own, so a window can listen to the view alone. A
 * static list holds each view from construction to destruction.
 */
#include "calendar/calendarwidget_p.h"

#include "calendar/calendargrid_p.h"
#include "calendar/calendarnotifier_p.h"
#include "calendar/datepicker.h"
#include "calendar/taskpad_p.h"
#include "toolkit/util/clock.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QList<CalendarWidget *> &openWidgetList()
{
    static QList<CalendarWidget *> widgets;
    return widgets;
}

} // namespace

CalendarWidget::CalendarWidget(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    box = new QHBoxLayout;
    box->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(box);

    auto *side = new QVBoxLayout;
    auto *pickerRow = new QHBoxLayout;
    datePicker = new DatePicker(currentDateTime().date(), true, true, this);
    pickerRow->addWidget(datePicker);
    side->addLayout(pickerRow);
    taskPad = new TaskPad(this);
    side->addWidget(taskPad);
    box->addLayout(side, 0);

    connect(datePicker, &DatePicker::dateClicked, this,
            qOverload<const QDate &>(&CalendarWidget::goToDate));
    connect(taskPad, &QTreeWidget::itemSelectionChanged, this, &CalendarWidget::selectionChanged);
    // The picker's event marks follow every change of the calendar (the task pad and the
    // grid listen for themselves).
    connect(&calendarNotifier(), &CalendarNotifier::calendarChanged, this,
            [this] { datePicker->setDate(datePicker->date()); });
    openWidgetList().append(this);
}

// The reference is to the live list, so a loop that makes or destroys views has to work on a copy.
const QList<CalendarWidget *> &CalendarWidget::openWidgets()
{
    return openWidgetList();
}

CalendarWidget::~CalendarWidget()
{
    openWidgetList().removeAll(this);
    // The children would report their last selection changes to a half-destroyed widget.
    for (QObject *child : {static_cast<QObject *>(taskPad), static_cast<QObject *>(grid),
                           static_cast<QObject *>(datePicker)})
        if (child)
            disconnect(child, nullptr, this, nullptr);
    // A deleted child leaves its parent's list, so QWidget's destructor does not delete it again.
    // The picker is left to that destructor.
    delete grid;
    delete taskPad;
}

// Until this is called goToDate does nothing. Slots run in the order of connection, so the view's
// own rangeChanged goes out before the picker moves.
void CalendarWidget::attachGrid(CalendarGrid *g)
{
    grid = g;
    connect(grid, &CalendarGrid::currentChanged, this, &CalendarWidget::currentChanged);
    connect(grid, &CalendarGrid::rangeChanged, this, &CalendarWidget::rangeChanged);
    connect(grid, &CalendarGrid::selectionChanged, this, &CalendarWidget::selectionChanged);
    connect(grid, &CalendarGrid::rangeChanged, this, &CalendarWidget::slotRangeChanged);
}

void CalendarWidget::goToDate(const QDate &date, bool realign)
{
    if (grid)
        grid->goToDate(date, realign);
}

void CalendarWidget::goToDate(const QDate &date) { goToDate(date, false); }

void CalendarWidget::slotRangeChanged(const QDate &first, const QDate &last)
{
    // In a long range the first day may lie in the month before. From 29 January to 11 March is 41
    // days, halved to 20, which gives 18 February.
    datePicker->setDate(first.addDays(first.daysTo(last) / 2));
}

MonthCalendarWidget::MonthCalendarWidget(QWidget *parent, int rows, int columns)
    : CalendarWidget(parent)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    header = new QWidget(this);
    auto *labels = new QHBoxLayout(header);
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(0);
    // Six labels, since Saturday and Sunday share one. The list does not follow the columns
    // argument, so the two must agree.
    const char *const names[] = {QT_TR_NOOP("Monday"), QT_TR_NOOP("Tuesday"),
                                 QT_TR_NOOP("Wednesday"), QT_TR_NOOP("Thursday"),
                                 QT_TR_NOOP("Friday"), QT_TR_NOOP("Sat/Sun")};
    for (const char *name : names) {
        auto *label = new QLabel(tr(name), header);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Raised);
        labels->addWidget(label, 1);
    }
    // Left alignment lets the header stay narrower than the column once slotViewportResized fixes
    // its width.
    column->addWidget(header, 0, Qt::AlignLeft);
    auto *monthGrid = new MonthCalendarGrid(this, rows, columns);
    column->addWidget(monthGrid, 1);
    box->addLayout(column, 1);
    setFocusProxy(monthGrid);
    attachGrid(monthGrid);
    connect(monthGrid, &MonthCalendarGrid::viewportResized, this,
            &MonthCalendarWidget::slotViewportResized);
}

void MonthCalendarWidget::slotViewportResized(const QSize &size)
{
    // The labels stand above the cells, never above the scroll bar.
    header->setFixedWidth(size.width());
}

WeekCalendarWidget::WeekCalendarWidget(QWidget *parent) : CalendarWidget(parent)
{
    auto *weekGrid = new WeekCalendarGrid(this);
    box->addWidget(weekGrid, 1);
    attachGrid(weekGrid);
}

DayCalendarWidget::DayCalendarWidget(QWidget *parent) : CalendarWidget(parent)
{
    auto *dayGrid = new DayCalendarGrid(this);
    box->addWidget(dayGrid, 1);
    attachGrid(dayGrid);
}
