/*
 * Finds identities by id, address or From text with linear walks over identities().list. The
 * address-list functions split their text with splitAddressList, reduce each entry with
 * extractAddress and hand it to identityByAddress. The two predicates test such a result for null.
 * IdentityIterator walks a copy of the list and checks it against the live one at each step.
 */
#include "compose/identitylookups.h"

#include "compose/identity.h"

#include "message/addresses.h"

Identity *identityById(int id)
{
    if (id == 0)
        return nullptr;
    for (Identity *identity : std::as_const(identities().list)) {
        if (identity->id() == id)
            return identity;
    }
    return nullptr;
}

Identity *identityByAddress(const QString &address)
{
    const QString wanted = address.toLower();
    for (Identity *identity : std::as_const(identities().list)) {
        if (identity->email.toLower() == wanted)
            return identity;
    }
    return nullptr;
}

bool isIdentityAddress(const QString &address)
{
    return identityByAddress(address) != nullptr;
}

Identity *identityForAddresses(const QString &addressList)
{
    const QStringList entries = splitAddressList(addressList);
    // Entry order beats list order: for "b@x, a@x" the identity of b@x is returned even if that of
    // a@x stands earlier in the list.
    for (const QString &entry : entries) {
        if (Identity *found = identityByAddress(extractAddress(entry)))
            return found;
    }
    return nullptr;
}

bool hasIdentityAddress(const QString &addressList)
{
    return identityForAddresses(addressList) != nullptr;
}

QString removeIdentityAddresses(const QString &addressList)
{
    QStringList kept;
    const QStringList entries = splitAddressList(addressList);
    for (const QString &entry : entries) {
        if (!identityByAddress(extractAddress(entry)))
            kept.append(entry.trimmed());
    }
    return kept.join(QStringLiteral(", "));
}

Identity *identityByFrom(const QString &from)
{
    const QString wanted = from.toLower();
    for (Identity *identity : std::as_const(identities().list)) {
        if (identity->fromHeader().toLower() == wanted)
            return identity;
        const QString plain = headerSafeText(identity->name) + QStringLiteral(" <")
                              + headerSafeText(identity->email) + QLatin1Char('>');
        if (plain.toLower() == wanted)
            return identity;
    }
    return nullptr;
}

QStringList identityFromTexts(bool withEmptyFirst)
{
    QStringList texts;
    if (withEmptyFirst)
        texts.append(QString());
    for (const Identity *identity : std::as_const(identities().list))
        texts.append(identity->fromHeader());
    return texts;
}

IdentityIterator::IdentityIterator() : snapshot(identities().list) {}

Identity *IdentityIterator::next()
{
    while (position < snapshot.size()) {
        // The position moves on before the test, so a removed identity is passed over once. The
        // test compares pointers and does not read the object, which may be freed by now.
        Identity *candidate = snapshot.at(position++);
        if (identities().list.contains(candidate))
            return candidate;
    }
    return nullptr;
}

// The caller owns the iterator and must delete it.
IdentityIterator *identityIterator()
{
    return new IdentityIterator;
}
