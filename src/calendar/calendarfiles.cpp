/*
 * Loading stops at the first failure; saving still runs all three savers.
 */
#include "calendar/calendarfiles_p.h"

bool loadCalendar()
{
    return loadEventCategories(false) && loadEventLocations() && loadEvents(false);
}

bool saveCalendar()
{
    saveEventCategories();
    saveEventLocations();
    return saveEvents();
}
