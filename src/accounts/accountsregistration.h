#pragma once

class ShellHooks;

// The accounts' start-up loader, their saves on the fifth tick and at quit, the automatic
// transfers, and the store's account questions.
void registerAccountsShellHooks(ShellHooks &hooks);
void installAccountStoreHooks();
