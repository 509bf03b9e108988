/*
 * Derives the day number and the UTC offset from the replaceable clock, so a test clock moves
 * both.
 */
#include "toolkit/util/datehelpers.h"

#include "toolkit/util/clock.h"

#include <QDate>
#include <ctime>

int todayNumber()
{
    const QDate today = currentDateTime().date();
    return today.year() * 10000 + today.month() * 100 + today.day();
}

int utcOffsetMinutes()
{
    const std::time_t now = static_cast<std::time_t>(currentTimeSeconds());
    std::tm local {};
    std::tm utc {};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);

    int localDay = local.tm_yday;
    int utcDay = utc.tm_yday;
    // Across the turn of the year the day numbers restart; compare as if they ran on.
    if (local.tm_year > utc.tm_year)
        localDay = utcDay + 1;
    else if (utc.tm_year > local.tm_year)
        utcDay = localDay + 1;

    // With local time 01:30 on the day after UTC's 23:30, this gives (1 - 23) * 60 + 0 = -1320;
    // the later local day then adds 1440, making 120.
    int offset = (local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min;
    if (utcDay < localDay)
        offset += 1440;
    else if (utcDay > localDay)
        offset -= 1440;
    return offset;
}
