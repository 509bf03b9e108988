#pragma once

// The address functions on one text, shared by the address and header-value targets.
#include "message/addresses.h"

#include <cstdlib>

inline void fuzzAddressFunctions(const QString &text)
{
    const QStringList entries = splitAddressList(text);
    for (const QString &entry : entries) {
        // Entries are trimmed and never empty.
        if (entry.isEmpty() || entry != entry.trimmed())
            abort();
        extractAddress(entry);
        extractRealName(entry, false, true);
        extractRealName(entry, false, false);
        isValidAddress(entry);
    }
    extractAddress(text, true);
    extractRealName(text, true, false);
    extractAddresses(entries);
    splitAddresses(text);
    joinAddresses(entries);
    joinRealNames(entries);
    removeQuotes(text);
    isValidAddress(text);
}
