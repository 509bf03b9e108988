/*
 * Turns a typed lead time such as "15 min" into an alarm moment and shows the alarms that have
 * come due. Event::setReminder stores the moment on the event. checkAlarms compares the clock with
 * the store's next alarm, which a rescan sets to the earliest alarm of all events, so a call with
 * nothing due does not walk the events.
 */
#include "calendar/reminders_p.h"

#include "calendar/event_p.h"
#include "calendar/eventalarm_p.h"
#include "toolkit/util/clock.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

QString reminderWord(const char *text)
{
    return QCoreApplication::translate("Event", text);
}

enum class ReminderUnit { None, Minutes, Hours, Days, Weeks, Months, Years };

// The first unit word, in this order, that begins with the typed unit: "m" is minutes,
// "mo" months.
ReminderUnit unitFor(const QString &typed)
{
    const struct
    {
        const char *word;
        ReminderUnit unit;
    } units[] = {{"minutes", ReminderUnit::Minutes}, {"hours", ReminderUnit::Hours},
                 {"days", ReminderUnit::Days},       {"weeks", ReminderUnit::Weeks},
                 {"months", ReminderUnit::Months},   {"years", ReminderUnit::Years}};
    for (const auto &entry : units) {
        // The comparison is with the translated word, and typed arrives in lower case, so a
        // translation has to be in lower case to be found.
        if (reminderWord(entry.word).startsWith(typed))
            return entry.unit;
    }
    return ReminderUnit::None;
}

// base moved back by n units; invalid when that would reach before the year 1, which no
// file can hold, or when the arithmetic would overflow.
QDateTime movedBack(const QDateTime &base, qint64 n, ReminderUnit unit)
{
    const QDate firstDay(1, 1, 1);
    const QDate day = base.date();
    switch (unit) {
    case ReminderUnit::None:
        break;
    case ReminderUnit::Minutes:
    case ReminderUnit::Hours: {
        const qint64 secondsPer = unit == ReminderUnit::Minutes ? 60 : 3600;
        const qint64 available = QDateTime(firstDay, QTime(0, 0)).secsTo(base);
        // Dividing the available time, rather than multiplying n, keeps a huge n from overflowing
        // before it is refused.
        if (n > available / secondsPer)
            return QDateTime();
        return base.addSecs(-n * secondsPer);
    }
    case ReminderUnit::Days:
    case ReminderUnit::Weeks: {
        const qint64 daysPer = unit == ReminderUnit::Days ? 1 : 7;
        if (n > firstDay.daysTo(day) / daysPer)
            return QDateTime();
        // Days and longer units keep the clock time across a daylight saving change, while addSecs
        // above counts elapsed time.
        return base.addDays(-n * daysPer);
    }
    case ReminderUnit::Months:
        // The months since January of year 1; the bound also makes n fit the int that addMonths
        // takes.
        if (n > qint64(day.year() - 1) * 12 + day.month() - 1)
            return QDateTime();
        return base.addMonths(-int(n));
    case ReminderUnit::Years:
        if (n > day.year() - 1)
            return QDateTime();
        return base.addYears(-int(n));
    }
    return QDateTime();
}

} // namespace

QStringList reminderTexts()
{
    return {reminderWord("0 minutes"), reminderWord("5 minutes"), reminderWord("10 minutes"), reminderWord("15 minutes"),
            reminderWord("30 minutes"), reminderWord("1 hour"),   reminderWord("2 hours"),    reminderWord("3 hours"),
            reminderWord("4 hours"),   reminderWord("1 day"),     reminderWord("2 days"),     reminderWord("3 days"),
            reminderWord("4 days"),    reminderWord("1 week"),    reminderWord("2 weeks"),    reminderWord("3 weeks"),
            reminderWord("1 month")};
}

void Event::setReminder(const QDateTime &base, const QString &text)
{
    // The alarm is first set to base itself, so text that cannot be read, or that reaches too far
    // back, leaves the alarm at base. An invalid base stops here, which is how checkAlarms clears
    // an alarm. With base 10:00, "15 min" ends as 09:45.
    setAlarmField(EventTime::fromMoment(base));
    if (!base.isValid())
        return;
    // The Unicode option lets a translated unit contain letters beyond ASCII.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\s*(\\w+)$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return;
    bool ok = false;
    const qint64 n = match.capturedView(1).toLongLong(&ok, 10);
    if (!ok)
        return;
    const ReminderUnit unit = unitFor(match.captured(2).toLower());
    const QDateTime alarm = movedBack(base, n, unit);
    if (alarm.isValid())
        setAlarmField(EventTime::fromMoment(alarm));
}

void checkAlarms(bool rescan)
{
    if (rescan) {
        EventStore &store = eventStore();
        // Starts from no alarm so that the first valid one is taken. Alarms already past count as
        // well, so the next check still finds them due.
        store.setNextAlarm(QDateTime());
        for (const Event *event : std::as_const(store.events())) {
            const QDateTime alarm = event->alarm();
            if (alarm.isValid() && (store.nextAlarm().isNull() || store.nextAlarm() > alarm))
                store.setNextAlarm(alarm);
        }
        return;
    }
    const QDateTime now = currentDateTime();
    if (eventStore().nextAlarm().isNull() || eventStore().nextAlarm() > now)
        return;
    // The loop walks its own list, so it does not depend on the store's list staying unchanged
    // while alarms are shown.
    const QList<Event *> events = eventStore().events();
    for (Event *event : events) {
        const QDateTime alarm = event->alarm();
        if (!alarm.isValid() || alarm > now)
            continue;
        // Cleared before it is shown, so another check in the meantime does not find the same
        // alarm due again.
        event->setReminder(QDateTime(), QString());
        showEventAlarm(event);
    }
    checkAlarms(true);
}
