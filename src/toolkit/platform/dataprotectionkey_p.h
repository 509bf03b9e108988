#pragma once

#include <openssl/crypto.h>

// The key behind protectData and unprotectData, and where it lives (dataprotection.h).

constexpr int protectionKeySize = 32;

// Wipes the key from memory when it goes out of scope.
struct ProtectionKey
{
    unsigned char bytes[protectionKeySize] = {};
    ~ProtectionKey() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

// The key of this run: the keyring's, or the key file's (made on first use); which one is
// decided at the first call. False when it cannot be had.
bool loadProtectionKey(ProtectionKey &key);
// The other key of a key file left beside the keyring's: what was sealed under it still
// opens. False when there is none.
bool olderProtectionKey(ProtectionKey &key);
