#pragma once

// Registers the POP3 client and the SMTP sender as the transfer clients of their account
// types, the POP3 kept connection behind the accounts' hook, and that connection as the
// store's route for bodies of header-only POP3 messages.
void registerMailClients();
