#include "calendar/icalendarrules_p.h"

#include "calendar/icalendar_p.h"
#include "calendar/recurrencerule_p.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>

#include <cstdlib>
#include <limits>

namespace {

constexpr short arrayEnd = ICAL_RECURRENCE_ARRAY_MAX;
// libical reads later years but writes them as zeros.
constexpr int lastWritableYear = 3000;

// Monday 0 to Sunday 6, and libical's Sunday 1 to Saturday 7.
icalrecurrencetype_weekday icalWeekday(int mondayFirst)
{
    return icalrecurrencetype_weekday((mondayFirst + 1) % 7 + 1);
}

int mondayFirstIndex(icalrecurrencetype_weekday weekday)
{
    return (int(weekday) + 5) % 7;
}

short encodedDay(int mondayFirst, int position)
{
    const short day = short(icalWeekday(mondayFirst));
    return short(position < 0 ? -(-position * 8 + day) : position * 8 + day);
}

template <std::size_t N>
bool isEmpty(const short (&array)[N])
{
    return array[0] == arrayEnd;
}

template <std::size_t N>
QList<short> values(const short (&array)[N])
{
    QList<short> list;
    for (std::size_t i = 0; i < N && array[i] != arrayEnd; ++i)
        list << array[i];
    return list;
}

// The weekdays of a BYDAY list without positions, Monday first; false when one has one.
bool plainWeekdays(const QList<short> &days, bool weekdays[7])
{
    for (short day : days) {
        if (icalrecurrencetype_day_position(day) != 0)
            return false;
        const icalrecurrencetype_weekday weekday = icalrecurrencetype_day_day_of_week(day);
        if (weekday == ICAL_NO_WEEKDAY)
            return false;
        weekdays[mondayFirstIndex(weekday)] = true;
    }
    return true;
}

QString weeklyRule(qint64 interval, const bool weekdays[7])
{
    QString rule = QLatin1Char('W') + QString::number(interval) + QLatin1Char('D');
    for (int i = 0; i < 7; ++i)
        rule += weekdays[i] ? QLatin1Char('1') : QLatin1Char('0');
    return rule;
}

bool sameDays(const bool a[7], const bool b[7])
{
    for (int i = 0; i < 7; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The rule of one BYDAY entry with a position ("1WE", "-1FR") every months months; the
// calendar knows the first to fourth and the last.
bool ordinalRule(short day, qint64 months, QString &ruleText)
{
    const int position = icalrecurrencetype_day_position(day);
    const icalrecurrencetype_weekday weekday = icalrecurrencetype_day_day_of_week(day);
    if (weekday == ICAL_NO_WEEKDAY || position == 0 || position < -1 || position > 4)
        return false;
    const int ordinal = position == -1 ? 4 : position - 1;
    ruleText = QStringLiteral("O%1/%2/%3").arg(ordinal).arg(mondayFirstIndex(weekday)).arg(months);
    return true;
}

QString problemText(const char *text, const QString &value)
{
    return QCoreApplication::translate("ImportReport", text).arg(value);
}

QString dateText(int year, int month, int day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

enum class TimeFault { None, Range, Date, Time };

// icalLocalTime with the kind of fault: an UNTIL past the range means something else than
// one that does not exist.
EventTime localTime(const icaltimetype &time, TimeFault &fault, QString *problem)
{
    fault = TimeFault::None;
    if (icaltime_is_null_time(time))
        return EventTime();
    const auto outOfRange = [&](int year) {
        fault = TimeFault::Range;
        if (problem)
            *problem = problemText("the year %1 is outside the calendar's range", QString::number(year));
        return EventTime();
    };
    if (time.year < 1 || time.year > lastWritableYear)
        return outOfRange(time.year);
    const QDate date(time.year, time.month, time.day);
    if (!date.isValid()) {
        fault = TimeFault::Date;
        if (problem)
            *problem = problemText("the date %1 does not exist",
                                   dateText(time.year, time.month, time.day));
        return EventTime();
    }
    if (time.is_date)
        return EventTime::fromWallClock(date, QTime(0, 0));
    const QTime clock(time.hour, time.minute);
    if (!clock.isValid() || time.second < 0 || time.second > 60) {
        fault = TimeFault::Time;
        if (problem)
            *problem = problemText("the time %1 does not exist",
                                   QStringLiteral("%1:%2:%3")
                                       .arg(time.hour, 2, 10, QLatin1Char('0'))
                                       .arg(time.minute, 2, 10, QLatin1Char('0'))
                                       .arg(time.second, 2, 10, QLatin1Char('0')));
        return EventTime();
    }
    if (time.zone == nullptr)
        return EventTime::fromWallClock(date, clock);
    const time_t seconds = icaltime_is_utc(time) ? icaltime_as_timet(time)
                                                 : icaltime_as_timet_with_zone(time, time.zone);
    const QDateTime local = QDateTime::fromSecsSinceEpoch(qint64(seconds)).toLocalTime();
    if (!icalWritableDate(local.date()))
        return outOfRange(local.date().year());
    return EventTime::fromWallClock(local.date(), QTime(local.time().hour(), local.time().minute()));
}

} // namespace

void makeIcalErrorsNonFatal()
{
    static const bool done = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    Q_UNUSED(done)
}

bool recurrenceToIcal(const QString &ruleText, const QString &durationText,
                      const QDate &reference, bool allDay, icalrecurrencetype &out)
{
    const RecurrenceRule rule = RecurrenceRule::parse(ruleText);
    if (rule.kind == RecurrenceRule::None || rule.interval == 0 || !reference.isValid())
        return false;
    // Intervals keep their meaning with the sign dropped: only multiples of it count.
    const qint64 interval = rule.interval < 0 ? -rule.interval : rule.interval;
    if (interval > std::numeric_limits<short>::max())
        return false;
    icalrecurrencetype_clear(&out);
    out.interval = short(interval);
    switch (rule.kind) {
    case RecurrenceRule::None:
        return false;
    case RecurrenceRule::Daily:
        out.freq = ICAL_DAILY_RECURRENCE;
        break;
    case RecurrenceRule::Weekly: {
        out.freq = ICAL_WEEKLY_RECURRENCE;
        // The rule's weeks are seven-day blocks from the reference date: weeks that start
        // on the reference's weekday.
        out.week_start = icalWeekday(reference.dayOfWeek() - 1);
        int used = 0;
        for (int i = 0; i < 7; ++i) {
            if (rule.weekdays[i])
                out.by_day[used++] = encodedDay(i, 0);
        }
        if (used == 0)
            return false;
        out.by_day[used] = arrayEnd;
        break;
    }
    case RecurrenceRule::Monthly:
        out.freq = ICAL_MONTHLY_RECURRENCE;
        if (interval % 12 == 0) {
            out.freq = ICAL_YEARLY_RECURRENCE;
            out.interval = short(interval / 12);
            out.by_month[0] = short(reference.month());
            out.by_month[1] = arrayEnd;
        }
        out.by_month_day[0] = short(reference.day());
        out.by_month_day[1] = arrayEnd;
        break;
    case RecurrenceRule::Ordinal: {
        if (rule.ordinal < 0 || rule.ordinal > 4 || rule.dayKind < 0 || rule.dayKind > 8)
            return false;
        out.freq = ICAL_MONTHLY_RECURRENCE;
        const int position = rule.ordinal == 4 ? -1 : int(rule.ordinal) + 1;
        if (rule.dayKind <= 6) {
            // A weekday of every twelfth month is a weekday of that month every year. (A
            // weekday or weekend day keeps the monthly form: a yearly rule would need a
            // BYSETPOS, which other programs read inconsistently.)
            if (interval % 12 == 0) {
                out.freq = ICAL_YEARLY_RECURRENCE;
                out.interval = short(interval / 12);
                out.by_month[0] = short(reference.month());
                out.by_month[1] = arrayEnd;
            }
            out.by_day[0] = encodedDay(int(rule.dayKind), position);
            out.by_day[1] = arrayEnd;
        } else {
            int used = 0;
            for (int i = rule.dayKind == 7 ? 0 : 5; i < (rule.dayKind == 7 ? 5 : 7); ++i)
                out.by_day[used++] = encodedDay(i, 0);
            out.by_day[used] = arrayEnd;
            out.by_set_pos[0] = short(position);
            out.by_set_pos[1] = arrayEnd;
        }
        break;
    }
    }
    const RecurrenceDuration duration = RecurrenceDuration::parse(durationText);
    if (duration.kind == RecurrenceDuration::Count) {
        // No repetition at all, or a count iCalendar cannot hold (which no date before the
        // year 10000 reaches anyway).
        if (duration.count <= 0)
            return false;
        if (duration.count <= std::numeric_limits<int>::max())
            out.count = int(duration.count);
    } else if (duration.kind == RecurrenceDuration::Until && icalWritableDate(duration.until)) {
        // Of the same form as the start: a date, or the end of that day in floating time.
        // (An end past the years libical writes is as good as none.)
        icaltimetype until = allDay ? icaltime_null_date() : icaltime_null_time();
        until.year = duration.until.year();
        until.month = duration.until.month();
        until.day = duration.until.day();
        if (!allDay) {
            until.hour = 23;
            until.minute = 59;
            until.second = 59;
        }
        out.until = until;
    }
    return true;
}

namespace {

// The calendar's rule of a weekly iCalendar rule on the given BYDAY weekdays.
bool weeklyRuleFromIcal(const icalrecurrencetype &in, const QDate &reference,
                        const QList<short> &days, QString &ruleText)
{
    bool weekdays[7] = {};
    if (days.isEmpty())
        weekdays[reference.dayOfWeek() - 1] = true;
    else if (!plainWeekdays(days, weekdays))
        return false;
    const qint64 interval = in.interval;
    // iCalendar's weeks begin on WKST and the first is the one holding the start; the
    // calendar's begin on the start's own weekday. They pick the same days when every
    // day falls on or after the start's place in the iCalendar week.
    if (interval > 1) {
        const int weekStart = in.week_start == ICAL_NO_WEEKDAY
            ? 0
            : mondayFirstIndex(in.week_start);
        const int startPlace = (reference.dayOfWeek() - 1 - weekStart + 7) % 7;
        for (int i = 0; i < 7; ++i) {
            if (weekdays[i] && (i - weekStart + 7) % 7 < startPlace)
                return false;
        }
    }
    ruleText = weeklyRule(interval, weekdays);
    return true;
}

bool monthlyRuleFromIcal(const QDate &reference, const QList<short> &days,
                         const QList<short> &monthDays, const QList<short> &setPositions,
                         qint64 interval, QString &ruleText)
{
    if (days.isEmpty()) {
        if (!setPositions.isEmpty() || monthDays.size() > 1)
            return false;
        if (monthDays.size() == 1 && monthDays.first() != reference.day())
            return false;
        ruleText = QLatin1Char('M') + QString::number(interval);
        return true;
    }
    if (!monthDays.isEmpty())
        return false;
    if (days.size() == 1 && setPositions.isEmpty())
        return ordinalRule(days.first(), interval, ruleText);
    bool weekdays[7] = {};
    if (setPositions.size() != 1 || !plainWeekdays(days, weekdays))
        return false;
    const int position = setPositions.first();
    if (position == 0 || position < -1 || position > 4)
        return false;
    const bool weekdayKind[7] = {true, true, true, true, true, false, false};
    const bool weekendKind[7] = {false, false, false, false, false, true, true};
    int kind = -1;
    if (sameDays(weekdays, weekdayKind))
        kind = 7;
    else if (sameDays(weekdays, weekendKind))
        kind = 8;
    if (kind < 0)
        return false;
    const int ordinal = position == -1 ? 4 : position - 1;
    ruleText = QStringLiteral("O%1/%2/%3").arg(ordinal).arg(kind).arg(interval);
    return true;
}

bool yearlyRuleFromIcal(const QDate &reference, const QList<short> &days,
                        const QList<short> &monthDays, const QList<short> &setPositions,
                        const QList<short> &months, qint64 interval, QString &ruleText)
{
    // A year is twelve of the calendar's months, counted from the start's: the plain rule
    // is the monthly one on the start's day (a 29 February start then repeats in leap
    // years only, as RFC 5545 has it), a weekday of the start's month the monthly rule by
    // that weekday.
    if (!setPositions.isEmpty() || months.size() > 1
        || (months.size() == 1 && months.first() != reference.month()))
        return false;
    const qint64 everyMonths = interval * 12;
    if (days.isEmpty()) {
        // Without BYMONTH a BYMONTHDAY stands for that day of every month (RFC 5545),
        // which libical reads as once a year: too doubtful to state either way.
        if (monthDays.size() > 1
            || (monthDays.size() == 1
                && (months.isEmpty() || monthDays.first() != reference.day())))
            return false;
        ruleText = QLatin1Char('M') + QString::number(everyMonths);
        return true;
    }
    // Without BYMONTH the position counts the weekdays of the whole year.
    return monthDays.isEmpty() && !months.isEmpty() && days.size() == 1
        && ordinalRule(days.first(), everyMonths, ruleText);
}

// The duration of the rule's COUNT or UNTIL; an end beyond the years the calendar holds is
// no end. False when the end cannot be read as a day.
bool durationFromIcal(const icalrecurrencetype &in, const QTime &startTime, QString &durationText)
{
    durationText = QStringLiteral("N");
    if (in.count > 0) {
        durationText = QLatin1Char('A') + QString::number(in.count);
        return true;
    }
    if (icaltime_is_null_time(in.until))
        return true;
    TimeFault fault = TimeFault::None;
    const EventTime end = localTime(in.until, fault, nullptr);
    if (fault == TimeFault::Range && in.until.year >= 1)
        return true;
    QDate until = end.wallDate;
    // An end earlier in the day than the occurrences' own time excludes that day.
    if (!in.until.is_date && until.isValid() && startTime.isValid() && end.wallTime < startTime)
        until = until.addDays(-1);
    if (!until.isValid())
        return false;
    durationText = QLatin1Char('B') + until.toString(QStringLiteral("yyyyMMdd"));
    return true;
}

} // namespace

bool recurrenceFromIcal(const icalrecurrencetype &in, const QDate &reference,
                        const QTime &startTime, QString &ruleText, QString &durationText)
{
    if (!reference.isValid() || in.interval < 1)
        return false;
    if (!isEmpty(in.by_second) || !isEmpty(in.by_minute) || !isEmpty(in.by_hour)
        || !isEmpty(in.by_year_day) || !isEmpty(in.by_week_no))
        return false;
    if (!isEmpty(in.by_month) && in.freq != ICAL_YEARLY_RECURRENCE)
        return false;
    if (in.rscale && *in.rscale)
        return false;
    const QList<short> days = values(in.by_day);
    const QList<short> monthDays = values(in.by_month_day);
    const QList<short> setPositions = values(in.by_set_pos);
    const QList<short> months = values(in.by_month);
    const qint64 interval = in.interval;
    switch (in.freq) {
    case ICAL_DAILY_RECURRENCE: {
        if (!monthDays.isEmpty() || !setPositions.isEmpty())
            return false;
        if (days.isEmpty()) {
            ruleText = QLatin1Char('D') + QString::number(interval);
            break;
        }
        // Every day on some weekdays is a weekly rule on them.
        bool weekdays[7] = {};
        if (interval != 1 || !plainWeekdays(days, weekdays))
            return false;
        ruleText = weeklyRule(1, weekdays);
        break;
    }
    case ICAL_WEEKLY_RECURRENCE:
        if (!monthDays.isEmpty() || !setPositions.isEmpty()
            || !weeklyRuleFromIcal(in, reference, days, ruleText))
            return false;
        break;
    case ICAL_MONTHLY_RECURRENCE:
        if (!monthlyRuleFromIcal(reference, days, monthDays, setPositions, interval, ruleText))
            return false;
        break;
    case ICAL_YEARLY_RECURRENCE:
        if (!yearlyRuleFromIcal(reference, days, monthDays, setPositions, months, interval,
                                ruleText))
            return false;
        break;
    default:
        return false;
    }
    return durationFromIcal(in, startTime, durationText);
}

bool icalWritableDate(const QDate &date)
{
    return date.isValid() && date.year() >= 1 && date.year() <= lastWritableYear;
}

EventTime icalLocalTime(const icaltimetype &time, QString *problem)
{
    TimeFault fault = TimeFault::None;
    return localTime(time, fault, problem);
}

QString rruleForRecurrence(const QString &rule, const QString &duration, const QDate &reference,
                           bool allDay)
{
    makeIcalErrorsNonFatal();
    icalrecurrencetype recurrence;
    if (!recurrenceToIcal(rule, duration, reference, allDay, recurrence))
        return QString();
    char *text = icalrecurrencetype_as_string_r(&recurrence);
    const QString result = text ? QString::fromUtf8(text) : QString();
    icalmemory_free_buffer(text);
    return result;
}

bool recurrenceForRrule(const QString &rrule, const QDate &reference, const QTime &startTime,
                        QString &rule, QString &duration)
{
    makeIcalErrorsNonFatal();
    const QByteArray text = rrule.toUtf8();
    icalrecurrencetype recurrence = icalrecurrencetype_from_string(text.constData());
    const bool stated = recurrence.freq != ICAL_NO_RECURRENCE
        && recurrenceFromIcal(recurrence, reference, startTime, rule, duration);
    // The parsed structure owns its calendar scale's name.
    free(recurrence.rscale);
    return stated;
}
