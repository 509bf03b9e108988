/*
 * Checks the answers that the store, message, PGP and field code get when they ask about
 * identities. Set-up registers the answerers once, and init then builds the same two identities
 * before each test, so no test depends on another. Each test asks through one of the interfaces
 * and compares the answer with those two objects, by pointer where the identity itself matters and
 * by text where a header value does. The last test looks at the start, tick and quit steps that
 * registration leaves behind.
 */
#include "identityfixture.h"

#include "compose/identityhooks.h"
#include "installedport.h"
#include "message/messagefileports.h"
#include "message/messageid.h"
#include "message/messageports.h"
#include "message/pgpports.h"
#include "store/storeports.h"
#include "toolkit/fieldports.h"
#include "toolkit/util/lifecycle.h"

#include <QTest>

using namespace identityfixture;

// What the lower layers ask about identities once start-up has installed the answers.
class TestIdentityHooks : public QObject
{
    Q_OBJECT

    Identity *jane = nullptr;
    Identity *work = nullptr;

private slots:
    void initTestCase()
    {
        startTestProcess();
        // Done once for the process: the registered answerers and steps stay in place while init
        // replaces the identities they answer from.
        registerIdentities();
    }

    void init()
    {
        cleanSlate();
        jane = makeIdentity(QStringLiteral("Jane"), QStringLiteral("jane@x.org"), 1, IdentityFlag::Primary);
        // Constructing the object is enough to make it known, as the lookup by id 2 then finds it.
        // The reply address and the host name end in line breaks on purpose; later tests ask for
        // their one-line forms.
        work = new Identity(QStringLiteral("Jane at work"), QStringLiteral("jd@work.example"),
                            QString(), QString(), QStringLiteral("desk@work.example\r\n"), 0, 0, 0,
                            QStringLiteral("mail.work.example\n"), QStringLiteral("0xABCDEF"), 2);
    }

    void storeFindsIdentitiesById()
    {
        StoreIdentities &store = identitiesForStore();
        QCOMPARE(store.identityById(2), work);
        // Id 0 stands for no identity in both directions: it looks up as null, and null gives 0
        // back.
        QCOMPARE(store.identityById(0), nullptr);
        QCOMPARE(store.identityId(work), 2);
        QCOMPARE(store.identityId(nullptr), 0);
    }

    void messagesFindIdentitiesByAddress()
    {
        MessageIdentities &identities = identitiesForMessages();
        InstalledPort<MessageIdentities> installed(messageIdentities(), identities);
        QCOMPARE(identities.identityByAddress(QStringLiteral("JD@work.example")), work);
        QCOMPARE(identities.identityForAddresses(QStringLiteral("a@b.c, Jane <jane@x.org>")), jane);
        QCOMPARE(identities.primaryIdentity(), jane);
        QCOMPARE(identities.groupIdentity(nullptr), nullptr);
        const IdentityFacts facts = identityFacts(work);
        QCOMPARE(facts.address, QStringLiteral("jd@work.example"));
        // CR and LF become one blank each and nothing is trimmed, hence two blanks at the end.
        QCOMPARE(facts.replyTo, QStringLiteral("desk@work.example  "));
        QVERIFY(ownIdentitiesForMessages().hasIdentityAddress(QStringLiteral("x@y.z, jane@x.org")));
        QVERIFY(!ownIdentitiesForMessages().hasIdentityAddress(QStringLiteral("x@y.z")));
    }

    void messageIdUsesTheOneLineHostName()
    {
        InstalledPort<OwnIdentities> installed(ownIdentities(), ownIdentitiesForMessages());
        const QString id = generateMessageId(QStringLiteral("jd@work.example"), work, 1000000);
        // The stored host name ends in LF, which would break the Message-ID field in two if it
        // were copied as it is.
        QVERIFY2(id.contains(QStringLiteral("mail.work.example")), qPrintable(id));
        QVERIFY(!id.contains(QLatin1Char('\n')));
    }

    void pgpTakesTheUserId()
    {
        QCOMPARE(identitiesForPGP().pgpUserId(QStringLiteral("jd@work.example")),
                 QStringLiteral("0xABCDEF"));
        // An own identity without a user id and an address that belongs to nobody give the same
        // empty text, so a caller can't tell the two apart.
        QCOMPARE(identitiesForPGP().pgpUserId(QStringLiteral("jane@x.org")), QString());
        QCOMPARE(identitiesForPGP().pgpUserId(QStringLiteral("nobody@x.org")), QString());
    }

    void fieldsListFromTexts()
    {
        IdentityChoices &fields = identitiesForFields();
        QCOMPARE(fields.identityFromTexts(),
                 (QStringList{"Jane <jane@x.org>", "Jane at work <jd@work.example>"}));
        // Case is ignored in the name as well as in the address.
        QCOMPARE(fields.identityByFrom(QStringLiteral("jane at work <JD@work.example>")), work);
        QCOMPARE(fields.identityByFrom(QStringLiteral("Nobody <nobody@x.org>")), nullptr);
        QCOMPARE(fields.identityFromHeader(jane), QStringLiteral("Jane <jane@x.org>"));
        QCOMPARE(fields.identityFromHeader(nullptr), QString());
    }

    void sequenceLoadsAndSaves()
    {
        QVERIFY(lifecycle().hasStartStep(StartStep::Identities));
        QVERIFY(lifecycle().hasTickStep(TickStep::Identities));
        QVERIFY(lifecycle().hasQuitStep(QuitStep::Identities));
        lifecycle().runTick(0);
        // The tabs on both sides make the match cover a whole field of the index file, not a part
        // of a longer name.
        QVERIFY(fileBytes(indexPath()).contains("\tJane at work\t"));
    }
};

QTEST_MAIN(TestIdentityHooks)
#include "tst_identityhooks.moc"
