#include "toolkit/platform/dataprotection.h"

#include "toolkit/util/safewrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char sealVersion = 1;
constexpr int keySize = 32;
constexpr int ivSize = 12;
constexpr int tagSize = 16;

// Wipes the key from memory when it goes out of scope.
struct KeyBytes
{
    unsigned char bytes[keySize] = {};
    ~KeyBytes() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Reads the key only from a regular file of our own that nobody else may read or write.
bool readKeyFile(const QByteArray &path, KeyBytes &key, bool &missing)
{
    missing = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        return false;
    }
    struct stat info = {};
    bool good = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
                && (info.st_mode & 077) == 0 && info.st_size == keySize;
    ssize_t got = 0;
    while (good && got < keySize) {
        const ssize_t n = ::read(fd, key.bytes + got, keySize - got);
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
    KeyBytes key;
    if (RAND_bytes(key.bytes, keySize) != 1)
        return false;
    const QString staging = path + QStringLiteral(".new%1").arg(QCoreApplication::applicationPid());
    QByteArray data(reinterpret_cast<const char *>(key.bytes), keySize);
    const bool written = writeFileSafely(staging, data, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    OPENSSL_cleanse(data.data(), data.size());
    if (!written)
        return false;
    const bool linked = ::link(QFile::encodeName(staging).constData(), QFile::encodeName(path).constData()) == 0
                        || errno == EEXIST;
    QFile::remove(staging);
    return linked;
}

bool loadKey(KeyBytes &key)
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

} // namespace

QString dataProtectionKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/halcotrine/protection.key");
}

bool protectData(const QByteArray &plain, QByteArray &out)
{
    out.clear();
    KeyBytes key;
    if (!loadKey(key))
        return false;
    QByteArray sealed(1 + ivSize + plain.size() + tagSize, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(sealed.data());
    bytes[0] = sealVersion;
    unsigned char *iv = bytes + 1;
    unsigned char *cipher = iv + ivSize;
    if (RAND_bytes(iv, ivSize) != 1)
        return false;
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The version byte is authenticated too, so it cannot be changed to mislead a later reader.
    const bool sealedOk =
        context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, ivSize, nullptr) == 1
        && EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.bytes, iv) == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &length, bytes, 1) == 1
        && EVP_EncryptUpdate(context.get(), cipher, &length,
                             reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1
        && EVP_EncryptFinal_ex(context.get(), cipher + length, &finalLength) == 1
        && length + finalLength == plain.size()
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, cipher + plain.size()) == 1;
    if (!sealedOk)
        return false;
    out = sealed;
    return true;
}

bool unprotectData(const QByteArray &sealed, QByteArray &out)
{
    out.clear();
    if (sealed.size() < 1 + ivSize + tagSize || sealed[0] != sealVersion)
        return false;
    KeyBytes key;
    if (!loadKey(key))
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(sealed.constData());
    const unsigned char *iv = bytes + 1;
    const unsigned char *cipher = iv + ivSize;
    const int cipherSize = int(sealed.size()) - 1 - ivSize - tagSize;
    QByteArray plain(cipherSize, '\0');
    auto *target = reinterpret_cast<unsigned char *>(plain.data());
    QByteArray tag(reinterpret_cast<const char *>(cipher + cipherSize), tagSize);
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    const bool opened =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, ivSize, nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.bytes, iv) == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &length, bytes, 1) == 1
        && EVP_DecryptUpdate(context.get(), target, &length, cipher, cipherSize) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), target + length, &finalLength) == 1;
    if (!opened) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return false;
    }
    plain.truncate(length + finalLength);
    out = plain;
    return true;
}
