/*
 * Hashes text and writes the digest as hexadecimal digits.
 */
#include "toolkit/platform/md5hex_p.h"

#include <QCryptographicHash>

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}
