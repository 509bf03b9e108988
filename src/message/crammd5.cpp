/*
 * Computes the client's reply to a CRAM-MD5 login challenge, using OpenSSL for the keyed digest.
 */
#include "message/crammd5.h"

#include "message/transferencoding.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

QByteArray cramMD5Response(const QByteArray &challenge, const QString &user, const QString &password)
{
    // The digest covers the decoded bytes, not the base64 text; trimming drops a line end left on
    // the challenge.
    const QByteArray decoded = QByteArray::fromBase64(challenge.trimmed());
    const QByteArray key = password.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    // An empty result means that OpenSSL could not compute the digest.
    if (!HMAC(EVP_md5(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(decoded.constData()),
              size_t(decoded.size()), digest, &digestLength))
        return QByteArray();
    // The 16 bytes of the digest become 32 hex digits.
    const QByteArray hex = QByteArray(reinterpret_cast<const char *>(digest), int(digestLength)).toHex();
    return encodeBase64(user.toUtf8() + ' ' + hex, true);
}
