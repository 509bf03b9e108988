// The data-protection key in a real Secret Service (gnome-keyring-daemon on a bus of the
// test's own): kept there and read back, moved there from the key file of a run without
// one, and the key file when nobody on the bus offers the service. Runs without a bus, where the key
// file is used as before, are toolkit.dataprotection's.
#include "toolkit/platform/dataprotection.h"
#include "toolkit/platform/secretservice_p.h"

#include "keyringserver.h"
#include "testenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

const QString purpose = QStringLiteral("data protection key");

QStringList &said()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler previousHandler = nullptr;

void recordInfo(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtInfoMsg)
        said() << text;
    else if (previousHandler)
        previousHandler(type, context, text);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray keyringText()
{
    QByteArray secret;
    return lookupSecret(purpose, secret) == SecretServiceAnswer::Done ? secret : QByteArray();
}

} // namespace

class TestKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void noServiceOnTheBus();
    void keyKeptInKeyring();
    void keyFileMoves_data();
    void keyFileMoves();
    void keyringThatWillNotTakeTheKey();
    void keyFileOpenToOthersStays();
    void lockedKeyringGivesNothing();

private:
    // The key file as a run without a keyring leaves it, and a value sealed under it.
    QByteArray sealUnderKeyFile(const QByteArray &plain);

    TestEnvironment env;
    KeyringServer keyring;
};

void TestKeyring::initTestCase()
{
    previousHandler = qInstallMessageHandler(recordInfo);
    QVERIFY2(keyring.startBus(), qPrintable(keyring.log()));
}

void TestKeyring::init()
{
    keyring.stopKeyring();
    resetDataProtectionForTesting();
    QFile::remove(dataProtectionKeyPath());
    said().clear();
}

void TestKeyring::cleanup()
{
    // The connection to the daemon goes before the daemon does.
    resetDataProtectionForTesting();
    keyring.stopKeyring();
}

QByteArray TestKeyring::sealUnderKeyFile(const QByteArray &plain)
{
    // Nobody on the bus offers the service: the key file is made as before.
    resetDataProtectionForTesting();
    QByteArray sealed;
    if (!protectData(plain, sealed) || dataProtectionStore() != DataProtectionStore::KeyFile)
        return QByteArray();
    resetDataProtectionForTesting();
    said().clear();
    return sealed;
}

void TestKeyring::noServiceOnTheBus()
{
    QByteArray sealed;
    QVERIFY(protectData("password", sealed));
    QCOMPARE(dataProtectionStore(), DataProtectionStore::KeyFile);
    QCOMPARE(QFileInfo(dataProtectionKeyPath()).size(), 32);
    QCOMPARE(said(), QStringList{"No keyring (Secret Service) answered; passwords are protected with "
                                 "the key file " + dataProtectionKeyPath()});
    QByteArray back;
    QVERIFY(unprotectData(sealed, back));
    QCOMPARE(back, QByteArray("password"));
    // Said once a run, however often the key is used.
    QCOMPARE(said().size(), 1);
}

void TestKeyring::keyKeptInKeyring()
{
    QVERIFY2(keyring.startKeyring(), qPrintable(keyring.log()));
    QByteArray sealed;
    QVERIFY(protectData("password", sealed));
    QCOMPARE(dataProtectionStore(), DataProtectionStore::Keyring);
    QCOMPARE(said(), QStringList{"Passwords are protected with a key in the desktop's keyring"});
    // The key is the keyring's alone: 32 bytes as hexadecimal text, and no file of it.
    const QByteArray text = keyringText();
    QCOMPARE(text.size(), 64);
    QCOMPARE(QByteArray::fromHex(text).toHex(), text);
    QVERIFY(!QFile::exists(dataProtectionKeyPath()));

    // A later run reads the same key back from the keyring.
    resetDataProtectionForTesting();
    QByteArray back;
    QVERIFY(unprotectData(sealed, back));
    QCOMPARE(back, QByteArray("password"));
    QCOMPARE(keyringText(), text);
    QVERIFY(!QFile::exists(dataProtectionKeyPath()));
    // The sealed form is the one the key file gave.
    QCOMPARE(sealed.size(), 1 + 12 + 8 + 16);
    QCOMPARE(sealed.at(0), char(1));
}

void TestKeyring::keyFileMoves_data()
{
    QTest::addColumn<QString>("inKeyring"); // "" nothing, "same" the file's key, "other" another
    QTest::addColumn<bool>("fileStays");
    QTest::addColumn<QStringList>("message");
    QTest::newRow("into an empty keyring") << "" << false
        << QStringList{"Passwords are protected with a key in the desktop's keyring; it was moved there "
                       "from the key file %1"};
    QTest::newRow("left behind by a move") << "same" << false
        << QStringList{"Passwords are protected with a key in the desktop's keyring",
                       "The key file %1 was removed: the keyring holds its key"};
    QTest::newRow("beside another key") << "other" << true
        << QStringList{"Passwords are protected with a key in the desktop's keyring",
                       "The key file %1 holds another key than the keyring; it stays, and what was "
                       "sealed under it can still be opened"};
}

void TestKeyring::keyFileMoves()
{
    QFETCH(QString, inKeyring);
    QFETCH(bool, fileStays);
    QFETCH(QStringList, message);
    const QByteArray sealed = sealUnderKeyFile("sealed by the key file");
    QVERIFY(!sealed.isEmpty());
    const QByteArray fileKey = fileBytes(dataProtectionKeyPath());
    QCOMPARE(fileKey.size(), 32);
    QVERIFY2(keyring.startKeyring(), qPrintable(keyring.log()));
    QByteArray otherKey(32, '\x5a');
    if (inKeyring == QLatin1String("same"))
        QCOMPARE(storeSecret(purpose, QStringLiteral("k"), fileKey.toHex()), SecretServiceAnswer::Done);
    else if (inKeyring == QLatin1String("other"))
        QCOMPARE(storeSecret(purpose, QStringLiteral("k"), otherKey.toHex()), SecretServiceAnswer::Done);

    // The first use moves it; what the file's key sealed still opens.
    QByteArray back;
    QVERIFY(unprotectData(sealed, back));
    QCOMPARE(back, QByteArray("sealed by the key file"));
    QCOMPARE(dataProtectionStore(), DataProtectionStore::Keyring);
    for (QString &line : message)
        line.replace(QLatin1String("%1"), dataProtectionKeyPath());
    QCOMPARE(said(), message);
    QCOMPARE(QFile::exists(dataProtectionKeyPath()), fileStays);
    QCOMPARE(keyringText(), (inKeyring == QLatin1String("other") ? otherKey : fileKey).toHex());

    // New values are sealed under the keyring's key, and a later run opens both.
    QByteArray fresh;
    QVERIFY(protectData("sealed later", fresh));
    resetDataProtectionForTesting();
    QVERIFY(unprotectData(sealed, back));
    QCOMPARE(back, QByteArray("sealed by the key file"));
    QVERIFY(unprotectData(fresh, back));
    QCOMPARE(back, QByteArray("sealed later"));
    if (fileStays) {
        // Only the keyring's key opens what was sealed after the move.
        QVERIFY(QFile::remove(dataProtectionKeyPath()));
        resetDataProtectionForTesting();
        QVERIFY(unprotectData(fresh, back));
        QVERIFY(!unprotectData(sealed, back));
    }
}

void TestKeyring::keyringThatWillNotTakeTheKey()
{
    const QByteArray sealed = sealUnderKeyFile("kept in the file");
    QVERIFY(!sealed.isEmpty());
    const QByteArray fileKey = fileBytes(dataProtectionKeyPath());
    QVERIFY2(keyring.startKeyring(), qPrintable(keyring.log()));
    QVERIFY(keyring.lockKeyrings());
    // A locked keyring holds no key that can be seen, and takes none without a prompt this
    // bus cannot show: the key stays in its file, which is not removed.
    QByteArray back;
    QVERIFY(unprotectData(sealed, back));
    QCOMPARE(back, QByteArray("kept in the file"));
    QCOMPARE(dataProtectionStore(), DataProtectionStore::KeyFile);
    QCOMPARE(fileBytes(dataProtectionKeyPath()), fileKey);
    QCOMPARE(said().size(), 1);
    QVERIFY2(said().constFirst().startsWith("The keyring did not take the key ("), qPrintable(said().join('\n')));
    QVERIFY(said().constFirst().endsWith("); passwords are protected with the key file " + dataProtectionKeyPath()));
}

// A key file that others may read is refused as it was before: not moved, not removed.
void TestKeyring::keyFileOpenToOthersStays()
{
    const QByteArray sealed = sealUnderKeyFile("sealed by the key file");
    QVERIFY(!sealed.isEmpty());
    QVERIFY(QFile::setPermissions(dataProtectionKeyPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                               | QFileDevice::ReadOther));
    QVERIFY2(keyring.startKeyring(), qPrintable(keyring.log()));
    QByteArray back;
    QVERIFY(!unprotectData(sealed, back));
    QCOMPARE(dataProtectionStore(), DataProtectionStore::KeyFile);
    QVERIFY(QFile::exists(dataProtectionKeyPath()));
    QByteArray secret;
    QCOMPARE(lookupSecret(purpose, secret), SecretServiceAnswer::Missing);
    QCOMPARE(said(), QStringList{"The key file " + dataProtectionKeyPath()
                                 + " is open to others or damaged: it is not moved into the keyring, and "
                                   "what it sealed cannot be opened"});
}

void TestKeyring::lockedKeyringGivesNothing()
{
    QVERIFY2(keyring.startKeyring(), qPrintable(keyring.log()));
    QByteArray sealed;
    QVERIFY(protectData("password", sealed));
    const QByteArray text = keyringText();
    QVERIFY(keyring.lockKeyrings());
    resetDataProtectionForTesting();
    said().clear();
    // The key is there but cannot be had: nothing opens, nothing is sealed, and no new key
    // is made in its place, in the keyring or in a file.
    QByteArray back;
    QVERIFY(!unprotectData(sealed, back));
    QVERIFY(!protectData("other", back));
    QVERIFY(back.isEmpty());
    QCOMPARE(dataProtectionStore(), DataProtectionStore::Keyring);
    QVERIFY(!QFile::exists(dataProtectionKeyPath()));
    QCOMPARE(said().size(), 1);
    QVERIFY2(said().constFirst().startsWith("The desktop's keyring did not give out the key ("),
             qPrintable(said().join('\n')));
    // Unlocked again (the daemon restarted on the same keyrings), it holds the key it held.
    resetDataProtectionForTesting();
    QVERIFY2(keyring.startKeyring(false), qPrintable(keyring.log()));
    QCOMPARE(keyringText(), text);
    QVERIFY(unprotectData(sealed, back));
    QCOMPARE(back, QByteArray("password"));
}

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
