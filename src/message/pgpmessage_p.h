#pragma once

#include "message/gpgstatus.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a signature gpg accepted is worth to the reader, as Message::pgpStatus reports it.
// gpg exits 0 for a good signature by any key it holds, so a good verdict asks more: a
// key trusted at least marginally, neither expired nor revoked, whose user IDs hold the
// From address. A good signature by a key without that address is a failure (3): the
// message claims another sender. One failing only on trust or expiry is unverified (1).
// Text outside the signed block is unverified at best.
int signatureVerdict(const GpgSignature &signature, const QString &fromAddress,
                     const QStringList &keyUserIds, bool partlySigned);

// True when a clear-signed text holds non-blank lines outside its signed blocks.
bool hasTextOutsideClearSignature(const QByteArray &text);
