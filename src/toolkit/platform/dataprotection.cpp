/*
 * Encrypts and decrypts byte strings with OpenSSL under the keys that loadProtectionKey and
 * olderProtectionKey hand out. protectData builds the whole sealed buffer in place and openSealed
 * takes the same layout apart, so offsets, sizes and the order of the cipher calls must change in
 * both together.
 */
#include "toolkit/platform/dataprotection.h"

#include "toolkit/platform/dataprotectionkey_p.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

constexpr char sealVersion = 1;
constexpr int ivSize = 12;
constexpr int tagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The GCM tag decides: data sealed under another key, or altered, does not open.
bool openSealed(const QByteArray &sealed, const ProtectionKey &key, QByteArray &out)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(sealed.constData());
    const unsigned char *iv = bytes + 1;
    const unsigned char *cipher = iv + ivSize;
    // The fixed parts take 1 + 12 + 16 = 29 bytes, so 39 sealed bytes hold 10 of ciphertext.
    // unprotectData has checked for at least 29, which keeps this from going negative.
    const int cipherSize = int(sealed.size()) - 1 - ivSize - tagSize;
    QByteArray plain(cipherSize, '\0');
    auto *target = reinterpret_cast<unsigned char *>(plain.data());
    QByteArray tag(reinterpret_cast<const char *>(cipher + cipherSize), tagSize);
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int length = 0;
    int finalLength = 0;
    // The IV length has to be set before the IV is given. The version byte goes in without an
    // output buffer, as authenticated data, just as when sealing; the ciphertext call then
    // overwrites length. The tag must be set before the final call, which checks it.
    const bool opened =
        context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, ivSize, nullptr) == 1
        && EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.bytes, iv) == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &length, bytes, 1) == 1
        && EVP_DecryptUpdate(context.get(), target, &length, cipher, cipherSize) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), target + length, &finalLength) == 1;
    // Decryption has filled the buffer before the tag is checked, so on failure it is wiped and
    // out is left as it was.
    if (!opened) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return false;
    }
    plain.truncate(length + finalLength);
    out = plain;
    return true;
}

} // namespace

bool protectData(const QByteArray &plain, QByteArray &out)
{
    out.clear();
    ProtectionKey key;
    if (!loadProtectionKey(key))
        return false;
    QByteArray sealed(1 + ivSize + plain.size() + tagSize, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(sealed.data());
    bytes[0] = sealVersion;
    unsigned char *iv = bytes + 1;
    unsigned char *cipher = iv + ivSize;
    // A repeated IV under the same key would break both GCM's secrecy and its tag, hence a random
    // one for each call.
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
    ProtectionKey key;
    if (!loadProtectionKey(key))
        return false;
    if (openSealed(sealed, key, out))
        return true;
    // The older key replaces the first one in key, and is tried only after that one was loaded and
    // did not open the data.
    return olderProtectionKey(key) && openSealed(sealed, key, out);
}
