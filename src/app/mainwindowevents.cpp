/*
 * Provides the one MainWindowEvents, created at the first call.
 */
#include "app/mainwindowevents.h"

MainWindowEvents &mainWindowEvents()
{
    static MainWindowEvents events;
    return events;
}
