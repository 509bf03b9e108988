#pragma once

#include <QByteArray>
#include <QString>

// The desktop's keyring, reached through the Secret Service on the session bus (libsecret).
// A secret of this program is found by a fixed set of attributes: the program and the
// secret's purpose. The calls block while the service works, and while it asks the user to
// unlock the keyring.
enum class SecretServiceAnswer {
    Done,        // found, stored or removed
    Missing,     // the service answered and holds no such secret
    Unavailable, // no service answered: no session bus, or nobody on it offers the service
    Refused,     // the service answered but would not unlock, hand out or take the secret
};

// The first unlocked secret stored for purpose; Done only with a secret in hand.
SecretServiceAnswer lookupSecret(const QString &purpose, QByteArray &secret, QString *error = nullptr);
// Stores the secret for purpose in the default keyring under label, replacing any before it.
SecretServiceAnswer storeSecret(const QString &purpose, const QString &label, const QByteArray &secret,
                                QString *error = nullptr);
// Removes every secret stored for purpose; Done also when there was none.
SecretServiceAnswer removeSecret(const QString &purpose, QString *error = nullptr);

// Drops the connection to the service; the next call connects again, to the session bus
// that the environment names then.
void disconnectSecretService();
