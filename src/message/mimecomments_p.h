#pragma once

#include <QByteArray>

// A structured MIME header value (Content-Type, Content-Transfer-Encoding,
// Content-Disposition) without its "(...)" comments, each replaced by one blank, so that
// "base64 (encoded)" reads as base64 and a comment after the last parameter does not
// become part of its value. Comments nest and may hold quoted pairs; a parenthesis
// inside a quoted string or an encoded word is text. An unclosed comment stays as it
// stands: what follows it may be a careless file name rather than a comment. A value
// without comments comes back unchanged.
QByteArray removeMIMEComments(const QByteArray &value);
