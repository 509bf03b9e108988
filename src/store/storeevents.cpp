#include "store/storeevents.h"

StoreEvents &storeEvents()
{
    // Never destroyed: groups are still deleted, and tell of it, while the program's statics go.
    static auto *events = new StoreEvents;
    return *events;
}

void storeLog(const QString &line)
{
    emit storeEvents().logLine(line);
}

void storeStatus(const QString &text)
{
    emit storeEvents().status(text, false, false);
}
