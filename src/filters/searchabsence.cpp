#include "filters/searchabsence.h"

#include "message/headertext.h"
#include "message/message.h"
#include "message/mimestructure.h"
#include "message/searchtext.h"
#include "message/transferencoding.h"

#include <QChar>

#include <cstring>
#include <string_view>

namespace {

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool startsWithNoCase(QByteArrayView bytes, QByteArrayView lowerPrefix)
{
    if (bytes.size() < lowerPrefix.size())
        return false;
    for (qsizetype i = 0; i < lowerPrefix.size(); ++i) {
        if (lowerAscii(bytes[i]) != lowerPrefix[i])
            return false;
    }
    return true;
}

// The characters outside ASCII that the case-insensitive comparison takes for an ASCII
// one (the Kelvin sign for k, the long s for s), found once from the folding itself.
struct FoldingIntoAscii
{
    char32_t character;
    char target;
};

const QList<FoldingIntoAscii> &foldingIntoAscii()
{
    static const QList<FoldingIntoAscii> found = [] {
        QList<FoldingIntoAscii> list;
        // The cased letters beyond the Basic Multilingual Plane fold among themselves: a
        // search's start need not ask for the million code points above it.
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char32_t folded = QChar::toCaseFolded(c);
            if (folded < 0x80)
                list.append({c, char(folded)});
        }
        return list;
    }();
    return found;
}

QByteArray utf8Of(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUtf8();
}

// Lines of bytes that begin with "content-", each with its continuation lines: the only
// lines from which the MIME parser takes a part's transfer encoding and charset. They are
// found by their hyphen, which most lines of a text lack, rather than line by line.
template <typename Visit>
bool everyContentHeader(QByteArrayView bytes, Visit visit)
{
    static constexpr QByteArrayView name("content");
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype from = name.size();
    while (from < size) {
        const void *hyphen = std::memchr(data + from, '-', size_t(size - from));
        if (!hyphen)
            break;
        const qsizetype at = static_cast<const char *>(hyphen) - data;
        from = at + 1;
        const qsizetype start = at - name.size();
        if ((start > 0 && data[start - 1] != '\n') || !startsWithNoCase(bytes.sliced(start), name))
            continue;
        const void *lf = std::memchr(data + at, '\n', size_t(size - at));
        qsizetype next = lf ? static_cast<const char *>(lf) - data + 1 : size;
        while (next < size && (data[next] == ' ' || data[next] == '\t')) {
            const void *more = std::memchr(data + next, '\n', size_t(size - next));
            next = more ? static_cast<const char *>(more) - data + 1 : size;
        }
        if (!visit(bytes.sliced(start, next - start)))
            return false;
        from = next + name.size();
    }
    return true;
}

bool isTokenCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
           || c == '.' || c == ':';
}

// Every "charset" in an unfolded header is a plain parameter naming a charset of the list:
// whichever one the parameter reading takes, it is one of them.
bool charsetsAreTransparent(QByteArrayView header)
{
    static constexpr QByteArrayView name("charset");
    for (qsizetype at = 0; at + name.size() <= header.size(); ++at) {
        if (!startsWithNoCase(header.sliced(at), name))
            continue;
        qsizetype i = at + name.size();
        const auto blanks = [&] {
            while (i < header.size() && (header[i] == ' ' || header[i] == '\t'))
                ++i;
        };
        blanks();
        if (i >= header.size() || header[i] != '=')
            return false;
        ++i;
        blanks();
        const bool quoted = i < header.size() && header[i] == '"';
        if (quoted)
            ++i;
        const qsizetype tokenStart = i;
        while (i < header.size() && isTokenCharacter(header[i]))
            ++i;
        const QByteArrayView token = header.sliced(tokenStart, i - tokenStart);
        if (quoted) {
            if (i >= header.size() || header[i] != '"')
                return false;
            ++i;
        }
        blanks();
        if (i < header.size() && header[i] != ';')
            return false;
        if (!BodyWordAbsence::isAsciiTransparentCharset(QString::fromLatin1(token)))
            return false;
        at = i - 1;
    }
    return true;
}

// A "content-" header leaves a part's text its bytes, or (quotedPrintable set) the bytes
// decoded from quoted-printable: the encoding (when it names one) is 7bit, 8bit, binary or
// quoted-printable, every charset is transparent, and nothing in it is read other than as
// written (no comments, encoded words, escapes, bytes outside printable ASCII).
bool leavesTextAsBytes(QByteArrayView lines, bool &quotedPrintable)
{
    QByteArray header = lines.toByteArray();
    if (header.endsWith('\n'))
        header.chop(1);
    header = unfoldHeaders(header);
    for (const char c : std::as_const(header)) {
        if ((uchar(c) < 0x20 && c != '\t') || uchar(c) >= 0x7F || c == '(' || c == '\\')
            return false;
    }
    if (header.contains("=?"))
        return false;
    const qsizetype colon = header.indexOf(':');
    if (colon <= 0)
        return true;
    if (header.left(colon).toLower() == "content-transfer-encoding") {
        const QByteArray value = header.mid(colon + 1).trimmed().toLower();
        if (value == "quoted-printable") {
            quotedPrintable = true;
            return true;
        }
        return value == "7bit" || value == "8bit" || value == "binary";
    }
    return charsetsAreTransparent(QByteArrayView(header).sliced(colon + 1));
}

QByteArrayView sliceOf(const QByteArray &content, qsizetype offset, qsizetype length)
{
    if (offset < 0 || offset >= content.size() || length <= 0)
        return QByteArrayView();
    return QByteArrayView(content.constData() + offset, qMin(length, content.size() - offset));
}

} // namespace

bool BodyWordAbsence::isAsciiTransparentCharset(const QString &name)
{
    static const char *const names[] = {
        "us-ascii",     "utf-8",        "iso-8859-1",   "iso-8859-2",   "iso-8859-3",   "iso-8859-4",
        "iso-8859-5",   "iso-8859-6",   "iso-8859-7",   "iso-8859-8",   "iso-8859-9",   "iso-8859-10",
        "iso-8859-13",  "iso-8859-14",  "iso-8859-15",  "iso-8859-16",  "windows-1250", "windows-1251",
        "windows-1252", "windows-1253", "windows-1254", "windows-1255", "windows-1256", "windows-1257",
        "windows-1258", "koi8-r",       "koi8-u"};
    for (const char *known : names) {
        if (name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void BodyWordAbsence::addWord(const QString &word)
{
    if (word.isEmpty())
        return;
    Word entry;
    for (const QChar c : word) {
        // Printable ASCII only: what a control character or a character outside ASCII
        // matches in a decoded text is not the same byte.
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return;
        entry.lower += lowerAscii(char(c.unicode()));
    }
    for (const FoldingIntoAscii &folding : foldingIntoAscii()) {
        if (entry.lower.contains(lowerAscii(folding.target)))
            entry.foldingInto.append(utf8Of(folding.character));
    }
    words.append(entry);
}

bool BodyWordAbsence::holds(const Word &word, QByteArrayView bytes) const
{
    if (holdsAscii(word, bytes))
        return true;
    // A folding character's first byte lies outside ASCII, which most texts never hold:
    // found by memchr, where a general search would read every byte of a large message.
    const std::string_view text(bytes.data(), size_t(bytes.size()));
    for (const QByteArray &folding : word.foldingInto) {
        if (text.find(std::string_view(folding.constData(), size_t(folding.size()))) != std::string_view::npos)
            return true;
    }
    return false;
}

bool BodyWordAbsence::holdsAscii(const Word &word, QByteArrayView bytes)
{
    const QByteArrayView needle(word.lower);
    const qsizetype size = needle.size();
    const char lower = needle[0];
    const char upper = lower >= 'a' && lower <= 'z' ? char(lower - ('a' - 'A')) : lower;
    const char *data = bytes.data();
    const qsizetype last = bytes.size() - size;
    // Each case of the first letter is found by memchr; only there is the rest compared.
    const char cases[2] = {lower, upper};
    for (int k = 0; k < (upper == lower ? 1 : 2); ++k) {
        qsizetype at = 0;
        while (at <= last) {
            const void *hit = std::memchr(data + at, cases[k], size_t(last - at + 1));
            if (!hit)
                break;
            at = static_cast<const char *>(hit) - data;
            if (startsWithNoCase(bytes.sliced(at + 1, size - 1), needle.sliced(1)))
                return true;
            ++at;
        }
    }
    return false;
}

bool BodyWordAbsence::absentFromBytes(const QByteArray &raw) const
{
    if (words.isEmpty())
        return false;
    // The message as the parser reads it: without its CRs.
    QByteArray stripped;
    if (raw.contains('\r')) {
        stripped = raw;
        stripped.removeIf([](char c) { return c == '\r'; });
    }
    const QByteArray &bytes = stripped.isEmpty() ? raw : stripped;
    bool someAbsent = false;
    for (const Word &word : words)
        someAbsent = someAbsent || !holds(word, bytes);
    if (!someAbsent)
        return false;
    bool quotedPrintable = false;
    const bool plainHeaders = everyContentHeader(bytes, [&quotedPrintable](QByteArrayView lines) {
        return leavesTextAsBytes(lines, quotedPrintable);
    });
    if (!plainHeaders)
        return false;
    if (!quotedPrintable)
        return true;
    // Quoted-printable decodes line by line, so a part's decoded body (whole lines of the
    // message) is a stretch of the whole message decoded: a word absent from both is absent
    // from every part, whichever of the encodings each has.
    const QByteArray decoded = decodeQuotedPrintable(bytes, false);
    for (const Word &word : words) {
        if (!holds(word, bytes) && !holds(word, decoded))
            return true;
    }
    return false;
}

bool BodyWordAbsence::absentFromParts(Message &message) const
{
    if (words.isEmpty())
        return false;
    if (!message.mimeStructure() && !message.parseMIME(false, false))
        return false;
    const MIMEStructure *mime = message.mimeStructure();
    if (!mime)
        return false;
    // The bytes each text part's text is made from, decoded as its text would be.
    QList<QByteArray> decoded;
    QList<QByteArrayView> texts;
    decoded.reserve(mime->parts.size());
    for (const MIMEPart &part : mime->parts) {
        if (!isSearchedTextKind(part.kind))
            continue;
        if (!part.charset.isEmpty() && !isAsciiTransparentCharset(part.charset))
            return false;
        const bool asStored = part.encoding != EncodingQuotedPrintable && part.encoding != EncodingBase64
                              && part.encoding != EncodingUUEncode;
        if (asStored) {
            texts.append(sliceOf(mime->parsedContent, part.bodyOffset, part.bodyLength));
        } else {
            decoded.append(MIMEStructure::decodePart(mime->parsedContent, part, false, false));
            texts.append(decoded.last());
        }
    }
    for (const Word &word : words) {
        bool found = false;
        for (const QByteArrayView text : std::as_const(texts)) {
            if (holds(word, text)) {
                found = true;
                break;
            }
        }
        if (!found)
            return true;
    }
    return false;
}
