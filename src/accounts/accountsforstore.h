#pragma once

class AccountTransfers;
class KeptConnections;
class StoreAccounts;

// What the store asks of the accounts, answered from the account list, for the program to
// install in the store's ports.
StoreAccounts &accountsForStore();
AccountTransfers &transfersForStore();
KeptConnections &keptConnectionsForStore();
