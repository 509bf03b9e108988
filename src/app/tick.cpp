#include "app/tick.h"

#include "app/errorqueue.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/shellhooks.h"

namespace {

bool running = false;

QWidget *currentMainWindow()
{
    const ShellHooks &hooks = shellHooks();
    return hooks.mainWindow ? hooks.mainWindow() : nullptr;
}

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

    ShellHooks &hooks = shellHooks();
    showQueuedErrorTexts(currentMainWindow());
    hooks.runTick(tickCount);
    if (Config::getBool(ConfigKey::AutoFetch) && hooks.autoTransfer)
        hooks.autoTransfer(false);
    if (currentMainWindow() && hooks.refreshStatusAndOnlineState)
        hooks.refreshStatusAndOnlineState();
    ++tickCount;

    running = false;
}
