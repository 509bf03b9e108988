/*
 * Checks that certificates from a file named in an environment variable are added to the
 * authorities trusted by Qt's default TLS configuration. That configuration is shared by the whole
 * process, so the tests depend on each other: the two that expect no change run first, and the one
 * that adds the certificate runs last. Qt Test calls the slots in the order of their declaration.
 */
#include "toolkit/platform/extratrust.h"

#include "testenvironment.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

#include <algorithm>

namespace {

// A certificate in PEM form, written to a file by certificatesAreAdded() and then looked for by
// its common name.
const char testAuthority[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIBjjCCATOgAwIBAgIUeCeZIWllTdVDavNn4lt/uUs6+pAwCgYIKoZIzj0EAwIw\n"
    "GzEZMBcGA1UEAwwQU29ydmVsbGUgVGVzdCBDQTAgFw0yNjEyMTUwNTIzMzZaGA8y\n"
    "MTI2MTEyMTA1MjMzNlowGzEZMBcGA1UEAwwQU29ydmVsbGUgVGVzdCBDQTBZMBMG\n"
    "ByqGSM49AgEGCCqGSM49AwEHA0IABDVxop5rsgYBbzU88szNimNK43G+oLFHX1Xb\n"
    "MFsAvgJiJF8ril642h02gU8ECgRaXUw8TciaREeZiwt0k804V/mjUzBRMB0GA1Ud\n"
    "DgQWBBRZIwYTzXzAE8ZgebhCc0rzfS7ByzAfBgNVHSMEGDAWgBRZIwYTzXzAE8Zg\n"
    "ebhCc0rzfS7ByzAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0kAMEYCIQCg\n"
    "YtSTnykA5LLp6vqJdh8KUMdGoEmJ35G6jx04AXY3TAIhAOdDeZpyw4LPgq0gpCZx\n"
    "oWfYhsTiSnIUe1mr7eJBSEFO\n"
    "-----END CERTIFICATE-----\n";

// Looks in the default configuration, from which new connections take their authorities. A subject
// can hold several common names, so subjectInfo() gives a list, and contains() needs one entry
// equal to the whole name.
bool trusted(const QString &commonName)
{
    for (const QSslCertificate &certificate : QSslConfiguration::defaultConfiguration().caCertificates()) {
        if (certificate.subjectInfo(QSslCertificate::CommonName).contains(commonName))
            return true;
    }
    return false;
}

} // namespace

class ExtraTrustTest : public QObject
{
    Q_OBJECT

private slots:
    void unsetVariableChangesNothing();
    void unusableFilesFail_data();
    void unusableFilesFail();
    // Must stay the last slot: the added authority remains trusted, and the other tests would then
    // find it.
    void certificatesAreAdded();

private:
    TestEnvironment env;
};

void ExtraTrustTest::unsetVariableChangesNothing()
{
    qunsetenv("SORVELLE_EXTRA_CA_FILE");
    const int before = QSslConfiguration::defaultConfiguration().caCertificates().size();
    // An unset variable is no error: the call succeeds and adds nothing.
    QVERIFY(installExtraTrustFromEnvironment());
    QCOMPARE(QSslConfiguration::defaultConfiguration().caCertificates().size(), before);
}

void ExtraTrustTest::unusableFilesFail_data()
{
    QTest::addColumn<QByteArray>("contents"); // empty: no file at all
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("no certificate in it") << QByteArray("not a certificate\n");
}

void ExtraTrustTest::unusableFilesFail()
{
    QFETCH(QByteArray, contents);
    const QString path = env.root() + QStringLiteral("/extra-ca.pem");
    // Both tests use this path, so a file left by an earlier row has to go before the "missing
    // file" row can mean what it says.
    QFile::remove(path);
    if (!contents.isEmpty()) {
        // The inner scope closes the file and so writes out its buffer before the function under
        // test reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(path));
    QVERIFY(!installExtraTrustFromEnvironment());
    QVERIFY(!trusted(QStringLiteral("Sorvelle Test CA")));
}

void ExtraTrustTest::certificatesAreAdded()
{
    const QString path = env.root() + QStringLiteral("/extra-ca.pem");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(testAuthority);
    // The QFile object lives on, so it is closed by hand; otherwise the text might still sit in
    // its buffer.
    file.close();
    qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(path));
    // Shows that the authority is absent beforehand, so its presence below must come from the
    // call.
    QVERIFY(!trusted(QStringLiteral("Sorvelle Test CA")));
    QVERIFY(installExtraTrustFromEnvironment());
    QVERIFY(trusted(QStringLiteral("Sorvelle Test CA")));
    // Verification itself stays on.
    QCOMPARE(QSslConfiguration::defaultConfiguration().peerVerifyMode(), QSslSocket::AutoVerifyPeer);
    // Connections made outside Qt trust the same: the system's authorities and the added one.
    const QList<QSslCertificate> all = trustedCaCertificates();
    for (const QSslCertificate &system : QSslConfiguration::systemCaCertificates())
        QVERIFY(all.contains(system));
    QVERIFY(std::any_of(all.cbegin(), all.cend(), [](const QSslCertificate &c) {
        return c.subjectInfo(QSslCertificate::CommonName).contains(QStringLiteral("Sorvelle Test CA"));
    }));
}

QTEST_GUILESS_MAIN(ExtraTrustTest)
#include "tst_extratrust.moc"
