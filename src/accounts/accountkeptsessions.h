#pragma once

#include <functional>

class Account;
class Group;
class KeptConnection;
enum class KeptSession;

// Each protocol client puts the route from an account to its kept connection of one kind
// here at start-up (NNTP: Account::nntpSession; POP3 and IMAP likewise); a kind without a
// route has no kept connection, so the store's request counts as refused.
using KeptSessionRoute = std::function<KeptConnection *(Account *account, Group *group)>;
void setKeptSessionRoute(KeptSession kind, KeptSessionRoute route);
bool hasKeptSessionRoute(KeptSession kind);
