#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Identity;

// Look-ups over identities().list in list order; the first match wins.
Identity *identityById(int id); // null for 0 and for unknown ids
// Compared in lower case, nothing trimmed.
Identity *identityByAddress(const QString &address);
bool isIdentityAddress(const QString &address);
// The identity of the first entry whose bare address is an identity's.
Identity *identityForAddresses(const QString &addressList);
bool hasIdentityAddress(const QString &addressList);
// The entries whose bare address is no identity's, trimmed, joined with ", ".
QString removeIdentityAddresses(const QString &addressList);
// By From text, the fromHeader form or the plain "name <email>", in lower case.
Identity *identityByFrom(const QString &from);
QStringList identityFromTexts(bool withEmptyFirst);

// A walk over identities().list as it stood when the iterator was made: removing identities
// during the walk is safe (removed ones are skipped).
class IdentityIterator
{
public:
    IdentityIterator();
    // The next identity still in the list, null at the end.
    Identity *next();

private:
    QList<Identity *> snapshot;
    qsizetype position = 0;
};

IdentityIterator *identityIterator();
