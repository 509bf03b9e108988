#pragma once

#include <QtGlobal>

// Type codes of an account, as stored in the accounts file's "T" field. They live in the
// toolkit so that the account field can name the type it offers; there AccountNone stands
// for every type.
enum AccountType : qint32 {
    AccountNone = 0,
    AccountOfflineIMAP = 1,
    AccountPOP3 = 2,
    AccountNews = 3,
    AccountOnlineIMAP = 4,
    AccountSMTP = 5,
    AccountBatch = 6,
};
