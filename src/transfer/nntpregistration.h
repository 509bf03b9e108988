#pragma once

// Registers the NNTP client: the news transfer factory, the group-list and kept-connection
// hooks of the accounts, and the route of the store's requests to the kept connection.
void registerNntpClient();
