/*
 * Reads the current time, from the system or from a replacement function kept in one static slot.
 * The wall-clock functions ask that slot first on every call, so setClockForTesting takes effect
 * at once; the monotonic one bypasses it. The slot has no lock.
 */
#include "toolkit/util/clock.h"

#include <chrono>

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
    // Where the coarse clock is not defined, or the call fails, the ordinary clock answers
    // instead.
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0)
        return qint64(now.tv_sec);
#endif
    return QDateTime::currentSecsSinceEpoch();
}

qint64 monotonicMillisecondsCoarse()
{
#ifdef CLOCK_MONOTONIC_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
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
