#pragma once

#include <QByteArray>
#include <QString>

// What gpg said about a signature it checked, taken from its "[GNUPG:]" status lines.
struct GpgSignature
{
    enum Trust { TrustUnknown, TrustUndefined, TrustNever, TrustMarginal, TrustFully, TrustUltimate };

    bool good = false;        // GOODSIG: the data matches a signature by a known key
    bool bad = false;         // BADSIG
    bool keyExpired = false;  // EXPKEYSIG (good but the key has expired)
    bool keyRevoked = false;  // REVKEYSIG
    bool signatureExpired = false; // EXPSIG
    QString keyId;            // of GOODSIG/BADSIG/EXPKEYSIG/REVKEYSIG/ERRSIG
    QString fingerprint;      // VALIDSIG's first field: the signing (sub)key
    QString primaryFingerprint; // VALIDSIG's last field when given, else the fingerprint
    QString userId;           // the user ID gpg named with GOODSIG and its kin
    Trust trust = TrustUnknown;

    bool present() const { return good || bad || keyExpired || keyRevoked || signatureExpired; }
};

struct GpgStatus
{
    // The PGPError code of the last decisive status word: 3 NO_SECKEY, 4 BAD_PASSPHRASE (or
    // a FAILURE/ERROR line carrying gpg's "bad passphrase" code, which is all gpg 2.2 prints
    // in loopback mode), 5 INV_RECP, 6 BADSIG, 7 NO_PUBKEY; 0 when none was seen.
    int errorCode = 0;
    bool badPassphrase = false;
    GpgSignature signature;
    bool decryptionOkay = false; // DECRYPTION_OKAY
    int signatureHash = 0;       // SIG_CREATED's hash algorithm number; 0 when none was made
};

// The RFC 3156 "micalg" value of an OpenPGP hash algorithm number ("pgp-sha256" for 8);
// empty for a number without one.
QString micalgForHash(int algorithm);

// Reads gpg's --status-fd output. Only lines starting "[GNUPG:] " count, so text gpg (or a
// signed message) writes to the same stream cannot pose as a status line. CR LF and LF
// line ends alike; user IDs are given percent-escaped by gpg and decoded here as UTF-8.
GpgStatus parseGpgStatus(const QByteArray &output);
