/*
 * Converts the calendar's working times between their stored text and a seven-day week, and single
 * hour-minute numbers to and from QTime.
 */
#include "toolkit/options/worktimes.h"

#include <QStringList>

WorkWeek parseWorkTimes(const QString &text)
{
    WorkWeek week;
    const QStringList parts = text.split(QLatin1Char(';'));
    for (int day = 0; day < int(week.size()) && day < parts.size(); ++day) {
        // Empty pieces are dropped before counting, so "900-" leaves one piece and a free day,
        // while "-900-1700" still counts as two.
        const QStringList pieces = parts.at(day).split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        week[day].working = true;
        week[day].start = pieces.at(0).toInt();
        week[day].end = pieces.at(1).toInt();
    }
    return week;
}

QString formatWorkTimes(const WorkWeek &week)
{
    QStringList parts;
    for (const WorkDay &day : week) {
        if (day.working)
            parts << QStringLiteral("%1-%2").arg(day.start).arg(day.end);
        else
            parts << QString();
    }
    return parts.join(QLatin1Char(';'));
}

QTime workTimeToTime(int hhmm)
{
    // 1275 splits into 12 and 75, which is no minute.
    const QTime time(hhmm / 100, hhmm % 100);
    return time.isValid() ? time : QTime(0, 0);
}

int timeToWorkTime(const QTime &time)
{
    return time.hour() * 100 + time.minute();
}
