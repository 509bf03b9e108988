/*
 * Holds the events and the one store that lists them. A stored event joins the list in its
 * constructor and leaves it in its destructor, and the setters mark the store dirty. Changes that
 * affect repetitions also drop the cached rule. Start and end keep a wall clock beside the exact
 * moment, and the times of repetitions are made from that wall clock through localMoment.
 */
#include "calendar/event_p.h"

#include "calendar/calendarnotifier_p.h"

#include <QTimeZone>

// Built on first use, so it is ready however early the first event is made.
EventStore &eventStore()
{
    static EventStore store;
    return store;
}

QDateTime localMoment(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    const QDateTime moment(date, time);
    if (moment.isValid())
        return moment;
    // In a gap: the wall clock read with the offset in force before it.
    const QDateTime asUtc(date, time, Qt::UTC);
    // A day back is before the gap in any time zone, although the wall clock is read as UTC here.
    // For 02:30 in Berlin the offset is 3600 seconds, which gives 01:30 UTC and so 03:30 local
    // time.
    const int offsetBefore = QTimeZone::systemTimeZone().offsetFromUtc(asUtc.addDays(-1));
    return asUtc.addSecs(-offsetBefore).toLocalTime();
}

EventTime EventTime::fromMoment(const QDateTime &moment)
{
    EventTime time;
    if (!moment.isValid())
        return time;
    time.moment = moment;
    time.wallDate = moment.date();
    time.wallTime = moment.time();
    time.day = time.wallDate;
    return time;
}

EventTime EventTime::fromWallClock(const QDate &date, const QTime &clock)
{
    EventTime time;
    if (!date.isValid() || !clock.isValid())
        return time;
    time.moment = localMoment(date, clock);
    time.wallDate = date;
    time.wallTime = clock;
    // Taken from the moment and not from the date passed in, because leaving a gap may change it;
    // wallDate and wallTime keep what was given.
    time.day = time.moment.date();
    return time;
}

Event::Event(quint32 id, quint32 flags) : eventId(id), eventFlags(flags)
{
    // An id passed in is used as it is and does not raise the store's last id, so whoever restores
    // events has to set that as well.
    if (eventId == 0)
        eventId = eventStore().takeNextId();
    eventStore().events().append(this);
    eventStore().setDirty(true);
}

Event::Event(const Event &other)
    : startTime(other.startTime), endTime(other.endTime), alarmTime(other.alarmTime),
      eventFlags(other.eventFlags), eventSubject(other.eventSubject),
      eventText(other.eventText), eventLocation(other.eventLocation),
      birthdayContact(other.birthdayContact), recurrenceRule(other.recurrenceRule),
      durationText(other.durationText), reminderText(other.reminderText),
      completed(other.completed), category(other.category), eventPriority(other.eventPriority)
{
    // The id and the recurrence cache are left out of the copied fields: the copy gets its own
    // number and works out its repetitions afresh.
    eventId = eventStore().takeNextId();
    eventStore().events().append(this);
    eventStore().setDirty(true);
}

Event::Event(Contact *contact) : birthdayContact(contact) {}

Event::~Event()
{
    // An unstored entry is not in the list, so the search is spared.
    if (eventId != 0)
        eventStore().events().removeOne(this);
    eventStore().setDirty(true);
    // Sent after the event has left the store but while its fields can still be read.
    emit calendarNotifier().eventDestroyed(this);
    calendarChanged();
}

void Event::setStart(const QDateTime &moment)
{
    // Setting the same moment again must not go through fromMoment: a wall time of 02:30 in a gap
    // would become 03:30 and be saved that way.
    if (moment != startTime.moment || moment.isValid() != startTime.moment.isValid())
        setStartField(EventTime::fromMoment(moment));
    eventStore().setDirty(true);
}

void Event::setEnd(const QDateTime &moment)
{
    if (moment != endTime.moment || moment.isValid() != endTime.moment.isValid())
        setEndField(EventTime::fromMoment(moment));
    eventStore().setDirty(true);
}

void Event::setStartField(const EventTime &time)
{
    startTime = time;
    // The cached limits may depend on this time; the alarm has no part in them, so setAlarmField
    // leaves the cache alone.
    forgetRecurrence();
    eventStore().setDirty(true);
}

void Event::setEndField(const EventTime &time)
{
    endTime = time;
    forgetRecurrence();
    eventStore().setDirty(true);
}

void Event::setAlarmField(const EventTime &time)
{
    alarmTime = time;
    eventStore().setDirty(true);
}

void Event::setFlag(quint32 mask, bool on)
{
    const quint32 before = eventFlags;
    eventFlags = on ? (eventFlags | mask) : (eventFlags & ~mask);
    // The task bit decides whether intervals count from the due date or the start. Turning on 0x1
    // in 0x2 changes no task bit, so the cache stays.
    if ((before ^ eventFlags) & EventTask)
        forgetRecurrence();
    eventStore().setDirty(true);
}

void Event::setSubject(const QString &value)
{
    eventSubject = value;
    eventStore().setDirty(true);
}

void Event::setText(const QString &value)
{
    eventText = value;
    eventStore().setDirty(true);
}

void Event::setLocation(const QString &value)
{
    eventLocation = value;
    eventStore().setDirty(true);
}

void Event::setRecurrence(const QString &rule)
{
    recurrenceRule = rule;
    forgetRecurrence();
    eventStore().setDirty(true);
}

void Event::setRecurrenceDuration(const QString &duration)
{
    durationText = duration;
    forgetRecurrence();
    eventStore().setDirty(true);
}

void Event::setReminderText(const QString &value)
{
    reminderText = value;
    eventStore().setDirty(true);
}

void Event::setPercentComplete(int value)
{
    completed = value;
    eventStore().setDirty(true);
}

void Event::setCategoryId(int value)
{
    category = value;
    eventStore().setDirty(true);
}

void Event::setPriority(int value)
{
    eventPriority = value;
    eventStore().setDirty(true);
}

QDate Event::referenceDate() const
{
    return isTask() ? endTime.day : startTime.day;
}

QDateTime Event::dueTime() const
{
    return isTask() ? endTime.moment : startTime.moment;
}

QDateTime Event::occurrenceStart(const QDate &day) const
{
    if (!day.isValid() || startTime.isNull())
        return QDateTime();
    // The first occurrence returns the stored moment itself. Making it again from the wall clock
    // could pick the other of the two equal hours in autumn.
    if (day == startTime.day)
        return startTime.moment;
    return localMoment(day, startTime.wallTime);
}

QDateTime Event::occurrenceEnd(const QDate &day) const
{
    if (!day.isValid() || startTime.isNull() || endTime.isNull())
        return QDateTime();
    if (day == startTime.day)
        return endTime.moment;
    // Counted in wall dates, so a shift of the clocks does not matter: Monday 22:00 to Tuesday
    // 02:00 is 1 day, and a repetition on Friday ends on Saturday at 02:00.
    const qint64 days = startTime.wallDate.daysTo(endTime.wallDate);
    return localMoment(day.addDays(days), endTime.wallTime);
}

void deleteAllEvents()
{
    CalendarChangeBatch batch;
    // Taken out first, so that no destructor searches the list for itself.
    const QList<Event *> events = std::exchange(eventStore().events(), {});
    // A slot that calls findEvent during this loop finds none of these events, even those not yet
    // deleted. The batch above has to outlive the loop.
    for (Event *event : events)
        delete event;
    eventStore().events().clear();
}

Event *findEvent(quint32 id)
{
    // Searches from the front, so with equal ids the event added first is returned.
    for (Event *event : std::as_const(eventStore().events())) {
        if (event->id() == id)
            return event;
    }
    return nullptr;
}
