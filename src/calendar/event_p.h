#pragma once

#include "calendar/recurrencerule_p.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

class Contact;

// The bits of an event's flags.
enum EventFlags : quint32 {
    EventAllDay = 0x1,  // an all-day event or task
    EventTask = 0x2,    // the record is a task; its end is the due time
    EventNextMade = 0x4 // the next instance of this repeating task has been made
};

// The local moment of a wall-clock date and time. A time in a daylight-saving gap, which Qt
// would leave invalid, moves forward by the gap ("02:30" on the spring day in Berlin is
// 03:30); in the repeated autumn hour the first of the two counts. Null for an invalid date
// or time.
QDateTime localMoment(const QDate &date, const QTime &time);

// One time field of an event: the wall-clock date and time the user set or the file held,
// and the moment made of it (localMoment). Comparisons, alarms and painting use the moment,
// while the file gets the wall clock back unless the field was edited, so a save never
// changes the data.
struct EventTime
{
    QDateTime moment;
    QDate wallDate;
    QTime wallTime;
    QDate day; // moment's date, kept because the views ask for it millions of times

    static EventTime fromMoment(const QDateTime &moment);
    static EventTime fromWallClock(const QDate &date, const QTime &time);
    bool isNull() const { return moment.isNull(); }
};

// An event or task of the calendar. Stored events live in the event store from construction to
// destruction; a birthday entry of the views is an unstored event (id 0) carrying its contact.
// Every writer marks the store dirty; callers run calendarChanged when a change is complete.
class Event
{
public:
    // A stored event; id 0 takes the next id.
    Event(quint32 id, quint32 flags);
    // A stored copy with a new id.
    Event(const Event &other);
    // An unstored birthday entry.
    explicit Event(Contact *contact);
    // Leaves the event store, marks the events changed, tells whoever holds a pointer to it
    // (reminder rows, editors), then refreshes the calendar as calendarChanged does.
    ~Event();

    Event &operator=(const Event &) = delete;

    quint32 id() const { return eventId; }
    bool isStored() const { return eventId != 0; }

    QDateTime start() const { return startTime.moment; }
    QDateTime end() const { return endTime.moment; }
    QDateTime alarm() const { return alarmTime.moment; }
    const EventTime &startField() const { return startTime; }
    const EventTime &endField() const { return endTime; }
    const EventTime &alarmField() const { return alarmTime; }
    // A moment equal to the current one keeps the field's wall clock as it was.
    void setStart(const QDateTime &moment);
    void setEnd(const QDateTime &moment);
    void setStartField(const EventTime &time);
    void setEndField(const EventTime &time);
    void setAlarmField(const EventTime &time);

    quint32 flags() const { return eventFlags; }
    bool hasFlag(quint32 mask) const { return (eventFlags & mask) != 0; }
    bool isTask() const { return hasFlag(EventTask); }
    bool isAllDay() const { return hasFlag(EventAllDay); }
    void setFlag(quint32 mask, bool on);

    QString subject() const { return eventSubject; }
    QString text() const { return eventText; }
    QString location() const { return eventLocation; }
    QString recurrence() const { return recurrenceRule; }
    QString recurrenceDuration() const { return durationText; }
    QString reminder() const { return reminderText; }
    int percentComplete() const { return completed; }
    int categoryId() const { return category; }
    int priority() const { return eventPriority; }
    Contact *contact() const { return birthdayContact; }

    void setSubject(const QString &value);
    void setText(const QString &value);
    void setLocation(const QString &value);
    void setRecurrence(const QString &rule);
    void setRecurrenceDuration(const QString &duration);
    // The reminder text alone; setReminder computes the alarm from one.
    void setReminderText(const QString &value);
    void setPercentComplete(int value);
    void setCategoryId(int value);
    void setPriority(int value);

    // The alarm counted back from base by the reminder text ("15 minutes", "2 days"); a text
    // that is not of that form leaves it at base. A null base and an empty text clear it.
    void setReminder(const QDateTime &base, const QString &text);

    // The date the rule's intervals count from: a task's due date, else the start's date.
    QDate referenceDate() const;
    // A task's due time, else the start: what a reminder counts back from.
    QDateTime dueTime() const;
    // Whether a repetition begins on the date, within the count or end date of the
    // duration.
    bool matchesRecurrence(const QDate &date) const;
    // Whether the event or one of its repetitions covers the date; occurrenceStart is then
    // the date that occurrence begins on.
    bool occursOn(const QDate &date, QDate &occurrenceStart) const;
    // The next instance of a repeating task, made once unless force is set.
    void completeRecurringTask(bool force);

    // The start and end of the occurrence beginning on day: the start's and end's wall
    // clock on that day (and as many days later as the event lasts), so that only a day
    // in a gap shows the moved time.
    QDateTime occurrenceStart(const QDate &day) const;
    QDateTime occurrenceEnd(const QDate &day) const;

private:
    // The rule and the last date a repetition may begin on, worked out once per change.
    struct RecurrenceCache
    {
        bool valid = false;
        RecurrenceRule rule;
        RecurrenceDuration duration;
        bool limited = false; // repetitions begin only from firstStart to lastStart
        bool none = false;    // a count of 0 or less: no repetition at all
        QDate firstStart;
        QDate lastStart;
    };
    const RecurrenceCache &recurrenceCache() const;
    void forgetRecurrence() { cache.valid = false; }
    // The days the event itself covers; a timed event ending at midnight does not cover the
    // day it ends on.
    qint64 spanDays() const;

    quint32 eventId = 0;
    EventTime startTime;
    EventTime endTime;
    EventTime alarmTime;
    quint32 eventFlags = 0;
    QString eventSubject;
    QString eventText;
    QString eventLocation;
    Contact *birthdayContact = nullptr;
    QString recurrenceRule;
    QString durationText;
    QString reminderText;
    int completed = 0;
    int category = 0;
    int eventPriority = 0;
    mutable RecurrenceCache cache;
};

// Every stored event and task in insertion order, the highest event id issued (the first
// line of "Events") and whether the events differ from that file.
class EventStore
{
public:
    QList<Event *> &events() { return list; }
    const QList<Event *> &events() const { return list; }
    quint32 lastId() const { return lastGivenId; }
    void setLastId(quint32 id) { lastGivenId = id; }
    quint32 takeNextId() { return ++lastGivenId; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }
    // The earliest alarm of all stored events as checkAlarms last found it, past ones
    // included; null when none is set.
    QDateTime nextAlarm() const { return earliestAlarm; }
    void setNextAlarm(const QDateTime &alarm) { earliestAlarm = alarm; }

private:
    QList<Event *> list;
    quint32 lastGivenId = 0;
    bool dirty = false;
    QDateTime earliestAlarm;
};

// The program's one set of events.
EventStore &eventStore();

// Destroys every stored event with one refresh of the calendar for all of them.
void deleteAllEvents();
// The stored event with that id, null when none.
Event *findEvent(quint32 id);
