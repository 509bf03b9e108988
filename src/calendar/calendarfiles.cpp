#include "calendar/calendarfiles.h"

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
