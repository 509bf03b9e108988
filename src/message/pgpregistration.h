#pragma once

class Lifecycle;

// The PGP driver made at start-up, before the main window, so that a signed message shown at
// once is verified.
void registerPGPLifecycle(Lifecycle &hooks);
