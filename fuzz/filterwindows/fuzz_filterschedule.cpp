// libFuzzer target: arbitrary bytes read as a filter's schedule text, as the filter editor
// opens it from the Filters file; what the page then writes must read back to itself.
#include "filterwindows/filterschedule_p.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

// The editor's fields start at today and now: the reader only changes what the text holds.
FilterScheduleForm startingForm()
{
    FilterScheduleForm form;
    form.fromDate = form.toDate = QDate(2026, 12, 15);
    form.fromTime = form.toTime = QTime(6, 0);
    return form;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLocal8Bit(reinterpret_cast<const char *>(data), qsizetype(size));
    FilterScheduleForm first = startingForm();
    readScheduleText(text, first);
    const QString written = scheduleText(first);
    FilterScheduleForm second = startingForm();
    readScheduleText(written, second);
    if (scheduleText(second) != written)
        abort();
    return 0;
}
