#include "message/messageevents.h"

MessageEvents &messageEvents()
{
    // Never destroyed: an import may still report while the program's statics go.
    static auto *events = new MessageEvents;
    return *events;
}
