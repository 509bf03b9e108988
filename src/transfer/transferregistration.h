#pragma once

class ShellHooks;

// Puts the client base and the transfer windows behind the accounts' hooks, and makes the
// status window at start-up.
void installTransferHooks();
void registerTransferShellHooks(ShellHooks &hooks);
