#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The value of an address header (up to a NUL byte, if any) with its encoded words
// decoded where RFC 2047 allows them, in display names and comments, and nowhere else:
// an encoded word standing for the address, or inside the angle brackets, stays as it is.
// Decoded text that would change how the list reads is quoted (in a name) or escaped (in
// a comment), so the value reads with the structure of the raw header.
QString decodeAddressHeader(const QByteArray &value);

// The headers whose values are address lists (ASCII case-insensitive).
bool isAddressHeaderName(QByteArrayView name);
