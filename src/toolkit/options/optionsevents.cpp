#include "toolkit/options/optionsevents.h"

OptionsEvents &optionsEvents()
{
    // Never destroyed: a window closed as the program ends may still disconnect from it.
    static auto *events = new OptionsEvents;
    return *events;
}
