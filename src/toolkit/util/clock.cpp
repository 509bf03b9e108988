#include "toolkit/util/clock.h"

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
