#include "filters/filterevents.h"

FilterEvents &filterEvents()
{
    // Never destroyed: filters, senders and lists are still deleted while the program's
    // statics go.
    static auto *events = new FilterEvents;
    return *events;
}
