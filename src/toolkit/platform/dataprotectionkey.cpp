#include "toolkit/platform/dataprotection.h"

#include "toolkit/platform/dataprotectionkey_p.h"
#include "toolkit/platform/secretservice_p.h"
#include "toolkit/util/globallog.h"
#include "toolkit/util/safewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {



QString keyPurpose()
{
    return QStringLiteral("data protection key");
}

// Reads the key only from a regular file of our own that nobody else may read or write.
bool readKeyFile(const QByteArray &path, ProtectionKey &key, bool &missing)
{
    missing = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    struct stat info = {};
    bool good = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
                && (info.st_mode & 077) == 0 && info.st_size == protectionKeySize;
    ssize_t got = 0;
    while (good && got < protectionKeySize) {
        const ssize_t n = ::read(fd, key.bytes + got, protectionKeySize - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            good = false;
        else
            got += n;
    }
    ::close(fd);
    return good;
}

// The new key is written completely under a name of its own and then linked into place:
// a crash never leaves a short key, and when another process made one meanwhile, that one
// is used, so nothing is sealed under a key that is then replaced.
bool createKeyFile(const QString &path)
{
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().exists(directory)) {
        if (!QDir().mkpath(directory))
            return false;
        QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner);
    }
    ProtectionKey key;
    if (RAND_bytes(key.bytes, protectionKeySize) != 1)
        return false;
    const QString staging = path + QStringLiteral(".new%1").arg(QCoreApplication::applicationPid());
    QByteArray data(reinterpret_cast<const char *>(key.bytes), protectionKeySize);
    const bool written = writeFileSafely(staging, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    OPENSSL_cleanse(data.data(), data.size());
    if (!written)
        return false;
    const bool linked = ::link(QFile::encodeName(staging).constData(), QFile::encodeName(path).constData()) == 0
                        || errno == EEXIST;
    QFile::remove(staging);
    return linked;
}

bool loadKeyFile(ProtectionKey &key)
{
    const QString path = dataProtectionKeyPath();
    const QByteArray encoded = QFile::encodeName(path);
    bool missing = false;
    if (readKeyFile(encoded, key, missing))
        return true;
    if (!missing || !createKeyFile(path))
        return false;
    return readKeyFile(encoded, key, missing);
}

QString said(const char *text)
{
    return QCoreApplication::translate("DataProtection", text);
}

// The choice of store, and anything moved between them, is said once a run: on the terminal
// and in the global log.
void announce(const QString &text)
{
    qInfo("%s", text.toLocal8Bit().constData());
    globalLog(text);
}

QByteArray keyText(const ProtectionKey &key)
{
    return QByteArray(reinterpret_cast<const char *>(key.bytes), protectionKeySize).toHex();
}

bool keyFromText(const QByteArray &text, ProtectionKey &key)
{
    if (text.size() != 2 * protectionKeySize)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    QByteArray bytes = QByteArray::fromHex(text);
    std::memcpy(key.bytes, bytes.constData(), protectionKeySize);
    OPENSSL_cleanse(bytes.data(), bytes.size());
    return true;
}

bool sameKey(const ProtectionKey &a, const ProtectionKey &b)
{
    return CRYPTO_memcmp(a.bytes, b.bytes, protectionKeySize) == 0;
}

// Where the key of this run lives, decided at its first use.
struct KeyChoice
{
    bool decided = false;
    DataProtectionStore store = DataProtectionStore::KeyFile;
    // With the keyring: its key in hand; false when the keyring would not give it out, and
    // then nothing is sealed or opened this run.
    bool haveKey = false;
    ProtectionKey key;
    // A key file left beside the keyring that holds another key: values sealed under it
    // still open.
    bool haveOlderKey = false;
    ProtectionKey olderKey;
};

KeyChoice &choice()
{
    static KeyChoice c;
    return c;
}

void useKeyring(KeyChoice &c, const ProtectionKey &key)
{
    c.store = DataProtectionStore::Keyring;
    c.haveKey = true;
    std::memcpy(c.key.bytes, key.bytes, protectionKeySize);
}

void useKeyFile(KeyChoice &c, const QString &why)
{
    c.store = DataProtectionStore::KeyFile;
    announce(why);
}

// Found in the keyring: a key file of the same key is what a move left behind before it
// could remove it; a file of another key holds values sealed before, and stays.
void retireKeyFile(KeyChoice &c)
{
    const QString path = dataProtectionKeyPath();
    ProtectionKey fileKey;
    bool missing = false;
    if (!readKeyFile(QFile::encodeName(path), fileKey, missing)) {
        if (!missing)
            announce(said("The key file %1 cannot be read and stays where it is").arg(path));
        return;
    }
    if (sameKey(fileKey, c.key)) {
        if (QFile::remove(path))
            announce(said("The key file %1 was removed: the keyring holds its key").arg(path));
        return;
    }
    c.haveOlderKey = true;
    std::memcpy(c.olderKey.bytes, fileKey.bytes, protectionKeySize);
    announce(said("The key file %1 holds another key than the keyring; it stays, and what was "
                  "sealed under it can still be opened").arg(path));
}

// Stores the key in the keyring and reads it back: only a keyring that gives the same key
// back holds it.
bool keyringTakes(const ProtectionKey &key, QString &error)
{
    const QByteArray text = keyText(key);
    if (storeSecret(keyPurpose(), said("Sorvelle data protection key"), text, &error)
        != SecretServiceAnswer::Done)
        return false;
    QByteArray back;
    ProtectionKey stored;
    const bool held = lookupSecret(keyPurpose(), back, &error) == SecretServiceAnswer::Done
                      && keyFromText(back, stored) && sameKey(stored, key);
    OPENSSL_cleanse(back.data(), back.size());
    if (!held && error.isEmpty())
        error = said("it gave another key back");
    return held;
}

// The keyring answered and holds no key: the key file's moves in, or a new one is made there.
void adoptOrCreate(KeyChoice &c)
{
    const QString path = dataProtectionKeyPath();
    ProtectionKey key;
    bool missing = false;
    QString error;
    if (readKeyFile(QFile::encodeName(path), key, missing)) {
        if (!keyringTakes(key, error)) {
            useKeyFile(c, said("The keyring did not take the key (%1); passwords are protected with "
                               "the key file %2").arg(error, path));
            return;
        }
        useKeyring(c, key);
        if (QFile::remove(path))
            announce(said("Passwords are protected with a key in the desktop's keyring; it was moved "
                          "there from the key file %1").arg(path));
        else
            announce(said("Passwords are protected with a key in the desktop's keyring; the key file "
                          "%1 it was moved from could not be removed").arg(path));
        return;
    }
    if (!missing) {
        // A key file readable by others, or damaged, is refused as before, and not moved.
        useKeyFile(c, said("The key file %1 is open to others or damaged: it is not moved into the "
                           "keyring, and what it sealed cannot be opened").arg(path));
        return;
    }
    if (RAND_bytes(key.bytes, protectionKeySize) != 1 || !keyringTakes(key, error)) {
        useKeyFile(c, said("The keyring did not take a new key (%1); passwords are protected with "
                           "the key file %2").arg(error, path));
        return;
    }
    useKeyring(c, key);
    announce(said("Passwords are protected with a key in the desktop's keyring"));
}

KeyChoice &decidedChoice()
{
    KeyChoice &c = choice();
    if (c.decided)
        return c;
    c.decided = true;
    QByteArray secret;
    QString error;
    switch (lookupSecret(keyPurpose(), secret, &error)) {
    case SecretServiceAnswer::Unavailable:
        useKeyFile(c, said("No keyring (Secret Service) answered; passwords are protected with the "
                           "key file %1").arg(dataProtectionKeyPath()));
        break;
    case SecretServiceAnswer::Refused:
        c.store = DataProtectionStore::Keyring;
        announce(said("The desktop's keyring did not give out the key (%1); saved passwords cannot "
                      "be opened or sealed in this run").arg(error));
        break;
    case SecretServiceAnswer::Done: {
        ProtectionKey key;
        c.store = DataProtectionStore::Keyring;
        if (!keyFromText(secret, key)) {
            announce(said("The key in the desktop's keyring is damaged; saved passwords cannot be "
                          "opened or sealed in this run"));
            break;
        }
        useKeyring(c, key);
        announce(said("Passwords are protected with a key in the desktop's keyring"));
        retireKeyFile(c);
        break;
    }
    case SecretServiceAnswer::Missing:
        adoptOrCreate(c);
        break;
    }
    OPENSSL_cleanse(secret.data(), secret.size());
    return c;
}

} // namespace

QString dataProtectionKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/halcotrine/protection.key");
}

bool loadProtectionKey(ProtectionKey &key)
{
    const KeyChoice &c = decidedChoice();
    if (c.store == DataProtectionStore::KeyFile)
        return loadKeyFile(key);
    if (!c.haveKey)
        return false;
    std::memcpy(key.bytes, c.key.bytes, protectionKeySize);
    return true;
}

bool olderProtectionKey(ProtectionKey &key)
{
    const KeyChoice &c = choice();
    if (!c.decided || c.store != DataProtectionStore::Keyring || !c.haveOlderKey)
        return false;
    std::memcpy(key.bytes, c.olderKey.bytes, protectionKeySize);
    return true;
}

DataProtectionStore dataProtectionStore()
{
    return decidedChoice().store;
}

void resetDataProtectionForTesting()
{
    KeyChoice &c = choice();
    c.decided = false;
    c.store = DataProtectionStore::KeyFile;
    c.haveKey = false;
    c.haveOlderKey = false;
    OPENSSL_cleanse(c.key.bytes, protectionKeySize);
    OPENSSL_cleanse(c.olderKey.bytes, protectionKeySize);
    disconnectSecretService();
}
