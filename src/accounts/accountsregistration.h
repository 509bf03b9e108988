#pragma once

class ShellHooks;

// The accounts' start-up loader, their saves on the fifth tick and at quit, the automatic
// transfers, and the store's account questions.
void registerAccountsShellHooks(ShellHooks &hooks);
void installAccountStoreHooks();

class AccountKinds;
// The accounts' kinds as a message tells mail from news, for the program to install in the
// messages' port.
AccountKinds &accountKindsForMessages();
