/*
 * Adapts the identity list to the small interfaces through which fields, folders, store, accounts,
 * messages, filters and PGP ask about identities. The adapters hold no data: they forward to the
 * lookup functions, the registry or the object passed in, so an answer reflects the state at the
 * time of the call. Each interface has a function that hands out its one shared adapter.
 * registerIdentities ties loading and saving to the start, tick and quit steps of the program.
 */
#include "compose/identityhooks.h"

#include "compose/identitiesstore_p.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"

#include "accounts/account.h"
#include "accounts/accountports.h"
#include "filters/filterports.h"
#include "folders/folderports.h"
#include "message/messagefileports.h"
#include "message/messageports.h"
#include "message/pgpports.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/storeports.h"
#include "toolkit/fieldports.h"
#include "toolkit/util/lifecycle.h"

namespace {

// The identity an account names; null when it names none.
Identity *accountIdentity(const Account *account)
{
    // Account id fields use 0 for no identity, so the lookup is skipped then.
    return account && account->identityId() ? ::identityById(account->identityId()) : nullptr;
}

// Goes from a message's index record to the account noted there, and from it to that account's
// identity. A missing group or record, an account id of 0 or an account that names no identity
// ends in null.
Identity *recordedIdentity(Group *group, int number)
{
    if (!group)
        return nullptr;
    const IndexRecord *record = indexRecord(group, number, true);
    if (!record || record->accountId == 0)
        return nullptr;
    return accountIdentity(accountFor(record->accountId));
}

class IdentityListChoices final : public IdentityChoices
{
public:
    QStringList identityFromTexts() override { return ::identityFromTexts(false); }
    Identity *identityByFrom(const QString &from) override { return ::identityByFrom(from); }
    QString identityFromHeader(const Identity *identity) override
    {
        // No identity gives an empty text, so callers need not test first.
        return identity ? identity->fromHeader() : QString();
    }
};

class IdentityListDirectory final : public IdentityDirectory
{
public:
    QString identityName(int identityId) override
    {
        // An unknown id gives the same empty text as an identity whose name is empty.
        const Identity *identity = ::identityById(identityId);
        return identity ? identity->name : QString();
    }
};

class IdentityListForStore final : public StoreIdentities
{
public:
    // The leading :: picks the free function; without it the method would call itself without end.
    Identity *identityById(int id) override { return ::identityById(id); }
    // 0 can stand for no identity because the constructor never keeps it as an id: it hands out
    // the next number instead, starting with 1.
    int identityId(const Identity *identity) override { return identity ? identity->id() : 0; }
    Identity *defaultIdentity(Account *account) override { return accountIdentity(account); }
};

class IdentityListForAccounts final : public AccountIdentities
{
public:
    Identity *identityById(qint32 id) override { return ::identityById(id); }
    qint32 identityId(const Identity *identity) override { return identity ? identity->id() : 0; }
};

// The identities as replies, receipts, cancels and decryption choose among them.
class IdentityListForMessages final : public MessageIdentities
{
public:
    // Answers with the group's own identity; the accounts are not consulted here.
    Identity *groupIdentity(Group *group) override { return group ? group->identity() : nullptr; }
    Identity *recordedIdentity(Group *group, int number) override
    {
        return ::recordedIdentity(group, number);
    }
    Identity *identityForAddresses(const QString &list) override { return ::identityForAddresses(list); }
    Identity *identityByAddress(const QString &address) override { return ::identityByAddress(address); }
    Identity *primaryIdentity() override { return identities().primary; }
    IdentityFacts identityFacts(const Identity &identity) override
    {
        // Name and email are raw fields, so they are made fit for a header line here. The values
        // are matched by position and must keep the order of the members of IdentityFacts.
        return {headerSafeText(identity.name), headerSafeText(identity.email),
                identity.replyToHeader()};
    }
};

// The identities as a message's recipients and Message-ID meet them.
class IdentityListForMessageHeaders final : public OwnIdentities
{
public:
    QString identityHostName(const Identity &identity) override { return identity.hostNameHeader(); }
    bool hasIdentityAddress(const QString &list) override { return ::hasIdentityAddress(list); }
};

// Both methods need an identity: unlike the adapters that accept null, they use the pointer
// directly.
class FolderIdentitySignatures final : public IdentitySignatures
{
public:
    QStringList signatureNames(Identity *identity) override { return identity->signatureNames(); }
    QString defaultSignature(Identity *identity) override { return identity->signature; }
};

} // namespace

// The static is made on the first call and lives until the program ends, so callers may keep the
// reference. The functions below work the same way.
IdentityChoices &identitiesForFields()
{
    static IdentityListChoices choices;
    return choices;
}

IdentitySignatures &identitySignaturesForFolders()
{
    static FolderIdentitySignatures signatures;
    return signatures;
}

StoreIdentities &identitiesForStore()
{
    static IdentityListForStore list;
    return list;
}

AccountIdentities &identitiesForAccounts()
{
    static IdentityListForAccounts list;
    return list;
}

MessageIdentities &identitiesForMessages()
{
    static IdentityListForMessages answers;
    return answers;
}

OwnIdentities &ownIdentitiesForMessages()
{
    static IdentityListForMessageHeaders answers;
    return answers;
}

IdentityDirectory &identityDirectoryForFilters()
{
    static IdentityListDirectory names;
    return names;
}

namespace {

class IdentityKeys final : public PGPIdentities
{
public:
    QString pgpUserId(const QString &address) override
    {
        // An address of no identity and an identity without a user ID of its own both give an
        // empty text.
        const Identity *identity = ::identityByAddress(address);
        return identity ? identity->pgpUserId : QString();
    }
};

} // namespace

PGPIdentities &identitiesForPGP()
{
    static IdentityKeys keys;
    return keys;
}

// Only enters the steps; nothing is loaded or saved until the lifecycle runs them.
void registerIdentities()
{
    Lifecycle &sequence = lifecycle();
    // The result of the load is passed on, since a false one has to stop the start.
    sequence.setStartStep(StartStep::Identities, QStringLiteral("identities"),
                          [] { return loadIdentities(false); });
    // Most changes only set modified, and this step gets them into the file. It can run often,
    // because saveIdentities writes nothing while modified is unset.
    sequence.setTickStep(TickStep::Identities, QStringLiteral("identities"),
                         [] { saveIdentities(); });
    // Catches the changes made since the last tick.
    sequence.setQuitStep(QuitStep::Identities, QStringLiteral("identities"),
                         [] { saveIdentities(); });
}
