#pragma once

#include <QString>
#include <QTime>

#include <array>

// One weekday of the calendar's working times. Times are kept as the file writes them:
// hours times 100 plus minutes (900 is 09:00, 1730 is 17:30).
struct WorkDay
{
    bool working = false;
    int start = 0;
    int end = 0;

    friend bool operator==(const WorkDay &, const WorkDay &) = default;
};

// Monday first, Sunday last.
using WorkWeek = std::array<WorkDay, 7>;

// Reads "CalendarWorkTimes": up to seven ";"-separated parts, Monday first; a part of exactly
// two "-"-separated numbers is a working day, anything else (missing, empty, one number,
// three numbers) a day without working time. A piece that is no number counts as 0.
WorkWeek parseWorkTimes(const QString &text);
// All seven parts, a day without working time as an empty part.
QString formatWorkTimes(const WorkWeek &week);

// 805 is 08:05; a number that names no time of day (2400, 1275) gives midnight, the value
// the time fields start from.
QTime workTimeToTime(int hhmm);
int timeToWorkTime(const QTime &time);
