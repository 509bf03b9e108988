/*
 * Encodes and decodes quoted-printable, base64, uuencode and yEnc, and turns the encoding name
 * from a header into its code. The file encoders read the whole file through readWholeFile,
 * prepare the file name where the format carries one, and hand the bytes to the in-memory encoder.
 * Decoding of quoted-printable, uuencode and yEnc walks the text with forEachLine, the visitor
 * keeping its output and state in captured variables; base64 takes no notice of lines. The
 * decoders report no errors: what does not fit the format is skipped or kept as text.
 */
#include "message/transferencoding.h"

#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QFileInfo>

#include <array>

namespace {

const char upperHex[] = "0123456789ABCDEF";

// The byte has to be unsigned, since a negative value would index outside the table. For 0x3D the
// halves are 3 and 13, which gives "=3D".
void appendHexEscape(QByteArray &out, unsigned char byte)
{
    out.append('=');
    out.append(upperHex[byte >> 4]);
    out.append(upperHex[byte & 0x0F]);
}

// Lower-case digits are accepted too, although appendHexEscape writes upper-case ones. The -1
// keeps a character that is no digit apart from the valid value 0.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Calls visit(begin, end) for each LF-separated line; an empty piece after a final LF is
// not a line.
template<class Visit>
void forEachLine(const QByteArray &text, Visit visit)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    while (p < end) {
        // The visitor's third argument says whether an LF ended the piece, so that
        // quoted-printable decoding does not add a line end the input never had.
        const char *lf = static_cast<const char *>(memchr(p, '\n', end - p));
        const char *lineEnd = lf ? lf : end;
        // A false from the visitor ends the walk at once; uudecode stops this way at its "end"
        // line.
        if (!visit(p, lineEnd, lf != nullptr))
            return;
        p = lf ? lf + 1 : end;
    }
}

bool startsWith(const char *begin, const char *end, const char *prefix)
{
    const qsizetype length = qsizetype(strlen(prefix));
    // The length is compared first, so memcmp stays within the line.
    return end - begin >= length && memcmp(begin, prefix, length) == 0;
}

// An empty file and an unreadable one both return an empty array; only ok tells them apart.
QByteArray readWholeFile(const QString &path, QWidget *parent, bool &ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    if (!ok) {
        // The path goes in as data: a "%" in it must reach the box as it stands.
        const QString text = QStringLiteral("Unable to attach file '%1'").arg(path);
        showMessageTo(parent, MessageWarning, "%s", text.toLocal8Bit().constData());
        return QByteArray();
    }
    return file.readAll();
}

// Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole path is the name.
QString fileNamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// The match is exact, so a name that is not lower-cased falls into the last branch. The other
// known names leave kind as the caller set it.
void transferEncodingCode(const QString &name, int &encoding, MIMEKind &kind)
{
    if (name == QLatin1String("7bit")) {
        encoding = Encoding7Bit;
    } else if (name == QLatin1String("8bit")) {
        encoding = Encoding8Bit;
    } else if (name == QLatin1String("binary")) {
        encoding = EncodingBinary;
    } else if (name == QLatin1String("quoted-printable")) {
        encoding = EncodingQuotedPrintable;
    } else if (name == QLatin1String("base64")) {
        encoding = EncodingBase64;
    } else if (name == QLatin1String("x-uuencode")) {
        encoding = EncodingUUEncode;
        kind = transferEncodingOtherKind;
    } else {
        encoding = Encoding7Bit;
        kind = transferEncodingOtherKind;
    }
}

QByteArray encodeQuotedPrintable(const QByteArray &data, bool binary)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 8 + 16);
    static const char from[] = "From";
    int column = 0;
    unsigned char previous = 0;
    bool fromArmed = true;

    // A blank or TAB last on a line would be stripped by any decoder, so it is escaped
    // once the line turns out to end there.
    auto escapeTrailingWhite = [&]() {
        // Right after a soft break column is 0 and the last character of out is an LF, not the
        // blank; without the column test, chop would remove that LF.
        if (column > 0 && (previous == ' ' || previous == '\t')) {
            out.chop(1);
            appendHexEscape(out, previous);
        }
    };

    for (const char c : data) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (fromArmed) {
            // A line starting "From " is mangled by mbox writers; the escape keeps it intact.
            if (column < 4 && b == static_cast<unsigned char>(from[column])) {
                // still following the line's start
            } else if (column == 4 && b == ' ') {
                // The line now holds "From=20", seven characters. previous stays at "m", so if the
                // line ends here escapeTrailingWhite does not cut into the escape just written.
                out.append("=20");
                column = 7;
                fromArmed = false;
                continue;
            } else {
                fromArmed = false;
            }
        }
        if (b == '\n') {
            escapeTrailingWhite();
            // In binary mode the LF is data: it is written as "=0A", and the soft break after it
            // only ends the output line. In text mode it stays a real line end.
            out.append(binary ? "=0A=\n" : "\n");
            column = 0;
            fromArmed = true;
            previous = b;
            continue;
        }
        // The two ranges leave out 0x3D, the "=" that starts an escape. A CR is outside them as
        // well and becomes "=0D".
        if ((b >= 0x20 && b <= 0x3C) || (b >= 0x3E && b <= 0x7E) || b == '\t') {
            out.append(char(b));
            ++column;
        } else {
            appendHexEscape(out, b);
            column += 3;
        }
        previous = b;
        // A line holds at most 72 characters before the last addition. An escape makes that 75 and
        // the "=" of the soft break 76, the longest line quoted-printable allows.
        if (column > 72) {
            out.append("=\n");
            column = 0;
            fromArmed = true;
        }
    }
    // The last line may end without an LF, and then the loop has not looked at its trailing blank.
    escapeTrailingWhite();
    return out;
}

QByteArray encodeQuotedPrintableFile(const QString &path, bool binary, QWidget *parent)
{
    bool ok = false;
    const QByteArray data = readWholeFile(path, parent, ok);
    return ok ? encodeQuotedPrintable(data, binary) : QByteArray();
}

QByteArray encodeBase64(const QByteArray &data, bool noLineBreaks)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    out.reserve((data.size() + 2) / 3 * 4 + data.size() / 54 + 2);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype size = data.size();
    int lineCount = 0;
    for (qsizetype i = 0; i < size; i += 3) {
        const qsizetype left = size - i;
        // Missing bytes count as zero and their characters become "=". A single byte 0x4D gives v
        // = 0x4D0000, the indexes 19 and 16, and so "TQ==".
        const unsigned v = (unsigned(p[i]) << 16) | (left > 1 ? unsigned(p[i + 1]) << 8 : 0)
                           | (left > 2 ? unsigned(p[i + 2]) : 0);
        out.append(alphabet[(v >> 18) & 63]);
        out.append(alphabet[(v >> 12) & 63]);
        out.append(left > 1 ? alphabet[(v >> 6) & 63] : '=');
        out.append(left > 2 ? alphabet[v & 63] : '=');
        lineCount += 4;
        // lineCount grows in fours, so a line ends at exactly 72 characters, which carry 54 bytes.
        if (lineCount > 71) {
            if (!noLineBreaks)
                out.append('\n');
            lineCount = 0;
        }
    }
    if (!noLineBreaks)
        out.append('\n');
    return out;
}

// Even an empty file gives one LF here, so an empty result means that the file could not be read.
QByteArray encodeBase64File(const QString &path, QWidget *parent)
{
    bool ok = false;
    const QByteArray data = readWholeFile(path, parent, ok);
    return ok ? encodeBase64(data, false) : QByteArray();
}

QByteArray encodeUU(const QString &name, const QByteArray &data)
{
    // Zero is written as a backtick and not as a blank (0 + 32), because blanks at a line's end
    // are easily lost on the way.
    auto sixBits = [](unsigned v) { return char(v == 0 ? 0x60 : v + 32); };
    QByteArray out = "begin 644 " + name.toLatin1() + '\n';
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data.constData());
    const qsizetype size = data.size();
    for (qsizetype start = 0; start < size; start += 45) {
        const qsizetype count = qMin<qsizetype>(45, size - start);
        // The first character is the count of data bytes: a full line of 45 starts with "M" (77),
        // and a last line of one byte with "!" (33).
        out.append(char(count + 32));
        for (qsizetype i = 0; i < count; i += 3) {
            // A short last group is filled with zero bytes, which the decoder drops by the line's
            // count. The single byte 0x41 gives the line "!00``".
            const unsigned b0 = p[start + i];
            const unsigned b1 = i + 1 < count ? p[start + i + 1] : 0;
            const unsigned b2 = i + 2 < count ? p[start + i + 2] : 0;
            out.append(sixBits(b0 >> 2));
            out.append(sixBits(((b0 << 4) | (b1 >> 4)) & 63));
            out.append(sixBits(((b1 << 2) | (b2 >> 6)) & 63));
            out.append(sixBits(b2 & 63));
        }
        out.append('\n');
    }
    // The backtick is a line of length zero, which marks the end of the data before "end".
    out.append("`\nend\n");
    return out;
}

QByteArray encodeUUFile(const QString &path, QWidget *parent)
{
    bool ok = false;
    const QByteArray data = readWholeFile(path, parent, ok);
    if (!ok)
        return QByteArray();
    QString name = fileNamePart(path);
    // The name is taken without blanks, so it stays one word on the "begin" line.
    name.remove(QLatin1Char(' '));
    return encodeUU(name, data);
}

namespace {

QByteArray yEncBody(const QByteArray &data)
{
    QByteArray out;
    out.reserve(data.size() + data.size() / 32 + data.size() / 128 + 4);
    int column = 0;
    for (const char c : data) {
        // The sum wraps at 256: byte 214 gives 0, which may not stand in the text and is written
        // as "=" and "@" (0 + 64).
        const unsigned char r = static_cast<unsigned char>(static_cast<unsigned char>(c) + 42);
        if (r == 0 || r == '\n' || r == '\r' || r == '=') {
            out.append('=');
            out.append(char(static_cast<unsigned char>(r + 64)));
            column += 2;
        } else {
            out.append(char(r));
            ++column;
        }
        // The test comes after a whole escape, so a pair is never split between lines; a line can
        // therefore reach 129 characters.
        if (column >= 128) {
            out.append('\n');
            column = 0;
        }
    }
    // Nothing is added for empty data or when the last line has just been ended.
    if (column > 0)
        out.append('\n');
    return out;
}

} // namespace

QByteArray encodeYEnc(const QString &name, const QByteArray &data)
{
    // size counts the bytes before encoding, here and on the "=yend" line. name stands last
    // because it runs to the end of the line.
    QByteArray out = "=ybegin line=128 size=" + QByteArray::number(data.size()) + " name=" + name.toLatin1()
                     + '\n';
    out.append(yEncBody(data));
    out.append("=yend size=" + QByteArray::number(data.size()) + '\n');
    return out;
}

QByteArray encodeYEncFile(const QString &path, QWidget *parent)
{
    bool ok = false;
    const QByteArray data = readWholeFile(path, parent, ok);
    if (!ok)
        return QByteArray();
    QString name = fileNamePart(path);
    // Blanks may stay, unlike in encodeUUFile, since ydecode reads the name up to the line's end.
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    return encodeYEnc(name, data);
}

QByteArray decodeQuotedPrintable(const QByteArray &data, bool headerMode)
{
    if (data.isEmpty())
        return QByteArray();
    // Decoding never grows the text: written straight into a buffer of the input's size.
    QByteArray out(data.size(), Qt::Uninitialized);
    char *o = out.data();
    forEachLine(data, [&](const char *begin, const char *end, bool endedByLF) {
        // A CR before the LF belongs to the line end (CR LF input), so that trailing
        // white space and a soft break before it are seen.
        if (end > begin && end[-1] == '\r')
            --end;
        // This runs before the loop, so that an "=" followed only by blanks still counts as a soft
        // break.
        while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
            --end;
        bool softBreak = false;
        for (const char *p = begin; p < end; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '=') {
                // Both digits must lie within the line. For "=4" at its end the values are -1 and
                // the "=" is kept as text.
                const int high = end - p >= 3 ? hexValue(p[1]) : -1;
                const int low = end - p >= 3 ? hexValue(p[2]) : -1;
                if (p + 1 == end) {
                    softBreak = true;
                } else if (high >= 0 && low >= 0) {
                    *o++ = char(high * 16 + low);
                    p += 2;
                } else {
                    // Not an escape (a URL's "ref=od_aui" in a careless encoder's text):
                    // kept as it stands, and what follows is read normally.
                    *o++ = '=';
                }
            } else if (headerMode && c == '_') {
                *o++ = ' ';
            } else if ((c >= '!' && c <= '~') || c == ' ' || c == '\t' || c >= 0x80) {
                // Raw 8-bit bytes are kept: mailers put them into quoted-printable bodies
                // and dropping them corrupts the text.
                *o++ = char(c);
            }
        }
        // A soft break joins the line to the next one. Header mode writes no line ends at all.
        if (!headerMode && !softBreak && endedByLF)
            *o++ = '\n';
        return true;
    });
    out.truncate(o - out.constData());
    return out;
}

QByteArray decodeBase64(const QByteArray &data)
{
    // Built once, at the first call, and only read afterwards; -1 marks each byte outside the
    // alphabet.
    static const auto values = [] {
        std::array<signed char, 256> table;
        table.fill(-1);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return table;
    }();
    // Four characters give at most three bytes; the extra 3 covers a rest of fewer than four
    // characters.
    QByteArray out(data.size() / 4 * 3 + 3, Qt::Uninitialized);
    char *o = out.data();
    const unsigned char *p = reinterpret_cast<const unsigned char *>(data.constData());
    const unsigned char *end = p + data.size();
    unsigned int bits = 0;
    int count = 0;
    while (p < end) {
        // Whole groups of four between line breaks take the quick way.
        if (count == 0 && end - p >= 4) {
            const int a = values[p[0]], b = values[p[1]], c = values[p[2]], d = values[p[3]];
            // A -1 among the four makes the combined value negative, so one test checks them all.
            // Such a group then goes through the slow way below, one character at a time.
            if ((a | b | c | d) >= 0) {
                const unsigned int group = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(d);
                *o++ = char(group >> 16);
                *o++ = char(group >> 8);
                *o++ = char(group);
                p += 4;
                continue;
            }
        }
        const unsigned char character = *p++;
        const int value = values[character];
        if (value < 0) {
            // Padding ends the data: what follows (an epilogue behind a close delimiter
            // that was not taken for one) is not part of it. An "=" where no group of two or
            // three characters waits is no padding and is skipped.
            if (character == '=' && (count == 4 || count == 2))
                break;
            continue;
        }
        bits = bits << 6 | unsigned(value);
        // count is the number of bits waiting. In "TWE=" the "T" and "W" bring 12, of which one
        // byte is written and 4 remain; "E" makes 10, another byte is written and 2 remain, so the
        // "=" ends the data.
        count += 6;
        if (count >= 8) {
            count -= 8;
            *o++ = char(bits >> count);
            // Bits already written are cleared, so that bits does not grow with the length of the
            // input.
            bits &= (1u << count) - 1;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

QByteArray decodeQuotedPrintableValue(const QByteArray &value)
{
    return decodeQuotedPrintable(value, true);
}

namespace {

// Blank and backtick both mean 0. The result is meaningful only for a first character that
// isUULine has accepted, so callers check that before.
int uuLength(char first)
{
    return first == '`' ? 0 : static_cast<unsigned char>(first) - 32;
}

bool isUULine(const char *begin, const char *end)
{
    if (begin == end)
        return false;
    const char first = *begin;
    if (first != '`' && (first < ' ' || first > 'M'))
        return false;
    // Lower-case letters do not occur in uuencoded data, which keeps most ordinary text out, and
    // the "begin" and "end" lines with it.
    for (const char *p = begin; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x61 && c <= 0x7F && c != '`')
            return false;
    }
    // A count of 45 needs 61 characters and a count of 1 needs 5, as groups are always whole. A
    // longer line passes, so a CR at its end does no harm.
    const int n = uuLength(first);
    return end - begin >= 1 + 4 * ((n + 2) / 3);
}

void uudecodeLine(const char *begin, const char *end, QByteArray &out)
{
    if (!isUULine(begin, end))
        return;
    const int n = uuLength(*begin);
    const char *stop = qMin(end, begin + 1 + 4 * ((n + 2) / 3));
    // The line's count limits the output, not the groups: with a count of 1 only the first byte of
    // the group is kept.
    const qsizetype target = out.size() + n;
    unsigned group = 0;
    int values = 0;
    for (const char *p = begin + 1; p < stop && out.size() < target; ++p) {
        const char c = *p;
        unsigned v;
        if (c == '`')
            v = 0;
        else if (c >= ' ' && c <= '_')
            v = unsigned(c - 32);
        else
            continue;
        group = (group << 6) | v;
        if (++values == 4) {
            out.append(char(group >> 16));
            if (out.size() < target)
                out.append(char(group >> 8));
            if (out.size() < target)
                out.append(char(group));
            group = 0;
            values = 0;
        }
    }
    // A group cut short still yields the bytes its values cover.
    if (values >= 2 && out.size() < target) {
        // The values are moved up to where a full group would have them. Two values hold 12 bits
        // and yield one byte, three hold 18 and yield two.
        group <<= 6 * (4 - values);
        out.append(char(group >> 16));
        if (values == 3 && out.size() < target)
            out.append(char(group >> 8));
    }
}

} // namespace

bool isUULine(const QByteArray &line)
{
    return isUULine(line.constData(), line.constData() + line.size());
}

QByteArray uudecodeLine(const QByteArray &line)
{
    QByteArray out;
    uudecodeLine(line.constData(), line.constData() + line.size(), out);
    return out;
}

QByteArray uudecode(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    forEachLine(text, [&](const char *begin, const char *end, bool) {
        if (startsWith(begin, end, "begin "))
            return true;
        // The CR is left off only for this comparison. uudecodeLine gets the line with it and does
        // not decode it.
        const char *content = end > begin && end[-1] == '\r' ? end - 1 : end;
        if (content - begin == 3 && memcmp(begin, "end", 3) == 0)
            return false;
        // Lines that do not have the shape of data add nothing. Without an "end" line the text is
        // read to its end.
        uudecodeLine(begin, end, out);
        return true;
    });
    return out;
}

// name is changed only when a "=ybegin" line carries one that is not blank; otherwise the caller's
// value stays. The data of several blocks is joined in the order of the text.
QByteArray ydecode(const QByteArray &text, QString &name)
{
    QByteArray out;
    out.reserve(text.size());
    bool inBlock = false;
    bool escaped = false;
    forEachLine(text, [&](const char *begin, const char *end, bool) {
        if (startsWith(begin, end, "=ybegin ")) {
            inBlock = true;
            const QByteArray line(begin, end - begin);
            const qsizetype at = line.indexOf("name=");
            if (at >= 0 && at + 5 < line.size()) {
                // Blanks within the name are kept, and trimming removes the CR of a CR LF text.
                const QString found = QString::fromLatin1(line.mid(at + 5)).trimmed();
                if (!found.isEmpty())
                    name = found;
            }
            return true;
        }
        if (startsWith(begin, end, "=ypart "))
            return true;
        if (startsWith(begin, end, "=yend ")) {
            inBlock = false;
            return true;
        }
        if (!inBlock)
            return true;
        for (const char *p = begin; p < end; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            // Writers always escape a CR of the data, so a literal one is the line end of a
            // CR LF text (a saved article, a file from another system), never a byte.
            if (c == '\r')
                continue;
            if (c == '=' && !escaped) {
                escaped = true;
                continue;
            }
            // An escaped character was raised by 42 and by 64, hence 106. "=@" gives 64 - 106,
            // which wraps to 214, the byte yEncBody started from.
            out.append(char(static_cast<unsigned char>(c - (escaped ? 106 : 42))));
            escaped = false;
        }
        return true;
    });
    return out;
}
