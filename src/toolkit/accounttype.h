#pragma once

#include <QtGlobal>

// Type codes of an account, as stored in the accounts file's "T" field. They live in the
// toolkit so that the account field can name the type it offers; there None stands for
// every type. A file may hold a number none of these name; it is kept as read.
enum class AccountType : qint32 {
    None = 0,
    OfflineIMAP = 1,
    POP3 = 2,
    News = 3,
    OnlineIMAP = 4,
    SMTP = 5,
    Batch = 6,
};

// The type a stored number names. Every number is kept, named or not, as the accounts
// file's reader always did.
constexpr AccountType accountTypeFromNumber(qint32 number)
{
    return static_cast<AccountType>(number);
}

constexpr qint32 accountTypeNumber(AccountType type)
{
    return static_cast<qint32>(type);
}

// False for a number none of the types name.
constexpr bool isKnownAccountType(AccountType type)
{
    switch (type) {
    case AccountType::None:
    case AccountType::OfflineIMAP:
    case AccountType::POP3:
    case AccountType::News:
    case AccountType::OnlineIMAP:
    case AccountType::SMTP:
    case AccountType::Batch:
        return true;
    }
    return false;
}
