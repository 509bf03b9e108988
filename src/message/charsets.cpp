/*
 * Maps charset names to MIB numbers and back, and converts text by charset name. Conversions first
 * test for utf-16, which has its own decoder and encoder here, and take other names to codecFor,
 * which asks QTextCodec and remembers the answer per thread. The table and the codecs are
 * separate: a name can have a codec without having a row, and a row's codec may be absent.
 */
#include "message/charsets.h"

#include <QHash>
#include <QStringConverter>
#include <QTextCodec>

namespace {

// "utf-16" is decoded and encoded here: the codec registry's codec reads input without a
// byte-order mark as little-endian, where RFC 2781 says big-endian.
bool isUtf16(const QString &name)
{
    return name.compare(QLatin1String("utf-16"), Qt::CaseInsensitive) == 0;
}

QTextCodec *codecFor(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    // Look-ups by name walk the whole registry; header decoding asks for the same few
    // names over and over. Each thread keeps its own: the text index's worker decodes too,
    // and a lock here would cost the window's thread on every header.
    static thread_local QHash<QString, QTextCodec *> cache;
    // Names compare without regard to case, so "UTF-8" and "utf-8" share one entry.
    const QString key = name.toLower();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();
    QTextCodec *codec = QTextCodec::codecForName(key.toLatin1());
    // A null result is stored as well, so an unknown name costs one walk of the registry per
    // thread.
    cache.insert(key, codec);
    return codec;
}

QString decodeUtf16(const QByteArray &bytes)
{
    // Big-endian holds unless a little-endian mark says otherwise. The bytes FF FE 41 00 give "A",
    // and so do 00 41 without a mark.
    QStringConverter::Encoding encoding = QStringConverter::Utf16BE;
    QByteArrayView data(bytes);
    if (data.size() >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE) {
        encoding = QStringConverter::Utf16LE;
        data = data.sliced(2);
    } else if (data.size() >= 2 && uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF) {
        data = data.sliced(2);
    }
    // The mark that chose the byte order is already cut off. ConvertInitialBom keeps the decoder
    // from dropping another one, which then belongs to the text.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(data);
}

QByteArray encodeUtf16(const QString &text)
{
    // The mark is written so that a reader need not guess the byte order: "A" becomes FE FF 00 41.
    QStringEncoder encoder(QStringConverter::Utf16BE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

const QList<CharsetEntry> &charsetTable()
{
    // The order matters to the searches below. MIB 4 gives "iso-8859-1", so "us-ascii" does not
    // survive the way to its number and back.
    static const QList<CharsetEntry> table = {
        {4, "iso-8859-1"},     {4, "us-ascii"},        {5, "iso-8859-2"},      {6, "iso-8859-3"},
        {7, "iso-8859-4"},     {8, "iso-8859-5"},      {82, "iso-8859-6"},     {10, "iso-8859-7"},
        {11, "iso-8859-8"},    {85, "iso-8859-8-i"},   {12, "iso-8859-9"},     {13, "iso-8859-10"},
        {109, "iso-8859-13"},  {110, "iso-8859-14"},   {111, "iso-8859-15"},   {106, "utf-8"},
        {1000, "utf-16"},      {2026, "big5"},         {18, "euc-jp"},         {38, "euc-kr"},
        {2025, "gb2312"},      {16, "iso-2022-jp-2"},  {17, "shift_jis"},      {2084, "koi8-r"},
        {2088, "koi8-u"},      {2250, "windows-1250"}, {2251, "windows-1251"}, {2252, "windows-1252"},
        {2253, "windows-1253"}, {2254, "windows-1254"}, {2255, "windows-1255"}, {2256, "windows-1256"},
        {2257, "windows-1257"}, {2258, "windows-1258"}, {2259, "tis-620"},
    };
    return table;
}

QString charsetName(int mib)
{
    for (const CharsetEntry &entry : charsetTable()) {
        if (entry.mib == mib)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

// Names in the table are lower-case, hence the lowered copy. 0 means unknown; no row uses it, so
// charsetName(0) is empty.
int charsetMib(const QString &name)
{
    const QString lower = name.toLower();
    for (const CharsetEntry &entry : charsetTable()) {
        if (lower == QLatin1String(entry.name))
            return entry.mib;
    }
    return 0;
}

// Returns the first row whose codec can hold the whole text, so plain ASCII gives 4. As utf-8 can
// hold any valid Unicode text, the rows after it hardly come into play where a utf-8 codec exists.
int charsetForText(const QString &text)
{
    for (const CharsetEntry &entry : charsetTable()) {
        const QString name = QString::fromLatin1(entry.name);
        if (hasCharsetCodec(name) && canEncodeCharset(text, name))
            return entry.mib;
    }
    return 0;
}

bool hasCharsetCodec(const QString &name)
{
    return isUtf16(name) || codecFor(name) != nullptr;
}

std::optional<QString> decodeCharset(const QByteArray &bytes, const QString &name)
{
    if (isUtf16(name))
        return decodeUtf16(bytes);
    QTextCodec *codec = codecFor(name);
    if (!codec)
        return std::nullopt;
    // Bytes that are invalid in the charset do not make this fail; the codec puts replacement
    // characters in their place.
    return codec->toUnicode(bytes);
}

std::optional<QByteArray> encodeCharset(const QString &text, const QString &name)
{
    if (isUtf16(name))
        return encodeUtf16(text);
    QTextCodec *codec = codecFor(name);
    if (!codec)
        return std::nullopt;
    // Characters the charset lacks are replaced without notice; canEncodeCharset tells beforehand
    // whether that would happen.
    return codec->fromUnicode(text);
}

bool canEncodeCharset(const QString &text, const QString &name)
{
    if (isUtf16(name))
        return true;
    QTextCodec *codec = codecFor(name);
    // A name without a codec counts as unable to encode, so callers need no separate test.
    return codec && codec->canEncode(text);
}
