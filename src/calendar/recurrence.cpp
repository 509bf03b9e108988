#include "calendar/event_p.h"

#include "calendar/calendarnotifier_p.h"
#include "toolkit/util/clock.h"

namespace {

// How far ahead a completed task looks for the day of its next instance: ten years.
constexpr int nextInstanceSearchDays = 3653;

} // namespace

const Event::RecurrenceCache &Event::recurrenceCache() const
{
    if (cache.valid)
        return cache;
    cache = RecurrenceCache();
    cache.valid = true;
    cache.rule = RecurrenceRule::parse(recurrenceRule);
    cache.duration = RecurrenceDuration::parse(durationText);
    if (cache.duration.kind == RecurrenceDuration::Until) {
        cache.limited = true;
        cache.lastStart = cache.duration.until;
    } else if (cache.duration.kind == RecurrenceDuration::Count && !isTask()) {
        // A task counts its instances down as each next one is made instead.
        if (cache.duration.count <= 0) {
            cache.none = true;
        } else {
            const QDate last = cache.rule.nthMatch(startTime.day, cache.duration.count);
            if (last.isValid()) {
                cache.limited = true;
                cache.firstStart = startTime.day;
                cache.lastStart = last;
            }
        }
    }
    return cache;
}

bool Event::matchesRecurrence(const QDate &date) const
{
    if (recurrenceRule.isEmpty())
        return false;
    const RecurrenceCache &c = recurrenceCache();
    if (c.none)
        return false;
    if (c.limited && (date > c.lastStart || (c.firstStart.isValid() && date < c.firstStart)))
        return false;
    return c.rule.matches(referenceDate(), date);
}

qint64 Event::spanDays() const
{
    if (startTime.isNull() || endTime.isNull())
        return 0;
    const qint64 days = startTime.day.daysTo(endTime.day);
    if (isAllDay())
        return days + 1;
    // As the event itself: an end at midnight does not cover its day.
    return endTime.moment.time() == QTime(0, 0) ? days : days + 1;
}

bool Event::occursOn(const QDate &date, QDate &occurrenceStart) const
{
    if (startTime.isNull() || !date.isValid() || date < startTime.day)
        return false;
    const QDate endDay = endTime.isNull() ? startTime.day : endTime.day;
    if (isAllDay()) {
        if (date <= endDay) {
            occurrenceStart = startTime.day;
            return true;
        }
    } else if (endDay > date
               || (endDay == date && !endTime.isNull() && endTime.moment.time() != QTime(0, 0))) {
        occurrenceStart = startTime.day;
        return true;
    }
    if (recurrenceRule.isEmpty())
        return false;
    // The latest repetition start among the span's days up to the date. An event can span
    // centuries, so the days are not all tried one by one.
    const qint64 span = spanDays();
    if (span <= 0)
        return false;
    const QDate first = date.addDays(-(span - 1));
    const QDate reference = referenceDate();
    const RecurrenceCache &c = recurrenceCache();
    if (!c.none && reference.isValid()) {
        QDate lo = std::max(first, reference);
        QDate hi = date;
        if (c.limited) {
            hi = std::min(hi, c.lastStart);
            if (c.firstStart.isValid())
                lo = std::max(lo, c.firstStart);
        }
        // A rule that repeats at all repeats within this many days, unless its interval is
        // longer; past them, jump from match to match.
        constexpr int shortWalk = 400;
        QDate day = hi;
        for (int i = 0; i < shortWalk && day >= lo; ++i, day = day.addDays(-1)) {
            if (c.rule.matches(reference, day)) {
                occurrenceStart = day;
                return true;
            }
        }
        if (day >= lo) {
            QDate latest;
            for (QDate match = c.rule.nextMatch(reference, lo); match.isValid() && match <= day;
                 match = c.rule.nextMatch(reference, match.addDays(1)))
                latest = match;
            if (latest.isValid()) {
                occurrenceStart = latest;
                return true;
            }
        }
    }
    // A task's span can reach before its due date, which the rule's arithmetic still matches.
    for (QDate day = std::min(date, reference.addDays(-1)); day.isValid() && day >= first;
         day = day.addDays(-1)) {
        if (matchesRecurrence(day)) {
            occurrenceStart = day;
            return true;
        }
    }
    return false;
}

void Event::completeRecurringTask(bool force)
{
    if (recurrenceRule.isEmpty() || (!force && hasFlag(EventNextMade)))
        return;
    const RecurrenceDuration duration = RecurrenceDuration::parse(durationText);
    if (duration.kind == RecurrenceDuration::Count && duration.count <= 1)
        return;
    const QDateTime now = currentDateTime().toLocalTime();
    const QDate today = now.date();
    const QDate due = endTime.day;
    QDate candidate = (due.isValid() && due > today ? due : today).addDays(1);
    for (int i = 0; i < nextInstanceSearchDays; ++i, candidate = candidate.addDays(1)) {
        if (!matchesRecurrence(candidate))
            continue;
        // The copy takes the flags as they are now, before this task is marked.
        auto *next = new Event(*this);
        next->setStart(now);
        next->setEndField(EventTime::fromWallClock(candidate, endTime.isNull() ? QTime(0, 0)
                                                                               : endTime.wallTime));
        if (next->reminder().isEmpty())
            next->setReminder(QDateTime(), QString());
        else
            next->setReminder(next->end(), next->reminder());
        next->setPercentComplete(0);
        if (duration.kind == RecurrenceDuration::Count)
            next->setRecurrenceDuration(QLatin1Char('A') + QString::number(duration.count - 1));
        setFlag(EventNextMade, true);
        eventStore().setDirty(true);
        calendarChanged();
        return;
    }
}
