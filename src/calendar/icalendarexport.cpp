#include "calendar/icalendar_p.h"

#include "calendar/event_p.h"
#include "calendar/eventcategory_p.h"
#include "calendar/icalendarrules_p.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

namespace {

icaltimetype icalDate(const QDate &date)
{
    icaltimetype time = icaltime_null_date();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    return time;
}

// A floating time: the wall clock as the user set it, in no particular zone.
icaltimetype icalFloating(const QDate &date, const QTime &clock)
{
    icaltimetype time = icaltime_null_time();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    time.hour = clock.hour();
    time.minute = clock.minute();
    return time;
}

icaltimetype icalTime(const EventTime &time, bool allDay)
{
    return allDay ? icalDate(time.wallDate) : icalFloating(time.wallDate, time.wallTime);
}

void addText(icalcomponent *component, icalproperty *(*make)(const char *), const QString &value)
{
    if (value.isEmpty())
        return;
    // libical escapes LF but writes a CR as it is, which another reader may take for the end
    // of the line and read what follows as a property of its own; a NUL would end the text,
    // and the other control characters, which a text value may not hold, garble its reading.
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != '\t' && u != '\n') || u == 0x7f;
    });
    icalcomponent_add_property(component, make(text.toUtf8().constData()));
}

// iCalendar's 1 (highest) to 9 (lowest) against the calendar's none, low, medium, high.
int icalPriority(int priority)
{
    switch (priority) {
    case 1:
        return 9;
    case 2:
        return 5;
    case 3:
        return 1;
    default:
        return 0;
    }
}

icalcomponent *componentFor(const Event &event, const icaltimetype &stamp)
{
    const bool task = event.isTask();
    const bool allDay = event.isAllDay();
    icalcomponent *component = task ? icalcomponent_new_vtodo() : icalcomponent_new_vevent();
    const QString uid = QStringLiteral("%1-%2@%3")
                            .arg(event.id())
                            .arg(event.startField().wallDate.toString(QStringLiteral("yyyyMMdd")),
                                 appName().toLower());
    icalcomponent_add_property(component, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(component, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(component, icalproperty_new_dtstart(icalTime(event.startField(), allDay)));
    if (!event.endField().isNull()) {
        if (task) {
            icalcomponent_add_property(component,
                                       icalproperty_new_due(icalTime(event.endField(), allDay)));
        } else if (allDay) {
            // A date's DTEND is the day after the last one the event covers.
            icalcomponent_add_property(
                component, icalproperty_new_dtend(icalDate(event.endField().wallDate.addDays(1))));
        } else {
            icalcomponent_add_property(component,
                                       icalproperty_new_dtend(icalTime(event.endField(), false)));
        }
    }
    addText(component, icalproperty_new_summary, event.subject());
    addText(component, icalproperty_new_location, event.location());
    addText(component, icalproperty_new_description, event.text());
    if (const EventCategory *category = eventCategory(event.categoryId()))
        addText(component, icalproperty_new_categories, category->name());
    if (const int priority = icalPriority(event.priority()))
        icalcomponent_add_property(component, icalproperty_new_priority(priority));
    if (task)
        icalcomponent_add_property(component,
                                   icalproperty_new_percentcomplete(qBound(0, event.percentComplete(), 100)));
    icalrecurrencetype recurrence;
    if (recurrenceToIcal(event.recurrence(), event.recurrenceDuration(), event.referenceDate(),
                         allDay, recurrence))
        icalcomponent_add_property(component, icalproperty_new_rrule(recurrence));
    return component;
}

} // namespace

QByteArray eventsToICalendar(const QList<Event *> &events)
{
    makeIcalErrorsNonFatal();
    icalcomponent *calendar = icalcomponent_new_vcalendar();
    icalcomponent_add_property(calendar, icalproperty_new_version("2.0"));
    const QString product = QStringLiteral("-//%1//%1 %2//EN").arg(appName(), appVersion());
    icalcomponent_add_property(calendar, icalproperty_new_prodid(product.toUtf8().constData()));
    const QDateTime now = currentDateTime().toUTC();
    icaltimetype stamp = icalFloating(now.date(), now.time());
    stamp.second = now.time().second();
    stamp.zone = icaltimezone_get_utc_timezone();
    for (const Event *event : events) {
        // Nothing to place in time, or a time libical would write as 00000000T000000.
        const EventTime &start = event->startField();
        const EventTime &end = event->endField();
        if (start.isNull() || !icalWritableDate(start.wallDate)
            || (!end.isNull() && !icalWritableDate(end.wallDate.addDays(event->isAllDay() ? 1 : 0))))
            continue;
        icalcomponent_add_component(calendar, componentFor(*event, stamp));
    }
    char *text = icalcomponent_as_ical_string_r(calendar);
    const QByteArray bytes(text);
    icalmemory_free_buffer(text);
    icalcomponent_free(calendar);
    return bytes;
}

void exportCalendarFile(const QString &path)
{
    if (!writeUserFileSafely(path, eventsToICalendar(eventStore().events())))
        showMessage(MessageWarning, "Unable to write file");
}
