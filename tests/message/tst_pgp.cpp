/*
 * Runs the PGP class against the installed gpg with freshly generated keys, and against a shell
 * script named gpg that records how it was called and plays back a chosen status and exit code.
 * The real program covers signing, encryption and key handling; the script covers arguments,
 * standard input and the reading of results. Passphrases and warnings pass through
 * ScriptedPrompts, so an answer must be queued before the call that asks for it. Before each test
 * init() restores the key ring, PATH and some settings, and afterwards cleanup() checks that no
 * temporary file is left.
 */
#include "pgpidentityfakes.h"

#include "message/pgp.h"

#include "gpghomefixture.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/logfile.h"
#include "toolkit/util/privatetemp.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString Alice = QStringLiteral("alice@example.org");
const QString Bob = QStringLiteral("bob@example.org");
const QString AlicePass = QStringLiteral("alice-pw");
const QString BobPass = QStringLiteral("bob-pw");

// Queues the answer to the next passphrase prompt. An empty text stands for a prompt the user
// dismissed, because accepted is then false.
void answerPassphrase(ScriptedPrompts &prompts, const QString &text)
{
    PromptAnswer answer;
    answer.accepted = !text.isEmpty();
    answer.text = text;
    prompts.script(PromptKind::Password, answer);
}

} // namespace

namespace {

// The global log's lines as they are written: the time stamp in front, the LF after.
struct LogLines : LogEcho
{
    QStringList lines;
    void append(const QString &line) override { lines << line; }
};

} // namespace

class TestPGP : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signAndVerify_data();
    void signAndVerify();
    void verifyReportsSigner();
    void encryptToTwoAndDecrypt_data();
    void encryptToTwoAndDecrypt();
    void wrongPassphrase();
    void noSecretKey();
    void unknownRecipient();
    void passphraseCache();
    void emptyPassphraseRunsNothing();
    void argumentsAndStandardInput();
    void statusAfterExit_data();
    void statusAfterExit();
    void signingUserAndVerifyArguments();
    void detachSignNamesTheHash_data();
    void detachSignNamesTheHash();
    void gpgMissing();
    void secondCallWhileWaitingRefused();
    void keyRing();
    void stripClearSignature_data();
    void stripClearSignature();

private:
    // Maps a sender's address to the user id gpg signs with; an address without an entry is passed
    // on unchanged. One instance serves all tests and init() does not empty it, so a test that
    // adds entries has to clear them.
    FakePGPIdentities identities;

    // A "gpg" that records its arguments, its standard input and which arguments named an
    // existing file, prints status and exits with exitCode.
    void useFakeGpg(const QByteArray &status, int exitCode)
    {
        qputenv("FAKE_GPG_DIR", QFile::encodeName(fakeBin.path()));
        // The script prints this with %b, which turns a backslash followed by n into a line end.
        // That is why the status texts in the tests are written with \\n.
        qputenv("FAKE_GPG_STATUS", status);
        qputenv("FAKE_GPG_EXIT", QByteArray::number(exitCode));
        // The script's directory goes in front, so it is found before the real gpg while cat and
        // sh still resolve. Building on originalPath keeps repeated calls from piling up entries.
        qputenv("PATH", QFile::encodeName(fakeBin.path()) + ':' + originalPath);
        // The script appends to files, so names from an earlier run would remain. A leftover argv
        // would make a run that did not happen look as if it had.
        QFile::remove(fakeBin.path() + QStringLiteral("/files"));
        QFile::remove(fakeBin.path() + QStringLiteral("/argv"));
    }
    // Gives the arguments of the latest script run, since each run overwrites argv, or an empty
    // list if there was none since useFakeGpg(). Empty arguments are lost in the split, and one
    // with a line end would count as two.
    QStringList fakeArgv() const
    {
        QFile file(fakeBin.path() + QStringLiteral("/argv"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    TestEnvironment *environment = nullptr;
    GpgHome mainHome;
    // Stays without keys; tests switch to it to provoke a missing public or secret key.
    GpgHome emptyHome;
    QTemporaryDir fakeBin;
    QByteArray originalPath;
};

void TestPGP::initTestCase()
{
    environment = new TestEnvironment;
    // Taken before any test changes PATH, because init(), cleanup() and useFakeGpg() all start
    // from this value.
    originalPath = qgetenv("PATH");
    QVERIFY(mainHome.isValid() && emptyHome.isValid() && fakeBin.isValid());
    QVERIFY(mainHome.generateKey(QStringLiteral("Alice <alice@example.org>"), AlicePass));
    QVERIFY(mainHome.generateKey(QStringLiteral("Bob <bob@example.org>"), BobPass));
    // The driver passes --no-auto-check-trustdb, so the fixture brings the trust
    // database up to date once, as gpg's ordinary use does for a user.
    QVERIFY(mainHome.gpg({"--batch", "--check-trustdb"}));

    // The file must be called gpg, since the driver finds the program by that name through PATH.
    QFile script(fakeBin.path() + QStringLiteral("/gpg"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script stores its arguments one per line, copies standard input, and lists the arguments
    // that name regular files. Only then does it write FAKE_GPG_OUTPUT, if set, to the argument
    // after --output, so a file created by that step is not in the list. The status lines and the
    // exit code come last.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_GPG_DIR/argv\"\n"
                 "cat > \"$FAKE_GPG_DIR/stdin\"\n"
                 "for a in \"$@\"; do test -f \"$a\" && echo \"$a\" >> \"$FAKE_GPG_DIR/files\"; done\n"
                 "prev=; for a in \"$@\"; do test -n \"$FAKE_GPG_OUTPUT\" && test \"$prev\" = --output "
                 "&& printf '%s' \"$FAKE_GPG_OUTPUT\" > \"$a\"; prev=$a; done\n"
                 "printf '%b' \"$FAKE_GPG_STATUS\"\n"
                 "exit $FAKE_GPG_EXIT\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestPGP::init()
{
    // Some tests leave another key ring selected, so each test has to choose the main one again.
    mainHome.use();
    qputenv("PATH", originalPath);
    // With remembering off, each operation that needs a passphrase asks for it, and tests queue
    // one answer per operation. Tests about remembering raise the value themselves.
    Config::setInt(ConfigKey::RememberPassphrases, 0);
    Config::setBool(ConfigKey::AlwaysTrust, false);
    Config::setBool(ConfigKey::DownloadKeys, false);
}

void TestPGP::cleanup()
{
    // Every operation leaves the private temporary directory empty.
    QCOMPARE(QDir(privateTempDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    // The clock set by passphraseCache() refers to a local variable of that test, so it must not
    // stay installed once the function has returned.
    setClockForTesting({});
    qputenv("PATH", originalPath);
}

void TestPGP::cleanupTestCase()
{
    delete environment;
}

void TestPGP::signAndVerify_data()
{
    QTest::addColumn<bool>("detached");
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<bool>("good");

    QTest::newRow("detached, good") << true << false << true;
    QTest::newRow("detached, tampered") << true << true << false;
    QTest::newRow("clear-signed, good") << false << false << true;
    QTest::newRow("clear-signed, tampered") << false << true << false;
}

void TestPGP::signAndVerify()
{
    QFETCH(bool, detached);
    QFETCH(bool, tamper);
    QFETCH(bool, good);

    ScriptedPrompts prompts;
    PGP driver;
    answerPassphrase(prompts, AlicePass);
    // The text contains the lines that clear-signing may prefix with a dash and a blank: those
    // starting with a dash and the one starting with From. An empty line is there as well, as it
    // also separates the armour header from the body.
    QByteArray data("Hello Bob,\n- dashed line\nFrom the start\n\n-- \nAlice\n");
    QByteArray signature;
    if (detached) {
        QVERIFY(driver.detachSign(data, signature, Alice, nullptr));
        // detachSign() changes data to CR LF line ends, and the signature is made over that form.
        // The caller must go on with the changed data, as verify() does below. Clear-signing keeps
        // plain LF.
        QVERIFY(data.contains("Hello Bob,\r\n"));
        QVERIFY(signature.startsWith("-----BEGIN PGP SIGNATURE-----"));
    } else {
        QVERIFY(driver.clearSign(data, Alice, nullptr));
        QVERIFY(data.startsWith("-----BEGIN PGP SIGNED MESSAGE-----\n"));
        QVERIFY(!data.contains('\r'));
        // Stripping undoes the dash escapes and drops the final line end, so the expected text
        // stops at Alice without the LF that data started with.
        QCOMPARE(::stripClearSignature(data),
                 QByteArray("Hello Bob,\n- dashed line\nFrom the start\n\n-- \nAlice"));
    }
    QCOMPARE(prompts.requests(PromptKind::Password).size(), 1);
    QCOMPARE(prompts.requests(PromptKind::Password).at(0).text,
             QStringLiteral("Please enter the passphrase for key 'alice@example.org'"));
    // Changes the signed text only after signing; in the clear-signed case the signature block
    // inside data stays as it was.
    if (tamper)
        data.replace("Hello Bob", "Hello Eve");

    // Starts as the opposite of the expected verdict, so a call that leaves the variable untouched
    // fails the test.
    bool verified = !good;
    // The return value says that a verdict was reached, and the second argument holds it. A bad
    // signature therefore returns true with verified false. For the clear-signed rows signature is
    // empty and data carries everything.
    QVERIFY(driver.verify(data, verified, signature, true, nullptr));
    QCOMPARE(verified, good);
    QCOMPARE(driver.lastSignature().bad, !good);
    if (good)
        QVERIFY(prompts.messages().isEmpty());
    else
        QCOMPARE(prompts.messages(),
                 QStringList("Unable to verify signature - The signature does not match the message content"));
}

void TestPGP::verifyReportsSigner()
{
    ScriptedPrompts prompts;
    PGP driver;
    answerPassphrase(prompts, AlicePass);
    QByteArray data("signed text\n");
    QByteArray signature;
    QVERIFY(driver.detachSign(data, signature, Alice, nullptr));
    bool good = false;
    QVERIFY(driver.verify(data, good, signature, true, nullptr));
    QVERIFY(good);

    // The keys are generated anew for each run, so the fingerprint has to be looked up in the key
    // ring.
    QString aliceFingerprint;
    for (const PGPKey &key : driver.listKeys())
        if (key.userIds.contains(QStringLiteral("Alice <alice@example.org>")))
            aliceFingerprint = key.fingerprint;
    QCOMPARE(driver.lastSignature().primaryFingerprint, aliceFingerprint);
    // The fixture's own keys are ultimately trusted; trust is reported, not assumed.
    QCOMPARE(driver.lastSignature().trust, GpgSignature::TrustUltimate);

    // A key gpg does not have: a verdict cannot be reached.
    emptyHome.use();
    // Set to true so that the failing call is seen to reset it: without a verdict the signature
    // must not count as good.
    good = true;
    QVERIFY(!driver.verify(data, good, signature, true, nullptr));
    QVERIFY(!good);
    QCOMPARE(prompts.messages().last(),
             QStringLiteral("Unable to verify signature - You do not have the required public key"));
}

void TestPGP::encryptToTwoAndDecrypt_data()
{
    QTest::addColumn<bool>("sign");
    QTest::newRow("encrypt") << false;
    QTest::newRow("sign and encrypt") << true;
}

void TestPGP::encryptToTwoAndDecrypt()
{
    QFETCH(bool, sign);
    ScriptedPrompts prompts;
    PGP driver;
    // Encrypting needs public keys only; the passphrase is asked for Alice's secret key when the
    // text is signed as well.
    if (sign)
        answerPassphrase(prompts, AlicePass);
    const QByteArray plain("Secret \xc3\xa9 text\nsecond line\n");
    QByteArray data = plain;
    QVERIFY(driver.encrypt(data, Alice, {Bob, Alice}, sign, nullptr));
    QVERIFY(data.startsWith("-----BEGIN PGP MESSAGE-----"));

    // decrypt() replaces its argument with the plain text, so each recipient works on a separate
    // copy. Both must be able to open the same message with their own key.
    for (const auto &[address, pass] : {std::pair{Bob, BobPass}, std::pair{Alice, AlicePass}}) {
        QByteArray copy = data;
        answerPassphrase(prompts, pass);
        QCOMPARE(driver.decrypt(copy, address, nullptr), 0);
        QCOMPARE(copy, plain);
        // The signature inside the message is checked during decryption. Without one, good must be
        // false, which also shows that nothing remains from an earlier call.
        QCOMPARE(driver.lastSignature().good, sign);
    }
    QVERIFY(prompts.messages().isEmpty());
}

void TestPGP::wrongPassphrase()
{
    ScriptedPrompts prompts;
    PGP driver;
    // Remembering is switched on so that a wrongly kept passphrase would show: the next operation
    // would then ask nothing and the count of prompts at the end would be too low.
    Config::setInt(ConfigKey::RememberPassphrases, 10);
    QByteArray data("text\n");
    QByteArray signature;
    answerPassphrase(prompts, QStringLiteral("wrong"));
    QVERIFY(!driver.detachSign(data, signature, Alice, nullptr));
    QCOMPARE(prompts.messages(),
             QStringList("Unable to sign message - The passphrase you have entered is incorrect"));

    // The wrong passphrase was not kept: the next use asks again.
    answerPassphrase(prompts, QStringLiteral("wrong again"));
    QByteArray encrypted("text\n");
    QVERIFY(driver.encrypt(encrypted, Bob, {Alice}, false, nullptr));
    // Result 4 stands for a wrong passphrase, and 0 further down for success. The failed call
    // leaves the encrypted text in place, so the same buffer can be decrypted on the next try.
    QCOMPARE(driver.decrypt(encrypted, Alice, nullptr), 4);
    QCOMPARE(prompts.messages().last(),
             QStringLiteral("Unable to decrypt message - The passphrase you have entered is incorrect"));
    QVERIFY(encrypted.startsWith("-----BEGIN PGP MESSAGE-----"));
    answerPassphrase(prompts, AlicePass);
    QCOMPARE(driver.decrypt(encrypted, Alice, nullptr), 0);
    QCOMPARE(encrypted, QByteArray("text\n"));
    // One prompt each for the failed signature, the failed decryption and the successful one. The
    // encryption in between does not sign and asks nothing.
    QCOMPARE(prompts.requests(PromptKind::Password).size(), 3);
    QCOMPARE(prompts.pending(), 0);
}

void TestPGP::noSecretKey()
{
    ScriptedPrompts prompts;
    PGP driver;
    QByteArray data("for Bob only\n");
    QVERIFY(driver.encrypt(data, Bob, {Bob}, false, nullptr));
    const QByteArray armoured = data;
    emptyHome.use();
    // The prompt comes before gpg runs, so an answer is needed even though the ring has no key to
    // unlock.
    answerPassphrase(prompts, AlicePass);
    // Result 3 means that the secret key is missing; the armoured text must come back unchanged.
    QCOMPARE(driver.decrypt(data, Alice, nullptr), 3);
    QCOMPARE(data, armoured);
    QCOMPARE(prompts.messages().last(),
             QStringLiteral("Unable to decrypt message - You do not have the required secret key"));
}

void TestPGP::unknownRecipient()
{
    ScriptedPrompts prompts;
    PGP driver;
    QByteArray data("text\n");
    // One recipient without a key fails the whole encryption, although Bob's key is there, and
    // data keeps its plain text.
    QVERIFY(!driver.encrypt(data, Alice, {Bob, QStringLiteral("nobody@example.org")}, false, nullptr));
    QCOMPARE(data, QByteArray("text\n"));
    QCOMPARE(prompts.messages(),
             QStringList("Unable to encrypt message - You do not have (trusted) public keys for all of the recipients"));
    // The same result code 5 has two texts. With AlwaysTrust on, missing trust cannot be the
    // cause, so the word in brackets is left out.
    Config::setBool(ConfigKey::AlwaysTrust, true);
    QCOMPARE(driver.errorText(5),
             QStringLiteral("You do not have public keys for all of the recipients"));
}

void TestPGP::passphraseCache()
{
    ScriptedPrompts prompts;
    PGP driver;
    qint64 now = 1765770000;
    setClockForTesting([&] { return now; });
    // With this setting the passphrase must still be known after 100 s and be gone after 200 s,
    // counted from when it was typed.
    Config::setInt(ConfigKey::RememberPassphrases, 2);

    answerPassphrase(prompts, AlicePass);
    QCOMPARE(driver.passphrase(Alice, nullptr), AlicePass);
    now += 100;
    QCOMPARE(driver.passphrase(Alice, nullptr), AlicePass); // no prompt scripted: none asked
    now += 100;
    // 200 s after it was typed: using it at 100 s did not restart its time.
    answerPassphrase(prompts, QStringLiteral("again"));
    QCOMPARE(driver.passphrase(Alice, nullptr), QStringLiteral("again"));
    // The clock has not moved since the last prompt, so only forgetting can cause the next one.
    driver.forgetPassphrase(Alice);
    answerPassphrase(prompts, QStringLiteral("third"));
    QCOMPARE(driver.passphrase(Alice, nullptr), QStringLiteral("third"));

    // At 0 nothing is kept: two calls at the same moment ask twice and get the two different
    // answers.
    Config::setInt(ConfigKey::RememberPassphrases, 0);
    answerPassphrase(prompts, QStringLiteral("a"));
    answerPassphrase(prompts, QStringLiteral("b"));
    QCOMPARE(driver.passphrase(Bob, nullptr), QStringLiteral("a"));
    QCOMPARE(driver.passphrase(Bob, nullptr), QStringLiteral("b"));
    // All queued answers were used and no prompt came without one, so the number of prompts
    // matches the script exactly.
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(prompts.unscripted(), 0);
}

void TestPGP::emptyPassphraseRunsNothing()
{
    ScriptedPrompts prompts;
    PGP driver;
    // No gpg can be found here, so any attempt to start it would leave a warning, which the last
    // check would catch.
    qputenv("PATH", QByteArray("/nonexistent"));
    QByteArray data("text\n");
    QByteArray signature;
    answerPassphrase(prompts, QString());
    QVERIFY(!driver.detachSign(data, signature, Alice, nullptr));
    answerPassphrase(prompts, QString());
    // Result 1000 stands for a dismissed prompt, apart from the small codes used when gpg itself
    // fails.
    QCOMPARE(driver.decrypt(data, Alice, nullptr), 1000);
    answerPassphrase(prompts, QString());
    QVERIFY(!driver.encrypt(data, Alice, {Bob}, true, nullptr));
    // No warning: gpg, missing from PATH, would have produced one.
    QVERIFY(prompts.messages().isEmpty());
}

void TestPGP::argumentsAndStandardInput()
{
    const QString log = fakeBin.path() + QStringLiteral("/argv");
    const QString input = fakeBin.path() + QStringLiteral("/stdin");
    useFakeGpg(QByteArray(), 0);

    ScriptedPrompts prompts;
    PGP driver;
    // A blank and a character outside ASCII show that the passphrase reaches gpg whole and in
    // UTF-8.
    const QString pass = QString::fromUtf8("p\xc3\xa4ss phrase");
    answerPassphrase(prompts, pass);
    QByteArray data("text\n");
    // The first recipient contains blanks and must remain one argument. The second begins with
    // dashes and must follow --recipient directly, so that gpg takes it as a value and not as an
    // option.
    const QStringList recipients = {QStringLiteral("Carol Example <carol@example.org>"),
                                    QStringLiteral("--dave@example.org")};
    // The fake writes no output file, so the read-back fails after the run.
    QVERIFY(!driver.encrypt(data, Alice, recipients, true, nullptr));

    QFile argvFile(log);
    QVERIFY(argvFile.open(QIODevice::ReadOnly));
    const QStringList argv = QString::fromUtf8(argvFile.readAll()).split('\n', Qt::SkipEmptyParts);
    const qsizetype loopback = argv.indexOf(QStringLiteral("loopback"));
    // Strictly greater than 0, because the argument in front is read next; indexOf() gives -1 when
    // the word is missing.
    QVERIFY(loopback > 0);
    QCOMPARE(argv.at(loopback - 1), QStringLiteral("--pinentry-mode"));
    QCOMPARE(argv.at(loopback + 1), QStringLiteral("--passphrase-fd"));
    QCOMPARE(argv.at(loopback + 2), QStringLiteral("0"));
    for (const QString &recipient : recipients) {
        const qsizetype at = argv.indexOf(recipient);
        QVERIFY2(at > 0, qPrintable(recipient));
        QCOMPARE(argv.at(at - 1), QStringLiteral("--recipient"));
    }
    QCOMPARE(argv.at(argv.indexOf(QStringLiteral("--encrypt-to")) + 1), Alice);
    QVERIFY(argv.contains(QStringLiteral("--sign")));
    // Looks for the part after the ä, which is plain ASCII, so a leak is found however that
    // character was encoded. Arguments can be seen by other processes, unlike the descriptor.
    for (const QString &word : argv)
        QVERIFY(!word.contains(QStringLiteral("ss phrase")));

    QFile stdinFile(input);
    QVERIFY(stdinFile.open(QIODevice::ReadOnly));
    // Descriptor 0 is standard input, and it must carry exactly the passphrase: an added line end
    // would fail this comparison.
    QCOMPARE(stdinFile.readAll(), pass.toUtf8());

    // The input file existed while gpg ran and is gone now, with its private directory
    // not open to others.
    QFile filesList(fakeBin.path() + QStringLiteral("/files"));
    QVERIFY(filesList.open(QIODevice::ReadOnly));
    const QStringList files = QString::fromUtf8(filesList.readAll()).split('\n', Qt::SkipEmptyParts);
    // Just the input file is expected. The output file does not exist yet when the script makes
    // its list, and directories do not pass its test.
    QCOMPARE(files.size(), 1);
    QVERIFY(!QFile::exists(files.at(0)));
    const QFileInfo dir(QFileInfo(files.at(0)).absolutePath());
    QCOMPARE(dir.permissions() & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther),
             QFile::Permissions());
    QCOMPARE(prompts.messages(), QStringList("Unable to read temporary file"));
}

void TestPGP::statusAfterExit_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("verdict");
    QTest::addColumn<bool>("good");
    QTest::addColumn<QStringList>("messages");

    // NO_PUBKEY names the cause of the failure, and without the key there can be no verdict, so
    // verify() returns false.
    QTest::newRow("exit 2 after NO_PUBKEY")
        << QByteArray("[GNUPG:] ERRSIG 11 22 8 00 1 9 -\\n[GNUPG:] NO_PUBKEY 11\\n") << 2 << false << false
        << QStringList("Unable to verify signature - You do not have the required public key");
    // None of the words explains the failure, so the message falls back to the exit code, here 2.
    QTest::newRow("exit 2 without a status word")
        << QByteArray("[GNUPG:] NEWSIG\\n") << 2 << false << false
        << QStringList("Unable to verify signature - A GnuPG error has occurred (2)");
    QTest::newRow("exit 0 with BADSIG: words count only after a failure")
        << QByteArray("[GNUPG:] BADSIG 11 Alice\\n") << 0 << true << false << QStringList();
    QTest::newRow("exit 0 with GOODSIG")
        << QByteArray("[GNUPG:] GOODSIG 11 Alice\\n") << 0 << true << true << QStringList();
    // gpg fails here too, but BADSIG answers the question that was asked: verify() returns true,
    // good is false and the user gets a warning. With exit code 0 above, the same word gives the
    // same verdict without a message.
    QTest::newRow("exit 1 with BADSIG")
        << QByteArray("[GNUPG:] BADSIG 11 Alice\\n") << 1 << true << false
        << QStringList("Unable to verify signature - The signature does not match the message content");
}

void TestPGP::statusAfterExit()
{
    QFETCH(QByteArray, status);
    QFETCH(int, exitCode);
    QFETCH(bool, good);
    ScriptedPrompts prompts;
    PGP driver;
    useFakeGpg(status, exitCode);
    bool verified = !good;
    // QTEST fetches the named column itself, which is why verdict and messages have no QFETCH.
    QTEST(driver.verify("text\n", verified, QByteArray("sig"), true, nullptr), "verdict");
    QCOMPARE(verified, good);
    QTEST(prompts.messages(), "messages");
}

void TestPGP::signingUserAndVerifyArguments()
{
    ScriptedPrompts prompts;
    PGP driver;
    // Only Alice gets an entry, so her signatures must name this id while Bob's further down falls
    // back to his address.
    identities.userIds.insert(QStringLiteral("alice@example.org"), QStringLiteral("0xA11CE"));
    Config::setBool(ConfigKey::EnableLogging, true);
    resetGlobalLogForTesting();
    // Opens the log before the echo is attached, so that the first line captured belongs to the
    // first gpg run.
    globalLog(QStringLiteral("opening"));
    LogLines log;
    setGlobalLogEcho(&log);
    // Alice's passphrase is kept from the first signature, so clearSign() for her needs no further
    // answer. Bob is another user and gets an answer of his own below.
    Config::setInt(ConfigKey::RememberPassphrases, 10);
    Config::setBool(ConfigKey::LogGnuPGOutput, true);
    useFakeGpg(QByteArray("[GNUPG:] SIG_CREATED D 22 8 00 1 X\\n"), 0);
    answerPassphrase(prompts, QStringLiteral("secret"));
    QByteArray data("text\n");
    QByteArray signature;
    QVERIFY(!driver.detachSign(data, signature, Alice, nullptr)); // the fake writes no output
    QStringList argv = fakeArgv();
    QCOMPARE(argv.at(argv.indexOf(QStringLiteral("--local-user")) + 1), QStringLiteral("0xA11CE"));
    QVERIFY(argv.contains(QStringLiteral("--detach-sign")));
    QVERIFY(!driver.clearSign(data, Alice, nullptr));
    argv = fakeArgv();
    QCOMPARE(argv.at(argv.indexOf(QStringLiteral("--local-user")) + 1), QStringLiteral("0xA11CE"));
    QVERIFY(argv.contains(QStringLiteral("--clearsign")));
    answerPassphrase(prompts, QStringLiteral("secret"));
    QVERIFY(!driver.clearSign(data, Bob, nullptr));
    argv = fakeArgv();
    QCOMPARE(argv.at(argv.indexOf(QStringLiteral("--local-user")) + 1), Bob);

    // The echo is held by pointer and log is a local variable, so the lines are copied and the
    // echo detached before the checks that may leave the function early.
    const QStringList logged = log.lines;
    setGlobalLogEcho(nullptr);
    const QStringList firstRun = {"GNUPG:--------------------------------------------------",
                                  "GNUPG: [GNUPG:] SIG_CREATED D 22 8 00 1 X",
                                  "GNUPG:--------------------------------------------------"};
    QVERIFY(logged.size() >= firstRun.size());
    // Compares only the ends of the lines, because each one begins with a time stamp.
    for (qsizetype i = 0; i < firstRun.size(); ++i)
        QVERIFY2(logged.at(i).endsWith(firstRun.at(i) + QLatin1Char('\n')), qPrintable(logged.at(i)));
    for (const QString &line : logged)
        QVERIFY(!line.contains(QStringLiteral("secret")));

    // A clear-signed text: the data file alone follows --verify; the key server is named
    // only when downloading is on (and the fake never reaches it).
    bool good = false;
    QVERIFY(driver.verify("-----BEGIN PGP SIGNED MESSAGE-----\n", good, QByteArray(), false, nullptr));
    argv = fakeArgv();
    // Second to last means that exactly one argument follows --verify: the signed text without a
    // separate signature file.
    QCOMPARE(argv.indexOf(QStringLiteral("--verify")), argv.size() - 2);
    QVERIFY(!argv.contains(QStringLiteral("--keyserver")));
    Config::setBool(ConfigKey::DownloadKeys, true);
    Config::setString(ConfigKey::KeyServer, QStringLiteral("hkps://keys.example.org"));
    QVERIFY(driver.verify("-----BEGIN PGP SIGNED MESSAGE-----\n", good, QByteArray(), false, nullptr));
    argv = fakeArgv();
    const qsizetype server = argv.indexOf(QStringLiteral("--keyserver"));
    QVERIFY(server > 0);
    QCOMPARE(argv.at(server + 1), QStringLiteral("hkps://keys.example.org"));
    // The option that lets gpg fetch a missing key comes right after the server it is to use.
    QCOMPARE(argv.at(server + 2), QStringLiteral("--auto-key-retrieve"));
    Config::setBool(ConfigKey::DownloadKeys, false);
    // init() does not reset the logging settings or the identities, so they are put back here;
    // otherwise later tests would log gpg's output and sign as 0xA11CE.
    Config::setBool(ConfigKey::LogGnuPGOutput, false);
    Config::setBool(ConfigKey::EnableLogging, false);
    identities.userIds.clear();
}

void TestPGP::detachSignNamesTheHash_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QString>("micalg");
    QTest::addColumn<QStringList>("messages");
    // The hash is the third field after SIG_CREATED: D is a detached signature, 1 the key
    // algorithm and 10 the number of SHA-512 in OpenPGP, which gives pgp-sha512.
    QTest::newRow("sha512") << QByteArray("[GNUPG:] SIG_CREATED D 1 10 00 1 X\\n") << "pgp-sha512" << QStringList();
    QTest::newRow("no status line")
        << QByteArray() << ""
        << QStringList("Unable to sign message - GnuPG did not report the hash of the signature");
    // Here the third field is 1, for which the driver has no name. That counts as a failure just
    // like a missing status line.
    QTest::newRow("hash without a name")
        << QByteArray("[GNUPG:] SIG_CREATED D 1 1 00 1 X\\n") << ""
        << QStringList("Unable to sign message - GnuPG did not report the hash of the signature");
}

// The micalg of a multipart/signed must name the hash gpg really used.
void TestPGP::detachSignNamesTheHash()
{
    QFETCH(QByteArray, status);
    QFETCH(QString, micalg);
    ScriptedPrompts prompts;
    PGP driver;
    useFakeGpg(status, 0);
    // Makes the script write a signature file, so reading the result succeeds and only the hash
    // decides whether the call does.
    qputenv("FAKE_GPG_OUTPUT", "-----BEGIN PGP SIGNATURE-----");
    answerPassphrase(prompts, QStringLiteral("secret"));
    QByteArray data("text\n");
    QByteArray signature;
    const bool signedOk = driver.detachSign(data, signature, Alice, nullptr);
    // Removed before the checks, since a failed QCOMPARE returns at once and init() does not unset
    // the variable.
    qunsetenv("FAKE_GPG_OUTPUT");
    QCOMPARE(signedOk, !micalg.isEmpty());
    QCOMPARE(driver.lastMicalg(), micalg);
    // When the hash is unknown the signature must stay empty, even though gpg has written one: the
    // caller could not label it.
    QCOMPARE(signature.isEmpty(), micalg.isEmpty());
    QTEST(prompts.messages(), "messages");
}

void TestPGP::gpgMissing()
{
    ScriptedPrompts prompts;
    QTemporaryDir emptyBin;
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    PGP driver;
    // Asking for availability gives no warning; the single message compared below comes from
    // verify().
    QVERIFY(!driver.isAvailable());
    bool good = true;
    QVERIFY(!driver.verify("text\n", good, QByteArray("sig"), true, nullptr));
    QVERIFY(!good);
    QCOMPARE(prompts.messages(), QStringList("Unable to verify signature - GnuPG cannot be launched"));
    // Found out once per run.
    qputenv("PATH", originalPath);
    // The driver keeps its first answer although PATH is whole again. A new object looks afresh
    // and finds gpg.
    QVERIFY(!driver.isAvailable());
    PGP other;
    QVERIFY(other.isAvailable());
}

void TestPGP::secondCallWhileWaitingRefused()
{
    ScriptedPrompts prompts;
    PGP driver;
    Config::setInt(ConfigKey::RememberPassphrases, 10);
    answerPassphrase(prompts, AlicePass);
    // A value that no result in this file uses, so it would show that the timer did not fire.
    int innerCode = -1;
    QByteArray innerData("-----BEGIN PGP MESSAGE-----\n");
    // Fires inside the wait for the first run, as a timer or socket handler would.
    QTimer::singleShot(0, this, [&] { innerCode = driver.decrypt(innerData, Alice, nullptr); });
    QByteArray data("text\n");
    QByteArray signature;
    QVERIFY(driver.detachSign(data, signature, Alice, nullptr));
    // The inner call is turned away with 2 and leaves its data alone, while the outer signature
    // completes. The verification that follows shows that the driver accepts work again
    // afterwards.
    QCOMPARE(innerCode, 2);
    QCOMPARE(innerData, QByteArray("-----BEGIN PGP MESSAGE-----\n"));
    bool good = false;
    QVERIFY(driver.verify(data, good, signature, true, nullptr));
    QVERIFY(good);
}

void TestPGP::keyRing()
{
    ScriptedPrompts prompts;
    PGP driver;
    const QList<PGPKey> keys = driver.listKeys();
    QStringList userIds;
    QString aliceFingerprint;
    for (const PGPKey &key : keys) {
        userIds << key.userId;
        // A fingerprint here is 40 hex digits, and the key id is its tail, so it can be derived
        // from the fingerprint but not the other way round.
        QCOMPARE(key.fingerprint.size(), 40);
        QVERIFY(key.fingerprint.endsWith(key.keyId));
        if (key.userId == QStringLiteral("Alice <alice@example.org>"))
            aliceFingerprint = key.fingerprint;
    }
    QCOMPARE(userIds, QStringList({"Alice <alice@example.org>", "Bob <bob@example.org>"}));

    QTemporaryDir exportDir;
    const QString file = exportDir.path() + QStringLiteral("/-alice.asc");
    // The functions that export, import and delete return true on failure, so a negated call means
    // success here and in the rest of this test.
    QVERIFY(!driver.exportKeys({aliceFingerprint}, file));
    QFile exported(file);
    QVERIFY(exported.open(QIODevice::ReadOnly));
    QVERIFY(exported.readAll().startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));

    // Importing and deleting happen in a ring of their own, since other tests need the keys in
    // mainHome. The same driver object must follow the switch.
    const GpgHome ring;
    QVERIFY(ring.isValid());
    ring.use();
    QVERIFY(driver.listKeys().isEmpty());
    QVERIFY(!driver.importKeys(file));
    const QList<PGPKey> imported = driver.listKeys();
    QCOMPARE(imported.size(), 1);
    QCOMPARE(imported.at(0).fingerprint, aliceFingerprint);
    QVERIFY(!driver.deleteKey(aliceFingerprint));
    QVERIFY(driver.listKeys().isEmpty());
    // The key is already gone, so deleting it again has to report a failure, as does importing a
    // file that does not exist.
    QVERIFY(driver.deleteKey(aliceFingerprint));
    QVERIFY(driver.importKeys(exportDir.path() + QStringLiteral("/missing.asc")));
}

void TestPGP::stripClearSignature_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");

    // Removes the begin line, the Hash header with its empty line and the whole signature block.
    // The line "- -- " loses its escape and becomes "-- ", with its trailing blank kept.
    QTest::newRow("hash header and dash escapes")
        << QByteArray("-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA1\n\n- -- \ntext\n"
                      "-----BEGIN PGP SIGNATURE-----\n\niQEz\n-----END PGP SIGNATURE-----\n")
        << QByteArray("-- \ntext");
    QTest::newRow("lower-case hash header")
        << QByteArray("-----BEGIN PGP SIGNED MESSAGE-----\nhash: SHA256\n\nbody\n")
        << QByteArray("body");
    // Without a Hash line the text starts right after the begin line, so nothing more may be
    // skipped.
    QTest::newRow("no hash header")
        << QByteArray("-----BEGIN PGP SIGNED MESSAGE-----\nbody\n") << QByteArray("body");
    // Text around the block is kept and joined to the content, and all line ends at the very end
    // go, so "after" with two of them ends bare.
    QTest::newRow("text outside the block stays")
        << QByteArray("before\n-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\nin\n"
                      "-----BEGIN PGP SIGNATURE-----\nx\n-----END PGP SIGNATURE-----\nafter\n\n")
        << QByteArray("before\nin\nafter");
    // With no end line to stop at, everything from the start of the signature to the end of the
    // text is dropped.
    QTest::newRow("unterminated signature") << QByteArray("a\n-----BEGIN PGP SIGNATURE-----\nb\n")
                                            << QByteArray("a");
}

void TestPGP::stripClearSignature()
{
    QFETCH(QByteArray, text);
    // The leading :: is required: inside the class the plain name means the test slot, which hides
    // the free function.
    QTEST(::stripClearSignature(text), "expected");
}

QTEST_MAIN(TestPGP)
#include "tst_pgp.moc"
