#pragma once

#include <QByteArray>
#include <QString>

// The answer to a CRAM-MD5 challenge (the base64 text after "334 "): base64 of the user,
// a blank and the HMAC-MD5 of the challenge keyed with the password, in lower-case hex.
QByteArray cramMD5Response(const QByteArray &challenge, const QString &user, const QString &password);
