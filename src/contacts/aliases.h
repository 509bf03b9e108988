#pragma once

#include <QString>

// The text with every alias replaced by its contact's name and address, aliases that name
// further aliases followed, and distribution lists replaced by their members. Callers pass
// top = true; the function calls itself with top = false.
QString expandAliases(const QString &text, bool top = true);

// The member lines of a distribution list's file, joined with ", "; empty for a missing file.
QString readDistributionList(const QString &path);

// Every address of the list the address book lacks becomes an automatically created contact.
bool addAddressesToContacts(const QString &text);
