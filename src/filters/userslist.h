#pragma once

// The addresses of the program's own users' list: postings, and the requests to join and
// to leave it.
extern const char *const usersListAddress;
extern const char *const usersListSubscribeAddress;
extern const char *const usersListUnsubscribeAddress;

// Sets up the users' list ("<program> Users": a mailing-list folder, the filter that files
// the list's traffic there, and the list itself) and opens the subscription request in a
// compose window. Without an outgoing mail account, or when the list is set up already, it
// says so and does nothing.
void subscribeOrvaneUsers();
