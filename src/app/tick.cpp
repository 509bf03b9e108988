/*
 * Runs the periodic housekeeping steps in a fixed order, behind a file-wide flag that turns away
 * calls arriving while a run is still under way.
 */
#include "app/tick_p.h"

#include "accounts/transferscheduling.h"
#include "app/createmainwindow.h"
#include "app/errorqueue_p.h"
#include "app/mainwindow.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/lifecycle.h"

namespace {

bool running = false;

} // namespace

bool housekeepingTickRunning()
{
    return running;
}

void runHousekeepingTick(int &tickCount)
{
    if (running)
        return;
    running = true;

    showQueuedErrorTexts(mainWindows().main());
    lifecycle().runTick(tickCount);
    if (Config::getBool(ConfigKey::AutoFetch))
        autoTransfer(false);
    refreshStatusAndOnlineState();
    // Counted last, so runTick still sees the value from before this tick.
    ++tickCount;

    running = false;
}
