#pragma once

#include <QObject>

class Account;
struct FetcherError;

// What the accounts tell the subsystems above them: the Accounts window and the folder trees
// follow the account list, the subscription window a fetched group list, the main window the
// number of running transfers, the "Transfer Errors" window each error. Each listener
// connects in its own registration; any number may listen.
class AccountEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // An account was made or read and is in the list; an account is going (still whole and
    // in the list while this is emitted).
    void accountCreated(Account *account);
    void accountRemoved(Account *account);
    // An account's group list was fetched; null for a news account, whose lists the
    // subscription window shows all together.
    void groupListFetched(Account *account);
    // The transfers running now, for the online indicator.
    void transfersChanged(int transfers);
    // Whether any incoming transfer runs, emitted with every change of the running
    // transfers; the new-mail notifier chimes once per stretch of them.
    void incomingTransfersRunning(bool running);
    // A transfer error was recorded for its account.
    void transferErrorAdded(const FetcherError &error);
};

AccountEvents &accountEvents();
