#include "message/gpgstatus.h"

#include <QList>

namespace {

// gpg's libgpg-error code for a bad passphrase; the value in FAILURE/ERROR lines carries
// the error source in its high bits.
constexpr unsigned BadPassphraseCode = 11;

QString decodeStatusText(const QByteArray &text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

GpgSignature::Trust trustOf(const QByteArray &word)
{
    if (word == "TRUST_UNDEFINED")
        return GpgSignature::TrustUndefined;
    if (word == "TRUST_NEVER")
        return GpgSignature::TrustNever;
    if (word == "TRUST_MARGINAL")
        return GpgSignature::TrustMarginal;
    if (word == "TRUST_FULLY")
        return GpgSignature::TrustFully;
    if (word == "TRUST_ULTIMATE")
        return GpgSignature::TrustUltimate;
    return GpgSignature::TrustUnknown;
}

void takeKeyAndUser(GpgSignature &signature, const QList<QByteArray> &words,
                    const QByteArray &line)
{
    signature.keyId = QString::fromLatin1(words.value(2));
    // The user ID is the rest of the line after the key id and may hold blanks.
    if (words.size() > 3) {
        const qsizetype userAt = words.at(0).size() + words.at(1).size() + words.at(2).size() + 3;
        signature.userId = decodeStatusText(line.mid(userAt));
    }
}

} // namespace

QString micalgForHash(int algorithm)
{
    switch (algorithm) {
    case 2: return QStringLiteral("pgp-sha1");
    case 8: return QStringLiteral("pgp-sha256");
    case 9: return QStringLiteral("pgp-sha384");
    case 10: return QStringLiteral("pgp-sha512");
    case 11: return QStringLiteral("pgp-sha224");
    default: return QString();
    }
}

GpgStatus parseGpgStatus(const QByteArray &output)
{
    GpgStatus status;
    for (QByteArray line : output.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith("[GNUPG:] "))
            continue;
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 2)
            continue;
        const QByteArray &word = words.at(1);
        GpgSignature &signature = status.signature;
        if (word == "NO_SECKEY") {
            status.errorCode = 3;
        } else if (word == "NO_PUBKEY") {
            status.errorCode = 7;
        } else if (word == "BAD_PASSPHRASE") {
            status.badPassphrase = true;
        } else if (word == "INV_RECP") {
            status.errorCode = 5;
        } else if (word == "BADSIG") {
            status.errorCode = 6;
            signature.bad = true;
            signature.good = false;
            takeKeyAndUser(signature, words, line);
        } else if (word == "FAILURE" || word == "ERROR") {
            bool ok = false;
            const unsigned value = words.value(3).toUInt(&ok);
            if (ok && (value & 0xFFFF) == BadPassphraseCode)
                status.badPassphrase = true;
        } else if (word == "GOODSIG") {
            signature.good = true;
            takeKeyAndUser(signature, words, line);
        } else if (word == "EXPKEYSIG") {
            signature.good = true;
            signature.keyExpired = true;
            takeKeyAndUser(signature, words, line);
        } else if (word == "REVKEYSIG") {
            signature.good = true;
            signature.keyRevoked = true;
            takeKeyAndUser(signature, words, line);
        } else if (word == "EXPSIG") {
            signature.good = true;
            signature.signatureExpired = true;
            takeKeyAndUser(signature, words, line);
        } else if (word == "VALIDSIG") {
            signature.fingerprint = QString::fromLatin1(words.value(2));
            // Fields: fpr date timestamp expire version reserved pubkey-algo hash-algo class
            // primary-fpr; the primary key's fingerprint is the eleventh word after the tag.
            signature.primaryFingerprint = words.size() > 11 ? QString::fromLatin1(words.at(11))
                                                             : signature.fingerprint;
        } else if (word.startsWith("TRUST_")) {
            signature.trust = trustOf(word);
        } else if (word == "DECRYPTION_OKAY") {
            status.decryptionOkay = true;
        } else if (word == "SIG_CREATED") {
            // Fields: type pubkey-algo hash-algo class timestamp fingerprint.
            status.signatureHash = words.value(4).toInt();
        }
    }
    // A key that could not be unlocked is also reported as NO_SECKEY after the failure;
    // the passphrase is the cause the user can act on.
    if (status.badPassphrase)
        status.errorCode = 4;
    return status;
}
