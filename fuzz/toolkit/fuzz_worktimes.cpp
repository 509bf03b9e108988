// Feeds arbitrary bytes to the working-times reader as a "CalendarWorkTimes" value, and checks
// that whatever it makes of them is written in a form that reads back the same.
#include "toolkit/options/worktimes.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const WorkWeek week = parseWorkTimes(text);
    if (!(parseWorkTimes(formatWorkTimes(week)) == week))
        abort();
    for (const WorkDay &day : week) {
        if (!workTimeToTime(day.start).isValid() || !workTimeToTime(day.end).isValid())
            abort();
    }
    return 0;
}
