/*
 * Adds CA certificates from a PEM file to Qt's default TLS configuration, and lists the system's
 * certificates together with that configuration's for code that needs them explicitly.
 */
#include "toolkit/platform/extratrust.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

bool installExtraTrustFromEnvironment()
{
    const QByteArray name = qgetenv("SORVELLE_EXTRA_CA_FILE");
    if (name.isEmpty())
        return true;
    QFile file(QFile::decodeName(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    // This is a copy: the additions count only once it is set back as the default, and sockets
    // that already exist keep their own configuration.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

QList<QSslCertificate> trustedCaCertificates()
{
    // Qt reads the system's certificates on demand, so the default configuration's own list
    // holds only what was added to it.
    QList<QSslCertificate> trusted = QSslConfiguration::systemCaCertificates();
    // A certificate found in both lists is taken once.
    for (const QSslCertificate &certificate : QSslConfiguration::defaultConfiguration().caCertificates())
        if (!trusted.contains(certificate))
            trusted << certificate;
    return trusted;
}
