#pragma once

#include "toolkit/accounttype.h"

#include <QtGlobal>

// The periodic check for new newsgroups (and folders): every account whose interval has
// passed lists what is new since its last listing. Called by the housekeeping pass.
void checkNewGroups();
// Every account of the type forgets its interval and time and fetches its complete list.
void refetchGroupLists(AccountType type);

#include <functional>

class Account;

// Step 5 of a group-list fetch for one account type, after the abort, the time stamp and
// the login: news lists newsgroups (built in); the IMAP types put their folder listing here.
using GroupListRoute =
    std::function<void(Account *account, qint64 previousList, bool full, bool checkInbox)>;
void setGroupListRoute(AccountType type, GroupListRoute route);
bool hasGroupListRoute(AccountType type);
