#include "toolkit/util/clock.h"

#include <time.h>

namespace {
std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}
} // namespace

qint64 currentTimeSeconds()
{
    if (testClock())
        return testClock()();
    return QDateTime::currentSecsSinceEpoch();
}

qint64 currentTimeSecondsCoarse()
{
    if (testClock())
        return testClock()();
#ifdef CLOCK_REALTIME_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0)
        return qint64(now.tv_sec);
#endif
    return QDateTime::currentSecsSinceEpoch();
}

QDateTime currentDateTime()
{
    if (testClock())
        return QDateTime::fromSecsSinceEpoch(testClock()());
    return QDateTime::currentDateTime();
}

void setClockForTesting(std::function<qint64()> secondsSinceEpoch)
{
    testClock() = std::move(secondsSinceEpoch);
}
