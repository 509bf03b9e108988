#include "calendar/icalendar.h"

#include "calendar/calendarnotifier.h"
#include "calendar/event.h"
#include "calendar/eventcategory.h"
#include "calendar/icalendarrules.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QStringList>

namespace {

QString textOf(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// iCalendar's 1 (highest) to 9 (lowest), 0 undefined, as three levels.
int priorityFrom(int value)
{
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
    QStringList names;
    for (icalproperty *p = icalcomponent_get_first_property(component, ICAL_CATEGORIES_PROPERTY);
         p; p = icalcomponent_get_next_property(component, ICAL_CATEGORIES_PROPERTY))
        names << textOf(icalproperty_get_categories(p));
    for (const QString &name : std::as_const(names)) {
        if (const EventCategory *category = eventCategory(name))
            return int(category->id());
    }
    for (const QString &joined : {names.join(QStringLiteral(", ")), names.join(QLatin1Char(','))}) {
        if (const EventCategory *category = eventCategory(joined))
            return int(category->id());
    }
    return 0;
}

bool propertyTime(icalcomponent *component, icalproperty_kind kind, icaltimetype &out)
{
    if (!icalcomponent_get_first_property(component, kind))
        return false;
    switch (kind) {
    case ICAL_DTSTART_PROPERTY:
        out = icalcomponent_get_dtstart(component);
        break;
    case ICAL_DTEND_PROPERTY:
        out = icalcomponent_get_dtend(component);
        break;
    case ICAL_DUE_PROPERTY:
        out = icalcomponent_get_due(component);
        break;
    default:
        return false;
    }
    return !icaltime_is_null_time(out);
}

// The record of one VEVENT or VTODO; false when it cannot be placed in time.
bool recordFrom(icalcomponent *component, bool task, EventRecord &record)
{
    icaltimetype start = icaltime_null_time();
    icaltimetype end = icaltime_null_time();
    const bool hasStart = propertyTime(component, ICAL_DTSTART_PROPERTY, start);
    bool hasEnd = false;
    if (task) {
        hasEnd = propertyTime(component, ICAL_DUE_PROPERTY, end);
    } else {
        if (!hasStart)
            return false;
        // libical works an end out of DURATION too.
        end = icalcomponent_get_dtend(component);
        hasEnd = !icaltime_is_null_time(end);
    }
    EventTime startTime = hasStart ? icalLocalTime(start) : EventTime();
    EventTime endTime = hasEnd ? icalLocalTime(end) : EventTime();
    // Only a time that could be read says whether the entry lasts whole days: a task whose
    // dates are all unreadable is dated now, to the minute.
    const bool allDay = !startTime.isNull() ? start.is_date != 0
                                            : (!endTime.isNull() && end.is_date != 0);
    record.flags = (task ? quint32(EventTask) : 0u) | (allDay ? quint32(EventAllDay) : 0u);
    // A date's DTEND is the day after the event's last.
    if (!task && allDay && hasEnd && end.is_date && !endTime.isNull()
        && endTime.wallDate > startTime.wallDate)
        endTime = EventTime::fromWallClock(endTime.wallDate.addDays(-1), endTime.wallTime);
    if (task) {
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
    if (startTime.isNull())
        return false;
    if (endTime.isNull() || endTime.moment < startTime.moment)
        endTime = startTime;
    record.start = startTime;
    record.end = endTime;

    record.subject = textOf(icalcomponent_get_summary(component));
    record.location = textOf(icalcomponent_get_location(component));
    record.text = textOf(icalcomponent_get_description(component));
    record.category = categoryFrom(component);
    if (icalproperty *p = icalcomponent_get_first_property(component, ICAL_PRIORITY_PROPERTY))
        record.priority = priorityFrom(icalproperty_get_priority(p));
    if (icalproperty *p = icalcomponent_get_first_property(component, ICAL_PERCENTCOMPLETE_PROPERTY))
        record.completed = qBound(0, icalproperty_get_percentcomplete(p), 100);

    record.recurrenceDuration = QStringLiteral("N");
    if (icalproperty *p = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY)) {
        const QDate reference = task ? endTime.day : startTime.day;
        QString rule;
        QString duration;
        if (recurrenceFromIcal(icalproperty_get_rrule(p), reference, startTime.wallTime, rule,
                               duration)) {
            record.recurrence = rule;
            record.recurrenceDuration = duration;
        }
    }
    return true;
}

void collect(icalcomponent *component, QList<EventRecord> &records, bool &sawCalendar)
{
    const icalcomponent_kind kind = icalcomponent_isa(component);
    if (kind == ICAL_VEVENT_COMPONENT || kind == ICAL_VTODO_COMPONENT) {
        sawCalendar = true;
        EventRecord record;
        if (recordFrom(component, kind == ICAL_VTODO_COMPONENT, record))
            records << record;
        return;
    }
    if (kind != ICAL_VCALENDAR_COMPONENT && kind != ICAL_XROOT_COMPONENT)
        return;
    if (kind == ICAL_VCALENDAR_COMPONENT)
        sawCalendar = true;
    for (icalcomponent *child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind childKind = icalcomponent_isa(child);
        // Calendars hold events; nothing nests deeper that is worth a walk.
        if (childKind == ICAL_VEVENT_COMPONENT || childKind == ICAL_VTODO_COMPONENT
            || (kind == ICAL_XROOT_COMPONENT && childKind == ICAL_VCALENDAR_COMPONENT))
            collect(child, records, sawCalendar);
    }
}

// icalcomponent_free recurses into the children: a file of components nested a million
// deep would overflow the stack. Taken apart from the leaves up, with a list of our own.
void freeComponentTree(icalcomponent *root)
{
    QList<icalcomponent *> path{root};
    while (!path.isEmpty()) {
        icalcomponent *top = path.last();
        if (icalcomponent *child = icalcomponent_get_first_component(top, ICAL_ANY_COMPONENT)) {
            icalcomponent_remove_component(top, child);
            path.append(child);
        } else {
            path.removeLast();
            icalcomponent_free(top);
        }
    }
}

} // namespace

QList<EventRecord> eventsFromICalendar(const QByteArray &text, bool *ok)
{
    makeIcalErrorsNonFatal();
    QList<EventRecord> records;
    bool sawCalendar = false;
    // libical reads a C string: the text ends at a NUL byte.
    icalcomponent *root = icalparser_parse_string(text.constData());
    if (root) {
        collect(root, records, sawCalendar);
        freeComponentTree(root);
    }
    if (ok)
        *ok = sawCalendar;
    return records;
}

void importCalendarFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read file");
        return;
    }
    const QByteArray text = file.readAll();
    file.close();
    bool ok = false;
    const QList<EventRecord> records = eventsFromICalendar(text, &ok);
    if (!ok) {
        showMessage(MessageWarning, "Unable to read file");
        return;
    }
    if (records.isEmpty())
        return;
    for (const EventRecord &record : records) {
        auto *event = new Event(0, record.flags);
        event->setStartField(record.start);
        event->setEndField(record.end);
        event->setSubject(record.subject);
        event->setLocation(record.location);
        event->setText(record.text);
        event->setCategoryId(record.category);
        event->setPriority(record.priority);
        event->setPercentComplete(record.completed);
        event->setRecurrence(record.recurrence);
        event->setRecurrenceDuration(record.recurrenceDuration);
    }
    calendarChanged();
}
