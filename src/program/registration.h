#pragma once

class Lifecycle;

// The program's registration: every subsystem fills its hooks and its start-up, tick and
// quit steps. It reaches every subsystem, so it sits above all of them; main() runs it
// before start-up, and the wiring tests run the same.
void registerSubsystems(Lifecycle &hooks);
