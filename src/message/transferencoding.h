#pragma once

#include "message/mimestructure.h"

#include <QByteArray>
#include <QString>

class QWidget;

// Content-Transfer-Encoding of a MIME part, as stored in its `encoding` field.
enum MIMEEncoding {
    EncodingNone = 0,
    Encoding7Bit = 1,
    Encoding8Bit = 2,
    EncodingBinary = 3,
    EncodingQuotedPrintable = 4,
    EncodingBase64 = 5,
    EncodingUUEncode = 6,
};

// The part kind an "x-uuencode" or unknown transfer encoding gives (other application data).
inline constexpr MIMEKind transferEncodingOtherKind = MIMEKind::Application;

// Sets encoding (and, for "x-uuencode" and unknown names, kind) from a header value that
// is already decoded, lower-cased and trimmed.
void transferEncodingCode(const QString &name, int &encoding, MIMEKind &kind);

// The same for any part record with `encoding` and `kind` fields.
template<class Part>
void transferEncodingCode(const QString &name, Part &part)
{
    transferEncodingCode(name, part.encoding, part.kind);
}

QByteArray encodeQuotedPrintable(const QByteArray &data, bool binary);
QByteArray encodeBase64(const QByteArray &data, bool noLineBreaks);
QByteArray encodeUU(const QString &name, const QByteArray &data);
QByteArray encodeYEnc(const QString &name, const QByteArray &data);

// File forms: the bytes of the file encoded exactly as the in-memory forms would; an
// unreadable file is reported to parent and gives an empty result.
QByteArray encodeQuotedPrintableFile(const QString &path, bool binary, QWidget *parent);
QByteArray encodeBase64File(const QString &path, QWidget *parent);
QByteArray encodeUUFile(const QString &path, QWidget *parent);
QByteArray encodeYEncFile(const QString &path, QWidget *parent);

// An "=" that is neither a soft line break nor followed by two hex digits is kept as
// text, as a robust decoder does (RFC 2045 6.7, note 1).
QByteArray decodeQuotedPrintable(const QByteArray &data, bool headerMode);
QByteArray decodeQuotedPrintableValue(const QByteArray &value);
// Base64 as QByteArray::fromBase64 reads it (every character outside the alphabet and
// line breaks are skipped), in one pass without per-byte calls, except that the first
// padding "=" ends the data (RFC 2045 6.8): nothing after it is decoded, not even a
// second base64 text run on behind it.
QByteArray decodeBase64(const QByteArray &data);

bool isUULine(const QByteArray &line);
QByteArray uudecodeLine(const QByteArray &line);
QByteArray uudecode(const QByteArray &text);
QByteArray ydecode(const QByteArray &text, QString &name);
