#pragma once

// Registers the POP3 client and the SMTP sender as the transfer clients of their account
// types, and the POP3 kept connection as the store's route for bodies of header-only POP3
// messages.
void registerMailClients();

class PopClients;
// The POP3 kept connection, for the program to install in the accounts' port.
PopClients &popClientsForAccounts();
