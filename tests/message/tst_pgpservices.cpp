/*
 * Runs the PGP driver's operations against a shell script named "gpg" that is put first on PATH.
 * The script writes the arguments and input files it was given into a scratch directory, and the
 * tests read these records back. They check that temporary files are private and removed
 * afterwards, that an operation fails before gpg starts when no temporary directory can be made,
 * and that gpg's output reaches the global log only when this is switched on. The environment
 * variables and records are reset before each data row, so rows do not depend on each other.
 */
#include "pgpidentityfakes.h"

#include "message/pgp.h"

#include "scriptedprompts.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/privatetemp.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Alice = QStringLiteral("alice@example.org");

// Scripts one accepted password answer. It has to be in place before the operation runs, because
// the prompt is answered during the driver call.
void answerPassphrase(ScriptedPrompts &prompts)
{
    PromptAnswer answer;
    answer.accepted = true;
    answer.text = QStringLiteral("pw");
    prompts.script(PromptKind::Password, answer);
}

// Runs one driver operation; true when it reported success.
bool runOperation(PGP &driver, const QString &operation)
{
    // The names match the rows in operations(). A name that matches no branch falls through to
    // decrypt, so a new row needs a branch here too.
    QByteArray data("Hello\n");
    QByteArray signature;
    bool good = false;
    if (operation == QLatin1String("detach sign"))
        return driver.detachSign(data, signature, Alice, nullptr);
    if (operation == QLatin1String("clear sign"))
        return driver.clearSign(data, Alice, nullptr);
    if (operation == QLatin1String("encrypt"))
        return driver.encrypt(data, Alice, {QStringLiteral("bob@example.org")}, false, nullptr);
    if (operation == QLatin1String("encrypt and sign"))
        return driver.encrypt(data, Alice, {QStringLiteral("bob@example.org")}, true, nullptr);
    // The non-empty signature is the only difference from the clear-signed call below, and it is
    // what adds a second input file.
    if (operation == QLatin1String("verify detached"))
        return driver.verify(data, good, "-----BEGIN PGP SIGNATURE-----\n", false, nullptr);
    if (operation == QLatin1String("verify clear-signed"))
        return driver.verify(data, good, QByteArray(), false, nullptr);
    return driver.decrypt(data, Alice, nullptr) == PGPSuccess;
}

// "encrypt" is compared in full, so "encrypt and sign" still counts as needing a passphrase, while
// the prefix test covers both verify rows.
bool needsPassphrase(const QString &operation)
{
    return operation != QLatin1String("encrypt") && !operation.startsWith(QLatin1String("verify"));
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so only what initTestCase() sets up is
// carried from one row to the next.
class TestPGPServices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void filesArePrivateAndGone_data();
    void filesArePrivateAndGone();
    void baseIsAFile_data();
    void baseIsAFile();
    void outputReachesTheGlobalLog_data();
    void outputReachesTheGlobalLog();

private:
    FakePGPIdentities identities;

    void operations();
    // Gives one entry per line of a record file. Blank lines are dropped, so an empty argument
    // leaves no entry, and an empty record gives an empty list.
    QStringList recorded(const QString &name) const
    {
        return QString::fromUtf8(fileBytesOrEmpty(fakeBin.filePath(name))).split('\n', Qt::SkipEmptyParts);
    }

    TestEnvironment *environment = nullptr;
    QTemporaryDir fakeBin;
    QTemporaryDir scratch;
    QByteArray originalPath;
    QByteArray runtime;
};

void TestPGPServices::initTestCase()
{
    environment = new TestEnvironment;
    originalPath = qgetenv("PATH");
    // Read after TestEnvironment is constructed, so that init() and cleanup() put back the value
    // in force under the test environment.
    runtime = qgetenv("XDG_RUNTIME_DIR");
    QVERIFY(fakeBin.isValid() && scratch.isValid());
    // A "gpg" that lists the arguments naming an existing file with their modes, writes
    // the file named after "--output" and reports success (naming the hash when it signs, as gpg does).
    putFile(fakeBin.filePath(QStringLiteral("gpg")),
            "#!/bin/sh\n"
            ": > \"$FAKE_GPG_DIR/argv\"\n"
            "out=\n"
            "signing=\n"
            "for a in \"$@\"; do\n"
            "  printf '%s\\n' \"$a\" >> \"$FAKE_GPG_DIR/argv\"\n"
            "  if [ \"$next\" = output ]; then out=\"$a\"; fi\n"
            "  next=\n"
            "  [ \"$a\" = --output ] && next=output\n"
            "  [ \"$a\" = --detach-sign ] && signing=yes\n"
            "  [ -f \"$a\" ] && stat -c '%a %n' \"$a\" >> \"$FAKE_GPG_DIR/files\"\n"
            "done\n"
            "cat > /dev/null\n"
            "[ -n \"$out\" ] && printf 'result\\n' > \"$out\"\n"
            "[ -n \"$signing\" ] && printf '[GNUPG:] SIG_CREATED D 22 8 00 1 X\\n'\n"
            "printf '[GNUPG:] GOODSIG 1 x\\n'\n"
            "exit 0\n");
    // The script needs the execute bit, or the PATH lookup would pass over it.
    QFile::setPermissions(fakeBin.filePath(QStringLiteral("gpg")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestPGPServices::cleanupTestCase()
{
    delete environment;
}

void TestPGPServices::init()
{
    Config::resetStateForTesting();
    qputenv("FAKE_GPG_DIR", QFile::encodeName(fakeBin.path()));
    // The script's directory comes before the original PATH, so it wins over an installed gpg
    // while the script can still find cat and stat.
    qputenv("PATH", QFile::encodeName(fakeBin.path()) + ':' + originalPath);
    qputenv("XDG_RUNTIME_DIR", runtime);
    qunsetenv("TMPDIR");
    // Each run truncates argv but only appends to files, so without this a row would count the
    // inputs of earlier rows. baseIsAFile() also takes a missing argv as proof that gpg did not
    // start.
    QFile::remove(fakeBin.filePath(QStringLiteral("argv")));
    QFile::remove(fakeBin.filePath(QStringLiteral("files")));
    removePrivateTempDirectory();
}

void TestPGPServices::cleanup()
{
    // baseIsAFile() leaves both base variables pointing at a plain file, so they are undone here
    // even when a row fails halfway.
    qputenv("PATH", originalPath);
    qputenv("XDG_RUNTIME_DIR", runtime);
    qunsetenv("TMPDIR");
    removePrivateTempDirectory();
}

// Table shared by two tests. "inputs" is how many arguments name an existing file when gpg runs,
// and "output" tells whether "--output" is passed.
void TestPGPServices::operations()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<bool>("output");
    QTest::newRow("detach sign") << "detach sign" << 1 << true;
    QTest::newRow("clear sign") << "clear sign" << 1 << true;
    QTest::newRow("encrypt") << "encrypt" << 1 << true;
    QTest::newRow("encrypt and sign") << "encrypt and sign" << 1 << true;
    QTest::newRow("verify detached") << "verify detached" << 2 << false;
    QTest::newRow("verify clear-signed") << "verify clear-signed" << 1 << false;
    QTest::newRow("decrypt") << "decrypt" << 1 << true;
}

void TestPGPServices::filesArePrivateAndGone_data()
{
    operations();
}

void TestPGPServices::filesArePrivateAndGone()
{
    QFETCH(QString, operation);
    QFETCH(int, inputs);
    QFETCH(bool, output);

    ScriptedPrompts prompts;
    if (needsPassphrase(operation))
        answerPassphrase(prompts);
    PGP driver;
    QVERIFY(runOperation(driver, operation));
    QCOMPARE(prompts.messages(), QStringList());

    const QString dir = privateTempDirectory();
    QCOMPARE(QFileInfo(dir).absolutePath(), environment->runtimeDir());
    // Inputs existed while gpg ran, readable by this user only, inside the private directory.
    const QStringList files = recorded(QStringLiteral("files"));
    QCOMPARE(files.size(), inputs);
    for (const QString &line : files) {
        // A recorded line reads "600 /dir/name": mode, space, path. Skipping 4 characters
        // therefore leaves the path alone.
        QVERIFY2(line.startsWith(QStringLiteral("600 ") + dir + QLatin1Char('/')), qPrintable(line));
        QVERIFY(!QFileInfo::exists(line.mid(4)));
    }
    // The output name was new, for gpg to create.
    const QStringList argv = recorded(QStringLiteral("argv"));
    // indexOf() gives -1 when the option is absent, which has to match a false "output" column.
    const qsizetype at = argv.indexOf(QStringLiteral("--output"));
    QCOMPARE(at >= 0, output);
    if (output) {
        // The script records one argument per line, so the entry after "--output" is its value.
        const QString out = argv.at(at + 1);
        QCOMPARE(QFileInfo(out).absolutePath(), dir);
        // Had the file existed before gpg ran, the script would have listed it among the inputs
        // with its mode.
        QVERIFY(!files.contains(QStringLiteral("600 ") + out));
    }
    // Hidden entries are included so that a leftover dot file fails the test as well. This also
    // covers the output file that the script created.
    QVERIFY(QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestPGPServices::baseIsAFile_data()
{
    operations();
}

void TestPGPServices::baseIsAFile()
{
    QFETCH(QString, operation);
    const QString plain = scratch.filePath(QStringLiteral("plain"));
    putFile(plain, "x");
    // No directory can be created beneath a regular file, so neither base variable offers a usable
    // place.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(plain));
    qputenv("TMPDIR", QFile::encodeName(plain));

    ScriptedPrompts prompts;
    if (needsPassphrase(operation))
        answerPassphrase(prompts);
    PGP driver;
    QVERIFY(!runOperation(driver, operation));
    // One warning, and gpg never ran.
    QCOMPARE(prompts.messages(), QStringList("Unable to create temporary file"));
    QVERIFY(!QFile::exists(fakeBin.filePath(QStringLiteral("argv"))));
}

void TestPGPServices::outputReachesTheGlobalLog_data()
{
    QTest::addColumn<bool>("logGnuPG");
    QTest::addColumn<QByteArray>("logged");
    // Verifying passes no "--detach-sign", so the script prints just its GOODSIG line, expected
    // here between two rules.
    QTest::newRow("on") << true
                        << QByteArray(" GNUPG:--------------------------------------------------\n"
                                      " GNUPG: [GNUPG:] GOODSIG 1 x\n"
                                      " GNUPG:--------------------------------------------------\n");
    QTest::newRow("off") << false << QByteArray();
}

void TestPGPServices::outputReachesTheGlobalLog()
{
    QFETCH(bool, logGnuPG);
    QFETCH(QByteArray, logged);
    resetConfigDirectoryForTesting();
    QVERIFY(QDir().mkpath(environment->defaultConfigDirectory()));
    const QString log = environment->defaultConfigDirectory() + QStringLiteral("/Log");
    QFile::remove(log);
    // Logging is on in both rows, so the empty log of the "off" row comes from LogGnuPGOutput
    // alone.
    Config::setBool(ConfigKey::EnableLogging, true);
    Config::setBool(ConfigKey::LogGnuPGOutput, logGnuPG);

    PGP driver;
    bool good = false;
    QVERIFY(driver.verify("Hello\n", good, QByteArray(), false, nullptr));
    resetGlobalLogForTesting();
    // Each line after its "MMM dd hh:mm:ss" stamp.
    QByteArray lines;
    // A stamp such as "Jan 05 10:20:30" has 15 characters, so mid(15) starts at the space before
    // "GNUPG:". The empty piece after the last newline is skipped.
    for (const QByteArray &line : fileBytesOrEmpty(log).split('\n')) {
        if (!line.isEmpty())
            lines += line.mid(15) + '\n';
    }
    QCOMPARE(lines, logged);
}

QTEST_GUILESS_MAIN(TestPGPServices)
#include "tst_pgpservices.moc"
