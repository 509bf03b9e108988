#pragma once

#include "toolkit/accounttype.h"

#include <QtGlobal>

// Bits of an account's flags word ("F" field).
namespace AccountFlag {
enum : quint32 {
    DeleteFromServer = 0x0001,
    HeadersOnly = 0x0002,
    Default = 0x0004,
    Disabled = 0x0008,
    Logging = 0x0010,
    ForgetLogin = 0x0040,
    NoJunkFiltering = 0x0080,
    UseTLS = 0x0100,
    NoUidl = 0x0200,
    Legacy = 0x0400,
    NoStartTLS = 0x0800,
    SecureLogin = 0x1000,
};
}

// Why a protocol client reported trouble; each code with a text has its worded message.
enum AccountFetchReason : qint32 {
    FetchNoError = 0,
    FetchAborted = 1,
    FetchMessageNotStored = 2,
    FetchConnectFailed = 3,
    FetchServiceUnavailable = 4,
    FetchUnexpectedResponse = 5,
    FetchCompletedWithErrors = 6,
    FetchLoginFailed = 7,
    FetchPostRejected = 8,
    FetchArticleUnavailable = 9,
    FetchTimedOut = 10,
    FetchServerError = 11,
    FetchConnectionClosed = 12,
};
