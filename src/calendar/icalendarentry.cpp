/*
 * Turns one VEVENT or VTODO into an event record and reports what had to be given up on the way.
 * readICalendarEntry reads the start and end through readTime, rejects an event without a usable
 * start, and then settles the times before it takes over texts, category and rule. Losses go to
 * the reading's report with the texts declared here, named by the entry's summary or else by a
 * line of the file. The order matters: the summary is read first because the naming needs it, and
 * a DURATION beside a DTEND is removed before any time is read.
 */
#include "calendar/icalendarentry_p.h"

#include "calendar/event_p.h"
#include "calendar/eventcategory_p.h"
#include "calendar/icalendarrules_p.h"
#include "toolkit/util/clock.h"

#include <QStringList>

namespace {

// iCalendar's 1 (highest) to 9 (lowest), 0 undefined, as three levels.
int priorityFrom(int value)
{
    // The export writes these levels as 1, 5 and 9, so 3, 2 and 1 come back unchanged. Anything
    // outside 1 to 9 counts as no priority.
    if (value >= 1 && value <= 4)
        return 3;
    if (value == 5)
        return 2;
    if (value >= 6 && value <= 9)
        return 1;
    return 0;
}

// libical splits a CATEGORIES line at its commas; a name holding ", " comes back whole by
// joining them again.
int categoryFrom(icalcomponent *component)
{
    // Gathers the names of all CATEGORIES lines in file order. The record holds one category, so
    // the first name the calendar knows wins.
    QStringList names;
    for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_CATEGORIES_PROPERTY);
         p; p = icalcomponent_get_next_property(component, ICAL_CATEGORIES_PROPERTY))
        names << icalText(icalproperty_get_categories(p));
    for (const QString &name : std::as_const(names)) {
        if (const EventCategory *category = eventCategory(name))
            return int(category->id());
    }
    // Tried only when no single name is known: "Food" and "Drink" are looked up as "Food, Drink"
    // and then as "Food,Drink".
    for (const QString &joined : {names.join(QStringLiteral(", ")), names.join(QLatin1Char(','))}) {
        if (const EventCategory *category = eventCategory(joined))
            return int(category->id());
    }
    return 0;
}

// In these texts %1 is the count and %2 the detail given to lose(); a text without %2 is reported
// with an empty detail.
const ICalendarLoss skipped = {"%1 event skipped: %2", "%1 events skipped: %2",
                               "%1 task skipped: %2", "%1 tasks skipped: %2"};
// No task texts: a task without a start takes its due time or the present instead of being
// skipped.
const ICalendarLoss noStart = {"%1 event skipped: it has no start",
                               "%1 events skipped: they have no start", nullptr, nullptr};
const ICalendarLoss unknownZone = {"%1 event read in local time: the time zone %2 is unknown",
                                   "%1 events read in local time: the time zone %2 is unknown",
                                   "%1 task read in local time: the time zone %2 is unknown",
                                   "%1 tasks read in local time: the time zone %2 is unknown"};
const ICalendarLoss noEnd = {"%1 event kept without its end: %2",
                             "%1 events kept without their ends: %2",
                             "%1 task kept without its due time: %2",
                             "%1 tasks kept without their due times: %2"};
// No event texts: an event whose start cannot be read is skipped, not kept.
const ICalendarLoss noTaskStart = {nullptr, nullptr, "%1 task kept without its start: %2",
                                   "%1 tasks kept without their starts: %2"};
const ICalendarLoss ruleDropped = {
    "%1 event kept without repeating: the calendar cannot state its rule",
    "%1 events kept without repeating: the calendar cannot state their rules",
    "%1 task kept without repeating: the calendar cannot state its rule",
    "%1 tasks kept without repeating: the calendar cannot state their rules"};
const ICalendarLoss extraRules = {
    "%1 event kept with its first rule only: the calendar holds one rule an entry",
    "%1 events kept with their first rules only: the calendar holds one rule an entry",
    "%1 task kept with its first rule only: the calendar holds one rule an entry",
    "%1 tasks kept with their first rules only: the calendar holds one rule an entry"};
const ICalendarLoss exclusions = {
    "%1 event shows on dates it excludes: the calendar keeps no exceptions",
    "%1 events show on dates they exclude: the calendar keeps no exceptions",
    "%1 task repeats on dates it excludes: the calendar keeps no exceptions",
    "%1 tasks repeat on dates they exclude: the calendar keeps no exceptions"};
const ICalendarLoss extraDates = {
    "%1 event kept without its extra dates: the calendar keeps no exceptions",
    "%1 events kept without their extra dates: the calendar keeps no exceptions",
    "%1 task kept without its extra dates: the calendar keeps no exceptions",
    "%1 tasks kept without their extra dates: the calendar keeps no exceptions"};

// The line as the file has it, for a loss of an entry without a summary.
QString propertyLine(icalproperty *property)
{
    // An entry may lack the line that would name it, such as its UID.
    if (!property)
        return QString();
    // The "_r" form hands over a buffer that the caller must free, which is done only after the
    // text has been copied. simplified() turns the line breaks of a folded line into single
    // blanks.
    char *text = icalproperty_as_ical_string_r(property);
    const QString line = icalText(text).simplified();
    icalmemory_free_buffer(text);
    return line;
}

// One date-time of an entry as read: absent, readable, or present with the reason it cannot
// be placed.
struct TimeRead
{
    // Belongs to the component and is valid only as long as the property stays in it. Null stands
    // for an absent time.
    icalproperty *property = nullptr;
    icaltimetype raw = icaltime_null_time();
    EventTime time;
    QString problem;
    // Set only when the line names a time zone that libical could not resolve.
    QString unknownZone;

    bool present() const { return property != nullptr; }
    // The line is there but gave no time; problem then has the reason for the report.
    bool unreadable() const { return present() && time.isNull(); }
};

TimeRead readTime(icalcomponent *component, icalproperty_kind kind)
{
    TimeRead read;
    // libical works an end out of DURATION too, and a due time likewise.
    read.property = icalcomponent_get_first_property(component, kind);
    // An end may be stated as a DURATION instead. That line then stands for the end, both in
    // present() and when a loss is named by it. A start has no such substitute.
    if (!read.property && kind != ICAL_DTSTART_PROPERTY)
        read.property = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY);
    if (!read.property)
        return read;
    // The component's getters are used rather than the property's own value, because they also add
    // a DURATION to the start.
    switch (kind) {
    case ICAL_DTSTART_PROPERTY:
        read.raw = icalcomponent_get_dtstart(component);
        break;
    case ICAL_DTEND_PROPERTY:
        read.raw = icalcomponent_get_dtend(component);
        break;
    case ICAL_DUE_PROPERTY:
        read.raw = icalcomponent_get_due(component);
        break;
    default:
        break;
    }
    if (icaltime_is_null_time(read.raw)) {
        // Nothing libical could read (a DURATION without a start): as good as absent.
        read.property = nullptr;
        return read;
    }
    read.time = icalLocalTime(read.raw, &read.problem);
    // A zone libical does not know leaves the time floating: read as the local wall clock.
    if (icalparameter *zone = icalproperty_get_first_parameter(read.property, ICAL_TZID_PARAMETER);
        zone && read.raw.zone == nullptr && !icaltime_is_utc(read.raw))
        read.unknownZone = icalText(icalparameter_get_tzid(zone));
    return read;
}

// DTEND and DURATION together are invalid, but common: libical then gives no end at all,
// while the writers mean DTEND.
void dropDurationBesideEnd(icalcomponent *component)
{
    icalproperty *duration = icalcomponent_get_first_property(component, ICAL_DURATION_PROPERTY);
    if (duration && icalcomponent_get_first_property(component, ICAL_DTEND_PROPERTY)) {
        // Removing only detaches the property, so it has to be freed here as well.
        icalcomponent_remove_property(component, duration);
        icalproperty_free(duration);
    }
}

// Moves the component's own property cursor, so it must not be called within a loop that steps
// through the same component with icalcomponent_get_next_property.
int propertyCount(icalcomponent *component, icalproperty_kind kind)
{
    int count = 0;
    for (icalproperty *p = icalcomponent_get_first_property(component, kind); p;
         p = icalcomponent_get_next_property(component, kind))
        ++count;
    return count;
}

} // namespace

bool readICalendarEntry(icalcomponent *component, bool task, EventRecord &record,
                        ICalendarReading &reading)
{
    record.subject = icalText(icalcomponent_get_summary(component));
    // Names a loss by the summary, or by the given line of the file when the summary is blank.
    const auto nameBy = [&](icalproperty *line) {
        return record.subject.trimmed().isEmpty() ? propertyLine(line) : record.subject;
    };
    // Has to come before readTime, which would otherwise find no end and keep a pointer to a
    // property about to be freed.
    if (!task)
        dropDurationBesideEnd(component);
    const TimeRead start = readTime(component, ICAL_DTSTART_PROPERTY);
    const TimeRead end = readTime(component, task ? ICAL_DUE_PROPERTY : ICAL_DTEND_PROPERTY);
    // An event cannot be placed without a start, so it is refused; its UID line names it if it has
    // no summary. A task goes on, as its times can be filled in below.
    if (!task && !start.present()) {
        reading.lose(noStart, task, QString(),
                     nameBy(icalcomponent_get_first_property(component, ICAL_UID_PROPERTY)));
        return false;
    }
    if (!task && start.unreadable()) {
        reading.lose(skipped, task, start.problem, nameBy(start.property));
        return false;
    }
    // One report an entry, even when both times name unknown zones; the start's zone goes first.
    if (const QString zone = !start.unknownZone.isEmpty() ? start.unknownZone : end.unknownZone;
        !zone.isEmpty())
        reading.lose(unknownZone, task, zone,
                     nameBy(start.present() ? start.property : end.property));
    // Only reported here. The end time stays null and is replaced by the start further down.
    if (end.unreadable())
        reading.lose(noEnd, task, end.problem, nameBy(end.property));
    if (task && start.unreadable())
        reading.lose(noTaskStart, task, start.problem, nameBy(start.property));

    // Copies to be adjusted, while start and end keep what the file said for the checks on
    // is_date.
    EventTime startTime = start.time;
    EventTime endTime = end.time;
    // Only a time that could be read says whether the entry lasts whole days: a task whose
    // dates are all unreadable is dated now, to the minute.
    const bool allDay = !startTime.isNull() ? start.raw.is_date != 0
                                            : (!endTime.isNull() && end.raw.is_date != 0);
    record.flags = (task ? quint32(EventTask) : 0u) | (allDay ? quint32(EventAllDay) : 0u);
    // A date's DTEND is the day after the event's last.
    if (!task && allDay && !endTime.isNull() && end.raw.is_date
        && endTime.wallDate > startTime.wallDate)
        endTime = EventTime::fromWallClock(endTime.wallDate.addDays(-1), endTime.wallTime);
    if (task) {
        // A task with one of its times gets the other from it: due only starts when it is due,
        // start only is due when it starts. The start is still null after this only if both were
        // missing, and then both become the present minute.
        if (startTime.isNull())
            startTime = endTime;
        if (endTime.isNull())
            endTime = startTime;
        if (startTime.isNull()) {
            const QDateTime now = currentDateTime().toLocalTime();
            startTime = endTime = EventTime::fromWallClock(
                now.date(), QTime(now.time().hour(), now.time().minute()));
        }
    }
    // Covers an event without an end as well as an end before the start: 10:00 to 09:00 becomes
    // 10:00 to 10:00.
    if (endTime.isNull() || endTime.moment < startTime.moment)
        endTime = startTime;
    record.start = startTime;
    record.end = endTime;

    record.location = icalText(icalcomponent_get_location(component));
    record.text = icalText(icalcomponent_get_description(component));
    record.category = categoryFrom(component);
    if (icalproperty *p = icalcomponent_get_first_property(component, ICAL_PRIORITY_PROPERTY))
        record.priority = priorityFrom(icalproperty_get_priority(p));
    // Held to 0 to 100, so 130 is stored as 100.
    if (icalproperty *p = icalcomponent_get_first_property(component, ICAL_PERCENTCOMPLETE_PROPERTY))
        record.completed = qBound(0, icalproperty_get_percentcomplete(p), 100);

    // Stands for an entry without a rule and for one whose rule is dropped; a rule that is taken
    // over replaces it.
    record.recurrenceDuration = QStringLiteral("N");
    if (icalproperty *p = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY)) {
        // A task repeats from its due day, an event from its start day.
        const QDate reference = task ? endTime.day : startTime.day;
        QString rule;
        QString duration;
        // The results go to local variables first, so a rule that cannot be stated leaves the
        // record without repetition but otherwise whole.
        if (recurrenceFromIcal(icalproperty_get_rrule(p), reference, startTime.wallTime, rule,
                               duration)) {
            record.recurrence = rule;
            record.recurrenceDuration = duration;
            if (propertyCount(component, ICAL_RRULE_PROPERTY) > 1)
                reading.lose(extraRules, task, QString(), nameBy(p));
            // Looked at only when the rule was kept, since an entry that no longer repeats cannot
            // show on an excluded date. One report is enough, whether it is EXDATE, EXRULE or
            // both.
            icalproperty *exception = icalcomponent_get_first_property(component, ICAL_EXDATE_PROPERTY);
            if (!exception)
                exception = icalcomponent_get_first_property(component, ICAL_EXRULE_PROPERTY);
            if (exception)
                reading.lose(exclusions, task, QString(), nameBy(exception));
            // Only entries that kept their repetition are noted, and an entry without a UID is
            // left out.
            if (const char *uid = icalcomponent_get_uid(component))
                reading.repeatingUids.insert(icalText(uid));
        } else {
            reading.lose(ruleDropped, task, QString(), nameBy(p));
        }
    }
    // Outside the rule's branch because an entry can list extra dates without having a rule.
    if (icalproperty *p = icalcomponent_get_first_property(component, ICAL_RDATE_PROPERTY))
        reading.lose(extraDates, task, QString(), nameBy(p));
    return true;
}

// Null, which libical gives for an absent value, becomes an empty string. The text is copied, so
// the result outlives libical's buffer.
QString icalText(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}
