#include "contacts/contactevents.h"

ContactEvents &contactEvents()
{
    // Never destroyed: contacts are still deleted while the program's statics go.
    static auto *events = new ContactEvents;
    return *events;
}
