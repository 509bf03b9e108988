// Account passwords when the desktop's keyring (a real gnome-keyring-daemon on a bus of the
// test's own) comes to hold the protection key: an accounts file sealed under the key file
// of a run without a keyring still opens, the key file goes, and the file's format stays.
#include "accountsfixture.h"
#include "keyringserver.h"

#include "accounts/accountsfile.h"
#include "toolkit/platform/dataprotection.h"
#include "toolkit/util/showmessage.h"

#include <QTest>

#include <memory>

using namespace accountsfixture;

class TestAccountsKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keyFileRunThenKeyring();
    void lockedKeyringKeepsSealedPasswords();

private:
    // Two accounts with passwords, saved in a run without a keyring.
    QByteArray savedUnderKeyFile();
    QString indexPath() const { return configFile(QStringLiteral("Accounts/Index")); }

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    KeyringServer keyring;
};

void TestAccountsKeyring::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
    QVERIFY2(keyring.startBus(), qPrintable(keyring.log()));
}

void TestAccountsKeyring::init()
{
    resetAccounts();
    keyring.stopKeyring();
    resetDataProtectionForTesting();
    QFile::remove(dataProtectionKeyPath());
    messages->clear();
}

void TestAccountsKeyring::cleanup()
{
    resetAccounts();
    resetDataProtectionForTesting();
    keyring.stopKeyring();
}

QByteArray TestAccountsKeyring::savedUnderKeyFile()
{
    accountStore().setLastId(1);
    makeAccount(QStringLiteral("Mail"), AccountType::POP3, 1, 0, QStringLiteral("imap.example"),
                QStringLiteral("joe"), QStringLiteral("s3cr\xe9t"));
    makeAccount(QStringLiteral("Out"), AccountType::SMTP, 2, 0, QStringLiteral("smtp.example"),
                QStringLiteral("joe"), QStringLiteral("other secret"));
    accountStore().setDirty(true);
    if (!writeAccounts() || dataProtectionStore() != DataProtectionStore::KeyFile)
        return QByteArray();
    resetAccounts();
    resetDataProtectionForTesting();
    return readBytes(indexPath());
}

void TestAccountsKeyring::keyFileRunThenKeyring()
{
    const QByteArray saved = savedUnderKeyFile();
    QVERIFY(saved.contains("{aesgcm}"));
    QVERIFY(QFile::exists(dataProtectionKeyPath()));
    QVERIFY2(keyring.startKeyring(), qPrintable(keyring.log()));

    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().accounts().size(), 2);
    QCOMPARE(accountStore().accounts().at(0)->password(), QStringLiteral("s3cr\xe9t"));
    QCOMPARE(accountStore().accounts().at(1)->password(), QStringLiteral("other secret"));
    QVERIFY(accountStore().accounts().at(0)->loggedIn);
    QVERIFY(accountStore().accounts().at(1)->loggedIn);
    QVERIFY(messages->reports().isEmpty());
    QCOMPARE(dataProtectionStore(), DataProtectionStore::Keyring);
    QVERIFY(!QFile::exists(dataProtectionKeyPath()));
    // Reading changed nothing in the file: what it holds is sealed as before.
    QCOMPARE(readBytes(indexPath()), saved);

    // Saved and read again in a later run, with the key only in the keyring.
    accountStore().setDirty(true);
    QVERIFY(writeAccounts());
    QVERIFY(readBytes(indexPath()) != saved);
    resetAccounts();
    resetDataProtectionForTesting();
    QVERIFY(readAccounts(false));
    QCOMPARE(accountStore().accounts().at(0)->password(), QStringLiteral("s3cr\xe9t"));
    QCOMPARE(accountStore().accounts().at(1)->password(), QStringLiteral("other secret"));
    QVERIFY(!QFile::exists(dataProtectionKeyPath()));
}

void TestAccountsKeyring::lockedKeyringKeepsSealedPasswords()
{
    QVERIFY2(keyring.startKeyring(), qPrintable(keyring.log()));
    accountStore().setLastId(1);
    makeAccount(QStringLiteral("Mail"), AccountType::POP3, 1, 0, QStringLiteral("imap.example"),
                QStringLiteral("joe"), QStringLiteral("s3cr\xe9t"));
    accountStore().setDirty(true);
    QVERIFY(writeAccounts());
    const QByteArray saved = readBytes(indexPath());
    resetAccounts();
    resetDataProtectionForTesting();
    QVERIFY(keyring.lockKeyrings());

    // The keyring will not give the key out: the user is told, asked for the password when
    // it is needed, and the sealed password is written back as it was.
    QVERIFY(readAccounts(false));
    QVERIFY(!accountStore().accounts().first()->loggedIn);
    QVERIFY(accountStore().accounts().first()->password().isEmpty());
    QCOMPARE(messages->reports().size(), 1);
    QCOMPARE(messages->reports().first().level, int(MessageWarning));
    accountStore().setDirty(true);
    QVERIFY(writeAccounts());
    QCOMPARE(readBytes(indexPath()).split('\n').value(1), saved.split('\n').value(1));
    QVERIFY(!QFile::exists(dataProtectionKeyPath()));
}

QTEST_GUILESS_MAIN(TestAccountsKeyring)
#include "tst_accountskeyring.moc"
