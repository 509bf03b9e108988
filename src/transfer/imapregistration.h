#pragma once

// The IMAP client's factories for offline and online IMAP accounts and the store's kept
// connection of IMAP groups.
void registerImapClients();

class ImapClients;
// The kept connection, folder checks and listings, for the program to install in the
// accounts' port.
ImapClients &imapClientsForAccounts();
