#pragma once

#include "message/mimecontenttype.h"

#include <QByteArray>
#include <QString>

// The text as an RFC 2231 extended value: charset, "''", then %-escaped bytes.
QByteArray encodeParameterValue(const QString &text, const QString &charset);

// Reads "type; name=value; ..." into out, joining RFC 2231 continuations and converting
// their charsets. Parameters already in out stay unless overwritten. False when the
// value has no type.
bool parseParameterList(const QString &value, MIMEContentType &out);
