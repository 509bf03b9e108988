#pragma once

#include <QString>

// The MD5 digest of the text's Latin-1 bytes (a character outside Latin-1 counts as "?"),
// as 32 lower-case hexadecimal digits.
QString md5Hex(const QString &text);
