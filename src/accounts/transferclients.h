#pragma once

#include "toolkit/accounttype.h"

#include <QtGlobal>
#include <functional>

class Account;
class Group;

// What a transfer asks of the client it makes.
struct TransferClientRequest
{
    // Where incoming mail goes (POP3, offline IMAP); null for the others.
    Group *target = nullptr;
    // The outbox for the SMTP sender and the first NNTP client of a transfer that sends.
    Group *outbox = nullptr;
    // NNTP: fetch the newsgroups after posting.
    bool fetchAfterPosting = false;
};

// Makes one client of the account's type, connects its completion signal to
// Account::slotFetchComplete and its error signal to Account::slotFetchError, then runs its
// start operation. False when the start failed; the factory has that client deleted later.
using TransferClientFactory =
    std::function<bool(Account *account, const TransferClientRequest &request)>;

// Each protocol client registers the factory of its account types at start-up. A type
// without one makes a transfer whose start failed.
void registerTransferClient(AccountType accountType, TransferClientFactory factory);
TransferClientFactory transferClientFactory(AccountType accountType);
void clearTransferClientsForTesting();
