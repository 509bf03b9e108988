#pragma once

#include <QByteArray>
#include <QString>

// Sealing of secrets kept in the program's files (account passwords): AES-256-GCM under a
// random key of this user. The sealed form is one version byte, a fresh 12-byte IV, the
// ciphertext and the 16-byte tag, so sealing the same data twice gives different bytes.
//
// The key lives in the desktop's keyring (the Secret Service) when one answers at the first
// use in a run: a key file left from a run without one moves into it and is removed once the
// keyring gives the key back. Without a keyring (a headless session) it is kept in a file of
// mode 0600 under $XDG_DATA_HOME/halcotrine/, made on first use. Which of the two holds the
// key, and what moved, is said once a run (terminal and global log).
//
// Both give false, and out empty, when the key cannot be had (a key file readable by others
// is refused, a keyring that stays locked gives nothing) or, for unprotectData, when the
// data was not sealed with this key or has been altered.
bool protectData(const QByteArray &plain, QByteArray &out);
bool unprotectData(const QByteArray &sealed, QByteArray &out);

enum class DataProtectionStore { Keyring, KeyFile };
// Where the key of this run lives, decided (and said) at the first call of any of these.
DataProtectionStore dataProtectionStore();

// The key file, in use or to be moved (resolved on each call).
QString dataProtectionKeyPath();

// Forgets the choice of store and the key in hand, and the connection to the keyring.
void resetDataProtectionForTesting();
