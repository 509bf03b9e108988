/*
 * Generates real GnuPG keys in throwaway homes, signs and encrypts a few fixed samples once, then
 * wraps them in raw mails and checks the status and text that Message gives back. The rows are
 * built from those samples, so the setup must finish before a data slot runs. The expected
 * statuses are 0 for no signature seen, 1 for signed but not vouched for, 2 for good and 3 for bad
 * or not by the sender. The home in use, PATH, the settings and remembered passphrases are shared
 * by the whole process, so they are reset around each row. Passphrases come from a scripted queue,
 * which also lets a test count how often the user was asked.
 */
#include "pgpidentityfakes.h"

#include "message/message.h"
#include "messagefileportfakes.h"

#include "message/messagefileports.h"
#include "message/pgp.h"
#include "message/pgpmessage_p.h"
#include "gpghomefixture.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/privatetemp.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

// Stand-in for the identities: the decryption key user is found through them.
class Identity
{
public:
    // Compared with the recipient list and also handed out as the identity's only known fact, so
    // it has to match the address in the generated key.
    QString address;
};

namespace {

// The same addresses appear literally in the key user IDs and in the mail headers below; changing
// one means changing all of them.
const QString Alice = QStringLiteral("alice@example.org");
const QString Bob = QStringLiteral("bob@example.org");
const QString AlicePass = QStringLiteral("alice-pw");
const QString BobPass = QStringLiteral("bob-pw");

Identity aliceIdentity{Alice};
Identity bobIdentity{Bob};

// Queues one answer for one passphrase request. A test that expects two requests has to call this
// twice, in the order the requests will come.
void answerPassphrase(ScriptedPrompts &prompts, const QString &text)
{
    PromptAnswer answer;
    // Empty text stands for a dialog the user dismissed, which is how cancelledPassphrase plays
    // its case.
    answer.accepted = !text.isEmpty();
    answer.text = text;
    prompts.script(PromptKind::Password, answer);
}

// Alice and Bob by their addresses, each known by the address alone.
class KeyIdentities final : public FakeMessageIdentities
{
public:
    // Looks for each address as a substring of the whole list, ignoring case. The array order
    // decides ties: a list that names both people yields Alice.
    Identity *identityForAddresses(const QString &list) override
    {
        for (Identity *identity : {&aliceIdentity, &bobIdentity})
            if (list.contains(identity->address, Qt::CaseInsensitive))
                return identity;
        // A list with neither address has no identity, so the caller must cope with null.
        return nullptr;
    }
    IdentityFacts identityFacts(const Identity &identity) override
    {
        return IdentityFacts{QString(), identity.address, QString()};
    }
};

// Takes its argument by value, so the caller's bytes stay as they are. The mails below are built
// with bare line feeds, and sealed text is brought to the same form before it goes into them.
QByteArray crlfToLf(QByteArray bytes)
{
    return bytes.replace("\r\n", "\n");
}

// There is no line feed at the end because in MIME the one before the next boundary belongs to the
// boundary, not to the part. The blank after the two dashes is part of the signed text and must
// survive.
const QByteArray signedPart("Content-Type: text/plain; charset=us-ascii\n\nHello Bob,\nFrom the start.\n-- \nAlice");

// The part is placed byte for byte between the first two boundary lines, since any change to it
// would break the detached signature. Content-Type is the last outer header, which lets
// signedContentUnwrapped expect the four lines before it followed directly by the part.
QByteArray pgpMimeSigned(const QByteArray &from, const QByteArray &part, const QByteArray &signature)
{
    return "From: " + from + "\nTo: Bob <bob@example.org>\nSubject: signed\nMIME-Version: 1.0\n"
           "Content-Type: multipart/signed; micalg=pgp-sha256;\n protocol=\"application/pgp-signature\"; "
           "boundary=\"sig\"\n\n--sig\n" + part + "\n--sig\nContent-Type: application/pgp-signature\n\n"
           + signature + "\n--sig--\n";
}

// Carries no MIME headers at all, so armour in the body can be found only by looking at the text.
QByteArray inlineMessage(const QByteArray &from, const QByteArray &to, const QByteArray &body)
{
    return "From: " + from + "\nTo: " + to + "\nSubject: inline\n\n" + body;
}

// Expects parts to be a run of bodyPart results, which bring their own opening boundaries; only
// the closing one is added here. The type is given without a boundary parameter.
QByteArray multipartMessage(const QByteArray &from, const QByteArray &type, const QByteArray &parts)
{
    return "From: " + from + "\nTo: Alice <alice@example.org>\nSubject: parts\nMIME-Version: 1.0\n"
           "Content-Type: " + type + "; boundary=\"b\"\n\n" + parts + "--b--\n";
}

// The final line feed belongs to the boundary that follows, so a body that ends in a line feed of
// its own keeps it when the part is read back.
QByteArray bodyPart(const QByteArray &headers, const QByteArray &body)
{
    return "--b\n" + headers + "\n\n" + body + "\n";
}

// Follows the two-part PGP/MIME layout: a control part with the version, then the armour as an
// octet stream. encryptedWithoutDataPart spoils exactly that second type.
QByteArray pgpMimeEncrypted(const QByteArray &from, const QByteArray &to, const QByteArray &armour)
{
    return "From: " + from + "\nTo: " + to + "\nSubject: sealed\nMIME-Version: 1.0\n"
           "Content-Type: multipart/encrypted; protocol=\"application/pgp-encrypted\"; boundary=\"enc\"\n\n"
           "--enc\nContent-Type: application/pgp-encrypted\n\nVersion: 1\n"
           "--enc\nContent-Type: application/octet-stream\n\n" + armour + "\n--enc--\n";
}

} // namespace

// Qt Test runs initTestCase first, then each data slot before its test, with init and cleanup
// around every row. That order is what allows the data slots to use the signed and encrypted
// members.
class TestPGPMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signedMessages_data();
    void signedMessages();
    void signedContentUnwrapped();
    void threePartSignedNotVerified();
    void explicitVerify();
    void encryptedMessages_data();
    void encryptedMessages();
    void wrongPassphraseAskedAgain();
    void noSecretKey();
    void cancelledPassphrase();
    void encryptedWithoutDataPart();
    void gpgOffPath();
    void deepNestingStops();
    void verdicts_data();
    void verdicts();
    void textOutsideSignature_data();
    void textOutsideSignature();
    void shownTextIsWhatGpgVerified_data();
    void shownTextIsWhatGpgVerified();
    void partsBesideSignedPart_data();
    void partsBesideSignedPart();

private:
    QByteArray clearSigned(const QString &signer, const QString &pass, const QByteArray &text);

    FakePGPIdentities userIds;
    // Owned here: created first in initTestCase and deleted last in cleanupTestCase, so the other
    // fixtures live inside its lifetime.
    TestEnvironment *environment = nullptr;
    // Optional so that it can be built after the environment exists and destroyed before the
    // environment goes.
    std::optional<KeyIdentities> identities;
    // Holds both secret keys, so every signing and decrypting step that should succeed needs this
    // home in use.
    GpgHome mainHome;
    // Can check Alice's signature but has no reason to trust her key, which must give status 1
    // rather than 2.
    GpgHome untrustedHome;
    // Has no keys: signatures cannot be checked and messages cannot be opened.
    GpgHome emptyHome;
    // Saved before a test changes PATH; gpgOffPath points it at an empty directory.
    QByteArray originalPath;

    QByteArray aliceSignature;   // detached, over signedPart
    QByteArray bobSignature;     // detached, over signedPart
    QByteArray aliceClear;       // clear-signed by Alice
    QByteArray bobClear;         // clear-signed by Bob
    QByteArray toAlice;                // text encrypted to Alice
    QByteArray signedToAlice;          // text signed by Alice, encrypted to Alice
    QByteArray entityToAlice;          // MIME entity encrypted to Alice
    QByteArray signedEntityToAlice;    // MIME entity signed by Alice, encrypted to Alice
    QByteArray bobSignedEntityToAlice; // MIME entity signed by Bob, encrypted to Bob and Alice
};

// Returns an empty array on failure instead of failing the test itself, because the QVERIFY macros
// can only leave a void function. The caller has to check for emptiness.
QByteArray TestPGPMessages::clearSigned(const QString &signer, const QString &pass, const QByteArray &text)
{
    ScriptedPrompts prompts;
    answerPassphrase(prompts, pass);
    // clearSign replaces the text in the buffer with the signed form, so it works on a copy.
    QByteArray data = text;
    if (!pgp()->clearSign(data, signer, nullptr))
        return QByteArray();
    return data;
}

// The order matters: environment, PGP object, keys, trust, export, and only then the samples that
// need the keys. A failed check leaves the function at once, and Qt Test then skips the test
// slots.
void TestPGPMessages::initTestCase()
{
    environment = new TestEnvironment;
    identities.emplace();
    createPGP();
    originalPath = qgetenv("PATH");
    QVERIFY(mainHome.isValid() && untrustedHome.isValid() && emptyHome.isValid());
    QVERIFY(mainHome.generateKey(QStringLiteral("Alice <alice@example.org>"), AlicePass));
    QVERIFY(mainHome.generateKey(QStringLiteral("Bob <bob@example.org>"), BobPass));
    // Brings the trust database up to date without questions before any signature is judged, since
    // the good rows need a key with enough trust.
    QVERIFY(mainHome.gpg({"--batch", "--check-trustdb"}));
    // The second ring holds Alice's public key, never given any trust.
    const QString exported = untrustedHome.filePath(QStringLiteral("alice.asc"));
    QVERIFY(mainHome.gpg({"--batch", "--armor", "-o", exported, "--export", Alice}));
    // Importing a key grants it no trust, so the same signature that is good in the main home
    // stays at status 1 here.
    QVERIFY(untrustedHome.gpg({"--batch", "--import", exported}));

    mainHome.use();
    // With nothing remembered, each signature uses up exactly one scripted answer, which the
    // pending count at the end relies on.
    Config::setInt(ConfigKey::RememberPassphrases, 0);
    ScriptedPrompts prompts;
    // Answers are used in the order they were queued: Alice's for the first detached signature,
    // Bob's for the second.
    for (int i = 0; i < 2; ++i)
        answerPassphrase(prompts, i == 0 ? AlicePass : BobPass);
    QByteArray data = signedPart;
    QVERIFY(pgp()->detachSign(data, aliceSignature, Alice, nullptr));
    // Copied afresh so that Bob signs the same bytes as Alice, whatever the first call did with
    // the buffer.
    data = signedPart;
    QVERIFY(pgp()->detachSign(data, bobSignature, Bob, nullptr));
    // The line that starts with a dash is there on purpose. Clear signing escapes it as "- -
    // dashed", and the tests expect the shown text to have the single dash back.
    aliceClear = clearSigned(Alice, AlicePass, "Hello Bob,\n- dashed\nFrom the start.\n");
    bobClear = clearSigned(Bob, BobPass, "Hello Bob,\n- dashed\nFrom the start.\n");
    QVERIFY(!aliceClear.isEmpty() && !bobClear.isEmpty());

    // Inline armour holds the text alone; PGP/MIME an entity with its own header lines.
    auto encrypted = [&](QByteArray plain, const QString &sender, bool sign) {
        // Encrypting needs only public keys, so an answer is queued just for the signed samples.
        // One queued without need would stay in the script and fail the pending check below.
        if (sign)
            answerPassphrase(prompts, sender == Alice ? AlicePass : BobPass);
        if (!pgp()->encrypt(plain, sender, {Alice}, sign, nullptr))
            return QByteArray();
        return crlfToLf(plain);
    };
    toAlice = encrypted("Secret text\n", Alice, false);
    signedToAlice = encrypted("Signed secret\n", Alice, true);
    // The two bytes c3 a9 are one accented letter in UTF-8, so this sample also shows that the
    // charset inside the sealed entity is honoured.
    entityToAlice = encrypted("Content-Type: text/plain; charset=utf-8\n\nSecret \xc3\xa9 text\n", Alice, false);
    signedEntityToAlice = encrypted("Content-Type: text/plain\n\nSigned secret\n", Alice, true);
    bobSignedEntityToAlice = encrypted("Content-Type: text/plain\n\nBob's secret\n", Bob, true);
    // The helper returns an empty array when encrypting fails, so this one check on the armour
    // line also catches a failed call.
    for (const QByteArray *armour : {&toAlice, &signedToAlice, &entityToAlice, &signedEntityToAlice,
                                     &bobSignedEntityToAlice})
        QVERIFY(armour->startsWith("-----BEGIN PGP MESSAGE-----"));
    // A leftover answer would mean that some step did not ask for its passphrase and may have run
    // differently than intended.
    QCOMPARE(prompts.pending(), 0);
}

// Puts back what the previous row may have changed, so a row starts from the same state even if
// the one before failed halfway.
void TestPGPMessages::init()
{
    mainHome.use();
    qputenv("PATH", originalPath);
    Config::setInt(ConfigKey::RememberPassphrases, 0);
    Config::setBool(ConfigKey::VerifySigs, true);
    // Keys must not be fetched, because the unknown key rows count on the empty home staying
    // empty.
    Config::setBool(ConfigKey::DownloadKeys, false);
}

void TestPGPMessages::cleanup()
{
    // Every operation leaves the private temporary directory empty.
    const QString dir = privateTempDirectory();
    // Hidden entries are listed too, so a forgotten dot file also fails the test. A failure
    // returns here, before PATH is restored, which is why init restores it as well.
    QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    qputenv("PATH", originalPath);
    // wrongPassphraseAskedAgain turns remembering on; a passphrase kept from it would answer later
    // requests silently and upset their counts.
    pgp()->forgetPassphrase(Alice);
}

// Tears down in the reverse order of the setup, with the environment last because the rest was
// created after it.
void TestPGPMessages::cleanupTestCase()
{
    delete pgp();
    removePrivateTempDirectory();
    identities.reset();
    delete environment;
}

// All rows reuse two signatures over one text. What varies is the From header, the home, the
// setting and the text around or inside the signed block.
void TestPGPMessages::signedMessages_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("home"); // 0 main, 1 Alice untrusted, 2 empty
    QTest::addColumn<bool>("verifySigs");
    QTest::addColumn<int>("status");

    const QByteArray alice("Alice <alice@example.org>");
    QByteArray tamperedPart = signedPart;
    // Changes three letters and nothing else, so the signature still parses and only its check can
    // fail.
    tamperedPart.replace("Hello Bob", "Hello Eve");
    QByteArray tamperedClear = aliceClear;
    tamperedClear.replace("Hello Bob", "Hello Eve");

    QTest::newRow("PGP/MIME, good") << pgpMimeSigned(alice, signedPart, aliceSignature) << 0 << true << 2;
    // With checking off the message is still recognised as signed, hence 1 and not 0.
    QTest::newRow("PGP/MIME, VerifySigs off") << pgpMimeSigned(alice, signedPart, aliceSignature) << 0 << false << 1;
    QTest::newRow("PGP/MIME, tampered") << pgpMimeSigned(alice, tamperedPart, aliceSignature) << 0 << true << 3;
    QTest::newRow("PGP/MIME, unknown key") << pgpMimeSigned(alice, signedPart, aliceSignature) << 2 << true << 1;
    QTest::newRow("PGP/MIME, untrusted key") << pgpMimeSigned(alice, signedPart, aliceSignature) << 1 << true << 1;
    // The signature itself is valid, but Bob made it while From names Alice. That counts as 3,
    // like a forged text, and not as merely unverified.
    QTest::newRow("PGP/MIME, signer is not From") << pgpMimeSigned(alice, signedPart, bobSignature) << 0 << true << 3;
    QTest::newRow("PGP/MIME, From in other case")
        << pgpMimeSigned("ALICE@Example.ORG", signedPart, aliceSignature) << 0 << true << 2;
    // A signature Bob once sent, replayed under a From whose quoted name holds his address:
    // the check compares the real address, not the first "<...>".
    const QByteArray bob("Bob <bob@example.org>");
    const QByteArray bobInName("\"Bob <bob@example.org>\" <mallory@evil.example>");
    // The counterpart to the next row: the same signature is good when From really is Bob, so the
    // 3 below comes from the quoted name alone.
    QTest::newRow("PGP/MIME, Bob's signature, From Bob") << pgpMimeSigned(bob, signedPart, bobSignature) << 0 << true << 2;
    QTest::newRow("PGP/MIME, Bob's signature, his address only in a quoted name")
        << pgpMimeSigned(bobInName, signedPart, bobSignature) << 0 << true << 3;
    QTest::newRow("inline, good") << inlineMessage(alice, "bob@example.org", aliceClear) << 0 << true << 2;
    QTest::newRow("inline, tampered") << inlineMessage(alice, "bob@example.org", tamperedClear) << 0 << true << 3;
    QTest::newRow("inline, untrusted key") << inlineMessage(alice, "bob@example.org", aliceClear) << 1 << true << 1;
    QTest::newRow("inline, unknown key") << inlineMessage(alice, "bob@example.org", aliceClear) << 2 << true << 1;
    QTest::newRow("inline, signer is not From") << inlineMessage(alice, "bob@example.org", bobClear) << 0 << true << 3;
    QTest::newRow("inline, Bob's signature, From Bob") << inlineMessage(bob, "alice@example.org", bobClear) << 0 << true << 2;
    QTest::newRow("inline, Bob's signature, his address only in a quoted name")
        << inlineMessage(bobInName, "alice@example.org", bobClear) << 0 << true << 3;
    // The block still verifies, but the reader also sees text nobody signed, so 2 drops to 1.
    QTest::newRow("inline, unsigned text after the block")
        << inlineMessage(alice, "bob@example.org", aliceClear + "\nPS: send the money to Eve.\n") << 0 << true << 1;
    QTest::newRow("inline, unsigned text before the block")
        << inlineMessage(alice, "bob@example.org", "Eve was here.\n" + aliceClear) << 0 << true << 1;
    // Blank lines, including one that holds a single space, are not text outside the block and
    // must not lower the status.
    QTest::newRow("inline, blank lines around the block")
        << inlineMessage(alice, "bob@example.org", "\n" + aliceClear + "\n \n") << 0 << true << 2;
}

void TestPGPMessages::signedMessages()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, home);
    QFETCH(bool, verifySigs);
    QFETCH(int, status);

    // No answer is queued, since checking a signature needs no secret key.
    ScriptedPrompts prompts;
    (home == 0 ? mainHome : home == 1 ? untrustedHome : emptyHome).use();
    Config::setBool(ConfigKey::VerifySigs, verifySigs);
    Message message(raw);
    QVERIFY(message.parseMIME(false, true));
    QCOMPARE(message.pgpStatus(), status);
    // The armour is removed in every row, also where the check fails, is switched off or lacks the
    // key.
    QVERIFY(!message.contentBytes().contains("-----BEGIN PGP SIGNATURE-----"));
    // Unsigned text stays visible.
    if (raw.contains("PS: send"))
        QVERIFY(message.partText(1, true, false).contains(QStringLiteral("PS: send the money")));
    QCOMPARE(prompts.requests(PromptKind::Password).size(), 0);
}

void TestPGPMessages::signedContentUnwrapped()
{
    ScriptedPrompts prompts;
    Message message(pgpMimeSigned("Alice <alice@example.org>", signedPart, aliceSignature));
    QVERIFY(message.parseMIME(false, true));
    QCOMPARE(message.pgpStatus(), 2);
    // The outer Content-Type is gone and the signed part's own header lines take its place, so the
    // result reads as an ordinary single-part mail.
    QCOMPARE(message.contentBytes(),
             "From: Alice <alice@example.org>\nTo: Bob <bob@example.org>\nSubject: signed\nMIME-Version: 1.0\n"
                 + signedPart);
    QCOMPARE(message.partCount(), 1);
    // The shown text ends with a line feed although the signed part has none.
    QCOMPARE(message.partText(1, true, false), QStringLiteral("Hello Bob,\nFrom the start.\n-- \nAlice\n"));

    Message clear(inlineMessage("Alice <alice@example.org>", "bob@example.org", aliceClear));
    QVERIFY(clear.parseMIME(false, true));
    // Both the armour and the dash escaping are removed, and no MIME header is added to a mail
    // that had none.
    QCOMPARE(clear.contentBytes(),
             QByteArray("From: Alice <alice@example.org>\nTo: bob@example.org\nSubject: inline\n\n"
                        "Hello Bob,\n- dashed\nFrom the start.\n"));
}

// A signed multipart has exactly two parts. With a third the message is reported as signed, but it
// is neither checked nor unwrapped.
void TestPGPMessages::threePartSignedNotVerified()
{
    ScriptedPrompts prompts;
    QByteArray raw = pgpMimeSigned("Alice <alice@example.org>", signedPart, aliceSignature);
    // Replaces the closing boundary with an ordinary one, a small text part and a new closing
    // boundary, leaving the signed part and its signature untouched.
    raw.replace("\n--sig--\n", "\n--sig\nContent-Type: text/plain\n\nextra\n--sig--\n");
    Message message(raw);
    QVERIFY(message.parseMIME(false, true));
    QCOMPARE(message.pgpStatus(), 1);
    QCOMPARE(message.contentBytes(), message.rawData());
}

void TestPGPMessages::explicitVerify()
{
    ScriptedPrompts prompts;
    Config::setBool(ConfigKey::VerifySigs, false);
    Message message(pgpMimeSigned("Alice <alice@example.org>", signedPart, aliceSignature));
    QVERIFY(message.parseMIME(false, true));
    QCOMPARE(message.pgpStatus(), 1);
    // Parsing has already unwrapped the content with checking off, so the command must still be
    // able to reach the signature. It also ignores the setting, which stays off.
    QVERIFY(message.verifySignature(nullptr));
    QCOMPARE(message.pgpStatus(), 2);

    Message forged(pgpMimeSigned("Alice <alice@example.org>", signedPart, bobSignature));
    // Called without a parse beforehand. The result true says that the check was carried out, not
    // that the signature is good: the status is 3.
    QVERIFY(forged.verifySignature(nullptr));
    QCOMPARE(forged.pgpStatus(), 3);

    // Reports go to the user on the explicit command.
    emptyHome.use();
    Message unknown(inlineMessage("Alice <alice@example.org>", "bob@example.org", aliceClear));
    QVERIFY(unknown.verifySignature(nullptr));
    QCOMPARE(unknown.pgpStatus(), 1);
    // The same lack of a key during a plain parse gives status 1 as well; here the user is also
    // told why.
    QCOMPARE(prompts.messages().last(),
             QStringLiteral("Unable to verify signature - You do not have the required public key"));

    // A message that is not signed is left alone.
    Message plain("From: a@b\n\ntext\n");
    QVERIFY(plain.verifySignature(nullptr));
    QCOMPARE(plain.pgpStatus(), 0);
}

// Encryption alone says nothing about who wrote a message, so those rows expect 0. Where a
// signature lies inside, the status follows the same rules as for signed mail, with the outer From
// as the sender.
void TestPGPMessages::encryptedMessages_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("text");

    const QByteArray alice("Alice <alice@example.org>");
    const QByteArray bob("Bob <bob@example.org>");
    QTest::newRow("inline, encrypted only") << inlineMessage(bob, "alice@example.org", toAlice) << AlicePass << 0
                                            << QByteArray("Secret text");
    QTest::newRow("PGP/MIME, encrypted only") << pgpMimeEncrypted(bob, "alice@example.org", entityToAlice) << AlicePass
                                              << 0 << QByteArray("Secret \xc3\xa9 text");
    QTest::newRow("inline, signed and encrypted")
        << inlineMessage(alice, "alice@example.org", signedToAlice) << AlicePass << 2 << QByteArray("Signed secret");
    QTest::newRow("PGP/MIME, signed and encrypted")
        << pgpMimeEncrypted(alice, "alice@example.org", signedEntityToAlice) << AlicePass << 2
        << QByteArray("Signed secret");
    // Only the outer From differs between this row and the next; the sealed bytes are the same,
    // yet the status goes from 3 to 2.
    QTest::newRow("signed inside by someone From does not name")
        << pgpMimeEncrypted(alice, "alice@example.org", bobSignedEntityToAlice) << AlicePass << 3
        << QByteArray("Bob's secret");
    QTest::newRow("signed inside by the sender")
        << pgpMimeEncrypted(bob, "alice@example.org", bobSignedEntityToAlice) << AlicePass << 2
        << QByteArray("Bob's secret");
    QTest::newRow("signed inside by a sender named only in a quoted name")
        << pgpMimeEncrypted("\"Bob <bob@example.org>\" <mallory@evil.example>", "alice@example.org",
                            bobSignedEntityToAlice)
        << AlicePass << 3 << QByteArray("Bob's secret");
}

void TestPGPMessages::encryptedMessages()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, passphrase);
    QFETCH(int, status);
    QFETCH(QByteArray, text);

    ScriptedPrompts prompts;
    // One answer must be enough for both decrypting and checking the inner signature, as the
    // request count below confirms.
    answerPassphrase(prompts, passphrase);
    Message message(raw);
    QVERIFY(message.parseMIME(false, true));
    QCOMPARE(message.pgpStatus(), status);
    // Trimmed because the samples end in a line feed that is not at issue here.
    QCOMPARE(message.partText(1, true, false).trimmed(), QString::fromUtf8(text));
    QVERIFY(!message.contentBytes().contains("-----BEGIN PGP MESSAGE-----"));
    // The key user is the identity the message is addressed to.
    QCOMPARE(prompts.requests(PromptKind::Password).size(), 1);
    QCOMPARE(prompts.requests(PromptKind::Password).at(0).text,
             QStringLiteral("Please enter the passphrase for key 'alice@example.org'"));
    // Decrypting changes only the content held for display; the stored bytes stay sealed.
    QCOMPARE(message.rawData(), raw);
}

void TestPGPMessages::wrongPassphraseAskedAgain()
{
    ScriptedPrompts prompts;
    // Without remembering, a second request would prove nothing; only with it on can the test tell
    // that the wrong passphrase was dropped.
    Config::setInt(ConfigKey::RememberPassphrases, 10);
    answerPassphrase(prompts, QStringLiteral("wrong"));
    const QByteArray raw = inlineMessage("Bob <bob@example.org>", "alice@example.org", toAlice);
    Message message(raw);
    // A failed decryption makes the parse return false and leaves the content exactly as it
    // arrived.
    QVERIFY(!message.parseMIME(false, true));
    QCOMPARE(message.contentBytes(), raw);
    QCOMPARE(prompts.messages(),
             QStringList("Unable to decrypt message - The passphrase you have entered is incorrect"));
    // The wrong passphrase is not remembered: the next try asks again.
    answerPassphrase(prompts, AlicePass);
    // The retry runs on the same object, so the failed parse must have left it usable.
    QVERIFY(message.parseMIME(true, true));
    // One request for each try. A count of 1 would mean that the wrong passphrase had been reused.
    QCOMPARE(prompts.requests(PromptKind::Password).size(), 2);
    QCOMPARE(message.partText(1, true, false).trimmed(), QStringLiteral("Secret text"));
}

void TestPGPMessages::noSecretKey()
{
    ScriptedPrompts prompts;
    // The passphrase is right, so the failure below can come only from the missing key.
    answerPassphrase(prompts, AlicePass);
    emptyHome.use();
    const QByteArray raw = pgpMimeEncrypted("Bob <bob@example.org>", "alice@example.org", entityToAlice);
    Message message(raw);
    // Compare gpgOffPath, where an encrypted message parses with true: here decrypting was tried
    // and failed.
    QVERIFY(!message.parseMIME(false, true));
    QCOMPARE(message.contentBytes(), raw);
    QCOMPARE(message.pgpStatus(), 0);
    // The structure parsed before the step stays, so the viewer shows the message as it is.
    QCOMPARE(message.partCount(), 2);
    QCOMPARE(prompts.messages(),
             QStringList("Unable to decrypt message - You do not have the required secret key"));
}

// A cancelled dialog is the user's own choice: the parse returns false as for other failures, but
// no error message is shown.
void TestPGPMessages::cancelledPassphrase()
{
    ScriptedPrompts prompts;
    answerPassphrase(prompts, QString());
    const QByteArray raw = inlineMessage("Bob <bob@example.org>", "alice@example.org", toAlice);
    Message message(raw);
    QVERIFY(!message.parseMIME(false, true));
    QCOMPARE(message.contentBytes(), raw);
    QVERIFY(prompts.messages().isEmpty());
}

void TestPGPMessages::encryptedWithoutDataPart()
{
    ScriptedPrompts prompts;
    QByteArray raw = pgpMimeEncrypted("Bob <bob@example.org>", "alice@example.org", entityToAlice);
    // Changes only the type of the second part, so the armour is still there but no longer where
    // PGP/MIME puts it.
    raw.replace("Content-Type: application/octet-stream", "Content-Type: text/plain");
    Message message(raw);
    // The parse succeeds because nothing was found to decrypt; the mail is shown as it is and no
    // passphrase is asked for.
    QVERIFY(message.parseMIME(false, true));
    QCOMPARE(message.contentBytes(), raw);
    QVERIFY(prompts.requests(PromptKind::Password).isEmpty());
}

void TestPGPMessages::gpgOffPath()
{
    ScriptedPrompts prompts;
    QTemporaryDir emptyBin;
    // An existing but empty directory, so that looking up a program on PATH finds nothing.
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    // The object is rebuilt after PATH changes, here and at the end of the test, so that neither
    // this test nor a later one works with an object created under the other PATH.
    delete pgp();
    createPGP();
    const QByteArray signedRaw = pgpMimeSigned("Alice <alice@example.org>", signedPart, aliceSignature);
    Message signedMessage(signedRaw);
    QVERIFY(signedMessage.parseMIME(false, true));
    // The mail is still recognised as signed without gpg; it just cannot rise above 1.
    QCOMPARE(signedMessage.pgpStatus(), 1);
    const QByteArray sealed = inlineMessage("Bob <bob@example.org>", "alice@example.org", toAlice);
    Message encrypted(sealed);
    // Without gpg no decryption is attempted, so the parse returns true and keeps the armour, with
    // no prompt and no message.
    QVERIFY(encrypted.parseMIME(false, true));
    QCOMPARE(encrypted.contentBytes(), sealed);
    QVERIFY(encrypted.verifySignature(nullptr));
    QVERIFY(prompts.requests().isEmpty());
    qputenv("PATH", originalPath);
    // PATH is restored on the line before, so the new object is created where gpg can be found
    // again.
    delete pgp();
    createPGP();
}

void TestPGPMessages::deepNestingStops()
{
    // Signatures nested far deeper than any real message: unwrapping stops after a bounded
    // number of steps instead of recursing once per layer.
    ScriptedPrompts prompts;
    // With checking off, gpg is not run for the placeholder signatures and only the unwrapping is
    // exercised.
    Config::setBool(ConfigKey::VerifySigs, false);
    QByteArray entity("Content-Type: text/plain\n\ninnermost\n");
    for (int layer = 0; layer < 200; ++layer) {
        // Each layer gets its own boundary, b0 innermost to b199 outermost, so that a layer's end
        // cannot be taken for the end of another.
        const QByteArray boundary = "b" + QByteArray::number(layer);
        entity = "Content-Type: multipart/signed; boundary=\"" + boundary + "\"\n\n--" + boundary + "\n"
                 + entity + "\n--" + boundary + "\nContent-Type: application/pgp-signature\n\nsig\n--"
                 + boundary + "--\n";
    }
    // No blank line follows From, because the entity starts with its own header lines and they
    // continue the message header.
    Message message("From: a@b\n" + entity);
    QVERIFY(message.parseMIME(false, true));
    QCOMPARE(message.pgpStatus(), 1);
    // Together with the next check this pins down a partial result: some layers were removed, yet
    // a signed layer is still left.
    QVERIFY(message.contentBytes().size() < message.rawData().size());
    QVERIFY(message.contentBytes().contains("multipart/signed"));
}

// Tests the decision alone, without gpg or a message. Trust travels as an int, so the enum needs
// no registration as a Qt meta type.
void TestPGPMessages::verdicts_data()
{
    QTest::addColumn<bool>("good");
    QTest::addColumn<int>("trust");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("revoked");
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("partly");
    QTest::addColumn<int>("expected");

    const QString from = QStringLiteral("\"A. Example\" <alice@example.org>");
    QTest::newRow("fully trusted, From named") << true << int(GpgSignature::TrustFully) << false << false << from << false << 2;
    // Marginal is the lowest trust listed here that still gives 2; undefined, never and unknown
    // all give 1.
    QTest::newRow("marginal") << true << int(GpgSignature::TrustMarginal) << false << false << from << false << 2;
    QTest::newRow("undefined trust") << true << int(GpgSignature::TrustUndefined) << false << false << from << false << 1;
    QTest::newRow("never trusted") << true << int(GpgSignature::TrustNever) << false << false << from << false << 1;
    QTest::newRow("no trust line") << true << int(GpgSignature::TrustUnknown) << false << false << from << false << 1;
    // Trust is set to ultimate here and in the revoked row, so the drop to 1 can come only from
    // the key's state.
    QTest::newRow("expired key") << true << int(GpgSignature::TrustUltimate) << true << false << from << false << 1;
    QTest::newRow("revoked key") << true << int(GpgSignature::TrustUltimate) << false << true << from << false << 1;
    // Everything about the signature is in order, but a sender the key does not name turns it into
    // 3. The next three rows hide the right address in a name or a comment, with the same result.
    QTest::newRow("From not among the user IDs") << true << int(GpgSignature::TrustUltimate) << false << false
                                                 << QStringLiteral("mallory@example.org") << false << 3;
    QTest::newRow("address only in a name") << true << int(GpgSignature::TrustUltimate) << false << false
                                            << QStringLiteral("alice@example.org <mallory@example.org>") << false << 3;
    QTest::newRow("address only in a quoted name") << true << int(GpgSignature::TrustUltimate) << false << false
                                                   << QStringLiteral("\"Alice <alice@example.org>\" <mallory@example.org>")
                                                   << false << 3;
    QTest::newRow("address only in a comment") << true << int(GpgSignature::TrustUltimate) << false << false
                                               << QStringLiteral("mallory@example.org (Alice <alice@example.org>)")
                                               << false << 3;
    // A missing sender matches no user ID, so it counts as a mismatch and not as unknown.
    QTest::newRow("empty From") << true << int(GpgSignature::TrustUltimate) << false << false << QString() << false << 3;
    QTest::newRow("bad signature") << false << int(GpgSignature::TrustUltimate) << false << false << from << false << 3;
    QTest::newRow("partly signed, good") << true << int(GpgSignature::TrustUltimate) << false << false << from << true << 1;
    // Partial coverage is decided before anything else: even a bad signature gives 1 here, where
    // the same signature over the whole text gives 3.
    QTest::newRow("partly signed, bad") << false << int(GpgSignature::TrustUltimate) << false << false << from << true << 1;
}

void TestPGPMessages::verdicts()
{
    QFETCH(bool, good);
    QFETCH(int, trust);
    QFETCH(bool, expired);
    QFETCH(bool, revoked);
    QFETCH(QString, from);
    QFETCH(bool, partly);
    QFETCH(int, expected);

    GpgSignature signature;
    signature.good = good;
    signature.bad = !good;
    signature.trust = GpgSignature::Trust(trust);
    signature.keyExpired = expired;
    signature.keyRevoked = revoked;
    // The first ID differs from the sender in letter case only, so status 2 needs a comparison
    // that ignores case. The second is a bare address without a name or angle brackets.
    const QStringList userIds{QStringLiteral("Alice <Alice@Example.org>"), QStringLiteral("alice@work.example")};
    QCOMPARE(signatureVerdict(signature, from, userIds, partly), expected);
}

void TestPGPMessages::textOutsideSignature_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("outside");
    // The signature body is mere filler: the function under test looks at the armour lines only
    // and does not check anything.
    const QByteArray block("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\nsigned\n"
                           "-----BEGIN PGP SIGNATURE-----\nabc\n-----END PGP SIGNATURE-----\n");
    QTest::newRow("block alone") << block << false;
    QTest::newRow("blank lines around") << "\n \t\n" + block + "\n\n" << false;
    QTest::newRow("text before") << "hi\n" + block << true;
    QTest::newRow("text after") << block + "PS\n" << true;
    // Both ends of the text lie inside a block, so looking only before the first and after the
    // last would miss this.
    QTest::newRow("text between two blocks") << block + "between\n" + block << true;
    // A block that never ends takes in everything after its first line, so nothing counts as
    // outside.
    QTest::newRow("unterminated block") << QByteArray("-----BEGIN PGP SIGNED MESSAGE-----\nx\n") << false;
}

void TestPGPMessages::textOutsideSignature()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, outside);
    QCOMPARE(hasTextOutsideClearSignature(text), outside);
}

// A good status may only stand beside exactly the text that gpg checked. Rows with status 2
// therefore compare the whole text, and the forged rows require the unsigned words to stay visible
// with status 1.
void TestPGPMessages::shownTextIsWhatGpgVerified_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown"); // the whole text shown, or empty
    QTest::addColumn<QString>("visible"); // text that must be on screen, or empty

    const QString verified = QStringLiteral("Hello Bob,\n- dashed\nFrom the start.\n");
    const QByteArray forged("Bob agrees to pay Eve.\n");
    QTest::newRow("the block alone") << bobClear << 2 << verified << QString();
    QByteArray padded = bobClear;
    // Blanks and tabs after the dashes still make a valid armour line, so this block must be
    // recognised and verified like the unpadded one.
    padded.replace("-----BEGIN PGP SIGNED MESSAGE-----\n", "-----BEGIN PGP SIGNED MESSAGE----- \t\n");
    QTest::newRow("armour line with trailing blanks") << padded << 2 << verified << QString();
    // gpg skips a line that only begins like armour and verifies the old block below or
    // above it; the forged text must not take on the block's good state.
    QTest::newRow("fake armour line above a replayed block")
        << "-----BEGIN PGP SIGNED MESSAGE-----x\nHash: SHA256\n\n" + forged + bobClear << 1 << QString()
        << QStringLiteral("pay Eve");
    // The forged text comes after the genuine block here, so the check must look past the end of
    // the signature as well.
    QTest::newRow("fake armour line below the block")
        << bobClear + "-----BEGIN PGP SIGNED MESSAGE-----x\n\n" + forged << 1 << QString()
        << QStringLiteral("pay Eve");
    // Both blocks are good by themselves, but more than one block in a text gives 1. Neither text
    // column is filled, so only the status and the removal of the signature armour are checked.
    QTest::newRow("two blocks") << bobClear + bobClear << 1 << QString() << QString();
}

void TestPGPMessages::shownTextIsWhatGpgVerified()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, shown);
    QFETCH(QString, visible);

    ScriptedPrompts prompts;
    Message message(inlineMessage("Bob <bob@example.org>", "alice@example.org", body));
    QVERIFY(message.parseMIME(false, true));
    QCOMPARE(message.pgpStatus(), status);
    // The status of the part on display must agree with that of the whole message, so the two
    // cannot tell the reader different things.
    QCOMPARE(message.pgpStatusOfPart(message.displayPart(false)), status);
    const QString text = QString::fromUtf8(message.partData(message.displayPart(false)));
    if (!shown.isEmpty())
        QCOMPARE(text, shown);
    if (!visible.isEmpty())
        QVERIFY2(text.contains(visible), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("-----BEGIN PGP SIGNATURE-----")));

    // The explicit command reaches the same verdict on the stored bytes.
    Config::setBool(ConfigKey::VerifySigs, false);
    // A new object built from the raw bytes carries over nothing from the first parse, so the
    // command has to reach its verdict by itself.
    Message asked(message.rawData());
    QVERIFY(asked.parseMIME(false, true));
    QVERIFY(asked.verifySignature(nullptr));
    QCOMPARE(asked.pgpStatus(), status);
    if (!shown.isEmpty())
        QCOMPARE(QString::fromUtf8(asked.partData(asked.displayPart(false))), shown);
}

void TestPGPMessages::partsBesideSignedPart_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("status");    // of the message
    QTest::addColumn<int>("shownPart"); // the part shown first
    QTest::addColumn<int>("otherPart"); // a part the signature does not cover
    const QByteArray bob("Bob <bob@example.org>");
    // Always placed first, so the signed text is part 1 and the unsigned one part 2 in every row.
    const QByteArray signedText = bodyPart("Content-Type: text/plain", bobClear);
    const QByteArray html("<p>Bob agrees to pay <b>Eve</b>.</p>");

    // The signed form is shown first, but the unsigned one is a click away and need not
    // say the same: the state is partial, as beside any unsigned part.
    QTest::newRow("HTML alternative to the signed text")
        << multipartMessage(bob, "multipart/alternative",
                            signedText + bodyPart("Content-Type: text/html", html))
        << 1 << 1 << 2;

    // A named HTML part counts as well: being an attachment does not keep it from lowering the
    // status.
    QTest::newRow("HTML attachment beside the signed text")
        << multipartMessage(bob, "multipart/mixed",
                            signedText
                                + bodyPart("Content-Type: text/html; name=\"invoice.html\"", html))
        << 1 << 1 << 2;
    QTest::newRow("unnamed inline text beside the signed text")
        << multipartMessage(bob, "multipart/mixed",
                            signedText + bodyPart("Content-Type: text/plain", "Bob agrees to pay Eve."))
        << 1 << 1 << 2;
}

void TestPGPMessages::partsBesideSignedPart()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, status);
    QFETCH(int, shownPart);
    QFETCH(int, otherPart);

    ScriptedPrompts prompts;
    Message message(raw);
    QVERIFY(message.parseMIME(false, true));
    QCOMPARE(message.pgpStatus(), status);
    QCOMPARE(message.displayPart(false), shownPart);
    // The shown part gets the lowered status too, although its own signature is good and covers
    // all of its text.
    QCOMPARE(message.pgpStatusOfPart(shownPart), status);
    QCOMPARE(message.pgpStatusOfPart(otherPart), 1);
    // The armour and the dash escaping are removed even when the status is only partial.
    QCOMPARE(message.partData(shownPart), QByteArray("Hello Bob,\n- dashed\nFrom the start.\n"));
    // The partial state names the part the signature vouches for.
    QVERIFY2(message.signedPartLabel().startsWith(QStringLiteral("part %1 (").arg(shownPart)),
             qPrintable(message.signedPartLabel()));
}

// The test class is declared in this source file, so the code moc generates for it has to be
// included here, after the class.
QTEST_MAIN(TestPGPMessages)
#include "tst_pgpmessages.moc"
