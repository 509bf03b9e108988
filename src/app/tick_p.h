#pragma once

// One run of the one-second housekeeping tick: the queued error texts, the fifth-tick saves
// and background duties (tickCount a multiple of 5, the first tick included), the automatic
// fetch while "AutoFetch" is set, and the main window's status and online indicator.
// tickCount then grows by one.
//
// A box of an earlier tick runs its own event loop while the timer goes on firing; a tick
// that arrives then returns at once and is not counted, so no save is called again while its
// own failure box is still open.
void runHousekeepingTick(int &tickCount);

// True while a tick runs (a box of it may be open).
bool housekeepingTickRunning();
