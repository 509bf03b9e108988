#pragma once

#include <QDate>
#include <QList>
#include <QWidget>

class CalendarGrid;
class DatePicker;
class QHBoxLayout;
class QWidget;
class TaskPad;

// A calendar view: the date picker above the task pad on the left and one grid on the right.
class CalendarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarWidget(QWidget *parent);
    ~CalendarWidget() override;

    // Every existing calendar view.
    static const QList<CalendarWidget *> &openWidgets();

    CalendarGrid *grid = nullptr;
    DatePicker *datePicker = nullptr;
    TaskPad *taskPad = nullptr;

signals:
    void currentChanged(const QDate &date);
    void rangeChanged(const QDate &first, const QDate &last);
    void selectionChanged();

public slots:
    void goToDate(const QDate &date, bool realign);
    void goToDate(const QDate &date);
    void slotRangeChanged(const QDate &first, const QDate &last);

protected:
    // The grid joins the horizontal box with that stretch and its signals are forwarded.
    void attachGrid(CalendarGrid *grid);
    QHBoxLayout *box = nullptr;
};

// The month (6 rows) and fortnight (2 rows) views, with a header of weekday names.
class MonthCalendarWidget : public CalendarWidget
{
    Q_OBJECT

public:
    MonthCalendarWidget(QWidget *parent, int rows, int columns);

    QWidget *header = nullptr;

public slots:
    void slotViewportResized(const QSize &size);
};

class WeekCalendarWidget : public CalendarWidget
{
    Q_OBJECT

public:
    explicit WeekCalendarWidget(QWidget *parent);
};

class DayCalendarWidget : public CalendarWidget
{
    Q_OBJECT

public:
    explicit DayCalendarWidget(QWidget *parent);
};
