// Unwrapping PGP-signed and PGP-encrypted messages while their MIME structure is built.
#include "message/pgpmessage_p.h"

#include "message/addresses.h"
#include "message/message.h"
#include "message/messagefileports.h"
#include "message/mimestructure.h"
#include "message/pgp.h"
#include "toolkit/settings/config.h"

namespace {

// Each unwrapping step parses again; a hostile message nesting signatures thousands deep
// would otherwise run gpg as often and exhaust the stack.
constexpr int maxUnwrapDepth = 16;
int unwrapDepth = 0;

struct DepthGuard
{
    DepthGuard() { ++unwrapDepth; }
    ~DepthGuard() { --unwrapDepth; }
};

enum Verdict { Unverified = 1, Good = 2, Failed = 3 };

PGP *availableDriver()
{
    PGP *driver = pgp();
    return driver && driver->isAvailable() ? driver : nullptr;
}

// The header lines of content without the "content-" lines and their continuations: the
// signed or decrypted entity brings its own.
QByteArray outerHeadersWithoutContent(const QByteArray &content, int bodyOffset)
{
    const QByteArray headers = bodyOffset < 0 ? content : content.left(bodyOffset - 1);
    QList<QByteArray> kept;
    bool skipping = false;
    for (const QByteArray &line : headers.split('\n')) {
        if (line.isEmpty())
            continue;
        const bool continuation = line.startsWith(' ') || line.startsWith('\t');
        if (continuation && skipping)
            continue;
        skipping = !continuation && line.toLower().startsWith("content-");
        if (!skipping)
            kept.append(line);
    }
    return kept.join('\n');
}

QStringList userIdsOfKey(PGP &driver, const GpgSignature &signature)
{
    const QString wanted = signature.primaryFingerprint.isEmpty() ? signature.fingerprint
                                                                  : signature.primaryFingerprint;
    if (wanted.isEmpty())
        return {};
    for (const PGPKey &key : driver.listKeys())
        if (key.fingerprint.compare(wanted, Qt::CaseInsensitive) == 0)
            return key.userIds;
    return {};
}

} // namespace

int signatureVerdict(const GpgSignature &signature, const QString &fromAddress,
                     const QStringList &keyUserIds, bool partlySigned)
{
    if (signature.bad || !signature.good)
        return partlySigned ? Unverified : Failed;
    const QString from = extractAddress(fromAddress).toLower();
    bool named = false;
    for (const QString &userId : keyUserIds)
        if (!from.isEmpty() && extractAddress(userId).toLower() == from)
            named = true;
    if (!named)
        return partlySigned ? Unverified : Failed;
    const bool trusted = signature.trust == GpgSignature::TrustMarginal
        || signature.trust == GpgSignature::TrustFully
        || signature.trust == GpgSignature::TrustUltimate;
    if (!trusted || signature.keyExpired || signature.keyRevoked || signature.signatureExpired
        || partlySigned)
        return Unverified;
    return Good;
}

namespace {

// Runs gpg on the signed data and sets the message's PGP state from what it said. With
// signedText, a clear-signed text's verified text comes back there; a good verdict without
// it is not good, since nothing could be shown that gpg vouched for.
void verifyInto(Message &message, PGP &driver, const QByteArray &signedData,
                const QByteArray &signature, bool partlySigned, bool reportErrors, QWidget *parent,
                QByteArray *signedText = nullptr)
{
    bool good = false;
    message.pgpVerified = false;
    message.pgpGood = false;
    if (!driver.verify(signedData, good, signature, reportErrors, parent, signedText))
        return;
    const GpgSignature seen = driver.lastSignature();
    const QStringList userIds = good ? userIdsOfKey(driver, seen) : QStringList();
    int verdict = signatureVerdict(seen, message.from(), userIds, partlySigned);
    if (verdict == Good && signedText && signedText->isNull())
        verdict = Unverified;
    message.pgpVerified = verdict != Unverified;
    message.pgpGood = verdict == Good;
}

// The content with clear-signed part `first` replaced by the text to show: its own header
// lines, then gpg's verified text under a good verdict, else the text with the armour taken
// out (the state then says it is not vouched for).
QByteArray clearSignedContent(const QByteArray &content, const MIMEPart &first, bool good,
                              const QByteArray &verified)
{
    const QByteArray headers = content.mid(first.headerOffset, first.bodyOffset - first.headerOffset);
    QByteArray shown = good ? verified
                            : stripClearSignature(MIMEStructure::decodePart(content, first, false, false));
    if (!shown.endsWith('\n'))
        shown += '\n';
    const qsizetype end = qsizetype(first.bodyOffset) + first.bodyLength;
    return content.left(first.headerOffset) + headers + shown + content.mid(end);
}

// The parser takes any line beginning like the armour for a signed text; only a whole
// armour line starts a block gpg would check. Without one there is nothing to unwrap (and
// unwrapping again would find the same line in the text it leaves).
bool holdsClearSignedBlock(const QByteArray &content, const MIMEStructure &structure)
{
    if (structure.parts.isEmpty())
        return false;
    const QByteArray body = MIMEStructure::decodePart(content, structure.part(1), false, false);
    for (const QByteArray &line : body.split('\n'))
        if (isArmourLine(line, "-----BEGIN PGP SIGNED MESSAGE-----"))
            return true;
    return false;
}

} // namespace

bool Message::unwrapPGP()
{
    if (!mime || unwrapDepth >= maxUnwrapDepth)
        return true;
    const DepthGuard depth;
    const MIMEStructure &structure = *mime;

    if (structure.isSigned
        && (structure.kind == MIMEKind::Signed || holdsClearSignedBlock(content, structure))) {
        pgpSeen = true;
        pgpVerified = false;
        pgpGood = false;
        PGP *driver = Config::getBool(ConfigKey::VerifySigs) ? availableDriver() : nullptr;
        if (structure.kind == MIMEKind::Signed && structure.parts.size() == 2) {
            const MIMEPart signedPart = structure.part(1);
            const QByteArray signedData = MIMEStructure::decodePart(content, signedPart, true, true);
            const QByteArray signature = MIMEStructure::decodePart(content, structure.part(2), false, false);
            if (signedData.isEmpty() || signature.isEmpty())
                return false;
            if (driver)
                verifyInto(*this, *driver, signedData, signature, false, false, nullptr);
            pgpSignedPart = 0;
            setContent(outerHeadersWithoutContent(content, bodyOffset) + '\n' + signedData);
            return parseMIME(true, true);
        }
        if (structure.kind != MIMEKind::Signed) {
            if (structure.parts.isEmpty())
                return true;
            const MIMEPart first = structure.part(1);
            const QByteArray signedText = MIMEStructure::decodePart(content, first, true, false);
            if (signedText.isEmpty())
                return true;
            const bool partly =
                hasTextOutsideClearSignature(MIMEStructure::decodePart(content, first, false, false));
            QByteArray verified;
            if (driver)
                verifyInto(*this, *driver, signedText, QByteArray(), partly, false, nullptr, &verified);
            pgpSignedPart = 1;
            setContent(clearSignedContent(content, first, pgpGood, verified));
            return parseMIME(true, true);
        }
    }

    PGP *driver = structure.isEncrypted ? availableDriver() : nullptr;
    if (!driver)
        return true;

    MessageIdentities &identities = *messageIdentities();
    const Identity *keyUser = identities.identityForAddresses(to() + QLatin1Char(',') + cc());
    if (!keyUser)
        keyUser = identities.identityForAddresses(from());
    if (!keyUser)
        keyUser = identities.primaryIdentity();
    const QString keyAddress = identityFacts(keyUser).address;

    QByteArray data;
    const bool multipart = structure.kind == MIMEKind::Encrypted;
    if (multipart) {
        int encrypted = 0;
        for (int n = 1; n <= structure.parts.size() && !encrypted; ++n)
            if (structure.part(n).kind == MIMEKind::Application)
                encrypted = n;
        if (!encrypted)
            return true;
        data = MIMEStructure::decodePart(content, structure.part(encrypted), false, false);
        if (data.isEmpty())
            return false;
    } else {
        data = bodyOffset < 0 ? QByteArray() : content.mid(bodyOffset);
    }

    const int code = driver->decrypt(data, keyAddress, nullptr);
    if (code == PGPSuccess) {
        // A signature inside the encrypted data is checked in the same run; without this
        // a signed and encrypted message would show as carrying no signature at all.
        const GpgSignature seen = driver->lastSignature();
        if (seen.present()) {
            pgpSeen = true;
            pgpSignedPart = 0;
            const QStringList userIds = seen.good && !seen.bad ? userIdsOfKey(*driver, seen)
                                                               : QStringList();
            const int verdict = signatureVerdict(seen, from(), userIds, false);
            pgpVerified = verdict != Unverified;
            pgpGood = verdict == Good;
        }
    } else if (code == PGPBadSignature) {
        pgpSeen = true;
        pgpVerified = true;
        pgpGood = false;
    } else if (code == PGPNoPublicKey) {
        pgpSeen = true;
        pgpVerified = false;
        pgpGood = false;
    } else {
        return false;
    }
    if (multipart)
        setContent(outerHeadersWithoutContent(content, bodyOffset) + '\n' + data);
    else
        setContent(content.left(bodyOffset) + data);
    return parseMIME(true, true);
}

bool Message::verifySignature(QWidget *parent)
{
    MIMEStructure structure;
    structure.parse(raw);
    PGP *driver = availableDriver();
    if (!structure.isSigned || !driver
        || (structure.kind != MIMEKind::Signed && !holdsClearSignedBlock(raw, structure)))
        return true;
    pgpSeen = true;
    pgpVerified = false;
    pgpGood = false;
    if (structure.kind == MIMEKind::Signed) {
        const QByteArray signedData = MIMEStructure::decodePart(raw, structure.part(1), true, true);
        const QByteArray signature = MIMEStructure::decodePart(raw, structure.part(2), false, false);
        if (structure.parts.size() < 2 || signedData.isEmpty() || signature.isEmpty())
            return false;
        verifyInto(*this, *driver, signedData, signature, false, true, parent);
        pgpSignedPart = 0;
        return true;
    }
    if (structure.parts.isEmpty())
        return false;
    const MIMEPart first = structure.part(1);
    const QByteArray signedText = MIMEStructure::decodePart(raw, first, true, false);
    if (signedText.isEmpty())
        return false;
    const bool partly = hasTextOutsideClearSignature(MIMEStructure::decodePart(raw, first, false, false));
    QByteArray verified;
    verifyInto(*this, *driver, signedText, QByteArray(), partly, true, parent, &verified);
    pgpSignedPart = 1;
    // What is shown was unwrapped before gpg was asked; a good verdict shows what it
    // vouched for.
    if (pgpGood) {
        setContent(clearSignedContent(raw, first, true, verified));
        parseMIME(true, false);
    }
    return true;
}
