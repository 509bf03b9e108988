/*
 * Wraps a message part in PGP encryption or a signature as sendOptions asks, and returns it
 * unchanged when neither is set. Encryption is tested first and takes the signing flag into the
 * same driver call, so the separate signing branch serves unencrypted messages only. useMime
 * chooses between inline text and a multipart structure. When the driver fails the result is
 * empty, which callers must check.
 */
#include "compose/sendwindow.h"
#include "compose/sendwindowassembly_p.h"

#include "message/addresses.h"
#include "message/pgp.h"

#include <QSet>

namespace {

// A copy encrypted to a Bcc address beside others must not name the keys it was made
// for: each reader could list them and learn who else received it.
bool mixesBccWithOthers(const QStringList &recipients, const QString &bccLine)
{
    // A copy for a single Bcc address gives false; one To and one Bcc address together give true,
    // ignoring case.
    if (recipients.size() < 2)
        return false;
    QSet<QString> bcc;
    for (const QString &address : splitAddresses(bccLine))
        bcc.insert(address.toLower());
    for (const QString &address : recipients)
        if (bcc.contains(address.toLower()))
            return true;
    return false;
}

} // namespace

QByteArray SendWindow::wrapPgp(const QByteArray &entity, const QString &recipients)
{
    PGP *driver = pgp() ? pgp() : createPGP();
    const QString key = extractAddress(recipientFields.from);

    if (sendOptions.encrypt) {
        const QStringList addresses = splitAddresses(recipients);
        QByteArray armoured = entity;
        if (!driver->encrypt(armoured, key, addresses, sendOptions.sign, this,
                             mixesBccWithOthers(addresses, recipientFields.bcc)))
            return QByteArray();
        if (!sendOptions.useMime)
            return '\n' + armoured;
        // A boundary must not occur inside the parts it separates, so those parts are passed in.
        const QByteArray boundary = drawBoundary({&armoured});
        return "Content-Type: multipart/encrypted; boundary=\"" + boundary
               + "\"; protocol=\"application/pgp-encrypted\"\n\n\n--" + boundary
               + "\nContent-Type: application/pgp-encrypted\n\nVersion: 1\n\n--" + boundary
               + "\nContent-Type: application/octet-stream\n\n" + armoured + "\n--" + boundary + "--\n";
    }

    if (sendOptions.sign) {
        if (!sendOptions.useMime) {
            QByteArray text = entity;
            if (!driver->clearSign(text, key, this))
                return QByteArray();
            return '\n' + text;
        }
        // The driver turns its copy into CR LF lines; the part keeps the LF form.
        QByteArray signedText = entity;
        QByteArray signature;
        if (!driver->detachSign(signedText, signature, key, this))
            return QByteArray();
        const QByteArray boundary = drawBoundary({&entity, &signature});
        // lastMicalg() describes the signature just made, so it is read after detachSign().
        return "Content-Type: multipart/signed; boundary=\"" + boundary + "\"; micalg="
               + driver->lastMicalg().toLatin1() + "; protocol=\"application/pgp-signature\"\n\n\n--" + boundary
               + '\n' + entity + "\n--" + boundary + "\nContent-Type: application/pgp-signature\n\n" + signature
               + "\n--" + boundary + "--\n";
    }
    return entity;
}
