#include "calendar/relativetime.h"

#include "toolkit/util/clock.h"

#include <QCoreApplication>

namespace {

QString timeText(const char *text)
{
    return QCoreApplication::translate("Event", text);
}

} // namespace

QString relativeTimeText(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return QString();
    if (from == to)
        return timeText("Now");
    if (from > to)
        return relativeTimeText(to, from) + timeText(" ago");
    const qint64 days = from.date().daysTo(to.date());
    if (days > 1)
        return timeText("%1 days").arg(days);
    qint64 secs = from.secsTo(to);
    // Minutes round up: 90 seconds ahead is 2 minutes ahead.
    if (secs % 60 != 0)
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
