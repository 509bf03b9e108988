#pragma once

// The IMAP client's factories for offline and online IMAP accounts, its members of the
// accounts' hooks and the store's kept connection of IMAP groups.
void registerImapClients();
