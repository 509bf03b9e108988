#include "calendar/relativetime_p.h"

#include "toolkit/util/clock.h"

#include <QCoreApplication>

namespace {

QString timeText(const char *text)
{
    return QCoreApplication::translate("Event", text);
}

// The span from an earlier moment to a later one. Minutes still to go round up (90 seconds
// ahead is 2 minutes ahead); minutes gone round down, so that a reminder seconds past its
// time is due "Now", not a minute ago.
QString spanText(const QDateTime &earlier, const QDateTime &later, bool roundUp)
{
    const qint64 days = earlier.date().daysTo(later.date());
    if (days > 1)
        return timeText("%1 days").arg(days);
    qint64 secs = earlier.secsTo(later);
    if (roundUp && secs % 60 != 0)
        secs += 60;
    const qint64 mins = secs / 60;
    const qint64 hours = mins / 60;
    if (hours >= 2)
        return timeText("%1 hours").arg(hours);
    if (mins == 0)
        return timeText("Now");
    if (mins == 1)
        return timeText("1 min");
    return timeText("%1 mins").arg(mins);
}

} // namespace

QString relativeTimeText(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return QString();
    if (from == to)
        return timeText("Now");
    if (from < to)
        return spanText(from, to, true);
    const QString gone = spanText(to, from, false);
    return gone == timeText("Now") ? gone : gone + timeText(" ago");
}

QString relativeDateText(const QDate &from, const QDate &to)
{
    if (!from.isValid() || !to.isValid())
        return QString();
    if (from == to)
        return timeText("Today");
    if (from > to)
        return relativeDateText(to, from) + timeText(" ago");
    const qint64 days = from.daysTo(to);
    if (days == 1)
        return timeText("1 day");
    return timeText("%1 days").arg(days);
}

QString timeFromNowText(const QDateTime &to)
{
    return relativeTimeText(currentDateTime().toLocalTime(), to);
}

QString dateFromTodayText(const QDate &to)
{
    return relativeDateText(currentDateTime().toLocalTime().date(), to);
}
