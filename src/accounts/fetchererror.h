#pragma once

#include "accounts/accounttypes.h"

#include <QDateTime>
#include <QList>
#include <QString>

class Account;

// One recorded transfer error of an account; kept for the run, never stored.
struct FetcherError
{
    Account *account = nullptr;
    QDateTime when;
    QString text;
};

// The worded message of a reason (%1 the account name, %2 the detail); empty for the
// reasons that have none.
QString fetchReasonText(AccountFetchReason reason, const QString &accountName,
                        const QString &detail);

bool hasFetcherErrors();
// Every account's errors, in account-list order and, within one, in order of occurrence.
QList<FetcherError> allFetcherErrors();
// Empties every account's errors and "Errors" row, then redraws the indicators.
void clearFetcherErrors();
