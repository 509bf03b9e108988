#pragma once

// Registers the NNTP client: the news transfer factory and the route of the store's requests
// to the kept connection.
void registerNntpClient();

class NewsClients;
// The group-list and kept-connection clients, for the program to install in the accounts'
// port.
NewsClients &newsClientsForAccounts();
