#pragma once

#include "toolkit/accounttype.h"

#include <QDateTime>
#include <QtGlobal>

class Group;

// Every news account's "NewNewsgroups" file of that type goes; false at the first failure.
bool deleteNewGroupsFiles(AccountType type);
// A news account's group-list file modified after since (only type 3 counts).
bool groupListChangedSince(AccountType type, bool newOnly, const QDateTime &since);
// Every news account starts the group at number at its next fetch (no lower-number check).
void setLastArticleAllAccounts(Group *group, qint32 number);
