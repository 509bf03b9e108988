#pragma once

class Lifecycle;

// Lists the accounts' transfer errors in the "Transfer Errors" window, and makes the status
// window at start-up.
void installTransferHooks();
void registerTransferLifecycle(Lifecycle &hooks);

class TransferClientControl;
class TransferStatusRows;
// The running clients and the status window's rows, for the program to install in the
// accounts' ports.
TransferClientControl &clientControlForAccounts();
TransferStatusRows &statusRowsForAccounts();
