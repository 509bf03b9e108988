/*
 * Keeps one shared notifier and folds the change notices raised inside a batch into a single one
 * when the outermost batch ends.
 */
#include "calendar/calendarnotifier_p.h"

#include "calendar/reminders_p.h"

namespace {

int batchDepth = 0;
bool changePending = false;

} // namespace

CalendarNotifier &calendarNotifier()
{
    static CalendarNotifier notifier;
    return notifier;
}

void calendarChanged()
{
    if (batchDepth > 0) {
        changePending = true;
        return;
    }
    emit calendarNotifier().calendarChanged();
    checkAlarms(true);
}

CalendarChangeBatch::CalendarChangeBatch()
{
    ++batchDepth;
}

CalendarChangeBatch::~CalendarChangeBatch()
{
    if (--batchDepth > 0 || !changePending)
        return;
    // Cleared first, so a batch opened by a listener starts with nothing pending.
    changePending = false;
    calendarChanged();
}
