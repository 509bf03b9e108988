#pragma once

#include <QString>
#include <QStringList>

// The header lines and body a "mailto:" URL asks for: "To: ", "Cc: ", "Bcc: " and "Subject: "
// lines, an empty line, then the body. The URL is taken as it was written, percent escapes
// and all (RFC 6068): it is split at "?", "&" and "=" first and each piece decoded after, so
// an escaped "&" or "=" stays inside its value. Line breaks in the four header values become
// blanks, so no value can add a header line of its own.
QString mailtoToMessage(const QString &url);
// The same for callers that take attachments from the URL too: files is emptied, since a
// link from a message must never attach a local file.
QString mailtoToMessage(const QString &url, QStringList *files);

// One percent-decoded piece of a URL: the bytes as UTF-8, else as Latin-1.
QString decodeURLPiece(const QString &piece);
