#pragma once

#include <QObject>

class Event;
class EventCategory;

// Where the calendar's model tells the windows above it what changed. The views and task
// pads (and anyone holding a plain pointer to an event or category) connect here; the model
// never calls a window it does not own.
class CalendarNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // Events or tasks changed and the change is complete: the views and task pads redraw.
    void calendarChanged();
    // The event or category is being destroyed: drop every pointer to it.
    void eventDestroyed(Event *event);
    void categoryDestroyed(EventCategory *category);
};

CalendarNotifier &calendarNotifier();

// Ends every complete change of the events: emits CalendarNotifier::calendarChanged, then
// recomputes the next alarm. Inside a CalendarChangeBatch it only notes that one is due.
void calendarChanged();

// Gathers the notifications of a change made of many (a load replacing every event, an
// import) into one, given when the outermost batch ends.
class CalendarChangeBatch
{
public:
    CalendarChangeBatch();
    ~CalendarChangeBatch();
    CalendarChangeBatch(const CalendarChangeBatch &) = delete;
    CalendarChangeBatch &operator=(const CalendarChangeBatch &) = delete;
};
