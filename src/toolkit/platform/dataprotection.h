#pragma once

#include <QByteArray>
#include <QString>

// Sealing of secrets kept in the program's files (account passwords): AES-256-GCM under a
// random key of this user, kept in a file of mode 0600 under $XDG_DATA_HOME/halcotrine/
// and made on first use. The sealed form is one version byte, a fresh 12-byte IV, the
// ciphertext and the 16-byte tag, so sealing the same data twice gives different bytes.
// Both give false, and out empty, when the key cannot be had (a key file readable by
// others is refused) or, for unprotectData, when the data was not sealed with this key or
// has been altered.
bool protectData(const QByteArray &plain, QByteArray &out);
bool unprotectData(const QByteArray &sealed, QByteArray &out);

// The key file in use (resolved on each call).
QString dataProtectionKeyPath();
