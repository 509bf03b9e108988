#pragma once

#include <QList>
#include <QSslCertificate>

// Adds the certificates of the PEM file named by SORVELLE_EXTRA_CA_FILE to the CA
// certificates of Qt's default TLS configuration (Qt does not read SSL_CERT_FILE), so that
// tests can trust a server certificate of their own. Certificate and host-name checks stay
// as they are. Call once at start-up, before the first connection. True when the variable
// is unset or its file gave at least one certificate.
bool installExtraTrustFromEnvironment();

// The CA certificates every TLS connection of the program trusts: the system's and those
// added above. For connections made outside Qt (the LDAP library), which must trust the same.
QList<QSslCertificate> trustedCaCertificates();
