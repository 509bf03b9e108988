#include "compose/identityhooks.h"

#include "compose/identitiesstore.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"

#include "message/messagefilehooks.h"
#include "message/messageservices.h"
#include "message/pgp.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/storehooks.h"
#include "toolkit/fieldhooks.h"
#include "toolkit/util/lifecycle.h"

namespace {

// The field widgets take one hook object for several subsystems: this one answers the
// identity questions and hands every other question to the object in force before it.
class IdentityFieldHooks : public FieldHooks
{
public:
    explicit IdentityFieldHooks(FieldHooks &previous) : previous(previous) {}

    QStringList identityFromTexts() override { return ::identityFromTexts(false); }
    Identity *identityByFrom(const QString &from) override { return ::identityByFrom(from); }
    QString identityFromHeader(const Identity *identity) override
    {
        return identity ? identity->fromHeader() : QString();
    }
    QMenu *templatesMenu(QWidget *parent) override { return previous.templatesMenu(parent); }
    QMenu *buildAccountMenu(QWidget *parent, int accountType, bool allowNone) override
    {
        return previous.buildAccountMenu(parent, accountType, allowNone);
    }
    Account *findAccount(int id) override { return previous.findAccount(id); }
    QPixmap accountPixmap(const Account *account) override
    {
        return previous.accountPixmap(account);
    }
    QString accountName(const Account *account) override { return previous.accountName(account); }
    QString expandAliases(const QString &addresses) override
    {
        return previous.expandAliases(addresses);
    }
    QWidget *createAddressPicker(QWidget *parent, const QString &title, const QString &initial,
                                 bool bareAddresses) override
    {
        return previous.createAddressPicker(parent, title, initial, bareAddresses);
    }
    QDate pickDate(QWidget *parent, const QPoint &pos, const QDate &initial) override
    {
        return previous.pickDate(parent, pos, initial);
    }

private:
    FieldHooks &previous;
};

Identity *recordedIdentity(Group *group, int number)
{
    if (!group || !storeHooks().defaultIdentity)
        return nullptr;
    const IndexRecord *record = indexRecord(group, number, true);
    if (!record || record->accountId == 0)
        return nullptr;
    Account *account = accountFor(record->accountId);
    return account ? storeHooks().defaultIdentity(account) : nullptr;
}

} // namespace

void installIdentityHooks()
{
    StoreHooks store = storeHooks();
    store.identityById = [](int id) { return ::identityById(id); };
    store.identityId = [](const Identity *identity) { return identity ? identity->id() : 0; };
    setStoreHooks(store);

    MessageFileHooks files = messageFileHooks();
    files.groupIdentity = [](Group *group) { return group ? group->identity() : nullptr; };
    files.recordedIdentity = recordedIdentity;
    files.identityForAddresses = [](const QString &list) { return ::identityForAddresses(list); };
    files.identityByAddress = [](const QString &address) { return ::identityByAddress(address); };
    files.primaryIdentity = [] { return ::primaryIdentity; };
    files.identityFacts = [](const Identity *identity) {
        IdentityFacts facts;
        if (identity) {
            facts.name = headerSafeText(identity->name);
            facts.address = headerSafeText(identity->email);
            facts.replyTo = identity->replyToHeader();
        }
        return facts;
    };
    setMessageFileHooks(files);

    MessageServices services = messageServices();
    services.identityHostName = [](const Identity *identity) {
        return identity ? identity->hostNameHeader() : QString();
    };
    services.hasIdentityAddress = [](const QString &list) { return ::hasIdentityAddress(list); };
    setMessageServices(services);

    PGPHooks pgp = pgpHooks();
    pgp.identityUserId = [](const QString &address) {
        const Identity *identity = ::identityByAddress(address);
        return identity ? identity->pgpUserId : QString();
    };
    setPGPHooks(pgp);

    static IdentityFieldHooks *fields = nullptr;
    if (!fields) {
        fields = new IdentityFieldHooks(fieldHooks());
        setFieldHooks(fields);
    }
}

void registerIdentities()
{
    installIdentityHooks();
    Lifecycle &sequence = lifecycle();
    sequence.setStartStep(StartStep::Identities, QStringLiteral("identities"),
                          [] { return loadIdentities(false); });
    sequence.setTickStep(TickStep::Identities, QStringLiteral("identities"),
                         [] { saveIdentities(); });
    sequence.setQuitStep(QuitStep::Identities, QStringLiteral("identities"),
                         [] { saveIdentities(); });
}
