/*
 * Turns a reason code into worded text and passes it on to the log, the queue of messages for the
 * user and the account's own error list. Each account holds its errors and one status row; the
 * free functions at the end walk the account store to query, collect or clear them. Whatever
 * changes those lists also updates the transfer indicators.
 */
#include "accounts/fetchererror.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountevents.h"
#include "accounts/accountports.h"
#include "accounts/transferscheduling.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/queuederrortexts.h"

QString fetchReasonText(AccountFetchReason reason, const QString &accountName,
                        const QString &detail)
{
    switch (reason) {
    case FetchConnectFailed:
        return Account::tr("Unable to connect to account '%1':\n\n%2").arg(accountName, detail);
    case FetchServiceUnavailable:
        return Account::tr("Service unavailable for account '%1':\n\n%2").arg(accountName, detail);
    case FetchUnexpectedResponse:
    case FetchPostRejected:
    case FetchArticleUnavailable:
        return Account::tr("Unexpected response received from account '%1':\n\n%2")
            .arg(accountName, detail);
    case FetchCompletedWithErrors:
        return Account::tr("Account '%1' completed transfer with errors:\n\n%2")
            .arg(accountName, detail);
    case FetchLoginFailed:
        return Account::tr("Unable to login to account '%1':\n\n%2").arg(accountName, detail);
    case FetchTimedOut:
        return Account::tr("Account '%1' has timed out").arg(accountName);
    case FetchServerError:
        return Account::tr("Error received from account '%1':\n\n%2").arg(accountName, detail);
    case FetchConnectionClosed:
        return Account::tr("Account '%1' closed connection unexpectedly").arg(accountName);
    // No error, an abort and a message not stored end here; the empty text makes reportFetchError
    // return without logging or recording anything.
    default:
        return QString();
    }
}

void Account::reportFetchError(AccountFetchReason reason, const QString &detail)
{
    reportFetchError(reason, detail, false);
}

void Account::reportFetchError(AccountFetchReason reason, const QString &detail, bool showAnyway)
{
    const QString message = fetchReasonText(reason, name(), detail);
    if (message.isEmpty())
        return;
    // A refused login means the account no longer counts as logged in, even if the message itself
    // is silenced.
    if (reason == FetchLoginFailed)
        loggedIn = false;
    const QString simplified = message.simplified();
    // One physical line in the log, whatever the server's text held; in the file, with
    // every line before it, by the time the user reads the report.
    log(simplified);
    flushLog();
    // A server's error is queued even when transfer errors are silenced, but gets no row and no
    // entry in the error list.
    if (reason == FetchServerError) {
        errorTextQueue().texts().append(message);
        return;
    }
    // The silent setting holds back only the queued message; the error is still recorded below.
    if (showAnyway || !Config::getBool(ConfigKey::SilentTransferErrors))
        errorTextQueue().texts().append(message);
    // One row serves all of an account's errors until clearFetcherErrors removes it.
    if (!errorRow)
        errorRow = transferStatusRows()->addAccountStatus(this, tr("Errors"));
    // The record keeps the single-line text, while the queue got the message with its line breaks.
    FetcherError error{this, ::currentDateTime(), simplified};
    errors.append(error);
    emit accountEvents().transferErrorAdded(error);
    updateTransferIndicators();
}

bool hasFetcherErrors()
{
    for (const Account *account : accountStore().accounts()) {
        if (!account->errors.isEmpty())
            return true;
    }
    return false;
}

QList<FetcherError> allFetcherErrors()
{
    QList<FetcherError> all;
    for (const Account *account : accountStore().accounts())
        all += account->errors;
    return all;
}

void clearFetcherErrors()
{
    for (Account *account : accountStore().accounts()) {
        if (account->errorRow)
            transferStatusRows()->deleteStatus(account->errorRow);
        // Reset so that the next error asks for a new row instead of using the deleted one.
        account->errorRow = nullptr;
        account->errors.clear();
    }
    updateTransferIndicators();
}
