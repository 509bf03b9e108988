/*
 * Keeps the sender profiles of the program and turns their fields into header text. Constructing
 * an Identity enters it in the shared registry and destroying it takes it out, so the registry's
 * list and primary pointer follow the objects. The Primary bit and that pointer state the same
 * fact twice; setPrimary changes both, and setFlag hands the bit over to it. Header texts are
 * built on request, and the stored fields keep their raw characters.
 */
#include "compose/identity.h"

#include "compose/identitiesstore_p.h"
#include "compose/identitynotifier.h"

#include "message/addresses.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/showmessage.h"

IdentityRegistry &identities()
{
    static IdentityRegistry registry;
    return registry;
}

void IdentityRegistry::resetForTesting()
{
    // Each destructor takes its entry out of the list, which is what ends this loop. It also may
    // promote the first entry and set modified, so the fields below are reset only afterwards.
    while (!list.isEmpty())
        delete list.last();
    primary = nullptr;
    lastId = 0;
    modified = false;
}

Identity::Identity(const QString &name, const QString &email, const QString &organization,
                   const QString &signature, const QString &replyTo, quint32 flags,
                   int sentMailFolder, int sentNewsFolder, const QString &hostName,
                   const QString &pgpUserId, int id)
    : name(name), email(email), organization(organization), signature(signature),
      replyTo(replyTo), hostName(hostName), pgpUserId(pgpUserId), flagBits(flags),
      sentMailId(sentMailFolder), sentNewsId(sentNewsFolder)
{
    // The first identity to claim Primary keeps it. A second one with flags 0x3 is left with 0x2,
    // and modified is set so the corrected flags get saved.
    if (flagBits & IdentityFlag::Primary) {
        if (identities().primary) {
            showMessage(MessageWarning, "More than one identity is set as the primary identity");
            flagBits &= ~quint32(IdentityFlag::Primary);
            identities().modified = true;
        } else {
            identities().primary = this;
        }
    }
    // A given id is taken as it stands and does not raise lastId. With lastId 4, a new identity
    // gets 5.
    if (id == 0)
        identityId = ++identities().lastId;
    else
        identityId = id;
    identities().list.append(this);
    identities().modified = true;
    // Saving has to wait until the entry is in the list, or the new identity would not be among
    // those written.
    if (id == 0)
        saveIdentities();
    identityAdded(this);
}

Identity::~Identity()
{
    // Announced first, while the object is still listed and its fields are intact.
    identityRemoved(this);
    if (identities().primary == this)
        identities().primary = nullptr;
    identities().list.removeAll(this);
    // Runs after the entry has left the list; otherwise the dying object could be promoted itself.
    if (!identities().primary && !identities().list.isEmpty() && !identitiesClearing())
        ensurePrimaryIdentity();
}

Group *Identity::sentMailGroup() const
{
    return sentMailId == 0 ? nullptr : findGroupById(sentMailId);
}

Group *Identity::sentNewsGroup() const
{
    return sentNewsId == 0 ? nullptr : findGroupById(sentNewsId);
}

void Identity::setSentMailGroup(Group *group)
{
    sentMailId = group ? group->id : 0;
    identities().modified = true;
}

void Identity::setSentNewsGroup(Group *group)
{
    sentNewsId = group ? group->id : 0;
    identities().modified = true;
}

void Identity::setPrimary(bool on)
{
    if (on) {
        // The pointer moves before the old holder loses its bit: clearing that bit comes back into
        // setPrimary(false), which would reset the pointer if it still named the old holder.
        if (identities().primary != this) {
            Identity *previous = identities().primary;
            identities().primary = this;
            if (previous)
                previous->setFlag(IdentityFlag::Primary, false);
        }
        flagBits |= IdentityFlag::Primary;
    } else {
        if (identities().primary == this)
            identities().primary = nullptr;
        flagBits &= ~quint32(IdentityFlag::Primary);
    }
    identities().modified = true;
}

void Identity::setFlag(quint32 bit, bool on)
{
    if (bit == IdentityFlag::Primary) {
        setPrimary(on);
        return;
    }
    if (on)
        flagBits |= bit;
    else
        flagBits &= ~bit;
    identities().modified = true;
}

void Identity::setAppendTagline(bool on)
{
    setFlag(IdentityFlag::AppendTagline, on);
}

void Identity::setUseSeparator(bool use)
{
    // The bit is stored inverted, so flags of 0 mean that the separator is used.
    setFlag(IdentityFlag::NoSeparator, !use);
}

QString headerSafeText(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            c = QLatin1Char(' ');
    }
    return out;
}

namespace {

bool needsQuotedName(const QString &name)
{
    return name.contains(QLatin1Char('"')) || name.contains(QLatin1Char('.'))
           || name.contains(QLatin1Char('\\'));
}

QString plainFrom(const QString &name, const QString &email)
{
    return name + QStringLiteral(" <") + email + QLatin1Char('>');
}

QString quotedFrom(const QString &name, const QString &email)
{
    return quoteString(name) + QStringLiteral(" <") + email + QLatin1Char('>');
}

} // namespace

QString buildFromText(const QString &rawName, const QString &rawEmail)
{
    const QString name = headerSafeText(rawName);
    const QString email = headerSafeText(rawEmail);
    const QString plain = plainFrom(name, email);
    if (isValidAddress(plain))
        return plain;
    // The quoted form is tried only when the plain one fails and the name holds a quote, dot or
    // backslash, as in "J. Doe".
    if (needsQuotedName(name))
        return quotedFrom(name, email);
    return plain;
}

// Follows the same choice of plain or quoted form as buildFromText; change the two together.
bool isValidFrom(const QString &rawName, const QString &rawEmail)
{
    const QString name = headerSafeText(rawName);
    const QString email = headerSafeText(rawEmail);
    if (isValidAddress(plainFrom(name, email)))
        return true;
    // A name may be left empty: the address then stands alone.
    if (name.isEmpty())
        return isValidAddress(QLatin1Char('<') + email + QLatin1Char('>'));
    return needsQuotedName(name) && isValidAddress(quotedFrom(name, email));
}

QString Identity::fromHeader() const
{
    return buildFromText(name, email);
}

QString Identity::organizationHeader() const
{
    return headerSafeText(organization);
}

QString Identity::replyToHeader() const
{
    return headerSafeText(replyTo);
}

QString Identity::hostNameHeader() const
{
    return headerSafeText(hostName);
}

// Call it while primary is null, as the destructor does: setPrimary would take the bit from a
// present holder.
void ensurePrimaryIdentity()
{
    if (identities().list.isEmpty())
        return;
    Identity *first = identities().list.first();
    first->setPrimary(true);
    identities().modified = true;
}
