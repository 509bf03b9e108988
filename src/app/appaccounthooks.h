#pragma once

// Ties the accounts and transfers to the main window: its indicators, close question,
// account and log menus, and the closing flag.
void installAppAccountHooks();

class AccountsShell;
// The main window and the closing flag, for the program to install in the accounts' port.
AccountsShell &mainWindowForAccounts();
